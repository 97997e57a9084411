/*
 * Resets sound timing state, then GL, between runs.
 */
#include "web/fresh_start.h"

#include "stream/schedule.h"
#include "web/gl_compat.h"

void web_fresh_start() {
    snd_carry = 0;
    // Relaxed stores order no other memory.
    for (auto& age : snd_trigger_age) age.store(SND_TRIGGER_AGE_NEVER, std::memory_order_relaxed);
    web_gl_reset();
}
