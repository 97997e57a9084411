/*
 * Takes object-space points through the tracked matrices to window pixels, and either builds line
 * quads there or measures a polygon's facing and depth slope. A wide segment goes to clip space,
 * is cut at the near plane, is widened in the window, and returns to object space through the
 * inverse matrix. The matrices are read afresh for each point, so they must be the ones the result
 * will be drawn with.
 */
#include "web/gl_shapes.h"

#include <algorithm>
#include <cmath>

namespace {

// A point in the window: pixels in x and y, window depth 0..1 in z, and the
// clip w it came with (needed to go back).
struct WindowPoint {
    double x, y, z, w;
};

constexpr double NEAR_EPSILON = 1e-9;
constexpr double SURE_HEIGHT = 1.0 / 16.0;  // pixels

GlVector to_clip(const GlVector& object) { return gl_matrix_apply(gl_track_object_to_clip(), object); }

WindowPoint to_window(const GlVector& clip) {
    return {(clip[0] / clip[3] + 1.0) * WEB_GL_WINDOW_WIDTH / 2.0,
            (clip[1] / clip[3] + 1.0) * WEB_GL_WINDOW_HEIGHT / 2.0, (clip[2] / clip[3] + 1.0) / 2.0, clip[3]};
}

// Undoes to_window step by step. Multiplying by the kept w restores the clip point from before the
// perspective divide, so the object w that results need not be 1.
GlVector to_object(const WindowPoint& p) {
    const GlVector clip = {(p.x * 2.0 / WEB_GL_WINDOW_WIDTH - 1.0) * p.w,
                           (p.y * 2.0 / WEB_GL_WINDOW_HEIGHT - 1.0) * p.w, (p.z * 2.0 - 1.0) * p.w, p.w};
    return gl_matrix_apply(gl_track_clip_to_object(), clip);
}

// Cuts the segment at the near plane (z = -w); false when all of it is behind.
bool clip_near(GlVector* a, GlVector* b) {
    const double da = (*a)[2] + (*a)[3];
    const double db = (*b)[2] + (*b)[3];
    if (da < 0.0 && db < 0.0) return false;
    auto cut = [](const GlVector& from, const GlVector& to, double dfrom, double dto) {
        // The signed distances differ in sign here, so the divisor is not zero: -1 and 3 give t =
        // 0.25, a quarter of the way along.
        const double t = dfrom / (dfrom - dto);
        GlVector out{};
        for (int i = 0; i < 4; ++i) out[i] = from[i] + t * (to[i] - from[i]);
        return out;
    };
    if (da < 0.0) *a = cut(*a, *b, da, db);
    if (db < 0.0) *b = cut(*b, *a, db, da);
    // A point on the near plane can still have w at or near zero, which to_window would divide by.
    return (*a)[3] > NEAR_EPSILON && (*b)[3] > NEAR_EPSILON;
}

// GL 1.1's aliased wide line: an x-major line is widened in y, a y-major one
// in x, so its ends are cut straight along the minor axis.
void wide_segment(GlVector a, GlVector b, double half_width, double depth_offset,
                  std::vector<GlVector>* triangles) {
    if (!clip_near(&a, &b)) return;
    WindowPoint p = to_window(a);
    WindowPoint q = to_window(b);
    // Added after the divide, the offset is the same step in window depth however far away the end
    // lies.
    p.z += depth_offset;
    q.z += depth_offset;
    // From (10, 10) to (110, 40) with half_width 2, x changes more, so the corners lie at y 8 and
    // 12 on one end, 38 and 42 on the other. A tie counts as x-major.
    const bool x_major = std::fabs(q.x - p.x) >= std::fabs(q.y - p.y);
    const double ox = x_major ? 0.0 : half_width;
    const double oy = x_major ? half_width : 0.0;
    const WindowPoint p0{p.x - ox, p.y - oy, p.z, p.w};
    const WindowPoint p1{p.x + ox, p.y + oy, p.z, p.w};
    const WindowPoint q0{q.x - ox, q.y - oy, q.z, q.w};
    const WindowPoint q1{q.x + ox, q.y + oy, q.z, q.w};
    // The winding follows the segment's direction: an x-major line running right gives
    // counter-clockwise triangles, one running left clockwise ones. Culling would therefore drop
    // some lines and keep others.
    for (const WindowPoint* corner : {&p0, &q0, &q1, &p0, &q1, &p1}) triangles->push_back(to_object(*corner));
}

}  // namespace

void gl_shapes_wide_lines(const std::vector<GlVector>& points, bool closed, double width, double depth_offset,
                          std::vector<GlVector>* triangles) {
    if (points.size() < 2) return;
    for (size_t i = 0; i + 1 < points.size(); ++i)
        wide_segment(to_clip(points[i]), to_clip(points[i + 1]), width / 2.0, depth_offset, triangles);
    // With two points the closing segment would only repeat the first one backwards.
    if (closed && points.size() > 2)
        wide_segment(to_clip(points.back()), to_clip(points.front()), width / 2.0, depth_offset, triangles);
}

int gl_shapes_facing(const std::vector<GlVector>& points) {
    if (points.size() < 3) return 0;
    std::vector<GlVector> clip;
    clip.reserve(points.size());
    bool all_in_front = true;
    for (const GlVector& p : points) {
        clip.push_back(to_clip(p));
        if (clip.back()[3] <= NEAR_EPSILON) all_in_front = false;
    }
    double area = 0.0;
    if (all_in_front) {
        for (size_t i = 0; i < clip.size(); ++i) {
            const WindowPoint a = to_window(clip[i]);
            const WindowPoint b = to_window(clip[(i + 1) % clip.size()]);
            // The shoelace sum gives twice the signed area, positive when counter-clockwise: (0,
            // 0), (10, 0), (0, 10) adds up to 100.
            area += a.x * b.y - b.x * a.y;
        }
    } else {
        // The homogeneous orientation of the first three corners holds
        // whatever their w.
        const GlVector& a = clip[0];
        const GlVector& b = clip[1];
        const GlVector& c = clip[2];
        // This is the determinant of the corners' x, y and w, which needs no divide. With every w
        // at 1 it is twice the signed area, so its sign agrees with the branch above.
        area = a[0] * (b[1] * c[3] - c[1] * b[3]) - a[1] * (b[0] * c[3] - c[0] * b[3]) +
               a[3] * (b[0] * c[1] - c[0] * b[1]);
    }
    return area > 0.0 ? 1 : area < 0.0 ? -1 : 0;
}

int gl_shapes_sure_facing(const GlVector& a, const GlVector& b, const GlVector& c) {
    const GlVector corners[3] = {to_clip(a), to_clip(b), to_clip(c)};
    WindowPoint p[3];
    for (int i = 0; i < 3; ++i) {
        if (corners[i][3] <= NEAR_EPSILON) return 0;
        p[i] = to_window(corners[i]);
    }
    // Twice the signed area, from the two edges that leave the first corner. With a longest side
    // of 160 pixels, its size must reach 10 for the facing to count as sure.
    const double area = (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[2].x - p[0].x) * (p[1].y - p[0].y);
    double longest = 0.0;
    for (int i = 0; i < 3; ++i)
        longest = std::max(longest, std::hypot(p[(i + 1) % 3].x - p[i].x, p[(i + 1) % 3].y - p[i].y));
    // Twice the area over the longest side: the triangle's height there.
    if (std::fabs(area) < longest * SURE_HEIGHT) return 0;
    return area > 0.0 ? 1 : -1;
}

double gl_shapes_depth_slope(const std::vector<GlVector>& points) {
    if (points.size() < 3) return 0.0;
    const WindowPoint a = to_window(to_clip(points[0]));
    const WindowPoint b = to_window(to_clip(points[1]));
    const WindowPoint c = to_window(to_clip(points[2]));
    const double ex = b.x - a.x, ey = b.y - a.y, ez = b.z - a.z;
    const double fx = c.x - a.x, fy = c.y - a.y, fz = c.z - a.z;
    // The first three points stand for the whole polygon's plane. Zero means they fall on one line
    // in the window, where no slope can be solved for.
    const double det = ex * fy - fx * ey;
    if (det == 0.0) return 0.0;
    // Solves the plane for its depth change per pixel. Edges (10, 0, 0.5) and (0, 10, 0.1) give
    // det = 100, dzdx = 0.05 and dzdy = 0.01, so 0.05 is returned.
    const double dzdx = (ez * fy - fz * ey) / det;
    const double dzdy = (ex * fz - fx * ez) / det;
    return std::max(std::fabs(dzdx), std::fabs(dzdy));
}
