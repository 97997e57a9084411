// The compatibility layer's thin entry points: the calls that pass to the
// emulation as they are, once the batch is drawn (the matrices, which the
// layer also follows; materials, textures, clears and copies), the calls it
// spells differently, and the switch and flush the loops use. The state the
// layer keeps is in web/gl_state.cpp, glBegin to glEnd in web/gl_vertices.cpp,
// the primitives built from them in web/gl_primitives.cpp.
#define WEB_GL_COMPAT_IMPLEMENTATION
#include "web/gl_compat.h"

#include "web/gl_batch.h"
#include "web/gl_layer.h"
#include "web/gl_matrix.h"

bool web_gl_drawing = true;

void web_gl_set_drawing(bool on) {
    gl_batch_flush();
    web_gl_drawing = on;
}

void web_gl_flush() { gl_batch_flush(); }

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
    if (web_gl_drawing) glCopyTexSubImage2D(target, level, xoffset, yoffset, x, y, width, height);
}

void web_gl_clear(GLbitfield mask) {
    gl_batch_flush();
    if (web_gl_drawing) glClear(mask);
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
