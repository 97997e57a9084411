// The page's test mode (index.html?at=P): the frame glimmerfall-capture
// writes for position P, drawn on the same virtual run (stream/virtual_run.h)
// at 60 frames a second, its sound mixed into a WAV output nobody hears.
// Frames before the first one at or past P run their state changes without
// drawing (the beat flash and the fly-in keep clocks from frame to frame);
// that one is drawn and held.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "demo/runtime.h"
#include "demo/timeline.h"
#include "stream/output.h"
#include "stream/virtual_run.h"
#include "web/gl_compat.h"
#include "web/web_page.h"

namespace {

constexpr FrameRate STILL_FPS{60};  // glimmerfall-capture's default
constexpr const char* STILL_SOUND_SINK = "/dev/null";

// Orders that never clear the colour buffer show every earlier frame, all
// of which this mode would have to draw.
bool refuse(int32_t position) {
    std::string why;
    if (position < 0 || position > DEMO_LAST_POSITION)
        why = "the demo shows positions 0 to " + std::to_string(DEMO_LAST_POSITION);
    else if (!demo_plan(position).clear_colour)
        why = "order " + std::to_string(position / 100) +
              " never clears its picture, so its frames depend on every frame before";
    if (why.empty()) return false;
    web_page_still_refused(position, why.c_str());
    return true;
}

}  // namespace

extern "C" {

// Draws the frame for `position` of the module `song` (a file packed into the
// page, as glimmerfall-capture's --song) and holds it. 1 when drawn; 0 when
// refused or start-up failed (the page has been told why, or standard error has).
EMSCRIPTEN_KEEPALIVE int32_t web_still_start(int32_t position, const char* song) {
    if (refuse(position)) return 0;
    virtual_run_prepare(STILL_FPS, STILL_SOUND_SINK);
    demo_clock = virtual_run_clock_ms;
    DemoOptions options;
    options.windowed = true;
    options.select_output = virtual_run_select_output;
    options.module_path = song;
    if (demo_start(options) == 0) return 0;
    web_gl_set_drawing(false);
    for (int64_t k = 0;; ++k) {
        VirtualFrame heard{};
        if (!virtual_run_frame(k, &heard)) {
            std::fprintf(stderr, "glimmerfall: the sound of frame %lld: %s\n", static_cast<long long>(k),
                         device_error);
            web_gl_set_drawing(true);
            return 0;
        }
        demo_drain_events();
        if (heard.position >= position) {
            web_gl_set_drawing(true);
            demo_draw_frame(FrameSource::VIRTUAL);
            break;
        }
        demo_finish_frame(demo_draw_frame(FrameSource::VIRTUAL));
    }
    web_page_still_done(position);
    return 1;
}
}
