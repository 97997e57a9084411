// The state GL 1.1 keeps that the emulation does not: the tracked switches
// and the settings glPushAttrib keeps, the attribute stack itself, and the
// reset to a new context's state. Each setter flushes the batch when it
// changes how gathered triangles would be drawn.
#define WEB_GL_COMPAT_IMPLEMENTATION
#include "web/gl_compat.h"

#include <vector>

#include "web/gl_batch.h"
#include "web/gl_layer.h"
#include "web/gl_matrix.h"

WebGlState web_gl_state;

namespace {

std::vector<WebGlState> attrib_stack;

int cap_index(GLenum cap) {
    for (size_t i = 0; i < WEB_GL_TRACKED_CAPS.size(); ++i)
        if (WEB_GL_TRACKED_CAPS[i] == cap) return static_cast<int>(i);
    return -1;
}

}  // namespace

bool web_gl_enabled(GLenum cap) {
    const int i = cap_index(cap);
    return i >= 0 && web_gl_state.enabled[static_cast<size_t>(i)];
}

void web_gl_set_cap(GLenum cap, bool on) {
    const int i = cap_index(cap);
    if (cap == GL_POLYGON_OFFSET_LINE) {
        // WebGL has no such switch: the layer applies the offset to the
        // lines it builds, when it builds them.
        web_gl_state.enabled[static_cast<size_t>(i)] = on;
        return;
    }
    if (i < 0 || web_gl_state.enabled[static_cast<size_t>(i)] != on) gl_batch_flush();
    if (i >= 0) web_gl_state.enabled[static_cast<size_t>(i)] = on;
    if (on) {
        glEnable(cap);
    } else {
        glDisable(cap);
    }
}

void web_gl_enable(GLenum cap) { web_gl_set_cap(cap, true); }
void web_gl_disable(GLenum cap) { web_gl_set_cap(cap, false); }

void web_gl_cull_face(GLenum face) {
    if (web_gl_state.cull_face != face) gl_batch_flush();
    web_gl_state.cull_face = face;
    glCullFace(face);
}

// Line width, polygon mode and polygon offset are the layer's alone: it
// applies them as it builds each primitive's triangles, so they leave
// gathered triangles as they are.
void web_gl_line_width(GLfloat width) { web_gl_state.line_width = width; }

void web_gl_polygon_mode(GLenum face, GLenum mode) {
    if (face == GL_FRONT || face == GL_FRONT_AND_BACK) web_gl_state.front_mode = mode;
    if (face == GL_BACK || face == GL_FRONT_AND_BACK) web_gl_state.back_mode = mode;
}

void web_gl_polygon_offset(GLfloat factor, GLfloat units) {
    web_gl_state.offset_factor = factor;
    web_gl_state.offset_units = units;
}

void web_gl_blend_func(GLenum source, GLenum destination) {
    gl_batch_flush();
    web_gl_state.blend_source = source;
    web_gl_state.blend_destination = destination;
    glBlendFunc(source, destination);
}

void web_gl_bind_texture(GLenum target, GLuint texture) {
    gl_batch_flush();
    web_gl_state.texture = texture;
    glBindTexture(target, texture);
}

void web_gl_tex_envf(GLenum target, GLenum name, GLfloat value) {
    const auto whole = static_cast<GLint>(value);
    gl_batch_flush();
    if (target == GL_TEXTURE_ENV && name == GL_TEXTURE_ENV_MODE) web_gl_state.texture_mode = whole;
    glTexEnvi(target, name, whole);
}

void web_gl_matrix_mode(GLenum mode) {
    web_gl_state.matrix_mode = mode;
    gl_track_mode(mode);
    glMatrixMode(mode);
}

// Every group is kept whatever the mask: the demo pushes all of them only.
void web_gl_push_attrib(GLbitfield /*mask*/) { attrib_stack.push_back(web_gl_state); }

void web_gl_pop_attrib() {
    if (attrib_stack.empty()) return;
    gl_batch_flush();
    const WebGlState kept = attrib_stack.back();
    attrib_stack.pop_back();
    for (size_t i = 0; i < WEB_GL_TRACKED_CAPS.size(); ++i)
        if (kept.enabled[i] != web_gl_state.enabled[i])
            web_gl_set_cap(WEB_GL_TRACKED_CAPS[i], kept.enabled[i]);
    web_gl_cull_face(kept.cull_face);
    web_gl_blend_func(kept.blend_source, kept.blend_destination);
    web_gl_matrix_mode(kept.matrix_mode);
    glColor4f(kept.colour[0], kept.colour[1], kept.colour[2], kept.colour[3]);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, kept.texture_mode);
    web_gl_bind_texture(GL_TEXTURE_2D, kept.texture);
    web_gl_state = kept;
}

void web_gl_reset() {
    gl_batch_flush();
    attrib_stack.clear();
    const WebGlState start{};
    for (size_t i = 0; i < WEB_GL_TRACKED_CAPS.size(); ++i)
        web_gl_set_cap(WEB_GL_TRACKED_CAPS[i], start.enabled[i]);
    web_gl_cull_face(start.cull_face);
    web_gl_blend_func(start.blend_source, start.blend_destination);
    for (const GLenum mode : {GL_PROJECTION, GL_MODELVIEW}) {
        web_gl_matrix_mode(mode);
        web_gl_load_identity();
    }
    glColor4f(start.colour[0], start.colour[1], start.colour[2], start.colour[3]);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, start.texture_mode);
    web_gl_bind_texture(GL_TEXTURE_2D, start.texture);
    web_gl_state = start;
    web_gl_current_normal = {0.0f, 0.0f, 1.0f};
    web_gl_current_tex_coord = {0.0f, 0.0f};
    glNormal3f(web_gl_current_normal[0], web_gl_current_normal[1], web_gl_current_normal[2]);
    glTexCoord2f(web_gl_current_tex_coord[0], web_gl_current_tex_coord[1]);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}
