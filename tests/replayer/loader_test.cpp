// The MOD loader: tags, header fields, pattern conversion, sample registration
// and the refusals of damaged images.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>

#include "recording_ops.h"
#include "replayer/module.h"
#include "replayer/player.h"
#include "tests/support/test_module.h"

using test_support::sample_data;
using test_support::test_module;

namespace {

// Keeps the image next to the result because pt_module.patterns points into it: a test must hold
// the Loaded for as long as it looks at patterns or cells.
struct Loaded {
    std::vector<uint8_t> image;
    int result;
};

// Moving the vector, here and on return, keeps its heap buffer, so the pointers the loader stores
// stay valid. The recorder must be installed and given image_base before the load, since the
// listing shows sample addresses as @offsets from that base.
Loaded load(std::vector<uint8_t> image) {
    Loaded l{std::move(image), 0};
    rec::install();
    rec::image_base = l.image.data();
    l.result = pt_takemod(l.image.data(), l.image.size());
    return l;
}

Loaded load(const ModWriter& mod) { return load(mod.bytes()); }

// The loader converts cells in place, so the result is read at the stored cell's own offset: row
// 63, channel 3 of a 4-channel module lies 4 x (63 x 4 + 3) = 1020 bytes into its pattern. The
// reference points into l.image and needs a load that succeeded.
const PatternCell& converted(const Loaded& l, const ModWriter& mod, int pattern, int row, int channel) {
    const size_t at = mod.pattern_offset(pattern) + 4 * static_cast<size_t>(row * mod.channels() + channel);
    return *reinterpret_cast<const PatternCell*>(l.image.data() + at);
}

struct TagCase {
    // Read as exactly four bytes, since one tag holds only NULs and would have length 0 as a C
    // string.
    const char* tag;
    int channels;  // 0: refused
};

void PrintTo(const TagCase& c, std::ostream* os) { *os << std::string(c.tag, 4); }

class TagTest : public ::testing::TestWithParam<TagCase> {};

TEST_P(TagTest, AcceptsTheTableTagsOnly) {
    const TagCase& c = GetParam();
    // A refused tag sits on an ordinary 4-channel layout, so the tag is the one reason left to
    // refuse the image.
    ModWriter mod = test_module(c.channels == 0 ? 4 : c.channels);
    mod.set_tag(std::string_view(c.tag, 4));
    mod.set_orders({1});  // two patterns: the second starts one pattern size in
    const Loaded l = load(mod);
    if (c.channels == 0) {
        EXPECT_EQ(l.result, 0);
        EXPECT_STREQ(pt_error, "pt_takemod error: unknown module type!");
        EXPECT_EQ(pt_channel_count.load(), 0);
        EXPECT_TRUE(rec::calls.empty()) << rec::listing();
        EXPECT_EQ(l.image, mod.bytes()) << "a refused image is left unchanged";
        return;
    }
    ASSERT_EQ(l.result, 1);
    EXPECT_EQ(pt_channel_count.load(), c.channels);
    EXPECT_STREQ(pt_module.tag.data(), std::string(c.tag, 4).c_str());
    // The casts make the difference a count of bytes: 64 rows of 4-byte cells give 256 per
    // channel, so with 32CH the second pattern starts 8192 bytes after the first.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(pt_module.patterns[1]) -
                  reinterpret_cast<const uint8_t*>(pt_module.patterns[0]),
              256 * c.channels);
    EXPECT_EQ(rec::listing(), "t0 c-1 set_voice_count(" + std::to_string(c.channels) + ")\n");
}

INSTANTIATE_TEST_SUITE_P(Tags, TagTest,
                         ::testing::Values(TagCase{"M.K.", 4}, TagCase{"M!K!", 4}, TagCase{"FLT8", 8},
                                           TagCase{"OCTA", 8}, TagCase{"2CHN", 2}, TagCase{"32CH", 32},
                                           TagCase{"m.k.", 0}, TagCase{"Flt8", 0}, TagCase{"STOP", 0},
                                           TagCase{"\0\0\0\0", 0}),
                         [](const auto& test) {
                             // Test names allow only letters, digits and underscores, so other
                             // bytes become '_'. That turns both M.K. and M!K! into M_K_, and the
                             // index in front keeps them distinct: Tag0_M_K__accepted and
                             // Tag1_M_K__accepted.
                             std::string name;
                             for (int i = 0; i < 4; ++i) {
                                 const char ch = test.param.tag[i];
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             }
                             return "Tag" + std::to_string(test.index) + "_" + name +
                                    (test.param.channels ? "_accepted" : "_refused");
                         });

// Fields out of range are brought into range and do not cause a refusal: finetune 0xF3 keeps its
// low digit 3, volume 200 becomes 64 and restart 127 becomes 0.
TEST(Loader, HeaderFieldsAreConverted) {
    ModWriter mod = test_module();
    mod.set_sample(
        1, {.data = sample_data(1, 16), .finetune = 0xF3, .volume = 200, .loop_start = 2, .loop_length = 6});
    mod.set_sample(2, {.data = sample_data(2, 8), .finetune = 0, .volume = 64, .loop_length = 0});
    mod.set_orders({2, 0, 1});  // song length 3
    mod.set_restart(127);
    Loaded l = load(mod);
    ASSERT_EQ(l.result, 1);
    const SampleHeader& s1 = pt_module.samples[1];
    EXPECT_EQ(s1.length, 16);
    EXPECT_EQ(s1.finetune, 3);
    EXPECT_EQ(s1.volume, 64);
    EXPECT_EQ(s1.loop_start, 2);
    EXPECT_EQ(s1.loop_length, 6);
    EXPECT_EQ(pt_module.samples[2].volume, 64);
    EXPECT_EQ(pt_module.samples[0].length, 0);
    EXPECT_EQ(pt_module.song_length, 3);
    EXPECT_EQ(pt_module.restart, 0) << "127 is past the last restart entry";
    EXPECT_EQ(pt_module.highest_pattern, 2);

    mod.set_restart(126);
    l = load(mod);
    ASSERT_EQ(l.result, 1);
    EXPECT_EQ(pt_module.restart, 126);
}

// Samples are defined in sample order from right after the patterns; an empty
// one takes no bytes and no call; the voice count comes once, last.
TEST(Loader, DefinesSamplesInOrderThenSetsTheVoiceCount) {
    ModWriter mod = test_module();
    mod.set_sample(1, {.data = sample_data(1, 20), .loop_start = 4, .loop_length = 2});
    mod.set_sample(2, {.data = {}, .loop_length = 0});
    mod.set_sample(3, {.data = sample_data(3, 12), .loop_start = 2, .loop_length = 8});
    mod.set_sample(31, {.data = sample_data(31, 4), .loop_start = 0, .loop_length = 0});
    const Loaded l = load(mod);
    ASSERT_EQ(l.result, 1);
    // The module has one pattern, so the place where pattern 1 would start is where the sample
    // data begins.
    const size_t data = mod.pattern_offset(1);
    // The arguments are number, address, length, loop start, loop end and a loop flag. Sample 1
    // has loop length 2, which counts as no loop: end 4 + 2 = 6, flag 0. Sample 3 loops from 2 to
    // 2 + 8 = 10, flag 1. Sample 31 starts at 20 + 12 = 32, as the empty sample 2 adds nothing.
    EXPECT_EQ(rec::listing(), "t0 c-1 define_sample(1, @" + std::to_string(data) +
                                  ", 20, 4, 6, 0)\n"
                                  "t0 c-1 define_sample(3, @" +
                                  std::to_string(data + 20) +
                                  ", 12, 2, 10, 1)\n"
                                  "t0 c-1 define_sample(31, @" +
                                  std::to_string(data + 32) +
                                  ", 4, 0, 0, 0)\n"
                                  "t0 c-1 set_voice_count(4)\n");
}

// Every pattern up to the highest order entry is in the file and converted,
// also those past the song length and those no entry names.
TEST(Loader, ConvertsPatternsUpToTheHighestOrderEntry) {
    ModWriter mod = test_module();
    mod.set_orders({0, 5, 0});
    // Comes after set_orders, which makes the song as long as its list; now the entry naming
    // pattern 5 lies past the song's end.
    mod.set_song_length(1);
    mod.set_sample(1, {.data = sample_data(1, 4), .loop_length = 0});
    mod.set_cell(3, 0, 0, {.sample = 1, .period = 856});
    mod.set_cell(5, 63, 3, {.sample = 2, .period = 428});
    const Loaded l = load(mod);
    ASSERT_EQ(l.result, 1);
    EXPECT_EQ(pt_module.highest_pattern, 5);
    for (int p = 0; p <= 5; ++p) {
        EXPECT_EQ(reinterpret_cast<const uint8_t*>(pt_module.patterns[p]),
                  l.image.data() + mod.pattern_offset(p));
    }
    EXPECT_EQ(converted(l, mod, 3, 0, 0).note, 24);
    EXPECT_EQ(converted(l, mod, 5, 63, 3).note, 36);
    EXPECT_EQ(converted(l, mod, 5, 63, 3).sample, 2);
    // No order entry names pattern 4, yet its untouched cell has to come out as no note.
    EXPECT_EQ(converted(l, mod, 4, 10, 1).note, PT_NO_NOTE);
    // Sample 1 begins after pattern 5; a pattern count taken from the one entry the song plays
    // would place it at pattern_offset(1).
    EXPECT_EQ(rec::calls.front().text,
              "define_sample(1, @" + std::to_string(mod.pattern_offset(6)) + ", 4, 0, 0, 0)");
}

struct CellCase {
    // The sample number is split over the high digits of bytes 0 and 2, and the period takes the
    // 12 bits between them. 11 AC FF 10 gives sample 0x1F = 31, period 0x1AC = 428 (note 36),
    // effect 15 and parameter 0x10.
    std::array<uint8_t, 4> stored;
    PatternCell expected;
};

// Periods match row 0 whatever the sample's finetune: the first note at or
// below the period, no note below 28.
TEST(Loader, ConvertsCells) {
    // Note 84 is what a period below 28 turns into, meaning no note. Sample numbers above 31
    // become 0: 0x20 in byte 0 and 0x8C in byte 2 make 0x28 = 40, so the cell reads as sample 0
    // while its effect and parameter are kept.
    const CellCase cases[] = {
        {{0x03, 0x58, 0x00, 0x00}, {0, 24, 0, 0}},       // 856
        {{0x03, 0x52, 0x00, 0x00}, {0, 25, 0, 0}},       // 850, between 856 and 808
        {{0x00, 0x1C, 0x00, 0x00}, {0, 83, 0, 0}},       // 28
        {{0x00, 0x1B, 0x00, 0x00}, {0, 84, 0, 0}},       // 27
        {{0x00, 0x00, 0x00, 0x00}, {0, 84, 0, 0}},       // 0
        {{0x0F, 0xA0, 0x00, 0x00}, {0, 0, 0, 0}},        // 4000
        {{0x0D, 0x60, 0x00, 0x00}, {0, 0, 0, 0}},        // 3424
        {{0x0D, 0x5F, 0x00, 0x00}, {0, 1, 0, 0}},        // 3423
        {{0x13, 0x58, 0xC4, 0x9A}, {28, 24, 4, 0x9A}},   // sample 0x1C split over bytes 0 and 2, period 856
        {{0x11, 0xAC, 0xFF, 0x10}, {31, 36, 15, 0x10}},  // sample 31, period 428
        {{0x20, 0x00, 0x8C, 0x40}, {0, 84, 12, 0x40}},   // sample 40 names nothing
        {{0xF0, 0x00, 0xF0, 0x00}, {0, 84, 0, 0}},       // sample 255
    };
    const ModWriter mod = test_module();
    constexpr int kCases = static_cast<int>(std::size(cases));
    // The stored bytes go straight into the image, cell i at row i / 4, channel i % 4.
    std::vector<uint8_t> image = mod.bytes();
    for (int i = 0; i < kCases; ++i) {
        // With four channels, cell i lies 4 x i bytes into the pattern: case 9 is row 2, channel
        // 1, at byte 36.
        std::copy(cases[i].stored.begin(), cases[i].stored.end(),
                  image.begin() + static_cast<long>(mod.pattern_offset(0)) + 4 * i);
    }
    const Loaded l = load(std::move(image));
    ASSERT_EQ(l.result, 1);
    for (int i = 0; i < kCases; ++i) {
        const PatternCell& got = converted(l, mod, 0, i / 4, i % 4);
        const PatternCell& want = cases[i].expected;
        SCOPED_TRACE("case " + std::to_string(i));
        EXPECT_EQ(got.sample, want.sample);
        EXPECT_EQ(got.note, want.note);
        EXPECT_EQ(got.effect, want.effect);
        EXPECT_EQ(got.param, want.param);
    }
}

// Damaged images: each refusal names its reason, leaves the image as it was
// and makes no voice call.
struct RefusalCase {
    const char* name;
    // A plain function pointer, which lambdas without captures convert to. The ModWriter is passed
    // for its offsets, the image to be changed or cut.
    void (*damage)(const ModWriter&, std::vector<uint8_t>&);
    const char* text;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class RefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RefusalTest, RefusesWithItsText) {
    ModWriter mod = test_module();
    mod.set_orders({0, 1});
    mod.set_cell(0, 0, 0, {.sample = 1, .period = 428});
    std::vector<uint8_t> image = mod.bytes();
    GetParam().damage(mod, image);
    const std::vector<uint8_t> before = image;
    rec::install();
    EXPECT_EQ(pt_takemod(image.data(), image.size()), 0);
    EXPECT_STREQ(pt_error, GetParam().text);
    // A user's message gives the problem without the loader's name.
    EXPECT_STREQ(pt_error_problem(), GetParam().text + std::strlen("pt_takemod error: "));
    EXPECT_EQ(pt_channel_count.load(), 0);
    EXPECT_TRUE(rec::calls.empty()) << rec::listing();
    EXPECT_EQ(image, before);
}

// The cut lengths sit at the limits: PT_PATTERNS_AT - 1 lacks a header byte, PT_PATTERNS_AT has
// the header and no pattern, and pattern_offset(2) - 1 lacks the last byte of pattern 1. Order128
// expects the order list's text although the image is also too short for that many patterns, so
// the list is checked first. Order255PastSongEnd shows that entries the song does not play are
// checked too.
INSTANTIATE_TEST_SUITE_P(
    Damaged, RefusalTest,
    ::testing::Values(
        RefusalCase{"Empty", [](const ModWriter&, std::vector<uint8_t>& i) { i.clear(); },
                    "pt_takemod error: module is shorter than its header!"},
        RefusalCase{"HeaderCut",
                    [](const ModWriter&, std::vector<uint8_t>& i) { i.resize(PT_PATTERNS_AT - 1); },
                    "pt_takemod error: module is shorter than its header!"},
        RefusalCase{"NoPatterns", [](const ModWriter&, std::vector<uint8_t>& i) { i.resize(PT_PATTERNS_AT); },
                    "pt_takemod error: module is shorter than its patterns!"},
        RefusalCase{"LastPatternCut",
                    [](const ModWriter& m, std::vector<uint8_t>& i) { i.resize(m.pattern_offset(2) - 1); },
                    "pt_takemod error: module is shorter than its patterns!"},
        RefusalCase{"Order128", [](const ModWriter&, std::vector<uint8_t>& i) { i[PT_ORDERS_AT + 1] = 128; },
                    "pt_takemod error: order list names a pattern above 127!"},
        RefusalCase{"Order255PastSongEnd",
                    [](const ModWriter&, std::vector<uint8_t>& i) { i[PT_ORDERS_AT + PT_ORDERS - 1] = 255; },
                    "pt_takemod error: order list names a pattern above 127!"},
        RefusalCase{
            "FifteenSampleLayout",
            [](const ModWriter&, std::vector<uint8_t>& i) { std::memset(&i[PT_TAG_AT], 0, PT_TAG_BYTES); },
            "pt_takemod error: unknown module type!"}),
    [](const auto& test) { return std::string(test.param.name); });

// Sample data past the end of the image is cut to what is there; a sample with
// nothing left is not defined and reads as length 0. Extra bytes are ignored.
TEST(Loader, CutsSampleDataAtTheEndOfTheImage) {
    ModWriter mod = test_module();
    mod.set_sample(1, {.data = sample_data(1, 16), .loop_start = 0, .loop_length = 16});
    mod.set_sample(2, {.data = sample_data(2, 16), .loop_start = 4, .loop_length = 12});
    mod.set_sample(3, {.data = sample_data(3, 8), .loop_length = 0});
    std::vector<uint8_t> image = mod.bytes();
    const size_t data = mod.sample_offset(1);
    image.resize(data + 16 + 5);  // sample 1 whole, 5 bytes of sample 2, nothing of 3
    rec::install();
    rec::image_base = image.data();
    ASSERT_EQ(pt_takemod(image.data(), image.size()), 1);
    // Sample 1 is whole. Sample 2 has length 5 and keeps its header's loop, 4 to 4 + 12 = 16.
    // Sample 3 has no byte left and gets no call.
    EXPECT_EQ(rec::listing(), "t0 c-1 define_sample(1, @" + std::to_string(data) +
                                  ", 16, 0, 16, 1)\n"
                                  "t0 c-1 define_sample(2, @" +
                                  std::to_string(data + 16) +
                                  ", 5, 4, 16, 1)\n"
                                  "t0 c-1 set_voice_count(4)\n");
    EXPECT_EQ(pt_module.samples[2].length, 5);
    EXPECT_EQ(pt_module.samples[3].length, 0);

    std::vector<uint8_t> longer = mod.bytes();
    longer.resize(longer.size() + 1000, 0x55);
    // Installing again starts an empty log, so the 4 calls counted below are three samples and the
    // voice count. image_base has to follow, as this is another buffer.
    rec::install();
    rec::image_base = longer.data();
    ASSERT_EQ(pt_takemod(longer.data(), longer.size()), 1);
    EXPECT_EQ(rec::calls.size(), 4u) << rec::listing();
    EXPECT_EQ(pt_module.samples[3].length, 8);
}

TEST(Loader, SongLengthAbove128CountsAs128) {
    ModWriter mod = test_module();
    // The order list has 128 entries, so a larger count would run past it.
    mod.set_song_length(200);
    const Loaded l = load(mod);
    ASSERT_EQ(l.result, 1);
    EXPECT_EQ(pt_module.song_length, 128);
}

}  // namespace
