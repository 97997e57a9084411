// The state every pass reads, in one place.
#include "demo/frame_context.h"

#include <SDL.h>

uint32_t (*demo_clock)() = SDL_GetTicks;
int32_t demo_pixel_scale = 1;
DemoFrameState demo_state;
std::array<MeshObject, DEMO_MESH_COUNT> demo_meshes{};

double demo_now() { return static_cast<double>(demo_clock()); }
