#include "stream/sdl/audio_thread.h"

#include <sched.h>

int32_t sdl_audio_thread_raise() {
#if defined(__linux__)
    sched_param param{};
    param.sched_priority = SDL_AUDIO_THREAD_PRIORITY;
    // On Linux the scheduling of pid 0 is the calling thread's alone.
    return sched_setscheduler(0, SCHED_RR | SCHED_RESET_ON_FORK, &param) == 0 ? 1 : 0;
#else
    return 0;  // the page's audio runs on the browser's own thread
#endif
}
