// The scene table: what each order of the song shows. One row per order
// 0 to 18, indexed by the order number.
//
// Rules that depend on the position or the order directly (the lone mesh, the
// bobbing, the tilt, the fly-in, the outlined grid) are not in here; they live
// in timeline.cpp, where the whole picture for a position is decided.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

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

// One row an order, its fields in the order of Scene.
// clang-format off
inline constexpr std::array<Scene, SCENE_COUNT> SCENE_TABLE = {{
    // order  grid_mesh      solo_mesh      grid_flip scope_mode    clear_colour trail_level beat_flash solo_outline
    /*  0 */ {SCENE_NO_MESH, SCENE_NO_MESH, 0,        SCOPE_LINE,   1,           0.03f,      0,         0},
    /*  1 */ {SCENE_NO_MESH, MESH_KUUTIO,   0,        SCOPE_LINE,   1,           0.03f,      0,         0},
    /*  2 */ {MESH_KUUTIO,   MESH_KUUTIO,   1,        SCOPE_NONE,   1,           0.0f,       1,         0},
    /*  3 */ {MESH_PIIKIT,   MESH_PALLO,    1,        SCOPE_NONE,   1,           0.02f,      1,         0},
    /*  4 */ {MESH_KUUTIO,   MESH_RATAS,    1,        SCOPE_NONE,   1,           0.0f,       1,         0},
    /*  5 */ {MESH_PIIKIT,   MESH_PIIKIT,   1,        SCOPE_NONE,   1,           0.05f,      1,         0},
    /*  6 */ {SCENE_NO_MESH, SCENE_NO_MESH, 0,        SCOPE_LINE,   1,           0.11f,      1,         0},
    /*  7 */ {SCENE_NO_MESH, SCENE_NO_MESH, 0,        SCOPE_FILLED, 0,           0.18f,      1,         0},
    /*  8 */ {SCENE_NO_MESH, MESH_PIIKIT,   0,        SCOPE_FILLED, 1,           0.06f,      1,         0},
    /*  9 */ {SCENE_NO_MESH, MESH_RATAS,    0,        SCOPE_TRIPLE, 1,           0.03f,      1,         1},
    /* 10 */ {SCENE_NO_MESH, MESH_KUUTIO,   0,        SCOPE_NONE,   0,           0.02f,      1,         0},
    /* 11 */ {MESH_PALLO,    MESH_PIIKIT,   0,        SCOPE_NONE,   1,           0.0f,       1,         0},
    // quirk: solo_outline is set although order 12 has no solo mesh.
    /* 12 */ {MESH_PALLO,    SCENE_NO_MESH, 0,        SCOPE_LINE,   1,           0.03f,      1,         1},
    /* 13 */ {MESH_RATAS,    MESH_KUUTIO,   0,        SCOPE_NONE,   1,           0.0f,       1,         0},
    /* 14 */ {MESH_KUUTIO,   MESH_KUUTIO,   1,        SCOPE_LINE,   1,           0.0f,       1,         0},
    /* 15 */ {MESH_PALLO,    SCENE_NO_MESH, 1,        SCOPE_FILLED, 1,           0.04f,      1,         0},
    /* 16 */ {MESH_RATAS,    MESH_RATAS,    0,        SCOPE_TRIPLE, 1,           0.0f,       1,         0},
    /* 17 */ {MESH_RATAS,    SCENE_NO_MESH, 0,        SCOPE_LINE,   1,           0.0f,       1,         0},
    /* 18 */ {SCENE_NO_MESH, SCENE_NO_MESH, 0,        SCOPE_LINE,   1,           0.01f,      0,         0},
}};
// clang-format on

// Entry `order`, which must be 0 to SCENE_COUNT - 1.
constexpr Scene scene_entry(int32_t order) { return SCENE_TABLE[static_cast<size_t>(order)]; }
