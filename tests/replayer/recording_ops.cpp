/*
 * Voice operations that turn each call into text in a shared log, which trace() and listing() then
 * format for comparison. Entries take their tick from the caller's counter and their voice from
 * the latest selection, so both must be current before a call arrives. A test installs the table,
 * sets the image base before samples are defined, and can clear the log after setup to leave those
 * calls out.
 */
#include "recording_ops.h"

#include <cstdio>

#include "mixer/voice_bank.h"

namespace rec {

std::vector<Call> calls;
int tick = 0;
const uint8_t* image_base = nullptr;

namespace {

int voice = -1;

// Arguments all travel as long, so every format must use %ld; surplus ones are ignored, and text
// beyond 159 characters is cut.
void note_call(const char* format, long a = 0, long b = 0, long c = 0, long d = 0, long e = 0, long f = 0) {
    char text[160];
    std::snprintf(text, sizeof text, format, a, b, c, d, e, f);
    calls.push_back({tick, voice, text});
}

void set_voice_count(int32_t count) { note_call("set_voice_count(%ld)", count); }
int32_t set_master_volume(int32_t volume) {
    note_call("set_master_volume(%ld)", volume);
    return volume;
}
void set_position(uint32_t offset) { note_call("set_position(%ld)", static_cast<long>(offset)); }
void set_panning(int32_t pan) { note_call("set_panning(%ld)", pan); }
void set_volume(int32_t volume) { note_call("set_volume(%ld)", volume); }
void set_period(int32_t period) { note_call("set_period(%ld)", period); }
void set_sample(int32_t slot) { note_call("set_sample(%ld)", slot); }
void select_voice(int32_t v) {
    // Updated before logging, so select_voice(2) is filed under voice 2, not under the voice
    // before it.
    voice = v;
    note_call("select_voice(%ld)", v);
}
int32_t define_sample(int32_t slot, const int8_t* data, int32_t length, int32_t loop_start, int32_t loop_end,
                      int32_t looping) {
    const long offset = reinterpret_cast<const uint8_t*>(data) - image_base;
    note_call("define_sample(%ld, @%ld, %ld, %ld, %ld, %ld)", slot, offset, length, loop_start, loop_end,
              looping);
    return 1;
}

constexpr VoiceOps kRecorder = {
    set_voice_count, set_master_volume, set_position, set_panning,   set_volume,
    set_period,      set_sample,        select_voice, define_sample,
};

bool is_select(const Call& call) { return call.text.rfind("select_voice", 0) == 0; }

}  // namespace

void clear() {
    calls.clear();
    voice = -1;
}

void install() {
    voice_bank.ops = kRecorder;
    tick = 0;
    clear();
}

std::string trace(int v, int first_tick, bool with_select) {
    std::string out;
    for (const Call& call : calls) {
        // -2 stands for all voices because -1 already marks calls made before any selection.
        if (call.tick < first_tick || (v != -2 && call.voice != v)) continue;
        if (!with_select && is_select(call)) continue;
        if (!out.empty()) out += ' ';
        out += std::to_string(call.tick - first_tick) + ':' + call.text;
    }
    return out;
}

std::string listing() {
    std::string out;
    for (const Call& call : calls) {
        out += 't' + std::to_string(call.tick) + " c" + std::to_string(call.voice) + ' ' + call.text + '\n';
    }
    return out;
}

}  // namespace rec
