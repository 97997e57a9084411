#include "stream/frame_schedule.h"

namespace {

// Every product stays far inside 64 bits: the capture's options keep num and
// den at most 10^6, and half an hour (the longest song a capture plays) at 1000
// frames a second is 1.8 x 10^6 frames, times 44100 x 10^6 under 10^17.
int64_t ceil_div(int64_t a, int64_t b) { return (a + b - 1) / b; }

}  // namespace

uint32_t frame_clock_ms(int64_t frame, FrameRate fps) {
    // The demo reads its clock as an unsigned 32-bit value; a run would have
    // to last 49 days to wrap it.
    return static_cast<uint32_t>(frame * 1000 * fps.den / fps.num);
}

int64_t frame_first_sample(int64_t frame, FrameRate fps) {
    return ceil_div(frame * VIRTUAL_RATE * fps.den, fps.num);
}

int64_t frame_heard_tick(int64_t frame, FrameRate fps) {
    return frame * VIRTUAL_TICKS_PER_SECOND * fps.den / fps.num;
}

int64_t first_frame_hearing(int64_t tick, FrameRate fps) {
    return ceil_div(tick * fps.num, VIRTUAL_TICKS_PER_SECOND * fps.den);
}

bool buffer_due(int64_t buffer, int64_t frame, FrameRate fps) {
    // buffer x 2048 / 44100 <= frame x den / num, without the division.
    return buffer * VIRTUAL_BUFFER_SAMPLES * fps.num <= frame * VIRTUAL_RATE * fps.den;
}
