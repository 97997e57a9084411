// The tick schedule against the stream, the timer path without one, and the
// trigger ages.
#include "stream/schedule.h"

#include <cstring>
#include <utility>

#include "mixer/mixer.h"
#include "replayer/effects.h"
#include "replayer/player.h"
#include "stream/audible.h"
#include "stream/query.h"
#include "stream/scope.h"

namespace {

constexpr int32_t SND_SAMPLE_NAMED = -1;  // becomes 0 with the increment that follows
constexpr uint8_t U8_SILENCE = 0x80;

// Bumped by snd_schedule_start (release) and read by the audio and timer
// callbacks (acquire), so everything set up before playback (the loaded song,
// the tick rate) is visibly handed to those threads by this code itself, not
// only by whatever SDL does inside its pause flag and timer start.
std::atomic<uint32_t> snd_start_count{0};

template <size_t... I>
constexpr std::array<std::atomic<int32_t>, BANK_SAMPLE_SLOTS> ages_at_start(std::index_sequence<I...>) {
    return {{((void)I, std::atomic<int32_t>{SND_TRIGGER_AGE_NEVER})...}};
}

}  // namespace

int32_t snd_output_mode = SND_NONE;
int32_t snd_ticks_per_second = 0;
int32_t snd_ms_per_tick = 0;
int32_t snd_carry = 0;

std::atomic<void (*)()> snd_tick_observer{nullptr};
constinit std::array<std::atomic<int32_t>, BANK_SAMPLE_SLOTS> snd_trigger_age =
    ages_at_start(std::make_index_sequence<BANK_SAMPLE_SLOTS>{});

void snd_schedule_start(int32_t ticks_per_second) {
    // Forgets what an earlier stream published; the timer publishes nothing.
    const OutputMode* mode = snd_output_mode_row(snd_output_mode);
    snd_audible_reset(mode != nullptr && mode->rate > 0 ? mode->rate : SND_AUDIBLE_DEFAULT_RATE);
    snd_ticks_per_second = ticks_per_second;
    snd_ms_per_tick = 1000 / ticks_per_second;
    snd_start_count.fetch_add(1, std::memory_order_release);
}

void snd_audio_callback(void* /*user_data*/, uint8_t* stream, int length) {
    const OutputMode* mode = snd_output_mode_row(snd_output_mode);
    snd_mix_stream(stream, length, mode != nullptr ? mode->sixteen_bit : 0, true);
    snd_scope_publish(stream, length);
}

void snd_mix_stream(uint8_t* stream, int length, int32_t sixteen_bit, bool record_heard) {
    (void)snd_start_count.load(std::memory_order_acquire);
    const OutputMode* mode = snd_output_mode_row(snd_output_mode);
    const int32_t bytes_per_sample = mode != nullptr ? mode->bytes_per_sample : 0;
    if (bytes_per_sample != 0 && snd_ticks_per_second > 0) {
        const int32_t n = length / bytes_per_sample;
        const int32_t s = mode->rate / snd_ticks_per_second;  // samples per tick
        auto at = [&](int32_t sample) { return stream + sample * bytes_per_sample; };
        // Each tick's first sample in this buffer, for the pictures of the
        // moment it is heard (stream/audible.h).
        auto tick_at = [record_heard](int32_t sample) {
            snd_tick();
            if (record_heard) snd_audible_tick(sample, snd_position());
        };
        if (record_heard) snd_audible_begin_buffer();
        int32_t filled = 0;
        if (snd_carry != 0) {
            mix_mono(at(0), snd_carry, sixteen_bit);  // the tick begun last time
            filled = snd_carry;
        }
        while (filled + s <= n) {
            tick_at(filled);
            mix_mono(at(filled), s, sixteen_bit);
            filled += s;
        }
        // The next tick always starts here, even when the buffer ended exactly
        // on a boundary; then all of its samples are carried.
        tick_at(filled);
        mix_mono(at(filled), n - filled, sixteen_bit);
        snd_carry = s - (n - filled);
        if (record_heard) snd_audible_end_buffer(stream, n, bytes_per_sample);
    } else if (bytes_per_sample != 0) {
        // Before snd_start there is no tick rate to schedule by: play silence.
        std::memset(stream, mode->sixteen_bit != 0 ? 0 : U8_SILENCE, static_cast<size_t>(length));
    }
}

uint32_t snd_timer_callback(uint32_t interval) {
    (void)snd_start_count.load(std::memory_order_acquire);
    if (snd_output_mode == SND_NONE) {
        snd_tick();
    }
    return interval;
}

void snd_tick() {
    pt_playtick();
    snd_update_trigger_ages();
    if (auto observer = snd_tick_observer.load(std::memory_order_relaxed)) {
        observer();
    }
}

void snd_update_trigger_ages() {
    const PatternCell* cells = pt_row_cells.load(std::memory_order_relaxed);
    if (pt_tick.load(std::memory_order_relaxed) == 0 && cells != nullptr) {
        const auto channels = static_cast<uint32_t>(pt_channel_count.load(std::memory_order_relaxed));
        for (uint32_t c = 0; c < channels; ++c) {
            const PatternCell& cell = cells[c];
            // quirk: only note index 0 is left out. The no-note value 84
            // counts, so a bare sample number counts as a trigger and an
            // empty cell resets entry 0.
            if (cell.note == 0 || cell.effect == PT_EFFECT_PORTAMENTO ||
                cell.effect == PT_EFFECT_PORTAMENTO_SLIDE) {
                continue;
            }
            // mend: the table covers samples 0..31; a higher number is ignored.
            if (cell.sample < snd_trigger_age.size()) {
                snd_trigger_age[cell.sample].store(SND_SAMPLE_NAMED, std::memory_order_relaxed);
            }
        }
    }
    for (auto& age : snd_trigger_age) {
        age.store(age.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    }
}
