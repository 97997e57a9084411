#include "stream/sdl/standin_stream.h"

#include <SDL.h>

#include <array>
#include <atomic>

#include "stream/audible.h"
#include "stream/output_modes.h"
#include "stream/schedule.h"

namespace {

constexpr int64_t US_PER_SECOND = 1000000;

// Set by standin_stream_start before the timer runs; read by its callbacks.
std::array<uint8_t, SND_MAX_BUFFER_BYTES> buffer{};
int64_t started_us = 0;
int64_t buffer_us_times_rate = 0;  // one buffer's microseconds, times the rate (exact)
int32_t stream_rate = 1;
int32_t buffer_bytes = 0;
uint64_t buffers_done = 0;  // the timer's thread's

// The timer's own id: set by the start, taken by the stop (SDL_TimerID is a
// pointer in SDL 1.2, a number in the page's SDL).
SDL_TimerID timer{};
bool timer_set = false;
std::atomic<bool> running{false};
std::atomic<int32_t> device_calls{0};

// The hand-over between the timer's thread and whichever thread stops it:
// the callback says it is busy before it looks whether it is still wanted,
// and the stop says it is not wanted before it waits for "not busy". Both
// sequentially consistent: either the callback sees it is not wanted, or the
// stop sees it busy and waits. A callback that is not wanted ends its timer.
std::atomic<bool> wanted{false};
std::atomic<bool> busy{false};

Uint32 standin_callback(Uint32 /*interval*/, void* /*param*/) {
    busy.store(true);
    if (!wanted.load()) {
        busy.store(false);
        return 0;
    }
    snd_audio_callback(nullptr, buffer.data(), buffer_bytes);
    ++buffers_done;
    // The next buffer is due when the device would ask for it: counted from
    // the start, so the pace does not drift with the timer's whole milliseconds.
    const int64_t due_us =
        started_us + static_cast<int64_t>(buffers_done) * buffer_us_times_rate / stream_rate;
    const int64_t wait_ms = (due_us - snd_now_us() + 999) / 1000;
    busy.store(false);
    return static_cast<Uint32>(wait_ms > 1 ? wait_ms : 1);
}

void stop_callbacks() {
    wanted.store(false);
    while (busy.load()) {
    }
    running.store(false);
}

}  // namespace

void standin_stream_start(int32_t rate, int32_t buffer_samples, int32_t bytes_per_sample) {
    stream_rate = rate;
    buffer_bytes = buffer_samples * bytes_per_sample;
    buffer_us_times_rate = int64_t{buffer_samples} * US_PER_SECOND;
    buffers_done = 0;
    started_us = snd_now_us();
    device_calls.store(0);
    wanted.store(true);
    running.store(true);
    timer = SDL_AddTimer(1, standin_callback, nullptr);
    timer_set = true;
}

void standin_stream_stop() {
    stop_callbacks();
    if (timer_set) SDL_RemoveTimer(timer);
    timer_set = false;
}

bool standin_stream_give_way() {
    if (!running.load(std::memory_order_acquire)) return true;
    if (device_calls.fetch_add(1) == 0) return false;
    stop_callbacks();  // its timer ends at its next call
    return true;
}

bool standin_stream_running() { return running.load(); }
