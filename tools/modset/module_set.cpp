// The module set's recipes (a literal table) and the module each makes:
// instruments of a few bytes to tens of thousands, and patterns of notes
// drawn from a fixed sequence within the recipe's range.
#include "tools/modset/module_set.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <numbers>

#include "tools/modwriter/mod_writer.h"

namespace {

enum class Wave { SQUARE, SAW, TRIANGLE, NOISE, TONE };

// An instrument: `attack` bytes of the wave played once, then `loop` bytes
// looped (0: no loop, and `attack` is the whole sample).
struct Instrument {
    Wave wave;
    uint32_t attack;
    uint32_t loop;
};

constexpr int MAX_INSTRUMENTS = 4;

struct Recipe {
    const char* name;
    int channels;
    std::array<Instrument, MAX_INSTRUMENTS> instruments;
    int instrument_count;
    int lowest_note;   // ModWriter's numbering: 24 is C-1 (period 856)
    int highest_note;  // at most 83 (period 28)
    int rows_between;  // rows from one note of a channel to its next
    int empty_every;   // every n-th order plays an empty pattern; 0: none, 1: all
};

constexpr Instrument SQUARE_8{Wave::SQUARE, 0, 8};
constexpr Instrument SAW_16{Wave::SAW, 0, 16};
constexpr Instrument TRIANGLE_32{Wave::TRIANGLE, 0, 32};
constexpr Instrument SQUARE_64{Wave::SQUARE, 0, 64};
constexpr Instrument NOISE_64{Wave::NOISE, 0, 64};
constexpr Instrument PLUCK_16{Wave::SAW, 256, 16};
constexpr Instrument BELL_32{Wave::TONE, 1024, 32};
constexpr Instrument PAD_LONG{Wave::TONE, 3000, 9000};
constexpr Instrument DRUM{Wave::NOISE, 6000, 0};
constexpr Instrument PIANO{Wave::TONE, 24000, 0};
constexpr Instrument STRING{Wave::TONE, 40000, 0};

// clang-format off
constexpr std::array<Recipe, 20> RECIPES = {{
    // name             ch  instruments                                        n  notes   rows empty
    {"long-tones",       4, {PIANO, DRUM, STRING},                              3, 24, 59,  4, 0},
    {"long-slow",        4, {STRING, PIANO},                                    2, 12, 47,  8, 0},
    {"long-dense",       4, {PIANO, DRUM},                                      2, 24, 59,  1, 0},
    {"chip-8",           4, {SQUARE_8},                                         1, 24, 59,  2, 0},
    {"chip-16",          4, {SAW_16, SQUARE_8},                                 2, 24, 59,  2, 0},
    {"chip-32",          4, {TRIANGLE_32, SAW_16},                              2, 24, 59,  2, 0},
    {"chip-64",          4, {SQUARE_64, NOISE_64},                              2, 24, 59,  4, 0},
    {"chip-mixed",       4, {SQUARE_8, SAW_16, TRIANGLE_32, NOISE_64},          4, 24, 59,  1, 0},
    {"late-pluck",       4, {PLUCK_16, SQUARE_8},                               2, 24, 59,  2, 0},
    {"late-bell",        4, {BELL_32, PLUCK_16},                                2, 36, 59,  3, 0},
    {"late-pad",         4, {PAD_LONG, DRUM},                                   2, 24, 47,  8, 0},
    {"ch6-chip",         6, {SQUARE_8, SAW_16, TRIANGLE_32},                    3, 24, 59,  2, 0},
    {"ch6-mixed",        6, {PIANO, PLUCK_16, SQUARE_64, DRUM},                 4, 24, 59,  2, 0},
    {"ch8-chip",         8, {SQUARE_8, SAW_16, TRIANGLE_32, NOISE_64},          4, 24, 59,  1, 0},
    {"ch8-mixed",        8, {PAD_LONG, BELL_32, SQUARE_8, DRUM},                4, 24, 59,  2, 0},
    {"high-chip",        4, {SQUARE_8, TRIANGLE_32},                            2, 48, 71,  2, 0},
    {"high-top",         4, {SAW_16, PIANO},                                    2, 60, 83,  2, 0},
    {"low-chip",         4, {SQUARE_64, TRIANGLE_32},                           2,  0, 23,  2, 0},
    {"empty-gaps",       4, {SQUARE_8, PIANO},                                  2, 24, 59,  2, 2},
    {"empty-all",        4, {SQUARE_8},                                         1, 24, 59,  2, 1},
}};
// clang-format on

constexpr int ORDERS = 8;    // 8 patterns of 64 rows at speed 6: 61 s
constexpr int PATTERNS = 4;  // distinct note patterns the orders cycle through
constexpr int EMPTY_PATTERN = PATTERNS;
constexpr int8_t PEAK = 100;

// A fixed sequence, so the set is the same bytes everywhere.
class Sequence {
public:
    explicit Sequence(uint32_t seed) : x_(seed) {}
    uint32_t next(uint32_t below) {
        x_ = x_ * 1664525u + 1013904223u;
        return (x_ >> 8) % below;
    }

private:
    uint32_t x_;
};

// One byte of `wave` at byte `i` of a period of `period` bytes.
int8_t wave_byte(Wave wave, uint32_t i, uint32_t period, Sequence& noise) {
    const double phase = static_cast<double>(i % period) / period;
    switch (wave) {
        case Wave::SQUARE: return phase < 0.5 ? PEAK : static_cast<int8_t>(-PEAK);
        case Wave::SAW: return static_cast<int8_t>(-PEAK + 2 * PEAK * phase);
        case Wave::TRIANGLE: return static_cast<int8_t>(PEAK * (1 - 4 * std::abs(phase - 0.5)));
        case Wave::NOISE: return static_cast<int8_t>(static_cast<int>(noise.next(2 * PEAK + 1)) - PEAK);
        case Wave::TONE: {
            const double x = 2 * std::numbers::pi * phase;
            return static_cast<int8_t>(PEAK * (0.7 * std::sin(x) + 0.3 * std::sin(3 * x)));
        }
    }
    return 0;
}

// The loudest a channel plays: all of them at a full wave add up to just
// below full scale, so the set's sums do not clip.
int channel_volume(int channels) { return 128 / channels; }

ModSample make_sample(const Instrument& instrument, int number, int channels) {
    ModSample s;
    s.name = "instrument " + std::to_string(number);
    Sequence noise(static_cast<uint32_t>(number) * 7919u);
    // The loop holds whole periods of the wave; the attack is the same wave,
    // fading in over a tone's first bytes and out over a one-shot's last.
    const uint32_t period = instrument.loop != 0 ? instrument.loop : 64;
    const uint32_t length = instrument.attack + instrument.loop;
    for (uint32_t i = 0; i < length; ++i) {
        double level = 1.0;
        if (instrument.loop == 0) level = 1.0 - static_cast<double>(i) / length;
        s.data.push_back(static_cast<int8_t>(wave_byte(instrument.wave, i, period, noise) * level));
    }
    if (instrument.loop != 0) {
        s.loop_start = instrument.attack;
        s.loop_length = instrument.loop;
    }
    s.volume = static_cast<uint8_t>(channel_volume(channels));
    return s;
}

// One pattern of notes: each channel a note every `rows_between` rows (from a
// row of its own), its instrument and note from the sequence; now and then a
// volume (C) or an arpeggio (0) with it.
void write_pattern(ModWriter& writer, const Recipe& r, int pattern, Sequence& seq) {
    const int span = r.highest_note - r.lowest_note + 1;
    for (int channel = 0; channel < r.channels; ++channel) {
        for (int row = channel % r.rows_between; row < PT_ROWS; row += r.rows_between) {
            const int note = r.lowest_note + static_cast<int>(seq.next(static_cast<uint32_t>(span)));
            const int sample = 1 + static_cast<int>(seq.next(static_cast<uint32_t>(r.instrument_count)));
            int effect = 0;
            int param = 0;
            const uint32_t which = seq.next(6);
            if (which == 0) {  // C: a volume of a quarter to all of the channel's
                effect = 0xC;
                param = channel_volume(r.channels) * (16 + static_cast<int>(seq.next(49))) / 64;
            } else if (which == 1) {  // 0: an arpeggio, 3 and 7 semitones up
                param = 0x37;
            }
            writer.set_cell(pattern, row, channel, modw_note(note, sample, effect, param));
        }
    }
}

SetModule build(const Recipe& r, uint32_t seed) {
    ModWriter writer(r.channels);
    writer.set_title(r.name);
    for (int i = 0; i < r.instrument_count; ++i)
        writer.add_sample(make_sample(r.instruments[i], i + 1, r.channels));
    Sequence seq(seed);
    for (int p = 0; p < PATTERNS; ++p) write_pattern(writer, r, p, seq);
    std::vector<uint8_t> orders;
    for (int o = 0; o < ORDERS; ++o) {
        const bool empty = r.empty_every != 0 && o % r.empty_every == r.empty_every - 1;
        orders.push_back(static_cast<uint8_t>(empty ? EMPTY_PATTERN : o % PATTERNS));
    }
    // The empty pattern has no cells: writing one silent cell makes it exist.
    writer.set_cell(EMPTY_PATTERN, 0, 0, ModCell{});
    writer.set_orders(orders);
    return {r.name, writer.bytes()};
}

}  // namespace

std::vector<SetModule> module_set() {
    std::vector<SetModule> set;
    uint32_t seed = 1;
    for (const Recipe& r : RECIPES) set.push_back(build(r, seed++));
    return set;
}

std::string module_set_shape(const std::string& name) { return name.substr(0, name.find('-')); }
