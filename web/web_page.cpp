/*
 * Passes the program's notices to JavaScript handlers, looked up on `Module` at each call, so the
 * page may set one late or leave it out.
 */
#include "web/web_page.h"

#include <emscripten/emscripten.h>

namespace {

EM_JS(void, page_ended, (), {
    if (Module.onDemoEnded) Module.onDemoEnded();
});
EM_JS(void, page_silent, (), {
    if (Module.onSilent) Module.onSilent();
});
EM_JS(void, page_still_done, (int position), {
    if (Module.onStillDone) Module.onStillDone(position);
});
// The handler gets `why` as a JavaScript string copied from the heap, so the caller's buffer need
// only last until this returns.
EM_JS(void, page_still_refused, (int position, const char* why), {
    if (Module.onStillRefused) Module.onStillRefused(position, UTF8ToString(why));
});

}  // namespace

void web_page_ended() { page_ended(); }
void web_page_silent() { page_silent(); }
void web_page_still_done(int32_t position) { page_still_done(position); }
void web_page_still_refused(int32_t position, const char* why) { page_still_refused(position, why); }
