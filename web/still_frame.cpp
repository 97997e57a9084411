// The page's test mode (index.html?at=P): the frame glimmerfall-capture
// writes for position P, drawn on the same virtual clock. Frame k happens at
// k x 1000 / 60 ms; before it, every 2048-sample buffer that starts by then
// is mixed (into a WAV output nobody hears), and the frame shows the song
// position of the tick playing at that moment. Frames before the first one
// at or past P run their state changes without drawing (the beat flash and
// the fly-in keep clocks from frame to frame); that one is drawn and held.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <string>
#include <vector>

#include "demo/runtime.h"
#include "demo/timeline.h"
#include "stream/frame_schedule.h"
#include "stream/query.h"
#include "stream/schedule.h"
#include "stream/wav_output.h"
#include "web/gl_compat.h"
#include "web/web_page.h"

namespace {

constexpr FrameRate STILL_FPS{60};  // glimmerfall-capture's default
constexpr const char* STILL_SOUND_SINK = "/dev/null";

// The demo reaches these through plain function pointers, hence file scope.
uint32_t virtual_ms = 0;
uint32_t virtual_clock() { return virtual_ms; }

std::vector<int32_t> tick_positions;  // the song position after each tick so far
void record_tick() { tick_positions.push_back(snd_position()); }

int32_t select_still_output() {
    if (snd_select_wav_output(STILL_SOUND_SINK, static_cast<int32_t>(CAPTURE_RATE)) == 0) return 0;
    snd_tick_observer.store(record_tick);
    return 1;
}

// Mixes buffers until the tick heard during frame k has run; its position.
int32_t position_heard(int64_t k, int64_t* buffers_mixed) {
    while (buffer_due(*buffers_mixed, k, STILL_FPS)) {
        wav_output_pump();
        ++*buffers_mixed;
    }
    const auto tick = static_cast<size_t>(frame_heard_tick(k, STILL_FPS));
    while (tick >= tick_positions.size()) {
        wav_output_pump();
        ++*buffers_mixed;
    }
    return tick_positions[tick];
}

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
    demo_clock = virtual_clock;
    DemoOptions options;
    options.windowed = true;
    options.select_output = select_still_output;
    options.module_path = song;
    if (demo_start(options) == 0) return 0;
    int64_t buffers_mixed = 0;
    web_gl_set_drawing(false);
    for (int64_t k = 0;; ++k) {
        virtual_ms = frame_clock_ms(k, STILL_FPS);
        const int32_t heard = position_heard(k, &buffers_mixed);
        demo_drain_events();
        if (heard >= position) {
            web_gl_set_drawing(true);
            demo_draw_frame(heard);
            break;
        }
        demo_draw_frame(heard);
        demo_finish_frame(heard);
    }
    web_page_still_done(position);
    return 1;
}
}
