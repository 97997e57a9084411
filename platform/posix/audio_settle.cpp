#include "platform/audio_settle.h"

uint32_t plat_audio_settle_ms() { return 0; }
