/*
 * Synthesises the instruments of the test songs as MOD samples, with no recorded material.
 * make_instrument looks a name up in the table from makers() and runs its function, which computes
 * a waveform in doubles and turns it into signed bytes. Drums and the pluck are shaped over time
 * and end through one_shot; bass, lead and pads are periodic and end through looped, where loop
 * start and length must match the period computed. Lengths and loop points have to be even,
 * because the MOD format stores them in words.
 */
#include "tools/songgen/instruments.h"

#include <algorithm>
#include <functional>
#include <map>
#include <stdexcept>

#include "tools/modwriter/note_periods.h"
#include "tools/songgen/synth_math.h"

namespace {

using synth::Noise;
using synth::OnePole;
using Wave = std::vector<double>;

constexpr int PCM_PEAK = 126;

// Gives the rate at which a sample is played on that note: C-3 is note 48, period 214. Times in
// seconds and frequencies in Hz hold only when the sample is played on the note it was computed
// for.
double note_rate(const char* name) { return synth::period_rate(modw_note_period(modw_parse_note(name))); }

// Clearing the lowest bit rounds down to an even count, so 2483.7 becomes 2482.
size_t frames(double seconds, double rate) { return static_cast<size_t>(seconds * rate) & ~size_t{1}; }

// Fades the last `fraction` of a one-shot sound to zero, so it ends without a
// click wherever it stops.
void taper_end(Wave& w, double fraction) {
    const size_t n = w.size();
    // With 1000 frames and a fraction of 0.25 the fade starts at 750, where x is 1, and falls to
    // 1/250 on the last frame, then squared. A fraction too small for one frame leaves the loop
    // empty, so nothing is divided by zero.
    const size_t from = n - static_cast<size_t>(static_cast<double>(n) * fraction);
    for (size_t i = from; i < n; ++i) {
        const double x = static_cast<double>(n - i) / static_cast<double>(n - from);
        w[i] *= x * x;
    }
}

ModSample one_shot(const char* name, const Wave& w) {
    ModSample s;
    s.name = name;
    s.data = synth::to_pcm(w, PCM_PEAK);
    // The default loop of a ModSample covers just these two bytes, so a player that keeps
    // repeating them after the sound repeats silence. The waveform must have at least two frames.
    s.data[0] = s.data[1] = 0;
    return s;
}

// A waveform whose bytes from `loop_start` on repeat every `loop_length`
// bytes: the sample ends one period plus two bytes after loop_start.
ModSample looped(const char* name, const Wave& w, uint32_t loop_start, uint32_t loop_length) {
    ModSample s;
    s.name = name;
    s.data = synth::to_pcm(w, PCM_PEAK);
    s.loop_start = loop_start;
    s.loop_length = loop_length;
    return s;
}

// --- drums -----------------------------------------------------------------

Wave kick_wave(double rate) {
    const size_t n = frames(0.30, rate);
    Wave w(n);
    Noise noise(0x4B1C);
    OnePole click_filter(synth::corner(3500.0, rate));
    const double pitch_decay = synth::decay_factor(0.030, rate);
    const double amp_decay = synth::decay_factor(0.110, rate);
    const double click_decay = synth::decay_factor(0.0025, rate);
    double sweep = 1.0, amp = 1.0, click = 1.0, phase = 0.0;
    for (size_t i = 0; i < n; ++i) {
        // Rises from 0 to 1 in 1.2 ms, so the sound does not start with a jump.
        const double attack = std::min(1.0, static_cast<double>(i) / (0.0012 * rate));
        const double body = synth::sin_turns(phase) * amp * attack;
        w[i] = synth::saturate(2.4 * (body + 0.3 * click * click_filter.lowpass(noise.next())));
        // The pitch starts at 166 Hz and sinks towards 46 Hz. Adding up the phase step by step
        // keeps the wave continuous while its frequency changes; computing it from the time and
        // the current pitch would not.
        phase += (46.0 + 120.0 * sweep) / rate;
        sweep *= pitch_decay;
        amp *= amp_decay;
        click *= click_decay;
    }
    taper_end(w, 0.25);
    return w;
}

Wave snare_wave(double rate) {
    const size_t n = frames(0.22, rate);
    Wave w(n);
    Noise noise(0x5A4E);
    OnePole high(synth::corner(1400.0, rate));
    OnePole low(synth::corner(7000.0, rate));
    // The tone gets a shorter decay than the noise, so the tail of the snare is mostly hiss.
    const double tone_decay = synth::decay_factor(0.045, rate);
    const double noise_decay = synth::decay_factor(0.075, rate);
    const double drop = synth::decay_factor(0.010, rate);
    double tone = 1.0, hiss = 1.0, bend = 1.0, p1 = 0.0, p2 = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const double attack = std::min(1.0, static_cast<double>(i) / (0.0008 * rate));
        const double tones = synth::sin_turns(p1) + 0.45 * synth::sin_turns(p2);
        // Highpass, then lowpass, leaves a band of noise between about 1400 and 7000 Hz. Both
        // filters carry state from frame to frame, so each must run exactly once per frame.
        const double sh = low.lowpass(high.highpass(noise.next()));
        w[i] = synth::saturate(1.4 * attack * (0.5 * tone * tones + 1.3 * hiss * sh));
        // The lower tone drops from 245 Hz towards 185 Hz, while the upper one stays at 330 Hz.
        p1 += (185.0 + 60.0 * bend) / rate;
        p2 += 330.0 / rate;
        tone *= tone_decay;
        hiss *= noise_decay;
        bend *= drop;
    }
    taper_end(w, 0.2);
    return w;
}

// Six detuned square waves, as in the classic analogue hi-hat, with noise.
Wave metal_wave(double seconds, double tau, double rate, double pitch, uint32_t seed, double highpass_hz) {
    static constexpr double FREQS[6] = {205.3, 304.4, 369.6, 522.7, 540.0, 800.0};
    const size_t n = frames(seconds, rate);
    Wave w(n);
    Noise noise(seed);
    OnePole hp1(synth::corner(highpass_hz, rate));
    OnePole hp2(synth::corner(highpass_hz, rate));
    const double decay = synth::decay_factor(tau, rate);
    double amp = 1.0;
    double phase[6] = {};
    for (size_t i = 0; i < n; ++i) {
        double metal = 0.0;
        for (int k = 0; k < 6; ++k) {
            metal += phase[k] < 0.5 ? 1.0 : -1.0;
            phase[k] += FREQS[k] * pitch / rate;
            // Taking off a single turn is enough as long as one step is below 1: a phase of 1.05
            // goes back to 0.05.
            phase[k] -= phase[k] >= 1.0 ? 1.0 : 0.0;
        }
        const double attack = std::min(1.0, static_cast<double>(i) / (0.0005 * rate));
        const double x = 0.09 * metal + 0.8 * noise.next();
        // Two highpass stages in a row cut the low end more steeply than one would.
        w[i] = attack * amp * hp2.highpass(hp1.highpass(x));
        amp *= decay;
    }
    taper_end(w, 0.3);
    return w;
}

ModSample kick() { return one_shot("kick", kick_wave(note_rate("C-3"))); }
ModSample snare() { return one_shot("snare", snare_wave(note_rate("C-3"))); }

ModSample kick_snare() {
    const double rate = note_rate("C-3");
    Wave k = kick_wave(rate);
    const Wave s = snare_wave(rate);
    // The kick lasts 0.30 s and the snare 0.22 s, so its length holds both. The snare has already
    // faded out where it stops being added.
    for (size_t i = 0; i < k.size(); ++i)
        k[i] = synth::saturate(0.95 * k[i] + (i < s.size() ? 0.8 * s[i] : 0.0));
    return one_shot("kick+snare", k);
}

ModSample hat() { return one_shot("hat", metal_wave(0.07, 0.020, note_rate("A-3"), 1.7, 0x4A7, 6500.0)); }
ModSample open_hat() {
    return one_shot("open hat", metal_wave(0.24, 0.110, note_rate("A-3"), 1.7, 0x0BE7, 6000.0));
}
ModSample crash() {
    return one_shot("crash", metal_wave(0.90, 0.320, note_rate("C-3"), 2.3, 0xC7A5, 3000.0));
}

// --- melodic ---------------------------------------------------------------

// Harmonic h of a waveform with `cycles` periods in `span` bytes, at byte n,
// computed on integers so the loop repeats bit for bit.
double partial(uint64_t h, uint64_t cycles, uint64_t n, uint64_t span, uint64_t offset = 0) {
    // The remainder is taken before any floating-point step, so bytes n and n + span get the very
    // same argument. With 8 cycles in 254 bytes, byte 254 gives 2032 % 254 = 0, just like byte 0.
    return synth::sin_turns(static_cast<double>((h * cycles * n + offset) % span) /
                            static_cast<double>(span));
}

// 127 bytes per cycle: 55 Hz at A-1. An attack of 24 cycles, brighter and a
// little louder at first, settles into the looped pair of cycles.
ModSample bass() {
    // One cycle has an odd number of bytes, so the loop takes two, 254 in all. The attack is 3048
    // bytes, also even and a whole number of cycles.
    constexpr uint64_t CYCLE = 127, ATTACK = 24 * CYCLE, LOOP = 2 * CYCLE;
    Wave w(ATTACK + LOOP + 2);
    for (size_t i = 0; i < w.size(); ++i) {
        // Halfway through the attack `left` is 0.5 and `env` 0.25, which puts the cutoff at 8.5.
        // From the loop start on `env` is 0, so the wave depends only on the position in the cycle
        // and the loop joins without a step.
        const double left = i < ATTACK ? 1.0 - static_cast<double>(i) / ATTACK : 0.0;
        const double env = left * left;
        const double cutoff = 4.5 + 16.0 * env;
        double x = 0.0;
        for (uint64_t h = 1; h <= 40; ++h) {
            const double hd = static_cast<double>(h);
            // Even partials are weakened to 0.7, and the fourth power halves a partial right at
            // the cutoff and drops those above it quickly.
            const double weight = (h % 2 == 1 ? 1.0 : 0.7) / hd /
                                  (1.0 + (hd / cutoff) * (hd / cutoff) * (hd / cutoff) * (hd / cutoff));
            x += weight * partial(h, 1, i, CYCLE);
        }
        x += 0.4 * partial(1, 1, i, CYCLE);  // more fundamental: it carries the line
        w[i] = x * (1.0 + 0.3 * env);
    }
    return looped("bass", w, ATTACK, LOOP);
}

// 8 cycles in 254 bytes: 440 Hz at A-2. A hollow saw (odd partials ahead of
// the even ones), rounded off above the eighth partial.
ModSample lead() {
    // A single cycle would be 31.75 bytes, so only the group of eight fills a whole number of
    // bytes and can be looped.
    constexpr uint64_t SPAN = 254, CYCLES = 8;
    Wave w(SPAN + 2);
    for (size_t i = 0; i < w.size(); ++i) {
        double x = 0.0;
        // Partial 15 makes 120 cycles in 254 bytes, still below the limit of 127; partial 16 would
        // make 128 and fold back as a false tone.
        for (uint64_t h = 1; h <= 15; ++h) {
            const double hd = static_cast<double>(h);
            x +=
                (h % 2 == 1 ? 1.0 : 0.5) / hd / (1.0 + (hd / 8.0) * (hd / 8.0)) * partial(h, CYCLES, i, SPAN);
        }
        w[i] = x;
    }
    return looped("lead", w, 0, SPAN);
}

// Same tuning as the lead; every partial dies away, the high ones first.
ModSample pluck() {
    constexpr uint64_t SPAN = 254, CYCLES = 8;
    const double rate = note_rate("A-2");
    Wave w(frames(0.35, rate));
    double amp[15];
    double decay[15];
    for (int h = 1; h <= 14; ++h) {
        amp[h] = 1.0 / h;
        // The decay time falls from 1/8.2 s for the first partial to 1/49.8 s for the fourteenth,
        // so the sound grows duller as it fades.
        decay[h] = synth::decay_factor(1.0 / (5.0 + 3.2 * h), rate);
    }
    for (size_t i = 0; i < w.size(); ++i) {
        double x = 0.0;
        for (int h = 1; h <= 14; ++h) {
            x += amp[h] * partial(static_cast<uint64_t>(h), CYCLES, i, SPAN);
            amp[h] *= decay[h];
        }
        w[i] = x * std::min(1.0, static_cast<double>(i) / (0.0006 * rate));
    }
    taper_end(w, 0.3);
    return one_shot("pluck", w);
}

// A chord in just intonation, 120 root cycles in 7616 bytes (220 Hz at A-2):
// root, fifth, octave and tenth, each with a partner one cycle higher per
// loop, so the chord beats slowly (about twice a second) like an ensemble.
ModSample pad(const char* name, uint64_t tenth) {
    constexpr uint64_t SPAN = 7616;
    // Against the root's 120 cycles these are the ratios 3/2 and 2, while a tenth of 288 gives
    // 12/5 (minor) and 300 gives 5/2 (major). Whole cycle counts are what let the chord loop.
    const uint64_t cycles[4] = {120, 180, 240, tenth};
    const double levels[4] = {1.0, 0.75, 0.7, 0.55};
    static constexpr double HARMONICS[5] = {1.0, 0.4, 0.18, 0.08, 0.04};
    uint64_t offsets[8];
    Noise noise(0x9AD0 + static_cast<uint32_t>(tenth));
    // Gives each of the eight voices its own starting phase, so they do not all peak together at
    // byte 0. A draw of 1 would give 7616, which the remainder turns into 0.
    for (uint64_t& o : offsets) o = static_cast<uint64_t>((noise.next() + 1.0) * 0.5 * SPAN) % SPAN;
    Wave w(SPAN + 2);
    for (size_t i = 0; i < w.size(); ++i) {
        // Sums four chord notes, two voices each, five harmonics per voice. Multiplying a voice's
        // offset by the harmonic number shifts the whole voice in time and so keeps its wave
        // shape.
        double x = 0.0;
        for (int c = 0; c < 4; ++c)
            for (int d = 0; d < 2; ++d)
                for (int h = 0; h < 5; ++h)
                    x += levels[c] * HARMONICS[h] *
                         partial(static_cast<uint64_t>(h + 1), cycles[c] + static_cast<uint64_t>(d), i, SPAN,
                                 offsets[c * 2 + d] * static_cast<uint64_t>(h + 1));
        w[i] = x;
    }
    return looped(name, w, 0, SPAN);
}

const std::map<std::string, std::function<ModSample()>, std::less<>>& makers() {
    // Built on the first call and kept until the program ends, so the iterator in make_instrument
    // stays valid. The transparent std::less<> lets find take a string_view without making a
    // string.
    static const std::map<std::string, std::function<ModSample()>, std::less<>> table = {
        {"kick", kick},
        {"snare", snare},
        {"kicksnare", kick_snare},
        {"hat", hat},
        {"openhat", open_hat},
        {"crash", crash},
        {"bass", bass},
        {"lead", lead},
        {"pluck", pluck},
        {"padminor", [] { return pad("pad minor", 288); }},
        {"padmajor", [] { return pad("pad major", 300); }},
    };
    return table;
}

}  // namespace

ModSample make_instrument(std::string_view name) {
    const auto it = makers().find(name);
    if (it == makers().end()) throw std::invalid_argument("unknown instrument '" + std::string(name) + "'");
    // The sample is computed anew on every call; a caller that needs it repeatedly should keep the
    // result.
    return it->second();
}

std::vector<std::string> instrument_names() {
    std::vector<std::string> names;
    // The map keeps its keys sorted, so the names come out alphabetically, beginning with bass and
    // crash.
    for (const auto& entry : makers()) names.push_back(entry.first);
    return names;
}
