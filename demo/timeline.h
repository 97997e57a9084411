// What a frame shows for a song position, and the motions that follow the
// clock: the decisions of the passes, without any OpenGL, so they can be read
// (and tested) in one place.
//
// A position P is order x 100 + row; the frame's scene number is d = P / 100.
#pragma once

#include <cstdint>

// Everything the three passes need to know about position P.
struct FramePlan {
    bool in_table;       // false: the order is outside the scene table; only black is drawn
    int32_t order;       // d = P / 100
    bool flash;          // a beat flash runs on this frame (beat_flash and P mod 4 = 0)
    bool clear_colour;   // colour and depth are cleared; else depth only
    int32_t scope_mode;  // SCOPE_*
    bool lone_mesh;      // pallo spins lit near the camera (600 <= P <= 799)
    int32_t solo_mesh;   // mesh slot or SCENE_NO_MESH
    uint32_t solo_mode;  // MESH_OUTLINE or MESH_LINES | MESH_PLAIN_COLOUR
    bool solo_bobs;      // moves toward and away from the camera
    bool solo_set_back;  // sits 0.3 units further away (order 9)
    int32_t grid_mesh;   // mesh slot or SCENE_NO_MESH
    uint32_t grid_mode;  // MESH_FILL, MESH_OUTLINE from P = 1600 on
    bool grid_reversed;  // spin runs backwards on this position
    bool grid_tilts;     // rocks about the horizontal axis (orders above 9)
    bool grid_flies_in;  // approaches the viewer (order 17)
    float trail_level;   // 0: no trail pass
};

// The frame after which the demo ends: the first one drawn above this position.
inline constexpr int32_t DEMO_LAST_POSITION = 1847;

FramePlan demo_plan(int32_t position);

// Whether a frame at position P flashes: an order of the table with
// beat_flash, on rows 0, 4, 8 ... (P mod 4 = 0, as 100 is a multiple of 4).
bool demo_flash_at(int32_t position);

// Grey level of a beat flash `elapsed_ms` after it began: 0.49 at its start,
// black from 56.4 ms on (the clear colour clamps the negative half).
double demo_flash_level(uint32_t elapsed_ms);

// Distance of the solo mesh before the order 9 set-back, at clock t (ms).
double demo_solo_z(bool bobs, double t);

// Spin of the whole grid about the view axis, degrees, at clock t (ms).
double demo_grid_spin(bool reversed, double t);

// Rocking of the grid about the horizontal axis, degrees, at clock t (ms).
double demo_grid_tilt(double t);

// Any argument, or a program name ending in "w", asks for a window.
bool demo_windowed(int argc, const char* const* argv);
