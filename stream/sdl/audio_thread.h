// The scheduling of SDL's audio thread.
//
// SDL runs the callbacks on a thread of its own and raises it to its highest
// nice level where it may. A nice level only weighs against the threads of
// its own scheduling group: on a busy machine the thread still waits its turn
// behind the other groups' threads, for longer than the one buffer (46 ms)
// the stream holds ahead, and the sound server plays silence meanwhile.
// Real-time round-robin scheduling runs it before every normal thread.
#pragma once

#include <cstdint>

// Low among real-time priorities: below a PulseAudio server's own threads
// (priority 5, as rtkit grants them on a desktop), which take the buffers
// from this one.
inline constexpr int32_t SDL_AUDIO_THREAD_PRIORITY = 4;

// mend: the calling thread (SDL's audio thread, in its first callback) asks
// for SCHED_RR at SDL_AUDIO_THREAD_PRIORITY, not passed on to children. Where
// the system refuses (no root, no real-time allowance in RLIMIT_RTPRIO) the
// thread keeps what SDL gave it; nothing is printed. Returns 1 when granted.
int32_t sdl_audio_thread_raise();
