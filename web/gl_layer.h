// What the compatibility layer's own files share (web/gl_compat.h is the
// side the demo sees): the state GL 1.1 keeps that the emulation does not,
// GL's current attributes as the layer follows them, and the primitive
// builder that turns what was given between glBegin and glEnd into
// triangles. The demo's sources never include it.
#pragma once

#include <GL/gl.h>

#include <array>
#include <vector>

// The switches the demo turns, in the order of `WebGlState::enabled`.
inline constexpr std::array<GLenum, 15> WEB_GL_TRACKED_CAPS = {
    GL_LIGHTING,   GL_LIGHT0, GL_LIGHT1,     GL_LIGHT2,       GL_LIGHT3,
    GL_LIGHT4,     GL_LIGHT5, GL_LIGHT6,     GL_LIGHT7,       GL_CULL_FACE,
    GL_DEPTH_TEST, GL_BLEND,  GL_TEXTURE_2D, GL_STENCIL_TEST, GL_POLYGON_OFFSET_LINE};

// What glPushAttrib keeps, as far as the demo changes it; GL's start values.
struct WebGlState {
    std::array<bool, WEB_GL_TRACKED_CAPS.size()> enabled{};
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

// The state as it stands (web/gl_state.cpp keeps it, with the stack of
// glPushAttrib).
extern WebGlState web_gl_state;

// Whether a tracked switch is on; an untracked one reads as off.
bool web_gl_enabled(GLenum cap);
// Turns a switch on or off, flushing the batch first when that changes how
// its triangles would be drawn.
void web_gl_set_cap(GLenum cap, bool on);

// GL's current normal and texture coordinate, which a batched vertex that
// gives none of its own takes (web/gl_vertices.cpp follows them).
extern std::array<GLfloat, 3> web_gl_current_normal;
extern std::array<GLfloat, 2> web_gl_current_tex_coord;

// Whether frames draw (web_gl_set_drawing).
extern bool web_gl_drawing;

// One vertex given between glBegin and glEnd, with the attributes set for it
// there (an attribute never set inside stays GL's current one).
struct WebGlVertex {
    std::array<GLfloat, 3> position;
    std::array<GLfloat, 3> normal;
    std::array<GLfloat, 2> tex_coord;
    std::array<GLfloat, 3> colour;
    bool has_normal, has_tex_coord, has_colour;
};

// Draws the primitive given between glBegin(mode) and glEnd
// (web/gl_primitives.cpp): as triangles added to the batch where the
// emulation cannot draw it or the layer can gather it, else replayed to the
// emulation as given.
void web_gl_draw_primitive(GLenum mode, const std::vector<WebGlVertex>& vertices);
