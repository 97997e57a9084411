// Last pass of a frame: the zoom-trail glow. The frame drawn so far is copied
// into a texture and added back 15 times, each copy 2% larger about the centre.
#include <GL/gl.h>

#include "demo/passes.h"
#include "mesh/gl_attrib.h"

bool (*trail_clip)(int32_t width, int32_t height, TrailBoxes* boxes) = nullptr;

namespace {

TrailBoxes clip_boxes;  // what trail_clip gave for this frame

// The smallest power of two that holds `size`.
constexpr GLsizei power_of_two_over(GLsizei size) {
    GLsizei p = 1;
    while (p < size) p *= 2;
    return p;
}

// The frame and the texture that holds it, in pixels: 640 x 480 in 1024 x 512
// at scale 1, and so the frame covers 0.625 x 0.9375 of the texture.
struct TrailSize {
    GLsizei frame_width;
    GLsizei frame_height;
    GLsizei texture_width;
    GLsizei texture_height;

    float frame_s() const { return static_cast<float>(frame_width) / static_cast<float>(texture_width); }
    float frame_t() const { return static_cast<float>(frame_height) / static_cast<float>(texture_height); }
};

TrailSize trail_size() {
    const GLsizei width = DEMO_FRAME_WIDTH * demo_pixel_scale;
    const GLsizei height = DEMO_FRAME_HEIGHT * demo_pixel_scale;
    return {width, height, power_of_two_over(width), power_of_two_over(height)};
}

static_assert(power_of_two_over(640) == 1024 && power_of_two_over(480) == 512);
static_assert(power_of_two_over(3 * 640) == 2048 && power_of_two_over(4 * 480) == 2048);

// The whole frame as one polygon, its texture coordinates given before
// each corner.
void draw_copy(float frame_s, float frame_t) {
    glBegin(GL_POLYGON);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2f(-1.0f, -1.0f);
    glTexCoord2f(frame_s, 0.0f);
    glVertex2f(1.0f, -1.0f);
    glTexCoord2f(frame_s, frame_t);
    glVertex2f(1.0f, 1.0f);
    glTexCoord2f(0.0f, frame_t);
    glVertex2f(-1.0f, 1.0f);
    glEnd();
}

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
    const TrailSize size = trail_size();
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, size.texture_width, size.texture_height, 0, GL_RGBA,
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
    const TrailSize size = trail_size();
    const float frame_s = size.frame_s();
    const float frame_t = size.frame_t();
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, size.frame_width, size.frame_height);
    // The same polygon either way, drawn once a copy: a scissor only leaves
    // out pixels that it would not change (glPopAttrib restores the scissor
    // test). A copy that changes nothing is still drawn, under an empty box.
    const bool clipped =
        trail_clip != nullptr && trail_clip(size.frame_width, size.frame_height, &clip_boxes);
    if (clipped) glEnable(GL_SCISSOR_TEST);
    for (int copy = 0; copy < TRAIL_COPIES; ++copy) {
        if (clipped) {
            const TrailRect& r = clip_boxes[copy];
            glScissor(r.x, r.y, r.width, r.height);
        }
        draw_copy(frame_s, frame_t);
        glScalef(TRAIL_GROWTH, TRAIL_GROWTH, TRAIL_GROWTH);
    }
    // quirk: the projection matrix stays scaled; the next frame's
    // background pass reloads it.
    glPopAttrib();
}
