// SDL 1.2's periodic timer, which Emscripten's SDL lacks (its SDL_AddTimer
// fires once). The no-sound output runs the song's ticks from it. In the
// browser it is an interval of the page's event loop, on the one thread.
#include <SDL.h>
#include <emscripten/eventloop.h>

namespace {

SDL_OldTimerCallback timer_callback = nullptr;
Uint32 timer_interval = 0;
long timer_id = 0;

void timer_fired(void* /*user_data*/) {
    if (timer_callback != nullptr) timer_interval = timer_callback(timer_interval);
}

}  // namespace

// As in SDL 1.2: one timer at a time; an interval of 0 or no callback stops it.
extern "C" int SDL_SetTimer(Uint32 interval, SDL_OldTimerCallback callback) {
    if (timer_id != 0) emscripten_clear_interval(timer_id);
    timer_id = 0;
    timer_callback = callback;
    timer_interval = interval;
    if (interval != 0 && callback != nullptr)
        timer_id = emscripten_set_interval(timer_fired, static_cast<double>(interval), nullptr);
    return 0;
}
