// The decisions behind every frame: the scene table combined with the rules
// that depend on the position or the order directly.
#include "demo/timeline.h"

#include <cmath>
#include <cstring>

#include "demo/scene_table.h"
#include "mesh/mesh.h"

namespace {

constexpr int32_t LONE_FIRST = 600;  // orders 6 and 7
constexpr int32_t LONE_LAST = 799;
constexpr int32_t GRID_OUTLINE_FROM = 1600;  // orders 16 on
constexpr int32_t SET_BACK_ORDER = 9;
constexpr int32_t TILT_AFTER_ORDER = 9;
constexpr int32_t FLY_IN_ORDER = 17;

}  // namespace

FramePlan demo_plan(int32_t position) {
    FramePlan plan{};
    plan.order = position / 100;
    plan.solo_mesh = SCENE_NO_MESH;
    plan.grid_mesh = SCENE_NO_MESH;
    plan.clear_colour = true;
    // mend: a song that jumps past the table (or a position before the first
    // row) gets only the cleared black background instead of reading past it.
    plan.in_table = position >= 0 && plan.order < SCENE_COUNT;
    if (!plan.in_table) return plan;

    const Scene scene = scene_entry(plan.order);
    plan.flash = demo_flash_at(position);
    plan.clear_colour = scene.clear_colour != 0;
    plan.scope_mode = scene.scope_mode;
    plan.lone_mesh = position >= LONE_FIRST && position <= LONE_LAST;

    plan.solo_mesh = scene.solo_mesh;
    plan.solo_mode = scene.solo_outline != 0 ? MESH_OUTLINE : (MESH_LINES | MESH_PLAIN_COLOUR);
    plan.solo_bobs = plan.order % 2 == 1 && plan.order != SET_BACK_ORDER;
    plan.solo_set_back = plan.order == SET_BACK_ORDER;

    plan.grid_mesh = scene.grid_mesh;
    plan.grid_mode = position >= GRID_OUTLINE_FROM ? MESH_OUTLINE : MESH_FILL;
    plan.grid_reversed = scene.grid_flip != 0 && (position / 4) % 2 == 0;
    plan.grid_tilts = plan.order > TILT_AFTER_ORDER;
    plan.grid_flies_in = plan.order == FLY_IN_ORDER;

    plan.trail_level = scene.trail_level;
    return plan;
}

bool demo_flash_at(int32_t position) {
    const int32_t order = position / 100;
    if (position < 0 || order >= SCENE_COUNT) return false;
    return scene_entry(order).beat_flash != 0 && position % 4 == 0;
}

double demo_flash_level(uint32_t elapsed_ms) {
    constexpr double PI_OVER_100 = 0.031415926535897934;  // one period every 200 ms
    return 0.5 * std::cos(static_cast<double>(elapsed_ms) * PI_OVER_100 - 0.2);
}

double demo_solo_z(bool bobs, double t) {
    // Bobs between -1.8 and -0.8, one period every 2 pi / 0.005 ms (about 1.26 s).
    return bobs ? 0.5 * std::sin(t * 0.005) - 1.3 : -1.3;
}

double demo_grid_spin(bool reversed, double t) {
    constexpr double ONE_SIXTH = 0.16666666666666666;
    // quirk: the reversed spin is mirrored about 10000 degrees, so
    // each flip also jumps the angle.
    return reversed ? 10000.0 - t * ONE_SIXTH : t * ONE_SIXTH;
}

double demo_grid_tilt(double t) {
    constexpr double ONE_600TH = 0.0016666666666666668;
    return 22.0 * std::sin(t * ONE_600TH);
}

bool demo_windowed(int argc, const char* const* argv) {
    if (argc > 1) return true;
    // mend: a missing or empty program name means full screen rather than
    // reading before the name.
    if (argc < 1 || argv[0] == nullptr) return false;
    const size_t length = std::strlen(argv[0]);
    return length > 0 && argv[0][length - 1] == 'w';
}
