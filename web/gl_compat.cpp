// The compatibility layer's entry points: the state GL 1.1 keeps that the
// emulation does not (line width, polygon mode, the attribute stack), the
// primitives it cannot draw, and the calls it spells differently.
#define WEB_GL_COMPAT_IMPLEMENTATION
#include "web/gl_compat.h"

#include <array>
#include <vector>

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
    if (i >= 0) state.enabled[static_cast<size_t>(i)] = on;
    if (cap == GL_POLYGON_OFFSET_LINE) return;  // WebGL has no such switch; the layer applies it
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
    glBegin(primitive);
    for (const Vertex& v : vertices) emit(v);
    glEnd();
}

// Two triangles a quad, split along the diagonal from its first corner to
// its last, as Mesa splits them: the other diagonal fills a different area
// wherever a quad of the oscilloscope crosses itself.
void quad_strip() {
    glBegin(GL_TRIANGLES);
    for (size_t i = 0; i + 3 < vertices.size(); i += 2) {
        for (const size_t corner : {i + 2, i, i + 3, i, i + 1, i + 3}) emit(vertices[corner]);
    }
    glEnd();
}

// Wide lines are drawn as triangles, which culling must not touch.
void wide_lines(const std::vector<GlVector>& points, bool closed, double depth_offset) {
    const bool culling = enabled(GL_CULL_FACE);
    if (culling) glDisable(GL_CULL_FACE);
    gl_shapes_wide_lines(points, closed, state.line_width, depth_offset);
    if (culling) glEnable(GL_CULL_FACE);
}

void draw_polygon() {
    if (state.front_mode != GL_LINE && state.back_mode != GL_LINE) {
        replay(GL_TRIANGLE_FAN);
        return;
    }
    const std::vector<GlVector> points = positions();
    const int facing = gl_shapes_facing(points);
    const GLenum mode = facing < 0 ? state.back_mode : state.front_mode;
    if (mode != GL_LINE) {
        replay(GL_TRIANGLE_FAN);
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

void web_gl_set_drawing(bool on) { drawing = on; }

void web_gl_reset() {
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
}

void web_gl_vertex2f(GLfloat x, GLfloat y) { web_gl_vertex3f(x, y, 0.0f); }

void web_gl_vertex3f(GLfloat x, GLfloat y, GLfloat z) {
    pending.position = {x, y, z};
    vertices.push_back(pending);
}

void web_gl_normal3f(GLfloat x, GLfloat y, GLfloat z) {
    if (!inside) {
        glNormal3f(x, y, z);
        return;
    }
    pending.normal = {x, y, z};
    pending.has_normal = true;
}

void web_gl_tex_coord2f(GLfloat s, GLfloat t) {
    if (!inside) {
        glTexCoord2f(s, t);
        return;
    }
    pending.tex_coord = {s, t};
    pending.has_tex_coord = true;
}

void web_gl_color3f(GLfloat r, GLfloat g, GLfloat b) {
    state.colour = {r, g, b, 1.0f};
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
    state.cull_face = face;
    glCullFace(face);
}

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
    state.blend_source = source;
    state.blend_destination = destination;
    glBlendFunc(source, destination);
}

void web_gl_bind_texture(GLenum target, GLuint texture) {
    state.texture = texture;
    glBindTexture(target, texture);
}

void web_gl_matrix_mode(GLenum mode) {
    state.matrix_mode = mode;
    gl_track_mode(mode);
    glMatrixMode(mode);
}

void web_gl_load_identity() {
    gl_track_load(GL_MATRIX_IDENTITY);
    glLoadIdentity();
}

void web_gl_push_matrix() {
    gl_track_push();
    glPushMatrix();
}

void web_gl_pop_matrix() {
    gl_track_pop();
    glPopMatrix();
}

void web_gl_rotatef(GLfloat degrees, GLfloat x, GLfloat y, GLfloat z) {
    gl_track_multiply(gl_matrix_rotation(degrees, x, y, z));
    glRotatef(degrees, x, y, z);
}

void web_gl_translatef(GLfloat x, GLfloat y, GLfloat z) {
    gl_track_multiply(gl_matrix_translation(x, y, z));
    glTranslatef(x, y, z);
}

void web_gl_scalef(GLfloat x, GLfloat y, GLfloat z) {
    gl_track_multiply(gl_matrix_scaling(x, y, z));
    glScalef(x, y, z);
}

void web_gl_frustum(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble near,
                    GLdouble far) {
    gl_track_multiply(gl_matrix_frustum(left, right, bottom, top, near, far));
    glFrustum(left, right, bottom, top, near, far);
}

// Every group is kept whatever the mask: the demo pushes all of them only.
void web_gl_push_attrib(GLbitfield /*mask*/) { attrib_stack.push_back(state); }

void web_gl_pop_attrib() {
    if (attrib_stack.empty()) return;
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
    glTexImage2D(target, level, internal_format, width, height, border, format, type, pixels);
}

void web_gl_copy_tex_sub_image_2d(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint x, GLint y,
                                  GLsizei width, GLsizei height) {
    if (drawing) glCopyTexSubImage2D(target, level, xoffset, yoffset, x, y, width, height);
}

void web_gl_clear(GLbitfield mask) {
    if (drawing) glClear(mask);
}

GLuint web_gl_gen_lists(GLsizei /*range*/) { return 0; }
void web_gl_new_list(GLuint /*list*/, GLenum /*mode*/) {}
void web_gl_end_list() {}
void web_gl_call_list(GLuint /*list*/) {}

void web_gl_materialf(GLenum face, GLenum name, GLfloat value) { glMaterialfv(face, name, &value); }
