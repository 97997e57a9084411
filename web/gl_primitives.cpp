// The primitives the emulation cannot draw, or draws one WebGL call each,
// built as triangles for the batch: polygons as fans, quad strips, lines
// wider than a pixel, polygons drawn in GL_LINE mode (the cartoon outline)
// as quads along their edges, and filled triangles that culling would
// surely leave out, left out here.
#define WEB_GL_COMPAT_IMPLEMENTATION
#include "web/gl_compat.h"

#include <vector>

#include "web/gl_batch.h"
#include "web/gl_layer.h"
#include "web/gl_shapes.h"

namespace {

using Vertices = std::vector<WebGlVertex>;

GlVector position(const WebGlVertex& v) { return {v.position[0], v.position[1], v.position[2], 1.0}; }

std::vector<GlVector> positions(const Vertices& vertices) {
    std::vector<GlVector> points;
    points.reserve(vertices.size());
    for (const WebGlVertex& v : vertices) points.push_back(position(v));
    return points;
}

void emit(const WebGlVertex& v) {
    if (v.has_normal) glNormal3f(v.normal[0], v.normal[1], v.normal[2]);
    if (v.has_tex_coord) glTexCoord2f(v.tex_coord[0], v.tex_coord[1]);
    if (v.has_colour) glColor3f(v.colour[0], v.colour[1], v.colour[2]);
    glVertex3f(v.position[0], v.position[1], v.position[2]);
}

// What the emulation draws well enough itself goes to it as given, after
// what is gathered.
void replay(GLenum primitive, const Vertices& vertices) {
    gl_batch_flush();
    glBegin(primitive);
    for (const WebGlVertex& v : vertices) emit(v);
    glEnd();
}

// Whether culling surely leaves the triangle out (front faces are those
// counter-clockwise in the window, as GL starts).
bool culled(const WebGlVertex& a, const WebGlVertex& b, const WebGlVertex& c) {
    if (web_gl_state.cull_face == GL_FRONT_AND_BACK) return true;
    const int facing = gl_shapes_sure_facing(position(a), position(b), position(c));
    return facing != 0 && (facing > 0) == (web_gl_state.cull_face == GL_FRONT);
}

// Filled triangles, `corners` indexing `vertices`, three a triangle. A colour
// given inside glBegin goes to the emulation as bytes, not as the floats a
// current colour stays: such a primitive is drawn on its own, as given.
void fill(const Vertices& vertices, const std::vector<size_t>& corners) {
    if (corners.empty()) return;
    GlBatchKind kind;
    bool coloured = false;
    for (const WebGlVertex& v : vertices) {
        kind.normals = kind.normals || v.has_normal;
        kind.tex_coords = kind.tex_coords || v.has_tex_coord;
        coloured = coloured || v.has_colour;
    }
    if (coloured) {
        gl_batch_flush();
        glBegin(GL_TRIANGLES);
        for (const size_t corner : corners) emit(vertices[corner]);
        glEnd();
        return;
    }
    std::vector<size_t> drawn;
    const bool culling = web_gl_enabled(GL_CULL_FACE);
    for (size_t i = 0; i + 2 < corners.size(); i += 3) {
        if (culling && culled(vertices[corners[i]], vertices[corners[i + 1]], vertices[corners[i + 2]]))
            continue;
        drawn.insert(drawn.end(), corners.begin() + static_cast<ptrdiff_t>(i),
                     corners.begin() + static_cast<ptrdiff_t>(i + 3));
    }
    if (drawn.empty()) return;  // nor does it end the batch
    gl_batch_begin(kind, drawn.size());
    for (const size_t corner : drawn) {
        const WebGlVertex& v = vertices[corner];
        gl_batch_add({{v.position[0], v.position[1], v.position[2], 1.0f},
                      v.has_normal ? v.normal : web_gl_current_normal,
                      v.has_tex_coord ? v.tex_coord : web_gl_current_tex_coord});
    }
}

// A polygon as GL_TRIANGLE_FAN takes it: each triangle the first corner and
// two neighbours.
void triangle_fan(const Vertices& vertices) {
    std::vector<size_t> corners;
    for (size_t i = 1; i + 1 < vertices.size(); ++i)
        for (const size_t corner : {size_t{0}, i, i + 1}) corners.push_back(corner);
    fill(vertices, corners);
}

// Two triangles a quad, split along the diagonal from its first corner to
// its last, as Mesa splits them: the other diagonal fills a different area
// wherever a quad of the oscilloscope crosses itself.
void quad_strip(const Vertices& vertices) {
    std::vector<size_t> corners;
    for (size_t i = 0; i + 3 < vertices.size(); i += 2)
        for (const size_t corner : {i + 2, i, i + 3, i, i + 1, i + 3}) corners.push_back(corner);
    fill(vertices, corners);
}

// Wide lines are drawn as triangles, which culling must not touch.
void wide_lines(const std::vector<GlVector>& points, bool closed, double depth_offset) {
    std::vector<GlVector> corners;
    gl_shapes_wide_lines(points, closed, web_gl_state.line_width, depth_offset, &corners);
    if (corners.empty()) return;
    gl_batch_begin({.unculled = web_gl_enabled(GL_CULL_FACE)}, corners.size());
    for (const GlVector& c : corners) {
        gl_batch_add({{static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2]),
                       static_cast<float>(c[3])},
                      web_gl_current_normal,
                      web_gl_current_tex_coord});
    }
}

void draw_polygon(const Vertices& vertices) {
    const WebGlState& state = web_gl_state;
    if (state.front_mode != GL_LINE && state.back_mode != GL_LINE) {
        triangle_fan(vertices);
        return;
    }
    const std::vector<GlVector> points = positions(vertices);
    const int facing = gl_shapes_facing(points);
    const GLenum mode = facing < 0 ? state.back_mode : state.front_mode;
    if (mode != GL_LINE) {
        triangle_fan(vertices);
        return;
    }
    if (web_gl_enabled(GL_CULL_FACE)) {
        const bool front = facing >= 0;
        if (state.cull_face == GL_FRONT_AND_BACK || (state.cull_face == GL_FRONT) == front) return;
    }
    double offset = 0.0;
    if (web_gl_enabled(GL_POLYGON_OFFSET_LINE))
        offset = state.offset_factor * gl_shapes_depth_slope(points) +
                 state.offset_units * WEB_GL_DEPTH_RESOLUTION;
    wide_lines(points, true, offset);
}

}  // namespace

void web_gl_draw_primitive(GLenum mode, const Vertices& vertices) {
    switch (mode) {
        case GL_POLYGON: draw_polygon(vertices); break;
        case GL_QUAD_STRIP: quad_strip(vertices); break;
        case GL_LINE_STRIP:
        case GL_LINE_LOOP:
        case GL_LINES:
            if (web_gl_state.line_width <= 1.0f) {
                replay(mode, vertices);
            } else if (mode == GL_LINES) {
                const std::vector<GlVector> points = positions(vertices);
                for (size_t i = 0; i + 1 < points.size(); i += 2)
                    wide_lines({points[i], points[i + 1]}, false, 0.0);
            } else {
                wide_lines(positions(vertices), mode == GL_LINE_LOOP, 0.0);
            }
            break;
        default: replay(mode, vertices); break;
    }
}
