#include "platform/audio_settle.h"

// Measured under Wine 8 with the host's load average between 50 and 140:
// the start was lost by up to 1.2 s after the device opened. On Windows
// itself this is silence before the song, no more.
constexpr uint32_t AUDIO_SETTLE_MS = 2500;

uint32_t plat_audio_settle_ms() { return AUDIO_SETTLE_MS; }
