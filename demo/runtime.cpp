// Start-up, the frame and stop. Every GL and SDL video call of the demo is
// made on the thread that runs these; the music runs on SDL's audio thread (or
// a timer thread without sound) and meets this side only through the song
// position and the published audio buffer.
#include "demo/runtime.h"

#include <GL/gl.h>
#include <SDL.h>

#include <cerrno>
#include <cstdint>
#include <iterator>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "demo/data_files.h"
#include "demo/passes.h"
#include "demo/scene_table.h"
#include "platform/std_streams.h"
#include "replayer/module.h"
#include "stream/front.h"
#include "stream/output.h"
#include "stream/query.h"
#include "stream/schedule.h"
#include "stream/sdl/sdl_output.h"
#include "stream/sdl/select.h"
#include "stream/sdl/stream_keeper.h"

namespace {

constexpr size_t MODULE_IMAGE_BYTES = 100000;  // bytes past this are never read
static_assert(std::size(DEMO_MESH_FILES) == DEMO_MESH_COUNT);
constexpr const char* CAPTION = "Glimmerfall by Brindlemoor";
constexpr int DEPTH = 32;
constexpr Uint32 INIT_FLAGS = SDL_INIT_TIMER | SDL_INIT_VIDEO;  // audio follows on its own
constexpr int32_t TICKS_PER_SECOND = 50;
constexpr uint32_t FIRST_ROW_BOUND = 100;  // a position read unsigned; -37 before the start
constexpr uint32_t WAIT_DRAIN_MS = 10;      // how often the wait for the first row drains events

// The song is played in place from here; the replayer converts its patterns
// and the mixer reads its samples for the whole run.
uint8_t module_image[MODULE_IMAGE_BYTES];
uint32_t trail_texture = 0;
int32_t first_tick_mark = SND_TRIGGER_AGE_NEVER;  // trigger age 0 before playback starts

const char* program_name = "glimmerfall";  // DemoOptions::program of the last start

void fail(const char* what, const char* why) {
    std::fprintf(stderr, "%s: %s: %s\n", program_name, what, why);
}

// mend: the file is checked, and the loader learns how many bytes it got.
bool read_module(const char* path, size_t* size) {
    std::vector<uint8_t> bytes;
    std::string why;
    if (!demo_data_read(path, MODULE_IMAGE_BYTES, &bytes, &why)) {
        const bool missing = errno == ENOENT;
        std::fprintf(stderr, "%s: cannot open %s: %s%s\n", program_name, path, why.c_str(),
                     missing ? demo_data_places(path).c_str() : "");
        return false;
    }
    if (!bytes.empty()) std::memcpy(module_image, bytes.data(), bytes.size());  // an empty one has no data()
    *size = bytes.size();
    return true;
}

}  // namespace

int32_t demo_select_stdin_output() {
    // The front reads "2" and then the newline.
    plat_push_back_input("2\n");
    if (snd_select_output() != 0) return 1;
    // mend: without an audio device the song would never start and the wait
    // for the first row would never end; play silently from the timer instead.
    // (Not by asking the front again: that would print a second empty line.)
    std::fprintf(stderr, "%s: %s: cannot open the audio device; playing without sound\n", program_name,
                 device_error != nullptr && device_error[0] != '\0' ? device_error : "SDL audio error");
    snd_select_silent_output();
    return 1;
}

namespace {

// mend: with no display to reach (DISPLAY unset), SDL falls back to a video
// driver that shows nothing, and the demo would play its whole song to no
// window. Unless that driver was asked for by name, there is no display.
bool display_shows_nothing() {
    char name[32] = "";
    if (SDL_VideoDriverName(name, sizeof name) == nullptr) return false;
    const bool invisible = std::strcmp(name, "offscreen") == 0 || std::strcmp(name, "dummy") == 0;
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    return invisible && (asked == nullptr || asked[0] == '\0');
}

}  // namespace

int32_t demo_open_display(bool windowed) {
    const Uint32 flags = windowed ? SDL_OPENGL : SDL_OPENGL | SDL_FULLSCREEN;
    if (display_shows_nothing()) {
        const char* display = std::getenv("DISPLAY");
        fail("cannot open the 640 x 480 OpenGL display", display == nullptr || display[0] == '\0'
                                                             ? "no display (DISPLAY is not set)"
                                                             : "SDL found no display to show it on");
        return 0;
    }
    if (SDL_SetVideoMode(DEMO_FRAME_WIDTH, DEMO_FRAME_HEIGHT, DEPTH, flags) == nullptr) {
        fail("cannot open the 640 x 480 OpenGL display", SDL_GetError());
        return 0;
    }
    SDL_ShowCursor(0);
    SDL_WM_SetCaption(CAPTION, nullptr);
    return 1;
}

void demo_load_meshes() {
    for (int i = 0; i < DEMO_MESH_COUNT; ++i) {
        const std::string path = demo_data_path(DEMO_MESH_FILES[i]);
        std::vector<uint8_t> image;
        std::string why;
        demo_meshes[i] = MeshObject{};
        const bool read = demo_data_read(path, SIZE_MAX, &image, &why);
        if (read && !image.empty() && mesh_parse(&demo_meshes[i], image.data(), image.size()) == 0) continue;
        // mend: name the file and go on without it; an empty mesh draws nothing.
        if (read || errno != EINVAL) why = "missing or refused";
        std::fprintf(stderr, "%s: %s: %s; going on without it\n", program_name, path.c_str(), why.c_str());
    }
}

void demo_create_trail_texture() { trail_texture = trail_create_texture(); }

void demo_reset_frame_state() { demo_state = DemoFrameState{}; }

int32_t demo_start(const DemoOptions& options) {
    program_name = options.program;
    stream_keeper_program = options.program;
    // mend: a standard stream the demo was started without is opened on the
    // null device. Otherwise the next descriptor opened (SDL's connection to
    // the X server) takes its number, and the empty line on standard output
    // goes down that connection and stalls the display for good; and a
    // Windows program without a console would lose the output choice it
    // pushes back onto standard input.
    plat_open_missing_standard_streams();
    // mend: SDL, the module and the display are checked; each failure is one
    // line on standard error and start-up gives up. Audio is brought up apart
    // from the timer and video: SDL refuses a whole SDL_Init when only its
    // audio driver is unusable (and answers later SDL_Init calls unreliably),
    // while the demo can still run silently; a failed audio start shows up
    // when the output is opened, which then falls back to no sound.
    if (SDL_Init(INIT_FLAGS) < 0) {
        fail("SDL_Init failed", SDL_GetError());
        return 0;
    }
    SDL_InitSubSystem(SDL_INIT_AUDIO);
    // mend: SDL turns SIGINT and SIGTERM into a quit event, which the demo
    // ignores as it ignores a window close. Giving both signals back their
    // default action lets Ctrl-C in the terminal or a plain kill still end it.
    if (options.default_signals) {
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGTERM, SIG_DFL);
    }
    size_t module_size = 0;
    const std::string module_path = demo_data_path(options.module_path);
    if (!read_module(module_path.c_str(), &module_size)) {
        SDL_Quit();
        return 0;
    }
    if (options.select_output == nullptr || options.select_output() == 0) {
        if (options.select_output == nullptr) fail("no sound output", "none was chosen");
        SDL_Quit();
        return 0;
    }
    if (snd_load_module(module_image, module_size) == 0) {
        const char* problem = pt_error_problem();
        std::fprintf(stderr, "%s: %s: not a module it can play: %s\n", program_name, module_path.c_str(),
                     problem != nullptr ? problem : "no output to play it on");
        SDL_Quit();
        return 0;
    }
    if (demo_open_display(options.windowed) == 0) {
        SDL_Quit();
        return 0;
    }
    demo_load_meshes();
    mesh_pixel_scale = static_cast<float>(demo_pixel_scale);
    demo_create_trail_texture();
    first_tick_mark = snd_trigger_age[0].load(std::memory_order_relaxed);  // no tick has run yet
    snd_start(TICKS_PER_SECOND);
    demo_reset_frame_state();
    return 1;
}

// mend: a first row that jumps (Bxx) rewrites the position within the very
// tick that plays the row, so the position poll alone can miss row 0 and
// wait for ever, deaf to Escape. Every tick ages the trigger table, so a
// changed entry says the first tick has played, whatever the position reads.
bool demo_first_row_played() {
    return static_cast<uint32_t>(snd_position()) <= FIRST_ROW_BOUND ||
           snd_trigger_age[0].load(std::memory_order_relaxed) != first_tick_mark;
}

void demo_wait_first_row() {
    // mend: the events are drained meanwhile, so Escape ends a wait that a
    // sound server asking for no sound (a suspended sink) would make endless.
    // A press counts as it would have at the first frame's drain.
    uint32_t drained_at = SDL_GetTicks();
    while (!demo_first_row_played() && demo_state.quit == 0) {
        if (SDL_GetTicks() - drained_at >= WAIT_DRAIN_MS) {
            demo_drain_events();
            drained_at = SDL_GetTicks();
        }
    }
}

void demo_drain_events() {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        // quirk: only Escape counts; window close requests and SDL_QUIT are ignored.
        if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE) ++demo_state.quit;
    }
}

void demo_draw_sound(const FrameSound& sound) {
    const FramePlan plan = demo_plan(sound.position);
    background_pass(plan, demo_state, sound);
    mesh_passes(plan, demo_state);
    glDisable(GL_LIGHTING);
    glLoadIdentity();
    trail_pass(plan.trail_level, trail_texture);
}

int32_t demo_draw_frame(FrameSource source) {
    const FrameSound sound = snd_frame_sound_take(source);
    demo_draw_sound(sound);
    snd_frame_sound_release();
    return sound.position;
}

void demo_skip_sound(const FrameSound& sound) {
    const FramePlan plan = demo_plan(sound.position);
    const uint32_t now = demo_clock();
    demo_note_flash(plan.flash, now, demo_state);
    if (plan.grid_mesh != SCENE_NO_MESH) demo_note_fly_in(plan.grid_flies_in, now, demo_state);
    if (plan.scope_mode == SCOPE_FILLED && sound.scope != nullptr) glEnable(GL_CULL_FACE);
    if (plan.lone_mesh || plan.grid_mesh != SCENE_NO_MESH) glEnable(GL_LIGHT0);
}

int32_t demo_skip_frame(FrameSource source) {
    const FrameSound sound = snd_frame_sound_take(source);
    demo_skip_sound(sound);
    snd_frame_sound_release();
    return sound.position;
}

int32_t demo_finish_frame(int32_t position) {
    SDL_GL_SwapBuffers();
    if (position > DEMO_LAST_POSITION) ++demo_state.quit;
    return demo_state.quit;
}

int32_t demo_frame(FrameSource source) {
    demo_drain_events();
    return demo_finish_frame(demo_draw_frame(source));
}

void demo_stop() {
    snd_stop();
    if (sdl_audio_close_cut_short()) {
        // mend: the sound server held the audio output past the close's wait;
        // the demo ends all the same. SDL_Quit would close it again and wait
        // as long, so only the display and the timer are shut down.
        std::fprintf(stderr, "%s: closing the sound output: the sound server did not let it go within %.1f s; "
                     "ended without it\n", program_name, SDL_AUDIO_CLOSE_WAIT_MS / 1000.0);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_TIMER);
        return;
    }
    SDL_Quit();
}

int demo_run(const DemoOptions& options) {
    if (demo_start(options) == 0) return 1;
    demo_wait_first_row();
    while (demo_frame(FrameSource::HEARD) == 0) {
    }
    demo_stop();
    // mend: a normal end exits with status 0.
    return 0;
}
