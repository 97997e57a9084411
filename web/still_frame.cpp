// The page's test mode (index.html?at=P): the frame glimmerfall-capture
// writes for position P, drawn on the same virtual run (stream/virtual_run.h)
// at 60 frames a second, its sound mixed into a WAV output nobody hears.
// Frames before the first one at or past P run their state changes without
// drawing (the beat flash and the fly-in keep clocks from frame to frame);
// that one is drawn and held.
//
// Orders 7 and 10 never clear the colour buffer: each of their frames is
// drawn over the one before, back to the last frame that clears. For those
// the run goes twice: once without drawing, to learn which frame that is,
// then again from the start, drawing from that frame on.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "demo/runtime.h"
#include "demo/timeline.h"
#include "stream/output.h"
#include "stream/virtual_run.h"
#include "web/fresh_start.h"
#include "web/gl_compat.h"
#include "web/web_page.h"

namespace {

constexpr FrameRate STILL_FPS{60};  // glimmerfall-capture's default
constexpr const char* STILL_SOUND_SINK = "/dev/null";
constexpr int64_t NONE = -1;

bool refuse(int32_t position) {
    if (position >= 0 && position <= DEMO_LAST_POSITION) return false;
    const std::string why = "the demo shows positions 0 to " + std::to_string(DEMO_LAST_POSITION);
    web_page_still_refused(position, why.c_str());
    return true;
}

bool start(const char* song) {
    virtual_run_prepare(STILL_FPS, STILL_SOUND_SINK);
    demo_clock = virtual_run_clock_ms;
    DemoOptions options;
    options.windowed = true;
    options.select_output = virtual_run_select_output;
    options.module_path = song;
    return demo_start(options) != 0;
}

// One run up to the first frame at or past `position`: frames from
// `draw_from` on are drawn (NONE: none but that one), and that one is held.
// Its number, and in `clears_last` the last frame before it that clears the
// colour buffer (NONE: none); NONE when the sound failed.
int64_t run(int32_t position, int64_t draw_from, int64_t* clears_last) {
    *clears_last = NONE;
    for (int64_t k = 0;; ++k) {
        VirtualFrame heard{};
        if (!virtual_run_frame(k, &heard)) {
            std::fprintf(stderr, "glimmerfall: the sound of frame %lld: %s\n", static_cast<long long>(k),
                         device_error);
            web_gl_set_drawing(true);
            return NONE;
        }
        demo_drain_events();
        const bool last = heard.position >= position;
        web_gl_set_drawing(last || (draw_from != NONE && k >= draw_from));
        if (last) {
            demo_draw_frame(FrameSource::VIRTUAL);
            web_gl_flush();
            web_gl_set_drawing(true);
            return k;
        }
        if (demo_plan(heard.position).clear_colour) *clears_last = k;
        const int32_t drawn = demo_draw_frame(FrameSource::VIRTUAL);
        web_gl_flush();
        demo_finish_frame(drawn);
    }
}

}  // namespace

extern "C" {

// Draws the frame for `position` of the module `song` (a file packed into the
// page, as glimmerfall-capture's --song) and holds it. 1 when drawn; 0 when
// refused or start-up failed (the page has been told why, or standard error has).
EMSCRIPTEN_KEEPALIVE int32_t web_still_start(int32_t position, const char* song) {
    if (refuse(position) || !start(song)) return 0;
    int64_t clears_last = NONE;
    if (run(position, NONE, &clears_last) == NONE) return 0;
    if (!demo_plan(position).clear_colour && clears_last != NONE) {
        demo_stop();
        web_fresh_start();
        int64_t again = NONE;
        if (!start(song) || run(position, clears_last, &again) == NONE) return 0;
    }
    web_page_still_done(position);
    return 1;
}
}
