// What a capture reads (the song, the meshes, the pieces of --join) checked
// against what it would write, before anything is written: an output that is
// one of its inputs, by another name or through a link, would replace it.
#pragma once

#include <string>

#include "tools/capture/options.h"

// False with `what` (the output's option and name) and `why` set when an
// output (--wav, --video, --contact-sheet, --frame-hashes) is the same file
// as a data file or a piece of --join.
bool capture_check_inputs(const CaptureOptions& options, std::string* what, std::string* why);
