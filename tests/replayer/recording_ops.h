// A VoiceOps table that writes every call down as text, with the tick the
// test was playing and the voice last selected, so a failing expectation shows
// where it went wrong. Installed into `voice_bank.ops` in place of the mixer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rec {

struct Call {
    int tick;          // the test's own tick counter (rec::tick)
    int voice;         // voice selected before the call, -1 for none
    std::string text;  // e.g. "set_period(428)"
};

extern std::vector<Call> calls;
extern int tick;                   // set by the test before each pt_playtick
extern const uint8_t* image_base;  // define_sample data prints as @offset from it

void install();  // voice_bank.ops := the recording table, log emptied
void clear();    // empty the log, voice back to -1

// Calls of one voice (or all with voice = -2) from `first_tick` on, as
// "t:text" words separated by spaces with t counted from `first_tick`;
// select_voice left out unless asked.
std::string trace(int voice, int first_tick = 0, bool with_select = false);
// Every call, one per line, "t<tick> c<voice> <text>".
std::string listing();

}  // namespace rec
