// The scene table: what each order of the song shows. One entry per order
// 0 to 18, held as eight parallel columns indexed by the order number.
//
// Rules that depend on the position or the order directly (the lone mesh, the
// bobbing, the tilt, the fly-in, the outlined grid) are not in here; they live
// in timeline.cpp, where the whole picture for a position is decided.
#pragma once

#include <cstdint>
#include <iterator>

inline constexpr int32_t SCENE_COUNT = 19;
inline constexpr int32_t SCENE_NO_MESH = -1;

// Oscilloscope styles.
inline constexpr int32_t SCOPE_NONE = 0;
inline constexpr int32_t SCOPE_LINE = 1;
inline constexpr int32_t SCOPE_TRIPLE = 2;  // the line plus two thinner side traces
inline constexpr int32_t SCOPE_FILLED = 3;  // area between the wave and the centre line

// Mesh slots, in the order the files are loaded.
inline constexpr int32_t MESH_KUUTIO = 0;
inline constexpr int32_t MESH_PALLO = 1;
inline constexpr int32_t MESH_PIIKIT = 2;
inline constexpr int32_t MESH_RATAS = 3;

struct Scene {
    int32_t grid_mesh;     // drawn 25 times as the 5 x 5 grid; SCENE_NO_MESH: no grid
    int32_t solo_mesh;     // drawn once near the camera; SCENE_NO_MESH: none
    int32_t grid_flip;     // grid spin runs backwards on alternate groups of four positions
    int32_t scope_mode;    // SCOPE_*
    int32_t clear_colour;  // 0: only depth is cleared, earlier frames stay in the picture
    float trail_level;     // brightness of each of the 15 trail layers; 0: no trail
    int32_t beat_flash;    // grey flash on every fourth row
    int32_t solo_outline;  // solo mesh in the cartoon look instead of the wireframe
};

// One entry an order, each table on its own two lines.
// clang-format off
inline constexpr int32_t SCENE_GRID_MESH[] = {
    -1, -1, 0, 2, 0, 2, -1, -1, -1, -1, -1, 1, 1, 3, 0, 1, 3, 3, -1};
inline constexpr int32_t SCENE_SOLO_MESH[] = {
    -1, 0, 0, 1, 3, 2, -1, -1, 2, 3, 0, 2, -1, 0, 0, -1, 3, -1, -1};
inline constexpr int32_t SCENE_GRID_FLIP[] = {
    0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0};
inline constexpr int32_t SCENE_SCOPE_MODE[] = {
    1, 1, 0, 0, 0, 0, 1, 3, 3, 2, 0, 0, 1, 0, 1, 3, 2, 1, 1};
inline constexpr int32_t SCENE_CLEAR_COLOUR[] = {
    1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1};
inline constexpr float SCENE_TRAIL_LEVEL[] = {
    0.03f, 0.03f, 0.0f, 0.02f, 0.0f, 0.05f, 0.11f, 0.18f, 0.06f, 0.03f,
    0.02f, 0.0f, 0.03f, 0.0f, 0.0f, 0.04f, 0.0f, 0.0f, 0.01f};
inline constexpr int32_t SCENE_BEAT_FLASH[] = {
    0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0};
// quirk: entry 12 is set although order 12 has no solo mesh.
inline constexpr int32_t SCENE_SOLO_OUTLINE[] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0};
// clang-format on

static_assert(std::size(SCENE_GRID_MESH) == SCENE_COUNT);
static_assert(std::size(SCENE_SOLO_MESH) == SCENE_COUNT);
static_assert(std::size(SCENE_GRID_FLIP) == SCENE_COUNT);
static_assert(std::size(SCENE_SCOPE_MODE) == SCENE_COUNT);
static_assert(std::size(SCENE_CLEAR_COLOUR) == SCENE_COUNT);
static_assert(std::size(SCENE_TRAIL_LEVEL) == SCENE_COUNT);
static_assert(std::size(SCENE_BEAT_FLASH) == SCENE_COUNT);
static_assert(std::size(SCENE_SOLO_OUTLINE) == SCENE_COUNT);

// Entry `order`, which must be 0 to SCENE_COUNT - 1.
constexpr Scene scene_entry(int32_t order) {
    return Scene{SCENE_GRID_MESH[order],  SCENE_SOLO_MESH[order],    SCENE_GRID_FLIP[order],
                 SCENE_SCOPE_MODE[order], SCENE_CLEAR_COLOUR[order], SCENE_TRAIL_LEVEL[order],
                 SCENE_BEAT_FLASH[order], SCENE_SOLO_OUTLINE[order]};
}
