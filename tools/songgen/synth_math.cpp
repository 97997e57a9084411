/*
 * Approximates sine and the exponential by shrinking the argument and summing a fixed number of
 * series terms, and tanh by a clamped fraction. Finished waves leave through to_pcm as bytes.
 */
#include "tools/songgen/synth_math.h"

#include <algorithm>
#include <cmath>

namespace synth {

double sin_turns(double turns) {
    const double t = turns - std::floor(turns);  // [0, 1)
    // sin(2 pi t) = -sin(2 pi t - pi); fold that argument into [-pi/2, pi/2].
    double x = 2.0 * PI * t - PI;
    // Uses sin(PI - x) = sin(x). A quarter turn gives x = -PI/2, a sum of -1 and a result of 1.
    if (x > PI / 2) x = PI - x;
    if (x < -PI / 2) x = -PI - x;
    const double x2 = x * x;
    // Taylor series to x^15: below 1e-9 off on [-pi/2, pi/2].
    double term = x;
    double sum = x;
    for (int k = 1; k <= 7; ++k) {
        term *= -x2 / static_cast<double>((2 * k) * (2 * k + 1));
        sum += term;
    }
    return -sum;
}

double exp_of(double x) {
    int halvings = 0;
    // Halves x until the series converges fast, then squares the result as often: for -3, three
    // halvings give -0.375, and e^-3 is e^-0.375 squared three times.
    while (x > 0.5 || x < -0.5) {
        x *= 0.5;
        ++halvings;
    }
    double term = 1.0;
    double sum = 1.0;
    for (int k = 1; k <= 16; ++k) {
        term *= x / static_cast<double>(k);
        sum += term;
    }
    for (int i = 0; i < halvings; ++i) sum *= sum;
    return sum;
}

// Multiplying by this seconds * rate times gives e^-1; both must be above zero.
double decay_factor(double seconds, double rate) { return exp_of(-1.0 / (seconds * rate)); }

double saturate(double x) {
    // Pade approximant of tanh, exact at the clamp points +-3.
    const double c = std::clamp(x, -3.0, 3.0);
    return c * (27.0 + c * c) / (27.0 + 9.0 * c * c);
}

double period_rate(int period) { return 3546836.0 / static_cast<double>(period); }

double Noise::next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    // The state is never zero, so the result stays strictly above -1.
    return static_cast<double>(state_) / 2147483648.0 - 1.0;
}

double corner(double hz, double rate) { return std::clamp(1.0 - 2.0 * PI * hz / rate, 0.0, 0.9999); }

std::vector<int8_t> to_pcm(const std::vector<double>& wave, int peak) {
    double largest = 0.0;
    for (double v : wave) largest = std::max(largest, std::fabs(v));
    // A silent or empty wave has no peak to divide by.
    const double scale = largest > 0.0 ? static_cast<double>(peak) / largest : 0.0;
    std::vector<int8_t> out;
    out.reserve(wave.size());
    for (double v : wave) {
        const double s = v * scale;
        const double r = s < 0.0 ? -std::floor(-s + 0.5) : std::floor(s + 0.5);
        out.push_back(static_cast<int8_t>(std::clamp(r, -127.0, 127.0)));
    }
    return out;
}

}  // namespace synth
