#include "tools/icongen/icon_design.h"

#include <algorithm>
#include <cmath>

namespace {

// How each size is drawn, in pixels of that size. Strokes stay at least two
// pixels wide and the trace makes fewer waves on small icons, so that it still
// reads as a wave at 16 pixels; glow, glint and rim come in where there is
// room for them.
struct IconStyle {
    int size;
    double margin;     // transparent border round the square
    double radius;     // the square's corner radius
    double rim;        // width of the lighter inner edge; 0 for none
    double trace;      // width of the oscilloscope trace
    double glow;       // reach of the trace's glow; 0 for none
    double amplitude;  // the trace's swing, as a share of half the square
    double waves;      // whole waves across the square
    double overtone;   // share of a wave three times as fast, for a livelier trace
    double glint;      // half the span of the glint's arms; 0 for none
};

// clang-format off
constexpr IconStyle STYLES[] = {
    // size margin radius rim  trace glow  amplitude waves overtone glint
    {   16,  0.0,   3.0, 0.0,  2.0,  0.0,  0.50,     1.0,  0.00,     0.0},
    {   32,  1.0,   6.0, 0.0,  2.6,  3.0,  0.50,     1.5,  0.00,     5.0},
    {   48,  1.5,   9.0, 1.0,  3.2,  5.0,  0.50,     1.5,  0.12,     8.0},
    {   64,  2.0,  12.0, 1.0,  3.8,  6.5,  0.50,     2.0,  0.14,    11.0},
    {  128,  4.0,  24.0, 1.5,  6.0, 13.0,  0.52,     2.0,  0.16,    22.0},
    {  256,  8.0,  46.0, 2.5, 10.0, 26.0,  0.52,     2.5,  0.18,    44.0},
};
// clang-format on

struct Colour {
    double r, g, b;
};

constexpr Colour BODY_TOP{0.15, 0.09, 0.33};
constexpr Colour BODY_BOTTOM{0.03, 0.02, 0.11};
constexpr Colour RIM{0.36, 0.28, 0.62};
constexpr Colour GLOW{0.20, 0.78, 1.00};
constexpr Colour TRACE{0.92, 0.99, 1.00};
constexpr Colour GLINT{1.00, 0.96, 0.80};
constexpr double GLOW_STRENGTH = 0.75;
constexpr double RIM_STRENGTH = 0.6;
constexpr double TRACE_HEIGHT = 0.56;  // the trace's middle, from the square's top
constexpr double GLINT_AT_X = 0.76;    // the glint's centre, as shares of the square
constexpr double GLINT_AT_Y = 0.24;
constexpr double GLINT_ARM_WIDTH = 0.2;  // of its length
constexpr double CURVE_STEPS_PER_PIXEL = 4;
constexpr double PI = 3.14159265358979323846;

Colour mix(Colour a, Colour b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Coverage of a pixel by a shape from its signed distance in pixels (negative
// inside): the usual one-pixel ramp, which is what anti-aliasing amounts to.
double coverage(double distance) { return std::clamp(0.5 - distance, 0.0, 1.0); }

// Signed distance to a rounded square with corners at (x0, y0), (x1, y1).
double rounded_square(double x, double y, double x0, double y0, double x1, double y1, double radius) {
    const double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    const double qx = std::abs(x - cx) - ((x1 - x0) / 2 - radius);
    const double qy = std::abs(y - cy) - ((y1 - y0) / 2 - radius);
    const double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
    return outside + std::min(std::max(qx, qy), 0.0) - radius;
}

// Signed distance to a rhombus with half-diagonals bx, by round the origin.
double rhombus(double x, double y, double bx, double by) {
    x = std::abs(x);
    y = std::abs(y);
    const double h = std::clamp(((bx - 2 * x) * bx - (by - 2 * y) * by) / (bx * bx + by * by), -1.0, 1.0);
    const double d = std::hypot(x - 0.5 * bx * (1 - h), y - 0.5 * by * (1 + h));
    return x * by + y * bx - bx * by < 0 ? -d : d;
}

struct Point {
    double x, y;
};

// The trace as a polyline across the square, a few points a pixel.
std::vector<Point> trace_points(const IconStyle& s, double x0, double x1, double top, double side) {
    std::vector<Point> points;
    const int steps = static_cast<int>((x1 - x0) * CURVE_STEPS_PER_PIXEL);
    // Shifted so that a trough lies under the glint, which then has room.
    const double phase = 1.5 * PI - 2 * PI * s.waves * GLINT_AT_X;
    for (int i = 0; i <= steps; ++i) {
        const double t = static_cast<double>(i) / steps;
        const double wave = (1 - s.overtone) * std::sin(2 * PI * s.waves * t + phase) +
                            s.overtone * std::sin(3 * (2 * PI * s.waves * t + phase) + 0.7);
        points.push_back({x0 + t * (x1 - x0), top + side * TRACE_HEIGHT - wave * s.amplitude * side / 2});
    }
    return points;
}

double distance_to(const std::vector<Point>& points, double x, double y, double reach) {
    double best = reach + 1;
    for (const Point& p : points) {
        if (std::abs(p.x - x) > best) continue;
        best = std::min(best, std::hypot(p.x - x, p.y - y));
    }
    return best;
}

const IconStyle* style_for(int size) {
    for (const IconStyle& s : STYLES) {
        if (s.size == size) return &s;
    }
    return nullptr;
}

}  // namespace

bool icon_size_known(int size) { return style_for(size) != nullptr; }

std::vector<uint8_t> icon_draw(int size) {
    const IconStyle& s = *style_for(size);
    const double x0 = s.margin, y0 = s.margin, x1 = size - s.margin, y1 = size - s.margin;
    const double side = y1 - y0;
    const std::vector<Point> trace = trace_points(s, x0, x1, y0, side);
    const double glint_x = x0 + GLINT_AT_X * side, glint_y = y0 + GLINT_AT_Y * side;

    std::vector<uint8_t> pixels(static_cast<size_t>(size) * size * 4);
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            const double x = px + 0.5, y = py + 0.5;
            const double body_distance = rounded_square(x, y, x0, y0, x1, y1, s.radius);
            const double body = coverage(body_distance);
            Colour c = mix(BODY_TOP, BODY_BOTTOM, std::clamp((y - y0) / side, 0.0, 1.0));
            // The rim: the band within `rim` of the edge, fading inwards.
            if (s.rim > 0) c = mix(c, RIM, RIM_STRENGTH * std::clamp(1.0 + body_distance / s.rim, 0.0, 1.0));

            const double to_trace = distance_to(trace, x, y, s.trace + s.glow);
            if (s.glow > 0) {
                const double fall = std::max(to_trace - s.trace / 2, 0.0) / (s.glow / 2);
                const double glow = GLOW_STRENGTH * std::exp(-fall * fall);
                c = {c.r + GLOW.r * glow, c.g + GLOW.g * glow, c.b + GLOW.b * glow};
            }
            c = mix(c, TRACE, coverage(to_trace - s.trace / 2));

            if (s.glint > 0) {
                const double gx = x - glint_x, gy = y - glint_y;
                const double arm_width = s.glint * GLINT_ARM_WIDTH;
                const double star =
                    std::min(rhombus(gx, gy, s.glint, arm_width), rhombus(gx, gy, arm_width, s.glint));
                const double halo = std::exp(-(gx * gx + gy * gy) / (s.glint * s.glint * 0.18));
                c = mix(c, GLINT, std::min(1.0, coverage(star) + 0.5 * halo));
            }

            uint8_t* out = &pixels[(static_cast<size_t>(py) * size + px) * 4];
            out[0] = static_cast<uint8_t>(std::lround(std::clamp(c.r, 0.0, 1.0) * 255));
            out[1] = static_cast<uint8_t>(std::lround(std::clamp(c.g, 0.0, 1.0) * 255));
            out[2] = static_cast<uint8_t>(std::lround(std::clamp(c.b, 0.0, 1.0) * 255));
            out[3] = static_cast<uint8_t>(std::lround(body * 255));
        }
    }
    return pixels;
}
