// What the program tells the page (index.html): each call runs the page's own
// handler of the same name on `Module`, if it has one.
#pragma once

#include <cstdint>

void web_page_ended();                       // the demo has stopped (Escape or the song's end)
void web_page_silent();                      // no Web Audio: playing without sound
void web_page_still_done(int32_t position);  // the still frame is drawn
void web_page_still_refused(int32_t position, const char* why);
