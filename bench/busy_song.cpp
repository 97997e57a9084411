#include "bench/busy_song.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

#include "mixer/voice_bank.h"
#include "replayer/module.h"
#include "replayer/player.h"
#include "stream/front.h"
#include "stream/output.h"
#include "stream/schedule.h"
#include "stream/wav_output.h"
#include "tools/modwriter/mod_writer.h"

namespace {

// Effects with work on every later tick; the row's first tick still starts
// the note (except for 3xx and EDx, which hold it back).
struct EffectCommand {
    uint8_t effect;
    uint8_t param;
};
constexpr std::array<EffectCommand, 12> LATER_TICK_EFFECTS = {{
    {0x0, 0x37},  // arpeggio
    {0x1, 0x02},  // slide up
    {0x2, 0x02},  // slide down
    {0x3, 0x08},  // tone portamento (glissando on: the 85-entry search)
    {0x4, 0x46},  // vibrato
    {0x5, 0x01},  // portamento + volume slide down
    {0x6, 0x01},  // vibrato + volume slide down
    {0x7, 0x48},  // tremolo
    {0xA, 0x20},  // volume slide up
    {0xA, 0x01},  // volume slide down
    {0xE, 0x93},  // retrigger every 3 ticks
    {0xE, 0xD2},  // note delay to tick 2
}};
constexpr uint8_t EFFECT_EXTENDED = 0xE;
constexpr uint8_t GLISSANDO_ON = 0x31;

constexpr int SAMPLE_COUNT = 31;
constexpr int FIRST_NOTE = 24;  // C-1
constexpr int NOTE_SPAN = 36;   // C-1 .. B-3, the ProTracker range

std::vector<int8_t> sample_data(int number) {
    // Lengths differ so that the voices reach their loop ends at different
    // times; the bytes are noise so that no read is predictable.
    std::vector<int8_t> bytes(static_cast<size_t>(1024 + 64 * number));
    uint32_t x = 0x9E3779B9u * static_cast<uint32_t>(number + 1);
    for (int8_t& b : bytes) {
        x = x * 1664525u + 1013904223u;
        b = static_cast<int8_t>(x >> 24);
    }
    return bytes;
}

std::vector<uint8_t> build() {
    ModWriter w(BUSY_SONG_CHANNELS);
    w.set_title("busy 32 channels");
    for (int s = 1; s <= SAMPLE_COUNT; ++s) {
        ModSample sample;
        sample.name = "noise";
        sample.data = sample_data(s);
        sample.volume = 48;
        sample.loop_start = 128;
        sample.loop_length = static_cast<uint32_t>(sample.data.size()) - 128;
        w.add_sample(sample);
    }
    for (int row = 0; row < PT_ROWS; ++row) {
        for (int c = 0; c < BUSY_SONG_CHANNELS; ++c) {
            const int note = FIRST_NOTE + (c * 7 + row * 5) % NOTE_SPAN;
            const int sample = c % SAMPLE_COUNT + 1;
            if (row == 0) {
                // Glissando stays on for the channel from here on.
                w.set_cell(0, row, c, modw_note(note, sample, EFFECT_EXTENDED, GLISSANDO_ON));
                continue;
            }
            const EffectCommand e =
                LATER_TICK_EFFECTS[static_cast<size_t>(c + row) % LATER_TICK_EFFECTS.size()];
            w.set_cell(0, row, c, modw_note(note, sample, e.effect, e.param));
        }
    }
    w.set_orders({0});
    return w.bytes();
}

// Loaded images: the mixer may read a few bytes past a sample at the image's end.
constexpr size_t IMAGE_TAIL = 16;
std::vector<uint8_t> loaded_image;

uint8_t* fresh_image() {
    const std::vector<uint8_t>& bytes = busy_song_bytes();
    loaded_image.assign(bytes.size() + IMAGE_TAIL, 0);
    std::copy(bytes.begin(), bytes.end(), loaded_image.begin());
    return loaded_image.data();
}

[[noreturn]] void refused(const char* what) {
    std::fprintf(stderr, "busy song: %s refused it: %s\n", what,
                 pt_error != nullptr ? pt_error : (device_error != nullptr ? device_error : "?"));
    std::exit(1);
}

}  // namespace

const std::vector<uint8_t>& busy_song_bytes() {
    static const std::vector<uint8_t> bytes = build();
    return bytes;
}

void busy_song_load_replayer() {
    voice_bank = VoiceBank{};
    voice_bank_install();
    voice_bank_reset(44100);
    voice_bank.ops.set_master_volume(64);
    if (!pt_takemod(fresh_image(), busy_song_bytes().size())) refused("pt_takemod");
    pt_init();
}

void busy_song_load_front() {
    voice_bank = VoiceBank{};
    if (!snd_select_wav_output("/dev/null", 44100)) refused("snd_select_wav_output");
    if (!snd_load_module(fresh_image(), busy_song_bytes().size())) refused("snd_load_module");
    snd_carry = 0;
    snd_start(50);
}
