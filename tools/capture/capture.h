// One capture: the demo's own start-up and frames on a virtual clock, the
// sound mixed through the WAV output in step with it, and every output the
// options ask for. Returns the exit status (0, or 1 after one line on
// standard error).
#pragma once

#include "tools/capture/options.h"

int capture_run(const CaptureOptions& options);
