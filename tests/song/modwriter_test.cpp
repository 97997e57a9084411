// ModWriter: the bytes it lays out, and the same module read back by the
// replayer's loader, which is what every fixture built with it relies on.
#include <gtest/gtest.h>

#include <stdexcept>

#include "mixer/voice_bank.h"
#include "replayer/module.h"
#include "replayer/module_format.h"
#include "replayer/player.h"
#include "tools/modwriter/mod_writer.h"

namespace {

uint32_t word_at(const std::vector<uint8_t>& b, size_t at) { return (b[at] << 8) | b[at + 1]; }

constexpr size_t kPattern4 = pt_pattern_bytes(4);  // one pattern of a 4-channel module
constexpr size_t kRow4 = 4 * PT_CELL_BYTES;

std::string tag_of(const std::vector<uint8_t>& b) {
    return std::string(b.begin() + PT_TAG_AT, b.begin() + PT_TAG_AT + PT_TAG_BYTES);
}

ModSample sample_of(size_t bytes, int8_t fill, uint8_t volume, uint32_t loop_start, uint32_t loop_length) {
    ModSample s;
    s.name = "s";
    s.data.assign(bytes, fill);
    s.volume = volume;
    s.loop_start = loop_start;
    s.loop_length = loop_length;
    return s;
}

// Two samples, orders 0 2 with pattern 1 never named, cells that split the
// sample number across bytes 0 and 2.
ModWriter two_pattern_module() {
    ModWriter w(4);
    w.set_title("a title longer than twenty bytes");
    w.add_sample(sample_of(6, 5, 40, 0, 2));
    ModSample empty;
    w.add_sample(empty);
    w.set_sample(28, sample_of(4, -3, 200, 2, 2));
    w.set_cell(0, 0, 0, modw_note(24, 1, 0xF, 6));  // C-1, sample 1, F06
    w.set_cell(2, 63, 3, modw_note(modw_parse_note("B-3"), 28, 0xC, 0x20));
    w.set_orders({0, 2});
    w.set_restart(127);
    return w;
}

TEST(ModWriter, LaysOutTheModBytes) {
    const std::vector<uint8_t> b = two_pattern_module().bytes();
    ASSERT_EQ(b.size(), PT_PATTERNS_AT + 3 * kPattern4 + 6 + 4);  // patterns 0..2, then both samples' data
    EXPECT_EQ(std::string(b.begin(), b.begin() + PT_TITLE_BYTES), "a title longer than ");
    // sample 1: name, length 3 words, finetune, volume, loop 0 / 1 word
    const size_t h1 = pt_sample_header_at(1);
    EXPECT_EQ(b[h1], 's');
    EXPECT_EQ(word_at(b, h1 + PT_SAMPLE_LENGTH_AT), 3u);
    EXPECT_EQ(b[h1 + PT_SAMPLE_VOLUME_AT], 40);
    EXPECT_EQ(word_at(b, h1 + PT_SAMPLE_LOOP_START_AT), 0u);
    EXPECT_EQ(word_at(b, h1 + PT_SAMPLE_LOOP_LENGTH_AT), 1u);
    EXPECT_EQ(word_at(b, pt_sample_header_at(2) + PT_SAMPLE_LENGTH_AT), 0u);  // sample 2 is empty
    const size_t h28 = pt_sample_header_at(28);
    EXPECT_EQ(word_at(b, h28 + PT_SAMPLE_LENGTH_AT), 2u);
    EXPECT_EQ(b[h28 + PT_SAMPLE_VOLUME_AT], 200);  // stored as given
    EXPECT_EQ(word_at(b, h28 + PT_SAMPLE_LOOP_START_AT), 1u);
    EXPECT_EQ(b[PT_SONG_LENGTH_AT], 2);
    EXPECT_EQ(b[PT_RESTART_AT], 127);  // as given
    EXPECT_EQ(b[PT_ORDERS_AT], 0);
    EXPECT_EQ(b[PT_ORDERS_AT + 1], 2);
    EXPECT_EQ(b[PT_ORDERS_AT + 2], 0);
    EXPECT_EQ(tag_of(b), "M.K.");
    // pattern 0 row 0 channel 0: sample 1, period 856 = 0x358, effect F, param 6
    EXPECT_EQ(b[PT_PATTERNS_AT], 0x03);
    EXPECT_EQ(b[PT_PATTERNS_AT + 1], 0x58);
    EXPECT_EQ(b[PT_PATTERNS_AT + 2], 0x1F);
    EXPECT_EQ(b[PT_PATTERNS_AT + 3], 0x06);
    // pattern 2 row 63 channel 3: sample 28 = 0x1C split as 0x10 | 0xC0, period 113
    const size_t cell = PT_PATTERNS_AT + 2 * kPattern4 + 63 * kRow4 + 3 * PT_CELL_BYTES;
    EXPECT_EQ(b[cell], 0x10);
    EXPECT_EQ(b[cell + 1], 113);
    EXPECT_EQ(b[cell + 2], 0xCC);
    EXPECT_EQ(b[cell + 3], 0x20);
    EXPECT_EQ(static_cast<int8_t>(b[PT_PATTERNS_AT + 3 * kPattern4]), 5);       // sample 1's data
    EXPECT_EQ(static_cast<int8_t>(b[PT_PATTERNS_AT + 3 * kPattern4 + 6]), -3);  // then sample 28's
}

// The offsets name the bytes bytes() puts there: patterns after the header, the
// samples' data after the highest ordered pattern, an empty sample taking none.
TEST(ModWriter, OffsetsMatchTheLayout) {
    ModWriter w = two_pattern_module();
    const std::vector<uint8_t> b = w.bytes();
    EXPECT_EQ(w.pattern_offset(0), PT_PATTERNS_AT);
    EXPECT_EQ(w.pattern_offset(2), PT_PATTERNS_AT + 2 * kPattern4);
    EXPECT_EQ(b[w.pattern_offset(2) + 63 * kRow4 + 3 * PT_CELL_BYTES], 0x10);  // sample 28's cell
    EXPECT_EQ(w.sample_offset(1), PT_PATTERNS_AT + 3 * kPattern4);
    EXPECT_EQ(static_cast<int8_t>(b[w.sample_offset(1)]), 5);
    EXPECT_EQ(w.sample_offset(2), w.sample_offset(1) + 6);
    EXPECT_EQ(w.sample_offset(28), w.sample_offset(2));  // sample 2 and 3..27 are empty
    EXPECT_EQ(static_cast<int8_t>(b[w.sample_offset(28)]), -3);
    EXPECT_EQ(w.sample_offset(29), b.size());

    ModWriter six(6);
    six.set_orders({3});
    EXPECT_EQ(six.pattern_offset(1), PT_PATTERNS_AT + pt_pattern_bytes(6));
    EXPECT_EQ(six.sample_offset(1), six.bytes().size()) << "patterns 0..3 and no sample data";
}

TEST(ModWriter, ModuleLoadsWithTheReplayer) {
    std::vector<uint8_t> b = two_pattern_module().bytes();
    voice_bank_reset(44100);
    voice_bank_install();
    ASSERT_EQ(pt_takemod(b.data(), b.size()), 1) << pt_error;
    EXPECT_EQ(pt_channel_count.load(), 4);
    EXPECT_EQ(pt_module.song_length, 2);
    EXPECT_EQ(pt_module.restart, 0);  // 127 is above 126
    EXPECT_EQ(pt_module.highest_pattern, 2);
    EXPECT_EQ(pt_module.samples[1].length, 6);
    EXPECT_EQ(pt_module.samples[28].volume, 64);
    EXPECT_EQ(pt_module.samples[28].loop_start, 2);
    const PatternCell first = pt_module.patterns[0][0];
    EXPECT_EQ(first.sample, 1);
    EXPECT_EQ(first.note, 24);
    EXPECT_EQ(first.effect, 0xF);
    EXPECT_EQ(first.param, 6);
    const PatternCell last = pt_module.patterns[2][63 * 4 + 3];  // row 63, channel 3
    EXPECT_EQ(last.sample, 28);
    EXPECT_EQ(last.note, 59);
    EXPECT_EQ(pt_module.patterns[1][5].note, PT_NO_NOTE);  // unnamed pattern: silent
}

TEST(ModWriter, TagsFollowTheChannelCount) {
    const struct {
        int channels;
        const char* tag;
    } cases[] = {
        {2, "2CHN"}, {4, "M.K."}, {6, "6CHN"}, {8, "8CHN"}, {10, "10CH"}, {32, "32CH"}, {3, ""}, {11, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(modw_channel_tag(c.channels), c.tag) << c.channels;
    ModWriter eight(8);
    eight.set_orders({0});
    const std::vector<uint8_t> b = eight.bytes();
    EXPECT_EQ(b.size(), PT_PATTERNS_AT + pt_pattern_bytes(8));
    EXPECT_EQ(tag_of(b), "8CHN");
}

TEST(ModWriter, NoteNames) {
    const struct {
        const char* name;
        int note;
    } cases[] = {
        {"C-1", 24}, {"C#1", 25}, {"A-2", 45}, {"B-3", 59}, {"C-0", 12}, {"B-5", 83}, {"H-1", -1},
        {"c-1", -1}, {"C-6", -1}, {"C1", -1},  {"E#1", -1}, {"C_1", -1}, {"", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(modw_parse_note(c.name), c.note) << c.name;
    EXPECT_EQ(modw_note_period(24), 856);
    EXPECT_EQ(modw_note_period(59), 113);
    EXPECT_EQ(modw_note_period(84), 28);
    EXPECT_EQ(modw_note(-1, 3, 0xA, 1).period, 0);
}

TEST(ModWriter, RefusesWhatTheFormatCannotHold) {
    ModWriter w(4);
    EXPECT_THROW(w.add_sample(sample_of(3, 0, 64, 0, 2)), std::invalid_argument);       // odd length
    EXPECT_THROW(w.add_sample(sample_of(131072, 0, 64, 0, 2)), std::invalid_argument);  // above 65535 words
    EXPECT_THROW(w.add_sample(sample_of(4, 0, 64, 1, 2)), std::invalid_argument);       // odd loop start
    EXPECT_THROW(w.set_cell(128, 0, 0, {}), std::invalid_argument);
    EXPECT_THROW(w.set_cell(0, 64, 0, {}), std::invalid_argument);
    EXPECT_THROW(w.set_cell(0, 0, 4, {}), std::invalid_argument);
    EXPECT_THROW(w.set_cell(0, 0, 0, ModCell{0, 4096, 0, 0}), std::invalid_argument);
    EXPECT_THROW(modw_note(84, 1), std::invalid_argument);
    EXPECT_THROW(modw_note(0, 1, 16), std::invalid_argument);
    EXPECT_THROW(w.set_tag("M.K"), std::invalid_argument);
    EXPECT_THROW(w.set_orders(std::vector<uint8_t>(129, 0)), std::invalid_argument);
    EXPECT_THROW(ModWriter(33), std::invalid_argument);
    EXPECT_THROW(w.pattern_offset(128), std::invalid_argument);
    EXPECT_THROW(w.sample_offset(0), std::invalid_argument);
    for (int i = 0; i < 31; ++i) w.add_sample(ModSample{});
    EXPECT_THROW(w.add_sample(ModSample{}), std::invalid_argument);
}

TEST(ModWriter, KeepsOddValuesForLoaderFixtures) {
    ModWriter w(4);
    w.set_tag("m.k.");
    w.add_sample(sample_of(4, 0, 64, 100, 200));  // loop past the end, stored as is
    w.set_orders({0, 5});
    w.set_song_length(1);
    const std::vector<uint8_t> b = w.bytes();
    EXPECT_EQ(b[PT_SONG_LENGTH_AT], 1);
    EXPECT_EQ(tag_of(b), "m.k.");
    EXPECT_EQ(word_at(b, pt_sample_header_at(1) + PT_SAMPLE_LOOP_START_AT), 50u);
    EXPECT_EQ(word_at(b, pt_sample_header_at(1) + PT_SAMPLE_LOOP_LENGTH_AT), 100u);
    EXPECT_EQ(b.size(), PT_PATTERNS_AT + 6 * kPattern4 + 4);  // patterns 0..5 although only 1 entry plays
}

}  // namespace
