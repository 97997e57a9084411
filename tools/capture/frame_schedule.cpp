#include "tools/capture/frame_schedule.h"

namespace {

int64_t ceil_div(int64_t a, int64_t b) { return (a + b - 1) / b; }

}  // namespace

uint32_t frame_clock_ms(int64_t frame, int32_t fps) {
    // The demo reads its clock as an unsigned 32-bit value; a capture would
    // have to run for 49 days to wrap it.
    return static_cast<uint32_t>(frame * 1000 / fps);
}

int64_t frame_first_sample(int64_t frame, int32_t fps) {
    return ceil_div(frame * CAPTURE_RATE, fps);
}

int64_t frame_heard_tick(int64_t frame, int32_t fps) {
    return frame * CAPTURE_TICKS_PER_SECOND / fps;
}

int64_t first_frame_hearing(int64_t tick, int32_t fps) {
    return ceil_div(tick * fps, CAPTURE_TICKS_PER_SECOND);
}

bool buffer_due(int64_t buffer, int64_t frame, int32_t fps) {
    // buffer x 2048 / 44100 <= frame / fps, without the division.
    return buffer * CAPTURE_BUFFER_SAMPLES * fps <= frame * CAPTURE_RATE;
}
