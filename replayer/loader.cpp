// The MOD loader: reads the header of a module image, converts its patterns
// in place into PatternCell form and registers its samples with the voice
// bank. Nothing is copied or allocated; patterns and samples stay in the
// image, which the caller keeps alive while the song plays.
//
// The image is read front to back in the order of its layout (module_format.h):
// title, sample headers (name, length in words, finetune, volume, loop start
// and loop length in words), song length, restart, orders, tag, patterns, then
// the data of samples 1..31 that have a length, in sample order.
#include <algorithm>
#include <cassert>
#include <cstring>

#include "mixer/voice_bank.h"
#include "replayer/byte_reader.h"
#include "replayer/module.h"
#include "replayer/player.h"

Module pt_module;
const char* pt_error = nullptr;

// Channel c plays on voice c, so the voice bank has one for every channel.
static_assert(PT_MAX_CHANNELS <= BANK_VOICES);

namespace {

constexpr int32_t kMaxVolume = 64;
constexpr int32_t kMaxRestart = 126;
// A loop of one word (or none) does not repeat: the sample plays once.
constexpr int32_t kShortestLoop = 2;

// Every refusal text begins with the loader's name; pt_error_problem leaves it out.
constexpr const char* kErrorPrefix = "pt_takemod error: ";
constexpr const char* kUnknownType = "pt_takemod error: unknown module type!";
constexpr const char* kShortHeader = "pt_takemod error: module is shorter than its header!";
constexpr const char* kShortPatterns = "pt_takemod error: module is shorter than its patterns!";
constexpr const char* kBadOrder = "pt_takemod error: order list names a pattern above 127!";

int refuse(const char* why) {
    assert(std::strncmp(why, kErrorPrefix, std::strlen(kErrorPrefix)) == 0);
    pt_error = why;
    pt_channel_count.store(0, std::memory_order_relaxed);
    return 0;
}

void read_sample_header(ByteReader& in, SampleHeader& s) {
    in.skip(PT_SAMPLE_NAME_BYTES);
    s.length = in.word_be() * 2;
    s.finetune = in.byte() & 15;
    s.volume = std::min<int32_t>(in.byte(), kMaxVolume);
    s.loop_start = in.word_be() * 2;
    s.loop_length = in.word_be() * 2;
}

int32_t channels_for_tag(const std::array<char, 5>& tag) {
    for (const ModuleType& type : pt_module_types) {
        if (type.channels == 0 || std::memcmp(type.tag, tag.data(), PT_TAG_BYTES) == 0) {
            return type.channels;
        }
    }
    return 0;
}

// The first note whose row-0 period is at or below `period`: a period between
// two entries becomes the higher note, one of 3424 or more note 0, and 0 or
// anything below 28 no note. Always matched against finetune 0, whatever the
// sample's finetune.
uint8_t note_for_period(int period) {
    // An empty cell, most of a song's, is "no note" without the search: every
    // entry is above 0.
    if (period == 0) return PT_NO_NOTE;
    const auto& row = pt_period_table[0];
    const auto notes_end = row.begin() + PT_NO_NOTE;
    const auto at =
        std::lower_bound(row.begin(), notes_end, period, [](uint16_t entry, int p) { return entry > p; });
    return static_cast<uint8_t>(at - row.begin());
}

// Register the sample data that follows the patterns. mend: data that runs past
// the end of the image is cut to what is there, and a sample with nothing left
// becomes length 0 and is not defined, so a truncated file still plays.
void define_samples(ByteReader& in) {
    for (int s = 1; s <= PT_SAMPLES; ++s) {
        SampleHeader& h = pt_module.samples[s];
        if (h.length == 0) continue;
        size_t present = 0;
        const uint8_t* data = in.take_up_to(static_cast<size_t>(h.length), &present);
        h.length = static_cast<int32_t>(present);
        if (h.length == 0) continue;
        // Loop values go to the voice bank as read; it keeps loop ends inside the length.
        voice_bank.ops.define_sample(s, reinterpret_cast<const int8_t*>(data), h.length, h.loop_start,
                                     h.loop_start + h.loop_length, h.loop_length > kShortestLoop ? 1 : 0);
    }
}

}  // namespace

void pt_convertpattern(PatternCell* pattern) {
    const int32_t cells = PT_ROWS * pt_channel_count.load(std::memory_order_relaxed);
    for (int32_t i = 0; i < cells; ++i) {
        PatternCell& cell = pattern[i];
        const int b0 = cell.sample, b1 = cell.note, b2 = cell.effect;
        const int sample = (b0 & 0xF0) | (b2 >> 4);
        const int period = (b0 & 0x0F) << 8 | b1;
        // mend: sample numbers 32..255 name nothing; they become "no sample" here
        // so that neither the replayer nor the sound front indexes past the headers.
        cell.sample = static_cast<uint8_t>(sample <= PT_SAMPLES ? sample : 0);
        cell.note = note_for_period(period);
        cell.effect = static_cast<uint8_t>(b2 & 0x0F);
    }
}

const char* pt_error_problem() {
    if (pt_error == nullptr) return nullptr;
    const size_t prefix = std::strlen(kErrorPrefix);
    return std::strncmp(pt_error, kErrorPrefix, prefix) == 0 ? pt_error + prefix : pt_error;
}

int pt_takemod(uint8_t* image, size_t size) {
    ByteReader in(image, size);
    in.skip(PT_TITLE_BYTES);
    for (int s = 1; s <= PT_SAMPLES; ++s) read_sample_header(in, pt_module.samples[s]);
    // mend: at most 128 entries exist, so a longer song plays all 128.
    pt_module.song_length = std::min<uint8_t>(in.byte(), PT_ORDERS);
    const int32_t restart = in.byte();
    pt_module.restart = restart > kMaxRestart ? 0 : restart;
    for (uint8_t& order : pt_module.orders) order = in.byte();
    for (size_t i = 0; i < PT_TAG_BYTES; ++i) pt_module.tag[i] = static_cast<char>(in.byte());
    pt_module.tag[PT_TAG_BYTES] = '\0';

    // mend: the header must be all there (the image size is known here).
    if (in.overrun()) return refuse(kShortHeader);
    assert(in.offset() == PT_PATTERNS_AT);
    const int32_t channels = channels_for_tag(pt_module.tag);
    pt_channel_count.store(channels, std::memory_order_relaxed);
    if (channels == 0) return refuse(kUnknownType);

    // Every entry counts, also those past the song length: all patterns up to
    // the highest are in the file.
    const uint8_t highest = *std::max_element(pt_module.orders.begin(), pt_module.orders.end());
    // mend: only 128 patterns can be recorded; a larger number is a damaged file.
    if (highest >= PT_ORDERS) return refuse(kBadOrder);

    // mend: check the whole pattern block before converting any of it, so a
    // refused image is left as it was.
    const size_t pattern_bytes = pt_pattern_bytes(channels);
    if (in.remaining() / pattern_bytes < static_cast<size_t>(highest) + 1) {
        return refuse(kShortPatterns);
    }
    pt_module.highest_pattern = highest;
    for (int p = 0; p <= highest; ++p) {
        auto* cells = reinterpret_cast<PatternCell*>(in.take(pattern_bytes));
        pt_module.patterns[p] = cells;
        pt_convertpattern(cells);
    }

    define_samples(in);
    voice_bank.ops.set_voice_count(channels);
    return 1;
}
