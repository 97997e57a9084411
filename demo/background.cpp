// First pass of a frame: the clear colour with its beat flash, the clear, and
// the oscilloscope drawn flat in clip coordinates.
#include <GL/gl.h>

#include <atomic>
#include <cstdint>

#include "demo/passes.h"
#include "demo/scene_table.h"

namespace {

constexpr int SCOPE_STRIDE = 16;                        // every 16th sample of the buffer
constexpr int SCOPE_SIDE_STRIDE = 64;                   // every 64th for the side traces
constexpr double SCOPE_SCALE = 1.6666666666666667e-05;  // 1 / 60000
constexpr double SCOPE_FILL_SCALE = 0.00002;
constexpr double SCOPE_SIDE_OFFSET = 0.4;
constexpr float SCOPE_LINE_WIDTH = 4.0f;  // pixels of a 640 x 480 frame
constexpr float SCOPE_SIDE_LINE_WIDTH = 3.0f;

void line_width(float pixels) { glLineWidth(pixels * static_cast<float>(demo_pixel_scale)); }

// The buffer holds signed 16-bit samples, high byte first, whatever output
// made it.
double scope_sample(const uint8_t* buffer, int32_t index) {
    const auto high = static_cast<uint16_t>(buffer[2 * index] << 8);
    return static_cast<int16_t>(high | buffer[2 * index + 1]);
}

// quirk: x runs over index / bytes, not index / samples, so the trace
// spans -1 to just short of 1.
double scope_x(int32_t index, int32_t bytes) { return static_cast<double>(index) / bytes * 4.0 - 1.0; }

void scope_vertex(double x, double y) { glVertex3f(static_cast<float>(x), static_cast<float>(y), 0.0f); }

void scope_strip(const uint8_t* buffer, int32_t bytes, int stride, double offset) {
    const int32_t samples = bytes / 2;
    glBegin(GL_LINE_STRIP);
    for (int32_t i = 0; i < samples; i += stride)
        scope_vertex(scope_x(i, bytes), scope_sample(buffer, i) * SCOPE_SCALE + offset);
    glEnd();
}

void scope_filled(const uint8_t* buffer, int32_t bytes) {
    const int32_t samples = bytes / 2;
    glDisable(GL_CULL_FACE);
    glBegin(GL_QUAD_STRIP);
    for (int32_t i = 0; i < samples; i += SCOPE_STRIDE) {
        const double x = scope_x(i, bytes);
        scope_vertex(x, scope_sample(buffer, i) * SCOPE_FILL_SCALE);
        scope_vertex(x, 0.0);
    }
    glEnd();
    // quirk: culling is left on afterwards, whatever it was before.
    glEnable(GL_CULL_FACE);
}

void scope_trace(int32_t mode, const uint8_t* buffer, int32_t bytes) {
    line_width(SCOPE_LINE_WIDTH);
    glColor3f(1.0f, 1.0f, 1.0f);
    if (mode == SCOPE_FILLED) {
        scope_filled(buffer, bytes);
        return;
    }
    scope_strip(buffer, bytes, SCOPE_STRIDE, 0.0);
    if (mode != SCOPE_TRIPLE) return;
    for (const double offset : {-SCOPE_SIDE_OFFSET, SCOPE_SIDE_OFFSET}) {
        line_width(SCOPE_SIDE_LINE_WIDTH);
        glColor3f(1.0f, 1.0f, 1.0f);
        scope_strip(buffer, bytes, SCOPE_SIDE_STRIDE, offset);
    }
}

// Where the samples come from is the frame's business (stream/frame_sound.h);
// they stay as they are while they are drawn.
void scope_pass(int32_t mode, const FrameSound& sound) {
    if (mode != SCOPE_NONE && sound.scope != nullptr) scope_trace(mode, sound.scope, sound.scope_bytes);
}

}  // namespace

void background_pass(const FramePlan& plan, DemoFrameState& state, const FrameSound& sound) {
    // Every frame off a beat row ends the flash, so each beat row starts anew.
    demo_note_flash(plan.flash, demo_clock(), state);
    if (plan.flash) {
        const uint32_t elapsed = demo_clock() - state.flash_start;
        const auto level = static_cast<float>(demo_flash_level(elapsed));
        glClearColor(level, level, level, 0.0f);
    } else {
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    }
    glClear(plan.clear_colour ? GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT : GL_DEPTH_BUFFER_BIT);

    glEnable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    scope_pass(plan.scope_mode, sound);
}
