// The demo played live in the page. The browser owns the loop: it calls one
// turn per animation frame, and the audio callbacks and the timer run between
// turns on the same thread. So the wait for the first row, a busy poll in
// the native program, is a state of the loop here, asked once a turn.
#include <emscripten/emscripten.h>

#include "demo/runtime.h"
#include "web/web_audio.h"
#include "web/web_page.h"

namespace {

enum class LiveState { WAITING_FOR_FIRST_ROW, RUNNING, ENDED };

LiveState live_state = LiveState::ENDED;
int32_t frames_drawn = 0;

void live_turn() {
    switch (live_state) {
        case LiveState::WAITING_FOR_FIRST_ROW:
            // Events stay queued meanwhile, as natively: the first frame drains them.
            if (demo_first_row_played()) live_state = LiveState::RUNNING;
            break;
        case LiveState::RUNNING:
            ++frames_drawn;
            if (demo_frame(FrameSource::LIVE) != 0) {
                demo_stop();
                live_state = LiveState::ENDED;
                emscripten_cancel_main_loop();
                web_page_ended();
            }
            break;
        case LiveState::ENDED: break;
    }
}

}  // namespace

extern "C" {

// Called from the page's click, so that the sound may start. 1 when the demo
// runs; 0 when start-up failed (it has said why on standard error).
EMSCRIPTEN_KEEPALIVE int32_t web_live_start() {
    DemoOptions options;
    options.windowed = true;
    options.select_output = web_select_output;
    if (demo_start(options) == 0) return 0;
    if (web_audio_playing() == 0) web_page_silent();
    live_state = LiveState::WAITING_FOR_FIRST_ROW;
    emscripten_set_main_loop(live_turn, 0, 0);
    return 1;
}

// Frames drawn so far, for the page's frame-rate count.
EMSCRIPTEN_KEEPALIVE int32_t web_live_frames() { return frames_drawn; }
}
