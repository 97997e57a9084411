// The compatibility layer's entry points: the state GL 1.1 keeps that the
// emulation does not (line width, polygon mode, the attribute stack), the
// primitives it cannot draw, and the calls it spells differently.
#define WEB_GL_COMPAT_IMPLEMENTATION
#include "web/gl_compat.h"

#include <array>
#include <vector>

#include "web/gl_batch.h"
#include "web/gl_matrix.h"
#include "web/gl_shapes.h"

namespace {

// The switches the demo turns, in the order of `State::enabled`.
constexpr std::array<GLenum, 15> TRACKED_CAPS = {
    GL_LIGHTING,   GL_LIGHT0, GL_LIGHT1,     GL_LIGHT2,       GL_LIGHT3,
    GL_LIGHT4,     GL_LIGHT5, GL_LIGHT6,     GL_LIGHT7,       GL_CULL_FACE,
    GL_DEPTH_TEST, GL_BLEND,  GL_TEXTURE_2D, GL_STENCIL_TEST, GL_POLYGON_OFFSET_LINE};

// What glPushAttrib keeps, as far as the demo changes it; GL's start values.
struct State {
    std::array<bool, TRACKED_CAPS.size()> enabled{};
    GLenum cull_face = GL_BACK;
    GLfloat line_width = 1.0f;
    GLenum front_mode = GL_FILL;
    GLenum back_mode = GL_FILL;
    GLfloat offset_factor = 0.0f;
    GLfloat offset_units = 0.0f;
    GLenum blend_source = GL_ONE;
    GLenum blend_destination = GL_ZERO;
    GLenum matrix_mode = GL_MODELVIEW;
    std::array<GLfloat, 4> colour{1.0f, 1.0f, 1.0f, 1.0f};
    GLint texture_mode = GL_MODULATE;
    GLuint texture = 0;
};

State state;
std::vector<State> attrib_stack;
bool drawing = true;

// One vertex given between glBegin and glEnd, with the attributes set for it
// there (an attribute never set inside stays GL's current one).
struct Vertex {
    std::array<GLfloat, 3> position;
    std::array<GLfloat, 3> normal;
    std::array<GLfloat, 2> tex_coord;
    std::array<GLfloat, 3> colour;
    bool has_normal, has_tex_coord, has_colour;
};

GLenum begun = 0;
bool inside = false;
Vertex pending{};  // the attributes the next vertex takes
std::vector<Vertex> vertices;
// GL's current normal and texture coordinate, which a batched vertex that
// gives none of its own takes.
std::array<GLfloat, 3> current_normal{0.0f, 0.0f, 1.0f};
std::array<GLfloat, 2> current_tex_coord{0.0f, 0.0f};

int cap_index(GLenum cap) {
    for (size_t i = 0; i < TRACKED_CAPS.size(); ++i)
        if (TRACKED_CAPS[i] == cap) return static_cast<int>(i);
    return -1;
}

bool enabled(GLenum cap) {
    const int i = cap_index(cap);
    return i >= 0 && state.enabled[static_cast<size_t>(i)];
}

void set_cap(GLenum cap, bool on) {
    const int i = cap_index(cap);
    if (cap == GL_POLYGON_OFFSET_LINE) {
        // WebGL has no such switch: the layer applies the offset to the
        // lines it builds, when it builds them.
        state.enabled[static_cast<size_t>(i)] = on;
        return;
    }
    if (i < 0 || state.enabled[static_cast<size_t>(i)] != on) gl_batch_flush();
    if (i >= 0) state.enabled[static_cast<size_t>(i)] = on;
    if (on) {
        glEnable(cap);
    } else {
        glDisable(cap);
    }
}

std::vector<GlVector> positions() {
    std::vector<GlVector> points;
    points.reserve(vertices.size());
    for (const Vertex& v : vertices) points.push_back({v.position[0], v.position[1], v.position[2], 1.0});
    return points;
}

void emit(const Vertex& v) {
    if (v.has_normal) glNormal3f(v.normal[0], v.normal[1], v.normal[2]);
    if (v.has_tex_coord) glTexCoord2f(v.tex_coord[0], v.tex_coord[1]);
    if (v.has_colour) glColor3f(v.colour[0], v.colour[1], v.colour[2]);
    glVertex3f(v.position[0], v.position[1], v.position[2]);
}

void replay(GLenum primitive) {
    gl_batch_flush();
    glBegin(primitive);
    for (const Vertex& v : vertices) emit(v);
    glEnd();
}

GlVector position(size_t corner) {
    const Vertex& v = vertices[corner];
    return {v.position[0], v.position[1], v.position[2], 1.0};
}

// Whether culling surely leaves the triangle out (front faces are those
// counter-clockwise in the window, as GL starts).
bool culled(size_t a, size_t b, size_t c) {
    if (state.cull_face == GL_FRONT_AND_BACK) return true;
    const int facing = gl_shapes_sure_facing(position(a), position(b), position(c));
    return facing != 0 && (facing > 0) == (state.cull_face == GL_FRONT);
}

// Filled triangles, `corners` indexing `vertices`, three a triangle. A colour
// given inside glBegin goes to the emulation as bytes, not as the floats a
// current colour stays: such a primitive is drawn on its own, as given.
void fill(const std::vector<size_t>& corners) {
    if (corners.empty()) return;
    GlBatchKind kind;
    bool coloured = false;
    for (const Vertex& v : vertices) {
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
    const bool culling = enabled(GL_CULL_FACE);
    for (size_t i = 0; i + 2 < corners.size(); i += 3) {
        if (culling && culled(corners[i], corners[i + 1], corners[i + 2])) continue;
        drawn.insert(drawn.end(), corners.begin() + static_cast<ptrdiff_t>(i),
                     corners.begin() + static_cast<ptrdiff_t>(i + 3));
    }
    if (drawn.empty()) return;  // nor does it end the batch
    gl_batch_begin(kind, drawn.size());
    for (const size_t corner : drawn) {
        const Vertex& v = vertices[corner];
        gl_batch_add({{v.position[0], v.position[1], v.position[2], 1.0f},
                      v.has_normal ? v.normal : current_normal,
                      v.has_tex_coord ? v.tex_coord : current_tex_coord});
    }
}

// A polygon as GL_TRIANGLE_FAN takes it: each triangle the first corner and
// two neighbours.
void triangle_fan() {
    std::vector<size_t> corners;
    for (size_t i = 1; i + 1 < vertices.size(); ++i)
        for (const size_t corner : {size_t{0}, i, i + 1}) corners.push_back(corner);
    fill(corners);
}

// Two triangles a quad, split along the diagonal from its first corner to
// its last, as Mesa splits them: the other diagonal fills a different area
// wherever a quad of the oscilloscope crosses itself.
void quad_strip() {
    std::vector<size_t> corners;
    for (size_t i = 0; i + 3 < vertices.size(); i += 2)
        for (const size_t corner : {i + 2, i, i + 3, i, i + 1, i + 3}) corners.push_back(corner);
    fill(corners);
}

// Wide lines are drawn as triangles, which culling must not touch.
void wide_lines(const std::vector<GlVector>& points, bool closed, double depth_offset) {
    std::vector<GlVector> corners;
    gl_shapes_wide_lines(points, closed, state.line_width, depth_offset, &corners);
    if (corners.empty()) return;
    gl_batch_begin({.unculled = enabled(GL_CULL_FACE)}, corners.size());
    for (const GlVector& c : corners) {
        gl_batch_add({{static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2]),
                       static_cast<float>(c[3])},
                      current_normal,
                      current_tex_coord});
    }
}

void draw_polygon() {
    if (state.front_mode != GL_LINE && state.back_mode != GL_LINE) {
        triangle_fan();
        return;
    }
    const std::vector<GlVector> points = positions();
    const int facing = gl_shapes_facing(points);
    const GLenum mode = facing < 0 ? state.back_mode : state.front_mode;
    if (mode != GL_LINE) {
        triangle_fan();
        return;
    }
    if (enabled(GL_CULL_FACE)) {
        const bool front = facing >= 0;
        if (state.cull_face == GL_FRONT_AND_BACK || (state.cull_face == GL_FRONT) == front) return;
    }
    double offset = 0.0;
    if (enabled(GL_POLYGON_OFFSET_LINE))
        offset = state.offset_factor * gl_shapes_depth_slope(points) +
                 state.offset_units * WEB_GL_DEPTH_RESOLUTION;
    wide_lines(points, true, offset);
}

void draw_begun() {
    switch (begun) {
        case GL_POLYGON: draw_polygon(); break;
        case GL_QUAD_STRIP: quad_strip(); break;
        case GL_LINE_STRIP:
        case GL_LINE_LOOP:
        case GL_LINES:
            if (state.line_width <= 1.0f) {
                replay(begun);
            } else if (begun == GL_LINES) {
                const std::vector<GlVector> points = positions();
                for (size_t i = 0; i + 1 < points.size(); i += 2)
                    wide_lines({points[i], points[i + 1]}, false, 0.0);
            } else {
                wide_lines(positions(), begun == GL_LINE_LOOP, 0.0);
            }
            break;
        default: replay(begun); break;
    }
}

}  // namespace

void web_gl_set_drawing(bool on) {
    gl_batch_flush();
    drawing = on;
}

void web_gl_flush() { gl_batch_flush(); }

void web_gl_reset() {
    gl_batch_flush();
    attrib_stack.clear();
    const State start{};
    for (size_t i = 0; i < TRACKED_CAPS.size(); ++i) set_cap(TRACKED_CAPS[i], start.enabled[i]);
    web_gl_cull_face(start.cull_face);
    web_gl_blend_func(start.blend_source, start.blend_destination);
    for (const GLenum mode : {GL_PROJECTION, GL_MODELVIEW}) {
        web_gl_matrix_mode(mode);
        web_gl_load_identity();
    }
    glColor4f(start.colour[0], start.colour[1], start.colour[2], start.colour[3]);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, start.texture_mode);
    web_gl_bind_texture(GL_TEXTURE_2D, start.texture);
    state = start;
    current_normal = {0.0f, 0.0f, 1.0f};
    current_tex_coord = {0.0f, 0.0f};
    glNormal3f(current_normal[0], current_normal[1], current_normal[2]);
    glTexCoord2f(current_tex_coord[0], current_tex_coord[1]);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void web_gl_begin(GLenum mode) {
    begun = mode;
    inside = true;
    pending = Vertex{};
    vertices.clear();
}

void web_gl_end() {
    inside = false;
    if (drawing) draw_begun();
    vertices.clear();
    // What was last given inside stays current, as in GL.
    if (pending.has_normal) current_normal = pending.normal;
    if (pending.has_tex_coord) current_tex_coord = pending.tex_coord;
}

void web_gl_vertex2f(GLfloat x, GLfloat y) { web_gl_vertex3f(x, y, 0.0f); }

void web_gl_vertex3f(GLfloat x, GLfloat y, GLfloat z) {
    pending.position = {x, y, z};
    vertices.push_back(pending);
}

void web_gl_normal3f(GLfloat x, GLfloat y, GLfloat z) {
    if (!inside) {
        if (current_normal != std::array<GLfloat, 3>{x, y, z}) gl_batch_flush();
        current_normal = {x, y, z};
        glNormal3f(x, y, z);
        return;
    }
    pending.normal = {x, y, z};
    pending.has_normal = true;
}

void web_gl_tex_coord2f(GLfloat s, GLfloat t) {
    if (!inside) {
        if (current_tex_coord != std::array<GLfloat, 2>{s, t}) gl_batch_flush();
        current_tex_coord = {s, t};
        glTexCoord2f(s, t);
        return;
    }
    pending.tex_coord = {s, t};
    pending.has_tex_coord = true;
}

void web_gl_color3f(GLfloat r, GLfloat g, GLfloat b) {
    const std::array<GLfloat, 4> colour{r, g, b, 1.0f};
    if (!inside && state.colour != colour) gl_batch_flush();
    state.colour = colour;
    if (!inside) {
        glColor3f(r, g, b);
        return;
    }
    pending.colour = {r, g, b};
    pending.has_colour = true;
}

void web_gl_color3fv(const GLfloat* rgb) { web_gl_color3f(rgb[0], rgb[1], rgb[2]); }
void web_gl_enable(GLenum cap) { set_cap(cap, true); }
void web_gl_disable(GLenum cap) { set_cap(cap, false); }

void web_gl_cull_face(GLenum face) {
    if (state.cull_face != face) gl_batch_flush();
    state.cull_face = face;
    glCullFace(face);
}

// Line width, polygon mode and polygon offset are the layer's alone: it
// applies them as it builds each primitive's triangles, so they leave
// gathered triangles as they are.
void web_gl_line_width(GLfloat width) { state.line_width = width; }

void web_gl_polygon_mode(GLenum face, GLenum mode) {
    if (face == GL_FRONT || face == GL_FRONT_AND_BACK) state.front_mode = mode;
    if (face == GL_BACK || face == GL_FRONT_AND_BACK) state.back_mode = mode;
}

void web_gl_polygon_offset(GLfloat factor, GLfloat units) {
    state.offset_factor = factor;
    state.offset_units = units;
}

void web_gl_blend_func(GLenum source, GLenum destination) {
    gl_batch_flush();
    state.blend_source = source;
    state.blend_destination = destination;
    glBlendFunc(source, destination);
}

void web_gl_bind_texture(GLenum target, GLuint texture) {
    gl_batch_flush();
    state.texture = texture;
    glBindTexture(target, texture);
}

void web_gl_matrix_mode(GLenum mode) {
    state.matrix_mode = mode;
    gl_track_mode(mode);
    glMatrixMode(mode);
}

void web_gl_load_identity() {
    gl_batch_flush();
    gl_track_load(GL_MATRIX_IDENTITY);
    glLoadIdentity();
}

void web_gl_push_matrix() {
    gl_batch_flush();
    gl_track_push();
    glPushMatrix();
}

void web_gl_pop_matrix() {
    gl_batch_flush();
    gl_track_pop();
    glPopMatrix();
}

void web_gl_rotatef(GLfloat degrees, GLfloat x, GLfloat y, GLfloat z) {
    gl_batch_flush();
    gl_track_multiply(gl_matrix_rotation(degrees, x, y, z));
    glRotatef(degrees, x, y, z);
}

void web_gl_translatef(GLfloat x, GLfloat y, GLfloat z) {
    gl_batch_flush();
    gl_track_multiply(gl_matrix_translation(x, y, z));
    glTranslatef(x, y, z);
}

void web_gl_scalef(GLfloat x, GLfloat y, GLfloat z) {
    gl_batch_flush();
    gl_track_multiply(gl_matrix_scaling(x, y, z));
    glScalef(x, y, z);
}

void web_gl_frustum(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble near,
                    GLdouble far) {
    gl_batch_flush();
    gl_track_multiply(gl_matrix_frustum(left, right, bottom, top, near, far));
    glFrustum(left, right, bottom, top, near, far);
}

// Every group is kept whatever the mask: the demo pushes all of them only.
void web_gl_push_attrib(GLbitfield /*mask*/) { attrib_stack.push_back(state); }

void web_gl_pop_attrib() {
    if (attrib_stack.empty()) return;
    gl_batch_flush();
    const State kept = attrib_stack.back();
    attrib_stack.pop_back();
    for (size_t i = 0; i < TRACKED_CAPS.size(); ++i)
        if (kept.enabled[i] != state.enabled[i]) set_cap(TRACKED_CAPS[i], kept.enabled[i]);
    web_gl_cull_face(kept.cull_face);
    web_gl_blend_func(kept.blend_source, kept.blend_destination);
    web_gl_matrix_mode(kept.matrix_mode);
    glColor4f(kept.colour[0], kept.colour[1], kept.colour[2], kept.colour[3]);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, kept.texture_mode);
    web_gl_bind_texture(GL_TEXTURE_2D, kept.texture);
    state = kept;
}

void web_gl_tex_envf(GLenum target, GLenum name, GLfloat value) {
    const auto whole = static_cast<GLint>(value);
    gl_batch_flush();
    if (target == GL_TEXTURE_ENV && name == GL_TEXTURE_ENV_MODE) state.texture_mode = whole;
    glTexEnvi(target, name, whole);
}

void web_gl_tex_image_2d(GLenum target, GLint level, GLint internal_format, GLsizei width, GLsizei height,
                         GLint border, GLenum format, GLenum type, const void* pixels) {
    // Storage for copies of the frame: the canvas has no alpha, and WebGL
    // refuses to copy into a format with more channels than the source.
    if (pixels == nullptr && internal_format == GL_RGBA && format == GL_RGBA) {
        internal_format = GL_RGB;
        format = GL_RGB;
    }
    gl_batch_flush();
    glTexImage2D(target, level, internal_format, width, height, border, format, type, pixels);
}

void web_gl_copy_tex_sub_image_2d(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint x, GLint y,
                                  GLsizei width, GLsizei height) {
    gl_batch_flush();
    if (drawing) glCopyTexSubImage2D(target, level, xoffset, yoffset, x, y, width, height);
}

void web_gl_clear(GLbitfield mask) {
    gl_batch_flush();
    if (drawing) glClear(mask);
}

GLuint web_gl_gen_lists(GLsizei /*range*/) { return 0; }
void web_gl_new_list(GLuint /*list*/, GLenum /*mode*/) {}
void web_gl_end_list() {}
void web_gl_call_list(GLuint /*list*/) {}

void web_gl_materialfv(GLenum face, GLenum name, const GLfloat* values) {
    gl_batch_flush();
    glMaterialfv(face, name, values);
}

void web_gl_materialf(GLenum face, GLenum name, GLfloat value) { web_gl_materialfv(face, name, &value); }

void web_gl_tex_parameteri(GLenum target, GLenum name, GLint value) {
    gl_batch_flush();
    glTexParameteri(target, name, value);
}

void web_gl_pixel_storei(GLenum name, GLint value) {
    gl_batch_flush();
    glPixelStorei(name, value);
}

void web_gl_scissor(GLint x, GLint y, GLsizei width, GLsizei height) {
    gl_batch_flush();
    glScissor(x, y, width, height);
}
