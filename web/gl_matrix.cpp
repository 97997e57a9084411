/*
 * Keeps double-precision copies of the modelview and projection stacks and derives from their tops
 * the matrix that takes object coordinates to clip space, with its inverse. Loads, multiplications
 * and pops act on the stack the tracked mode selects and mark that derived pair stale; the next
 * request for either matrix works out both. The builders and the arithmetic touch no shared state.
 */
#include "web/gl_matrix.h"

#include <GL/gl.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

// Each stack starts with one identity matrix and never becomes empty, so `back()` is valid on both
// at all times.
struct Tracked {
    std::vector<GlMatrix> modelview{GL_MATRIX_IDENTITY};
    std::vector<GlMatrix> projection{GL_MATRIX_IDENTITY};
    uint32_t mode = GL_MODELVIEW;
    // The product and its inverse, worked out again only after a change.
    bool stale = true;
    GlMatrix to_clip = GL_MATRIX_IDENTITY;
    GlMatrix to_object = GL_MATRIX_IDENTITY;
};

Tracked tracked;

std::vector<GlMatrix>& current_stack() {
    return tracked.mode == GL_PROJECTION ? tracked.projection : tracked.modelview;
}

void refresh() {
    if (!tracked.stale) return;
    // Vertices are column vectors, so the modelview on the right acts first and the projection
    // second.
    tracked.to_clip = gl_matrix_multiply(tracked.projection.back(), tracked.modelview.back());
    tracked.to_object = gl_matrix_inverse(tracked.to_clip);
    tracked.stale = false;
}

}  // namespace

GlMatrix gl_matrix_multiply(const GlMatrix& a, const GlMatrix& b) {
    GlMatrix out{};
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k) sum += a[k * 4 + r] * b[c * 4 + k];
            out[c * 4 + r] = sum;
        }
    return out;
}

GlVector gl_matrix_apply(const GlMatrix& m, const GlVector& v) {
    GlVector out{};
    for (int r = 0; r < 4; ++r) out[r] = m[r] * v[0] + m[4 + r] * v[1] + m[8 + r] * v[2] + m[12 + r] * v[3];
    return out;
}

// Gauss-Jordan elimination with partial pivoting.
GlMatrix gl_matrix_inverse(const GlMatrix& m) {
    // The left half starts as `m`, the right half as the identity; once the left is reduced to the
    // identity, the right holds the inverse. Rows come first here, unlike in GlMatrix, hence the
    // swapped indices on the way in and out.
    double a[4][8];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            a[r][c] = m[c * 4 + r];
            a[r][c + 4] = r == c ? 1.0 : 0.0;
        }
    for (int col = 0; col < 4; ++col) {
        int pivot = col;
        for (int r = col + 1; r < 4; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
        // Even the largest candidate is practically zero, as after a scaling by 0 along one axis,
        // and dividing by it would spread infinities.
        if (std::fabs(a[pivot][col]) < 1e-300) return GL_MATRIX_IDENTITY;
        for (int c = 0; c < 8; ++c) std::swap(a[col][c], a[pivot][c]);
        const double scale = 1.0 / a[col][col];
        for (int c = 0; c < 8; ++c) a[col][c] *= scale;
        for (int r = 0; r < 4; ++r) {
            if (r == col) continue;
            // Copied first, because the loop below clears a[r][col] itself and the later columns
            // still need the factor.
            const double f = a[r][col];
            for (int c = 0; c < 8; ++c) a[r][c] -= f * a[col][c];
        }
    }
    GlMatrix out{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out[c * 4 + r] = a[r][c + 4];
    return out;
}

// The axis may have any length but zero, which gives the identity. 90 degrees about z makes c = 0
// and s = 1, so the first column is (0, 1, 0, 0): x turns into y.
GlMatrix gl_matrix_rotation(double degrees, double x, double y, double z) {
    const double length = std::sqrt(x * x + y * y + z * z);
    if (length == 0.0) return GL_MATRIX_IDENTITY;
    x /= length;
    y /= length;
    z /= length;
    const double radians = degrees * std::numbers::pi / 180.0;
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    const double t = 1.0 - c;
    // One column a line.
    // clang-format off
    return {t * x * x + c,     t * x * y + s * z, t * x * z - s * y, 0,
            t * x * y - s * z, t * y * y + c,     t * y * z + s * x, 0,
            t * x * z + s * y, t * y * z - s * x, t * z * z + c,     0,
            0,                 0,                 0,                 1};
    // clang-format on
}

// clang-format off
GlMatrix gl_matrix_translation(double x, double y, double z) {
    return {1, 0, 0, 0,
            0, 1, 0, 0,
            0, 0, 1, 0,
            x, y, z, 1};
}

GlMatrix gl_matrix_scaling(double x, double y, double z) {
    return {x, 0, 0, 0,
            0, y, 0, 0,
            0, 0, z, 0,
            0, 0, 0, 1};
}
// clang-format on

GlMatrix gl_matrix_frustum(double l, double r, double b, double t, double n, double f) {
    // One column a line.
    // clang-format off
    return {2 * n / (r - l),   0,                 0,                   0,
            0,                 2 * n / (t - b),   0,                   0,
            (r + l) / (r - l), (t + b) / (t - b), -(f + n) / (f - n),  -1,
            0,                 0,                 -2 * f * n / (f - n), 0};
    // clang-format on
}

void gl_track_mode(uint32_t mode) {
    if (mode == GL_MODELVIEW || mode == GL_PROJECTION) tracked.mode = mode;
}

uint32_t gl_tracked_mode() { return tracked.mode; }

void gl_track_load(const GlMatrix& m) {
    current_stack().back() = m;
    tracked.stale = true;
}

void gl_track_multiply(const GlMatrix& m) {
    GlMatrix& top = current_stack().back();
    // Multiplying on the right makes the newest transform the first to reach a vertex, as in GL.
    top = gl_matrix_multiply(top, m);
    tracked.stale = true;
}

void gl_track_push() {
    auto& stack = current_stack();
    // The new top equals the old one, so the derived matrices still hold and nothing turns stale.
    stack.push_back(stack.back());
}

void gl_track_pop() {
    auto& stack = current_stack();
    // The bottom matrix stays, whatever the number of pops.
    if (stack.size() > 1) stack.pop_back();
    tracked.stale = true;
}

// The reference points into the shared cache: a refresh after a later change overwrites what it
// shows.
const GlMatrix& gl_track_object_to_clip() {
    refresh();
    return tracked.to_clip;
}

const GlMatrix& gl_track_clip_to_object() {
    refresh();
    return tracked.to_object;
}
