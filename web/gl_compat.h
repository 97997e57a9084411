// The GL 1.1 the demo draws with, on top of Emscripten's legacy GL emulation
// (WebGL underneath). Included first into every demo and mesh source of the
// browser build (-include), it routes the calls that the emulation lacks or
// gets wrong through web_gl_* functions; every other call goes to it as is.
//
// What the layer does in place of the emulation:
//   - the triangles of consecutive primitives are gathered and drawn as one
//     (web/gl_batch.h): every call that changes how they would be drawn
//     (an enable, a matrix, a material, a colour, a texture, a clear, ...)
//     first draws what is gathered, and so does web_gl_flush at the end of
//     a frame; so every GL call of the demo that changes drawing state
//     comes through here (glGenTextures and glClearColor change none);
//   - lines wider than one pixel (WebGL draws only one) become quads in
//     window space, x-major lines widened vertically and y-major ones
//     horizontally, as GL 1.1 rasterises aliased wide lines;
//   - polygons whose facing is drawn in GL_LINE mode (the cartoon outline)
//     become such quads along their edges, with the polygon's depth offset;
//   - GL_POLYGON and GL_QUAD_STRIP become a triangle fan and strip;
//   - glPushAttrib and glPopAttrib keep the state the demo changes;
//   - no display lists: glGenLists gives 0, so the meshes draw directly;
//   - the trail texture is RGB (the canvas has no alpha to copy from), its
//     mode set with glTexEnvi, and glMaterialf goes through glMaterialfv.
#pragma once

#include <GL/gl.h>

#include <cstdint>

void web_gl_begin(GLenum mode);
void web_gl_end();
void web_gl_vertex2f(GLfloat x, GLfloat y);
void web_gl_vertex3f(GLfloat x, GLfloat y, GLfloat z);
void web_gl_normal3f(GLfloat x, GLfloat y, GLfloat z);
void web_gl_tex_coord2f(GLfloat s, GLfloat t);
void web_gl_color3f(GLfloat r, GLfloat g, GLfloat b);
void web_gl_color3fv(const GLfloat* rgb);
void web_gl_enable(GLenum cap);
void web_gl_disable(GLenum cap);
void web_gl_cull_face(GLenum face);
void web_gl_line_width(GLfloat width);
void web_gl_polygon_mode(GLenum face, GLenum mode);
void web_gl_polygon_offset(GLfloat factor, GLfloat units);
void web_gl_blend_func(GLenum source, GLenum destination);
void web_gl_bind_texture(GLenum target, GLuint texture);
void web_gl_matrix_mode(GLenum mode);
void web_gl_load_identity();
void web_gl_push_matrix();
void web_gl_pop_matrix();
void web_gl_rotatef(GLfloat degrees, GLfloat x, GLfloat y, GLfloat z);
void web_gl_translatef(GLfloat x, GLfloat y, GLfloat z);
void web_gl_scalef(GLfloat x, GLfloat y, GLfloat z);
void web_gl_frustum(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble near,
                    GLdouble far);
void web_gl_push_attrib(GLbitfield mask);
void web_gl_pop_attrib();
void web_gl_tex_envf(GLenum target, GLenum name, GLfloat value);
void web_gl_tex_image_2d(GLenum target, GLint level, GLint internal_format, GLsizei width, GLsizei height,
                         GLint border, GLenum format, GLenum type, const void* pixels);
void web_gl_copy_tex_sub_image_2d(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint x, GLint y,
                                  GLsizei width, GLsizei height);
void web_gl_clear(GLbitfield mask);
GLuint web_gl_gen_lists(GLsizei range);
void web_gl_new_list(GLuint list, GLenum mode);
void web_gl_end_list();
void web_gl_call_list(GLuint list);
void web_gl_materialf(GLenum face, GLenum name, GLfloat value);
void web_gl_materialfv(GLenum face, GLenum name, const GLfloat* values);
void web_gl_tex_parameteri(GLenum target, GLenum name, GLint value);
void web_gl_pixel_storei(GLenum name, GLint value);
void web_gl_scissor(GLint x, GLint y, GLsizei width, GLsizei height);

// Draws what the layer has gathered: the loops call it when a frame is
// drawn, before the browser shows it.
void web_gl_flush();

// While set, frames run their state changes but draw nothing: no primitive,
// no clear, no copy. A loop uses it to go through frames quickly up to the
// one it wants, with every clock and state the passes keep on its way.
void web_gl_set_drawing(bool drawing);

// Back to the state a new context starts in, as far as the demo changes it,
// with the picture cleared: a second run of the demo starts as the first did.
void web_gl_reset();

#ifndef WEB_GL_COMPAT_IMPLEMENTATION
#define glBegin web_gl_begin
#define glEnd web_gl_end
#define glVertex2f web_gl_vertex2f
#define glVertex3f web_gl_vertex3f
#define glNormal3f web_gl_normal3f
#define glTexCoord2f web_gl_tex_coord2f
#define glColor3f web_gl_color3f
#define glColor3fv web_gl_color3fv
#define glEnable web_gl_enable
#define glDisable web_gl_disable
#define glCullFace web_gl_cull_face
#define glLineWidth web_gl_line_width
#define glPolygonMode web_gl_polygon_mode
#define glPolygonOffset web_gl_polygon_offset
#define glBlendFunc web_gl_blend_func
#define glBindTexture web_gl_bind_texture
#define glMatrixMode web_gl_matrix_mode
#define glLoadIdentity web_gl_load_identity
#define glPushMatrix web_gl_push_matrix
#define glPopMatrix web_gl_pop_matrix
#define glRotatef web_gl_rotatef
#define glTranslatef web_gl_translatef
#define glScalef web_gl_scalef
#define glFrustum web_gl_frustum
#define glPushAttrib web_gl_push_attrib
#define glPopAttrib web_gl_pop_attrib
#define glTexEnvf web_gl_tex_envf
#define glTexImage2D web_gl_tex_image_2d
#define glCopyTexSubImage2D web_gl_copy_tex_sub_image_2d
#define glClear web_gl_clear
#define glGenLists web_gl_gen_lists
#define glNewList web_gl_new_list
#define glEndList web_gl_end_list
#define glCallList web_gl_call_list
#define glMaterialf web_gl_materialf
#define glMaterialfv web_gl_materialfv
#define glTexParameteri web_gl_tex_parameteri
#define glPixelStorei web_gl_pixel_storei
#define glScissor web_gl_scissor
#endif
