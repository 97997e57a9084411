// Lines of any width, built as triangles in window space: what GL 1.1 draws
// for a wide aliased line, which WebGL cannot. Points come in object
// coordinates; the current modelview and projection (as gl_matrix follows
// them) take them to the 640 x 480 window and the quads back, so the
// emulation's own transform puts the quads exactly where they were built,
// as long as those matrices stand.
#pragma once

#include <vector>

#include "web/gl_matrix.h"

inline constexpr double WEB_GL_WINDOW_WIDTH = 640.0;
inline constexpr double WEB_GL_WINDOW_HEIGHT = 480.0;
inline constexpr double WEB_GL_DEPTH_RESOLUTION = 1.0 / 16777216.0;  // a 24-bit depth buffer

// The segments between consecutive points (and back to the first when
// `closed`) as quads `width` pixels wide, each pushed back in depth by
// `depth_offset` (window depth units): two triangles a quad, their corners
// appended to `triangles` in object coordinates, w included.
void gl_shapes_wide_lines(const std::vector<GlVector>& points, bool closed, double width, double depth_offset,
                          std::vector<GlVector>* triangles);

// The polygon's facing in the window: 1 counter-clockwise (front), -1
// clockwise (back), 0 for none (degenerate).
int gl_shapes_facing(const std::vector<GlVector>& points);

// The facing of a triangle in the window, where it is beyond doubt: 1
// counter-clockwise (front), -1 clockwise (back); 0 when GL's own rounding
// could decide otherwise (less than a sixteenth of a pixel high) or a corner
// lies at or behind the eye. The layer leaves out the triangles it knows
// culling would, rather than sending them to be culled.
int gl_shapes_sure_facing(const GlVector& a, const GlVector& b, const GlVector& c);

// The largest slope of window depth across the polygon, in depth units per
// pixel: the factor glPolygonOffset multiplies.
double gl_shapes_depth_slope(const std::vector<GlVector>& points);
