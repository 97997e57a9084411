// The state every pass reads, in one place.
#include "demo/frame_context.h"

#include <SDL.h>

// A pointer, so the frame benchmark can substitute its own virtual clock.
uint32_t (*demo_clock)() = SDL_GetTicks;
int32_t demo_pixel_scale = 1;
DemoFrameState demo_state;
std::array<MeshObject, DEMO_MESH_COUNT> demo_meshes{};

double demo_now() { return static_cast<double>(demo_clock()); }

// Only a flash's first frame stores the time, so elapsed time grows across consecutive flash
// frames.
void demo_note_flash(bool flash, uint32_t now, DemoFrameState& state) {
    if (!flash)
        state.flash_start = DEMO_NO_TIME;
    else if (state.flash_start == DEMO_NO_TIME)
        state.flash_start = now;
}

// Never cleared here: replaying the fly-in needs fly_in_start set back to DEMO_NO_TIME.
void demo_note_fly_in(bool flies_in, uint32_t now, DemoFrameState& state) {
    if (flies_in && state.fly_in_start == DEMO_NO_TIME) state.fly_in_start = now;
}
