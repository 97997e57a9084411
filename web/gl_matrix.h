// The modelview and projection stacks, followed beside the ones GL keeps, so
// that the compatibility layer can take a vertex to the window and back: it
// builds wide lines and outline edges there, in pixels, as GL 1.1 would.
#pragma once

#include <array>
#include <cstdint>

// Column-major, as GL stores it: element (row r, column c) is at [c * 4 + r].
using GlMatrix = std::array<double, 16>;
using GlVector = std::array<double, 4>;

inline constexpr GlMatrix GL_MATRIX_IDENTITY = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

GlMatrix gl_matrix_multiply(const GlMatrix& a, const GlMatrix& b);  // a x b
GlVector gl_matrix_apply(const GlMatrix& m, const GlVector& v);     // m x v
// The inverse; the identity when `m` has none (a degenerate transform draws nothing anyway).
GlMatrix gl_matrix_inverse(const GlMatrix& m);

GlMatrix gl_matrix_rotation(double degrees, double x, double y, double z);
GlMatrix gl_matrix_translation(double x, double y, double z);
GlMatrix gl_matrix_scaling(double x, double y, double z);
GlMatrix gl_matrix_frustum(double left, double right, double bottom, double top, double near, double far);

// The two stacks and the current mode (GL_MODELVIEW or GL_PROJECTION; a
// texture matrix is never used here and is not followed).
void gl_track_mode(uint32_t mode);
uint32_t gl_tracked_mode();
void gl_track_load(const GlMatrix& m);
void gl_track_multiply(const GlMatrix& m);  // current = current x m
void gl_track_push();
void gl_track_pop();

// Projection x modelview, and its inverse, as they stand now.
const GlMatrix& gl_track_object_to_clip();
const GlMatrix& gl_track_clip_to_object();
