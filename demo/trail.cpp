// Last pass of a frame: the zoom-trail glow. The frame drawn so far is copied
// into a texture and added back 15 times, each copy 2% larger about the centre.
#include <GL/gl.h>

#include "demo/passes.h"
#include "mesh/gl_attrib.h"

namespace {

constexpr GLsizei TRAIL_TEXTURE_WIDTH = 1024;  // smallest powers of two over 640 x 480
constexpr GLsizei TRAIL_TEXTURE_HEIGHT = 512;
constexpr GLsizei FRAME_WIDTH = 640;
constexpr GLsizei FRAME_HEIGHT = 480;
constexpr float FRAME_S = 0.625f;   // 640 / 1024
constexpr float FRAME_T = 0.9375f;  // 480 / 512
constexpr int TRAIL_COPIES = 15;
constexpr float TRAIL_GROWTH = 1.02f;

}  // namespace

uint32_t trail_create_texture() {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, TRAIL_TEXTURE_WIDTH, TRAIL_TEXTURE_HEIGHT, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, nullptr);
    return name;
}

void trail_pass(float level, uint32_t texture) {
    if (level == 0.0f) return;
    glPushAttrib(MESH_ALL_ATTRIB_BITS);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, static_cast<float>(GL_MODULATE));
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glColor3f(level, level, level);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, FRAME_WIDTH, FRAME_HEIGHT);
    for (int copy = 0; copy < TRAIL_COPIES; ++copy) {
        glBegin(GL_POLYGON);
        glTexCoord2f(0.0f, 0.0f);
        glVertex2f(-1.0f, -1.0f);
        glTexCoord2f(FRAME_S, 0.0f);
        glVertex2f(1.0f, -1.0f);
        glTexCoord2f(FRAME_S, FRAME_T);
        glVertex2f(1.0f, 1.0f);
        glTexCoord2f(0.0f, FRAME_T);
        glVertex2f(-1.0f, 1.0f);
        glEnd();
        glScalef(TRAIL_GROWTH, TRAIL_GROWTH, TRAIL_GROWTH);
    }
    // quirk: the projection matrix stays scaled; the next frame's
    // background pass reloads it.
    glPopAttrib();
}
