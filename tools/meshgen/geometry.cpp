/*
 * Sums over polygon corners, and a sine and cosine made by reducing the angle to a small
 * remainder, running a short series on it and swapping or negating the results by quarter turn.
 */
#include "tools/meshgen/geometry.h"

namespace meshgen {

namespace {

constexpr double TWO_PI = 6.283185307179586476925286766559;

// Taylor series about 0; |x| <= pi/4 keeps the error below 1e-16.
SinCos series(double x) {
    const double x2 = x * x;
    double s = 0.0;
    double c = 0.0;
    double term_s = x;
    double term_c = 1.0;
    // The first pass adds x and 1, then turns them into the next terms, -x^3/6 and -x^2/2.
    for (int k = 1; k <= 10; ++k) {
        s += term_s;
        c += term_c;
        term_s = -term_s * x2 / static_cast<double>((2 * k) * (2 * k + 1));
        term_c = -term_c * x2 / static_cast<double>((2 * k - 1) * (2 * k));
    }
    return {s, c};
}

}  // namespace

Vec3 centroid(const std::vector<Vec3>& corners) {
    Vec3 sum{0.0, 0.0, 0.0};
    for (const Vec3& c : corners) {
        sum = sum + c;
    }
    return sum * (1.0 / static_cast<double>(corners.size()));
}

Vec3 newell_normal(const std::vector<Vec3>& corners) {
    Vec3 n{0.0, 0.0, 0.0};
    for (size_t i = 0; i < corners.size(); ++i) {
        // The modulo joins the last corner to the first. A unit square in the xy plane sums to z =
        // 2, twice its area.
        n = n + cross(corners[i], corners[(i + 1) % corners.size()]);
    }
    return n;
}

SinCos turn_sin_cos(double turns) {
    // Split into whole quarter turns and a remainder of at most an eighth.
    const double quarters = std::floor(turns * 4.0 + 0.5);
    const SinCos r = series((turns - quarters * 0.25) * TWO_PI);
    const long q = static_cast<long>(quarters);
    // C++ remainders keep the sign, so adding 4 brings negative quarters into 0 to 3. For 0.3
    // turns, q is 1 and the remainder 0.05, so the sine is the remainder's cosine.
    switch (((q % 4) + 4) % 4) {
        case 0: return {r.sin, r.cos};
        case 1: return {r.cos, -r.sin};
        case 2: return {-r.sin, -r.cos};
        default: return {-r.cos, r.sin};
    }
}

Vec3 on_circle(double radius, double turns, double z) {
    const SinCos a = turn_sin_cos(turns);
    return {radius * a.cos, radius * a.sin, z};
}

}  // namespace meshgen
