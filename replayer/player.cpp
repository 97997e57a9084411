// The tick engine. One pt_playtick is one tick: it may start a new row (step A)
// and then drives voice c from channel c (step B). On a row's first tick the
// voice bank sees, per channel and in this order: select_voice; set_volume,
// set_panning, set_sample for a sample number; set_period, set_position(0) for
// a note start; then whatever the effect does.
#include "replayer/player.h"

#include "mixer/voice_bank.h"
#include "replayer/effects.h"
#include "replayer/tables.h"

std::atomic<int32_t> pt_position{0};
std::atomic<int32_t> pt_row{0};
std::atomic<int32_t> pt_tick{0};
std::atomic<int32_t> pt_channel_count{0};
std::atomic<const PatternCell*> pt_row_cells{nullptr};
int32_t pt_speed = 0;
int32_t pt_break_row = 0;
const int16_t* pt_vibrato_wave = nullptr;
const int16_t* pt_tremolo_wave = nullptr;
std::array<ChannelState, PT_MAX_CHANNELS> pt_channels{};
// Amiga-style left/right/right/left; pt_init leaves it alone (only E8x writes it).
// clang-format off
std::array<uint8_t, PT_MAX_CHANNELS> pt_default_pan = {
    7, 9, 9, 7, 7, 9, 9, 7, 7, 9, 9, 7, 7, 9, 9, 7,
    7, 9, 9, 7, 7, 9, 9, 7, 7, 9, 9, 7, 7, 9, 9, 7,
};
// clang-format on

namespace {

constexpr int32_t kLastRow = PT_ROWS - 1;
constexpr int32_t kStartSpeed = 6;
constexpr int kPanScale = 16;  // default pans are 0..15 steps of 16

void reset_channel(ChannelState& ch) {
    pt_store(ch.sample, 0);
    ch.note = ch.finetune = ch.period = ch.target_period = 0;
    ch.porta_speed = ch.glissando = ch.volume = 0;
    ch.vibrato_pos = ch.vibrato_speed = ch.vibrato_depth = 0;
    ch.tremolo_pos = ch.tremolo_speed = ch.tremolo_depth = 0;
    ch.loop_row = ch.loop_count = ch.row_delay = 0;
}

const PatternCell* row_cells(int32_t position, int32_t row) {
    const PatternCell* pattern = pt_module.patterns[pt_module.orders[position]];
    if (pattern == nullptr) return nullptr;
    return pattern + row * pt_load(pt_channel_count);
}

// Step A4: while any channel holds the row (EEx), its row times do nothing.
bool row_held() {
    bool held = false;
    const int32_t channels = pt_load(pt_channel_count);
    for (int32_t c = 0; c < channels; ++c) {
        if (pt_channels[c].row_delay > 0) {
            --pt_channels[c].row_delay;
            held = true;
        }
    }
    return held;
}

// Step A5-A6: the next row, and the next order entry after row 63.
void next_row() {
    int32_t row = pt_load(pt_row) + 1;
    int32_t position = pt_load(pt_position);
    if (row > kLastRow) {
        ++position;
        row = pt_break_row;
        pt_break_row = 0;
        if (position >= pt_module.song_length) position = pt_module.restart;
    }
    // mend: E6x on a channel after B or E6x on another one can leave the row
    // below -1 or the position outside the song without a pattern change;
    // neither may index outside the pattern or the order list.
    if (row < 0) row = 0;
    if (position < 0 || position >= PT_ORDERS ||
        (position >= pt_module.song_length && position != pt_module.restart)) {
        position = pt_module.restart;
    }
    pt_store(pt_row, row);
    pt_store(pt_position, position);
    if (const PatternCell* cells = row_cells(position, row))
        pt_row_cells.store(cells, std::memory_order_relaxed);
}

// Step A: false when the tick ends without processing any channel.
bool advance_song() {
    if (pt_speed == 0) return true;  // frozen: the same first tick again
    const int32_t tick = pt_load(pt_tick) + 1;
    if (tick < pt_speed) {
        pt_store(pt_tick, tick);
        return true;
    }
    pt_store(pt_tick, 0);
    if (row_held()) return false;
    next_row();
    return true;
}

// Step B5: a sample number sets the channel's sample and its default volume,
// without restarting the voice.
void take_sample(int c, ChannelState& ch, const PatternCell& cell) {
    pt_store(ch.sample, cell.sample);
    ch.volume = pt_module.samples[cell.sample].volume;
    if (cell.effect != PT_EFFECT_VOLUME) voice_bank.ops.set_volume(ch.volume);
    if (cell.effect != PT_EFFECT_PAN) voice_bank.ops.set_panning(pt_default_pan[c] * kPanScale);
    voice_bank.ops.set_sample(cell.sample);
}

// Step B6: every note sets the portamento target; it starts unless the effect
// slides to it (3, 5) or delays it (ED). 9xx starts it at its own offset.
void take_note(ChannelState& ch, const PatternCell& cell) {
    ch.finetune = pt_module.samples[pt_load(ch.sample)].finetune;
    const int32_t p = pt_period_table[ch.finetune][cell.note];
    ch.target_period = p;
    if (cell.effect == PT_EFFECT_PORTAMENTO || cell.effect == PT_EFFECT_PORTAMENTO_SLIDE ||
        pt_effect_key(cell) == PT_KEY_NOTE_DELAY) {
        return;
    }
    ch.period = p;
    voice_bank.ops.set_period(p);
    if (cell.effect != PT_EFFECT_OFFSET) voice_bank.ops.set_position(0);
    ch.note = cell.note;
}

void play_channel(int c, const PatternCell& cell) {
    voice_bank.ops.select_voice(c);
    if (pt_load(pt_tick) != 0) {
        pt_later_tick_effect(c, cell);
        return;
    }
    ChannelState& ch = pt_channels[c];
    if (cell.sample != 0) take_sample(c, ch, cell);
    if (cell.note < PT_NO_NOTE) take_note(ch, cell);
    pt_first_tick_effect(c, cell);
}

}  // namespace

void pt_init() {
    for (ChannelState& ch : pt_channels) reset_channel(ch);
    pt_store(pt_position, -1);
    pt_store(pt_row, kLastRow);
    pt_store(pt_tick, kStartSpeed - 1);
    pt_speed = kStartSpeed;
    pt_break_row = 0;
    pt_vibrato_wave = pt_tremolo_wave = pt_sine_table.data();
    pt_fill_waveforms();
    // Readers of the current row (the sound front) never see null after a load:
    // the row the first tick will play.
    if (pt_load(pt_channel_count) > 0) {
        const int32_t first = pt_module.song_length == 0 ? pt_module.restart : 0;
        pt_row_cells.store(row_cells(first, 0), std::memory_order_relaxed);
    }
}

void pt_playtick() {
    if (!advance_song()) return;
    const PatternCell* cells = pt_row_cells.load(std::memory_order_relaxed);
    if (cells == nullptr) return;
    const int32_t channels = pt_load(pt_channel_count);
    for (int c = 0; c < channels; ++c) play_channel(c, cells[c]);
}
