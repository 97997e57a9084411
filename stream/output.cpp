// The installed output driver, and the no-sound output: it makes no sound at
// all while the replayer still runs from a timer (the front starts it).
#include "stream/output.h"

#include "mixer/voice_bank.h"

namespace {

void nosound_reset() {}
void nosound_idle() {}

// The no-sound output: nothing to open, start, stop or close. quirk: its reset
// does nothing, so the voice bank keeps its start values (mix_rate 44100) and the
// replayer drives voices that are never mixed.
constexpr OutputDriver nosound_driver{
    .close = nosound_idle,
    .stop = nosound_idle,
    .start = nosound_idle,
    .spare = nosound_idle,
    .reset = nosound_reset,
};

}  // namespace

OutputDriver output_driver{};

const char* device_name = "";
const char* device_error = "";

int32_t nosound_install() {
    output_driver = nosound_driver;
    voice_bank_install();
    device_name = "Super Vorn NoSound Device 2.0c";
    return 1;
}
