// Second pass of a frame: the perspective camera, then the lone mesh, the solo
// mesh and the 5 x 5 mesh grid, each moved by the clock.
#include <GL/gl.h>

#include "demo/passes.h"
#include "demo/scene_table.h"
#include "mesh/mesh.h"

namespace {

constexpr int GRID_SIZE = 5;
constexpr double GRID_SPACING = 1.99;
constexpr double FLY_IN_PER_MS = 0.00125;  // 1.25 units a second

void rotate(double degrees, float x, float y, float z) { glRotatef(static_cast<float>(degrees), x, y, z); }

void translate(double x, double y, double z) {
    glTranslatef(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
}

void lights_on() {
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
}

void camera() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-0.2, 0.2, -0.15, 0.15, 0.3, 100000.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// Pallo spinning lit just in front of the camera (orders 6 and 7).
void lone_mesh() {
    translate(0.0, 0.0, -1.1);
    rotate(demo_now() * 0.16666666666666666, 0.0f, 0.0f, 1.0f);
    rotate(demo_now() * 0.1111111111111111, 1.0f, 0.2f, 0.0f);
    lights_on();
    mesh_draw(&demo_meshes[MESH_PALLO], MESH_FILL);
    glLoadIdentity();
    glDisable(GL_LIGHTING);
}

void solo_mesh(const FramePlan& plan) {
    translate(0.0, 0.0, demo_solo_z(plan.solo_bobs, demo_now()));
    if (plan.solo_set_back) translate(0.0, 0.0, -0.3);
    rotate(demo_now() * 0.1111111111111111, 0.0f, 0.0f, 1.0f);
    rotate(demo_now() * 0.03225806451612903, 0.0f, 1.0f, 0.0f);
    glDisable(GL_LIGHTING);
    mesh_draw(&demo_meshes[plan.solo_mesh], plan.solo_mode);
    glLoadIdentity();
    // Whatever follows is drawn over the solo mesh.
    glClear(GL_DEPTH_BUFFER_BIT);
}

void grid(const FramePlan& plan, DemoFrameState& state) {
    translate(0.0, 0.0, -6.0);
    rotate(demo_grid_spin(plan.grid_reversed, demo_now()), 0.0f, 0.0f, 1.0f);
    if (plan.grid_flies_in) {
        // Started once, on the first frame of the order, and never reset.
        demo_note_fly_in(true, demo_clock(), state);
        const uint32_t elapsed = demo_clock() - state.fly_in_start;
        translate(0.0, 0.0, static_cast<double>(elapsed) * FLY_IN_PER_MS);
    }
    if (plan.grid_tilts) rotate(demo_grid_tilt(demo_now()), 1.0f, 0.0f, 0.0f);

    for (int j = 0; j < GRID_SIZE; ++j) {
        for (int k = 0; k < GRID_SIZE; ++k) {
            glPushMatrix();
            translate((k - 2) * GRID_SPACING, (j - 2) * GRID_SPACING, 0.0);
            // Columns spin at t/10 to t/6, rows turn at t/15 to t/19.
            rotate(j * 0.5 + demo_now() / (10 - k), 0.0f, 0.0f, 1.0f);
            rotate(demo_now() / (j + 15), 0.0f, 1.0f, 0.0f);
            lights_on();
            mesh_draw(&demo_meshes[plan.grid_mesh], plan.grid_mode);
            glPopMatrix();
        }
    }
    glLoadIdentity();
}

}  // namespace

void mesh_passes(const FramePlan& plan, DemoFrameState& state) {
    camera();
    if (plan.lone_mesh) lone_mesh();
    if (plan.solo_mesh != SCENE_NO_MESH) solo_mesh(plan);
    if (plan.grid_mesh != SCENE_NO_MESH) grid(plan, state);
}
