// When each frame happens, on the virtual clock of a run drawn frame by frame
// (stream/virtual_run.h), in the three units that meet there: milliseconds (what the demo's clock reads),
// output samples (where the sound is) and replayer ticks (where the song is).
//
// Frame k happens at k / fps seconds exactly, fps being a fraction such as
// 60000/1001 (NTSC's 59.94) or a whole number (60/1). The sound front runs one tick
// before every 882 samples (44100 Hz at 50 ticks a second), tick n starting at
// sample 882 n, so the tick heard during frame k is the last one started by
// then. All of it is integer arithmetic on exact fractions, so no frame drifts
// from its sound however long the run.
#pragma once

#include <cstdint>

#include "stream/output_modes.h"
#include "stream/wav_output.h"

// The stream of a virtual run: the WAV output in the demo's own mode, 16-bit
// at 44100 Hz, at the demo's tick rate, pumped a buffer at a time.
inline constexpr int64_t VIRTUAL_RATE = SND_OUTPUT_MODES[SND_SDL_44100].rate;
inline constexpr int64_t VIRTUAL_TICKS_PER_SECOND = 50;
inline constexpr int64_t VIRTUAL_SAMPLES_PER_TICK = VIRTUAL_RATE / VIRTUAL_TICKS_PER_SECOND;
inline constexpr int64_t VIRTUAL_BUFFER_SAMPLES = WAV_OUTPUT_BUFFER_SAMPLES;  // one pump
static_assert(VIRTUAL_RATE % VIRTUAL_TICKS_PER_SECOND == 0);

// Frames a second as an exact fraction num / den, both positive and kept in
// lowest terms by whoever makes one from text; a whole number converts to n/1.
struct FrameRate {
    int64_t num = 60;
    int64_t den = 1;

    constexpr FrameRate() = default;
    constexpr FrameRate(int64_t frames_per_second, int64_t per = 1) : num(frames_per_second), den(per) {}
    friend constexpr bool operator==(FrameRate a, FrameRate b) { return a.num == b.num && a.den == b.den; }
};

// What the demo's millisecond clock reads during frame k:
// floor(k x 1000 x den / num).
uint32_t frame_clock_ms(int64_t frame, FrameRate fps);

// The first output sample at or after the moment of frame k.
int64_t frame_first_sample(int64_t frame, FrameRate fps);

// The replayer tick playing at the moment of frame k.
int64_t frame_heard_tick(int64_t frame, FrameRate fps);

// The first frame that hears tick n (or a later one).
int64_t first_frame_hearing(int64_t tick, FrameRate fps);

// Whether 2048-sample buffer b starts at or before the moment of frame k, and
// so must have been mixed before frame k is drawn.
bool buffer_due(int64_t buffer, int64_t frame, FrameRate fps);
