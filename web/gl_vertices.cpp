// What the demo gives between glBegin and glEnd: each vertex recorded with
// the attributes set for it there, and the primitive handed to the builder
// at glEnd. Outside, a normal, texture coordinate or colour becomes GL's
// current one, which the layer follows: gathered triangles that take it
// are drawn first when it changes.
#define WEB_GL_COMPAT_IMPLEMENTATION
#include "web/gl_compat.h"

#include <vector>

#include "web/gl_batch.h"
#include "web/gl_layer.h"

std::array<GLfloat, 3> web_gl_current_normal{0.0f, 0.0f, 1.0f};
std::array<GLfloat, 2> web_gl_current_tex_coord{0.0f, 0.0f};

namespace {

GLenum begun = 0;
bool inside = false;
WebGlVertex pending{};  // the attributes the next vertex takes
std::vector<WebGlVertex> vertices;

}  // namespace

void web_gl_begin(GLenum mode) {
    begun = mode;
    inside = true;
    pending = WebGlVertex{};
    vertices.clear();
}

void web_gl_end() {
    inside = false;
    if (web_gl_drawing) web_gl_draw_primitive(begun, vertices);
    vertices.clear();
    // What was last given inside stays current, as in GL.
    if (pending.has_normal) web_gl_current_normal = pending.normal;
    if (pending.has_tex_coord) web_gl_current_tex_coord = pending.tex_coord;
}

void web_gl_vertex2f(GLfloat x, GLfloat y) { web_gl_vertex3f(x, y, 0.0f); }

void web_gl_vertex3f(GLfloat x, GLfloat y, GLfloat z) {
    pending.position = {x, y, z};
    vertices.push_back(pending);
}

void web_gl_normal3f(GLfloat x, GLfloat y, GLfloat z) {
    if (!inside) {
        if (web_gl_current_normal != std::array<GLfloat, 3>{x, y, z}) gl_batch_flush();
        web_gl_current_normal = {x, y, z};
        glNormal3f(x, y, z);
        return;
    }
    pending.normal = {x, y, z};
    pending.has_normal = true;
}

void web_gl_tex_coord2f(GLfloat s, GLfloat t) {
    if (!inside) {
        if (web_gl_current_tex_coord != std::array<GLfloat, 2>{s, t}) gl_batch_flush();
        web_gl_current_tex_coord = {s, t};
        glTexCoord2f(s, t);
        return;
    }
    pending.tex_coord = {s, t};
    pending.has_tex_coord = true;
}

// A colour given inside glBegin becomes the current one too, as in GL: the
// state glPushAttrib keeps follows it.
void web_gl_color3f(GLfloat r, GLfloat g, GLfloat b) {
    const std::array<GLfloat, 4> colour{r, g, b, 1.0f};
    if (!inside && web_gl_state.colour != colour) gl_batch_flush();
    web_gl_state.colour = colour;
    if (!inside) {
        glColor3f(r, g, b);
        return;
    }
    pending.colour = {r, g, b};
    pending.has_colour = true;
}

void web_gl_color3fv(const GLfloat* rgb) { web_gl_color3f(rgb[0], rgb[1], rgb[2]); }
