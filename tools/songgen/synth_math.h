// Arithmetic for synthesizing the song's samples so that every build writes
// the same bytes: only IEEE-754 basic operations (+ - * / sqrt, floor), which
// are correctly rounded everywhere, and no libm transcendental calls, whose
// last bits differ between C libraries. Noise comes from our own seeded
// xorshift generator, never from rand().
#pragma once

#include <cstdint>
#include <vector>

namespace synth {

inline constexpr double PI = 3.14159265358979323846;

// sin(2 pi t) for a phase t in turns.
double sin_turns(double turns);

// e^x.
double exp_of(double x);

// Per-sample factor that takes an envelope down to 1/e in `seconds`.
double decay_factor(double seconds, double rate);

// Soft clip: odd, monotonic, close to x for small x, limited to +-1.
double saturate(double x);

// Amiga playback rate in bytes per second of a sample played at `period`.
double period_rate(int period);

// xorshift32 white noise, uniform in [-1, 1).
class Noise {
public:
    explicit Noise(uint32_t seed) : state_(seed != 0 ? seed : 0x9E3779B9u) {}
    double next();

private:
    uint32_t state_;
};

// One-pole filters; `coeff` in (0, 1): closer to 1 means a lower corner.
class OnePole {
public:
    explicit OnePole(double coeff) : coeff_(coeff) {}
    double lowpass(double x) {
        y_ += (1.0 - coeff_) * (x - y_);
        return y_;
    }
    double highpass(double x) { return x - lowpass(x); }

private:
    double coeff_;
    double y_ = 0.0;
};

// Filter coefficient for a corner near `hz` at `rate` (first-order match,
// coeff = 1 - 2 pi f / rate, bounded so the filter stays stable).
double corner(double hz, double rate);

// Scales `wave` so its largest magnitude becomes `peak` (at most 127) and
// rounds half away from zero into signed 8-bit.
std::vector<int8_t> to_pcm(const std::vector<double>& wave, int peak);

}  // namespace synth
