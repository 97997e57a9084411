// The effect commands: one short function per key, dispatched from the two
// switches at the end (first tick of a row, later ticks). Effects keep no
// memory of earlier parameters except the ChannelState fields they name.
#include "replayer/effects.h"

#include <algorithm>

#include "mixer/voice_bank.h"
#include "replayer/tables.h"

namespace {

constexpr int32_t kMaxVolume = 64;
constexpr int kWaveMask = PT_WAVE_LENGTH - 1;
constexpr int kWaveScale = 127;  // wave x depth / 127: at most +-30 periods, +-60 volume
constexpr int kBreakRowMax = PT_ROWS - 1;
constexpr uint32_t kOffsetUnit = 256;  // 9xx counts in pages of 256 bytes

struct Effect {
    ChannelState& ch;
    int channel;
    const PatternCell& cell;
    int arg;  // the whole parameter, or its low digit for the E keys
    int x() const { return arg >> 4; }
    int y() const { return arg & 15; }
};

int32_t table_period(int32_t finetune, int note) { return pt_period_table[finetune & 15][note]; }

// ---- shared steps -------------------------------------------------------

// quirk: with both digits set only the high one counts (A3F slides up by 3).
void volume_slide(Effect e) {
    if (e.arg > 15) {
        e.ch.volume += e.x();
    } else {
        e.ch.volume -= e.y();
    }
    e.ch.volume = std::clamp(e.ch.volume, 0, kMaxVolume);
    voice_bank.ops.set_volume(e.ch.volume);
}

void portamento_step(ChannelState& ch) {
    if (ch.period < ch.target_period) {
        ch.period = std::min(ch.period + ch.porta_speed, ch.target_period);
    } else if (ch.period > ch.target_period) {
        ch.period = std::max(ch.period - ch.porta_speed, ch.target_period);
    }
}

// The table period nearest to `period` on the low-pitch side (or equal).
int32_t glissando_search(const ChannelState& ch) {
    const auto& row = pt_period_table[ch.finetune & 15];
    for (int n = PT_NO_NOTE; n >= 0; --n) {
        if (row[n] >= ch.period) return row[n];
    }
    return row[0];
}

// The period sent is not clamped: a low period with a deep vibrato can reach 0
// or below, which the voice bank accepts. `period` itself stays.
void vibrato_step(ChannelState& ch) {
    const int32_t d = pt_vibrato_wave[ch.vibrato_pos] * ch.vibrato_depth;
    voice_bank.ops.set_period(ch.period + d / kWaveScale);
    ch.vibrato_pos = (ch.vibrato_pos + ch.vibrato_speed) & kWaveMask;
}

// `volume` itself stays; the voice keeps the last value when the effect stops.
void tremolo_step(ChannelState& ch) {
    const int32_t d = pt_tremolo_wave[ch.tremolo_pos] * ch.tremolo_depth;
    ch.tremolo_pos = (ch.tremolo_pos + ch.tremolo_speed) & kWaveMask;
    voice_bank.ops.set_volume(std::clamp(ch.volume + d / kWaveScale, 0, kMaxVolume));
}

bool cell_has_note(const PatternCell& cell) { return cell.note < PT_NO_NOTE; }

// E9x and EDx: start the cell's note again from byte 0 at the channel's volume.
void restart_cell_note(Effect e) {
    const int32_t p = table_period(e.ch.finetune, e.cell.note);
    e.ch.period = p;
    voice_bank.ops.set_volume(e.ch.volume);
    voice_bank.ops.set_period(p);
    voice_bank.ops.set_position(0);
}

// ECx and EDx fire on tick x, or on the row's last tick when x is past it.
bool reached_tick(int x) {
    const int32_t tick = pt_load(pt_tick);
    return tick == x || (tick == pt_speed - 1 && x >= pt_speed);
}

// ---- first-tick actions ---------------------------------------------------

void arpeggio_first(Effect e) { voice_bank.ops.set_period(table_period(e.ch.finetune, e.ch.note)); }

void set_pan(Effect e) { voice_bank.ops.set_panning(e.arg); }

void sample_offset(Effect e) { voice_bank.ops.set_position(static_cast<uint32_t>(e.arg) * kOffsetUnit); }

// Takes effect at the next row time: the row advance passes 63 and moves on
// to order entry xx (the song's restart when xx is past its end).
void position_jump(Effect e) {
    pt_store(pt_position, e.arg - 1);
    pt_store(pt_row, kBreakRowMax);
}

// quirk: not limited to 64; 65..255 play louder until a slide clamps `volume`.
void set_volume(Effect e) {
    e.ch.volume = e.arg;
    voice_bank.ops.set_volume(e.arg);
}

// quirk: the digits are decimal as written, so D1F gives row 25.
void pattern_break(Effect e) {
    const int row = 10 * e.x() + e.y();
    // mend: a row past the pattern (up to 165) starts the next pattern at row 0.
    pt_break_row = row > kBreakRowMax ? 0 : row;
    pt_store(pt_row, kBreakRowMax);
}

// quirk: E1x, E2x, EAx, EBx move by exactly one whatever x is.
void fine_slide_up(Effect e) {
    if (e.ch.period > PT_MIN_PERIOD) {
        e.ch.period -= 1;
        voice_bank.ops.set_period(e.ch.period);
    }
}

void fine_slide_down(Effect e) {
    if (e.ch.period < PT_MAX_PERIOD) {
        e.ch.period += 1;
        voice_bank.ops.set_period(e.ch.period);
    }
}

void set_glissando(Effect e) { e.ch.glissando = e.arg; }

// The selection is global: it changes the waveform of every channel. x of 4
// or more keeps the position and still selects (x & 3).
void vibrato_waveform(Effect e) {
    if (e.arg <= 3) e.ch.vibrato_pos = 0;
    pt_vibrato_wave = pt_waveforms[e.arg & 3];
}

void tremolo_waveform(Effect e) {
    if (e.arg <= 3) e.ch.tremolo_pos = 0;
    pt_tremolo_wave = pt_waveforms[e.arg & 3];
}

void set_finetune(Effect e) { e.ch.finetune = e.arg; }

// E60 marks the loop start; E6x (x > 0) jumps back x times, so the rows play
// x + 1 times. The jump lands at loop_row - 1 and the row advance adds one.
void pattern_loop(Effect e) {
    if (e.arg == 0) {
        e.ch.loop_row = pt_load(pt_row);
        return;
    }
    if (e.ch.loop_count == 0) {
        e.ch.loop_count = e.arg;
    } else if (--e.ch.loop_count == 0) {
        return;
    }
    pt_store(pt_row, e.ch.loop_row - 1);
}

// Rewrites the channel's default pan, so later sample numbers take it too.
void set_default_pan(Effect e) {
    pt_default_pan[e.channel] = static_cast<uint8_t>(e.arg);
    voice_bank.ops.set_panning(e.arg * 16);
}

void fine_volume_up(Effect e) {
    if (e.ch.volume <= kMaxVolume - 1) {
        e.ch.volume += 1;
        voice_bank.ops.set_volume(e.ch.volume);
    }
}

void fine_volume_down(Effect e) {
    if (e.ch.volume >= 1) {
        e.ch.volume -= 1;
        voice_bank.ops.set_volume(e.ch.volume);
    }
}

void pattern_delay(Effect e) { e.ch.row_delay = e.arg; }

// quirk: 32 or more is a tempo, which this replayer ignores (the tick rate is
// fixed by the sound front); 0 freezes the song.
void set_speed(Effect e) {
    if (e.arg <= 31) pt_speed = e.arg;
}

// ---- later-tick actions ---------------------------------------------------

// Plays around `note` and `finetune`, not `period`, so after a slide the
// arpeggio returns to the note; `period` is not changed.
void arpeggio_later(Effect e) {
    int note = e.ch.note;
    switch (pt_load(pt_tick) % 3) {
        case 1: note += e.x(); break;
        case 2: note += e.y(); break;
        default: break;
    }
    // mend: a high note plus 15 would leave the row; the last entry stands in.
    note = std::min<int>(note, PT_NO_NOTE);
    voice_bank.ops.set_period(table_period(e.ch.finetune, note));
}

void slide_up(Effect e) {
    e.ch.period -= e.arg;
    if (e.ch.period < PT_MIN_PERIOD) e.ch.period = PT_MIN_PERIOD;
    voice_bank.ops.set_period(e.ch.period);
}

void slide_down(Effect e) {
    e.ch.period += e.arg;
    if (e.ch.period > PT_MAX_PERIOD) e.ch.period = PT_MAX_PERIOD;
    voice_bank.ops.set_period(e.ch.period);
}

void tone_portamento(Effect e) {
    if (e.arg != 0) e.ch.porta_speed = e.arg;
    portamento_step(e.ch);
    voice_bank.ops.set_period(e.ch.glissando == 0 ? e.ch.period : glissando_search(e.ch));
}

void vibrato(Effect e) {
    if (e.y() != 0) e.ch.vibrato_depth = e.y();
    if (e.x() != 0) e.ch.vibrato_speed = e.x();
    vibrato_step(e.ch);
}

// quirk: glissando is not applied here, only by 3xx.
void portamento_volume_slide(Effect e) {
    portamento_step(e.ch);
    voice_bank.ops.set_period(e.ch.period);
    volume_slide(e);
}

void vibrato_volume_slide(Effect e) {
    vibrato_step(e.ch);
    volume_slide(e);
}

void tremolo(Effect e) {
    if (e.y() != 0) e.ch.tremolo_depth = 2 * e.y();
    if (e.x() != 0) e.ch.tremolo_speed = e.x();
    tremolo_step(e.ch);
}

// A cell without a note is never retriggered.
void retrigger(Effect e) {
    if (e.arg != 0 && cell_has_note(e.cell) && pt_load(pt_tick) % e.arg == 0) {
        restart_cell_note(e);
    }
}

// `volume` stays, so a later volume command starts from it. EC0 never cuts.
void note_cut(Effect e) {
    if (reached_tick(e.arg)) voice_bank.ops.set_volume(0);
}

// The sample step of the first tick already ran; only the note waits.
void note_delay(Effect e) {
    if (cell_has_note(e.cell) && reached_tick(e.arg)) {
        e.ch.note = e.cell.note;
        restart_cell_note(e);
    }
}

}  // namespace

void pt_first_tick_effect(int channel, const PatternCell& cell) {
    const int key = pt_effect_key(cell);
    const Effect e{pt_channels[channel], channel, cell, key >= 0xE0 ? cell.param & 15 : cell.param};
    // One line per key, its comment in a column.
    // clang-format off
    switch (key) {
        case 0x0: if (e.arg != 0) arpeggio_first(e); break;  // arpeggio, base note
        case 0x8: set_pan(e); break;                          // pan 0..255
        case 0x9: sample_offset(e); break;                    // start at xx pages
        case 0xB: position_jump(e); break;                    // order entry xx
        case 0xC: set_volume(e); break;                       // volume xx
        case 0xD: pattern_break(e); break;                    // next pattern, row xy
        case 0xE1: fine_slide_up(e); break;                   // period - 1
        case 0xE2: fine_slide_down(e); break;                 // period + 1
        case 0xE3: set_glissando(e); break;                   // portamento by semitones
        case 0xE4: vibrato_waveform(e); break;                // vibrato wave x & 3
        case 0xE5: set_finetune(e); break;                    // finetune x
        case 0xE6: pattern_loop(e); break;                    // loop start / loop x times
        case 0xE7: tremolo_waveform(e); break;                // tremolo wave x & 3
        case 0xE8: set_default_pan(e); break;                 // pan x * 16
        case 0xEA: fine_volume_up(e); break;                  // volume + 1
        case 0xEB: fine_volume_down(e); break;                // volume - 1
        case 0xEE: pattern_delay(e); break;                   // hold the row x times
        case 0xF: set_speed(e); break;                        // ticks per row
        default: break;  // 1-7, A: later ticks only; E0, E9, EC, ED, EF
    }
    // clang-format on
}

void pt_later_tick_effect(int channel, const PatternCell& cell) {
    const int key = pt_effect_key(cell);
    const Effect e{pt_channels[channel], channel, cell, key >= 0xE0 ? cell.param & 15 : cell.param};
    // One line per key, its comment in a column.
    // clang-format off
    switch (key) {
        case 0x0: if (e.arg != 0) arpeggio_later(e); break;  // note, +x, +y
        case 0x1: slide_up(e); break;                         // period - xx, down to 27
        case 0x2: slide_down(e); break;                       // period + xx, up to 3628
        case 0x3: tone_portamento(e); break;                  // toward target_period
        case 0x4: vibrato(e); break;                          // speed x, depth y
        case 0x5: portamento_volume_slide(e); break;          // 3 with stored speed, plus A
        case 0x6: vibrato_volume_slide(e); break;             // 4 with stored values, plus A
        case 0x7: tremolo(e); break;                          // speed x, depth 2y
        case 0xA: volume_slide(e); break;                     // volume + x or - y
        case 0xE9: retrigger(e); break;                       // restart every x ticks
        case 0xEC: note_cut(e); break;                        // volume 0 at tick x
        case 0xED: note_delay(e); break;                      // start the note at tick x
        default: break;  // first-tick keys
    }
    // clang-format on
}
