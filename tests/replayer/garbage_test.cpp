// Images of random bytes, cut at random lengths, each in a buffer of exactly
// its size: whatever the cells and headers say, loading and playing must stay
// inside the image and the tables (the sanitizer build reports any stray read).
#include <gtest/gtest.h>

#include <random>

#include "recording_ops.h"
#include "replayer/module.h"
#include "replayer/module_format.h"
#include "replayer/player.h"
#include "tools/modwriter/mod_writer.h"

namespace {

constexpr int kImages = 200;
constexpr int kTicks = 3000;

std::vector<uint8_t> random_image(std::mt19937& rng) {
    auto byte = [&] { return static_cast<uint8_t>(rng() & 0xFF); };
    const int patterns = 1 + static_cast<int>(rng() % 4);
    constexpr size_t pattern_bytes = pt_pattern_bytes(4);
    const size_t pattern_end = PT_PATTERNS_AT + pattern_bytes * static_cast<size_t>(patterns);
    std::vector<uint8_t> image(pattern_end + rng() % 4000);
    for (uint8_t& b : image) b = byte();
    for (size_t i = 0; i < PT_ORDERS; ++i) image[PT_ORDERS_AT + i] = static_cast<uint8_t>(rng() % patterns);
    const char* tag = "M.K.";
    for (size_t i = 0; i < PT_TAG_BYTES; ++i) image[PT_TAG_AT + i] = static_cast<uint8_t>(tag[i]);
    // Cut a few inside the patterns (refused) and most among the samples.
    const size_t keep = rng() % 8 == 0 ? PT_PATTERNS_AT + rng() % (pattern_bytes * patterns)
                                       : pattern_end + rng() % (image.size() - pattern_end + 1);
    image.resize(keep);
    return image;
}

TEST(Garbage, LoadsOrRefusesAndPlaysWithinBounds) {
    const auto default_pan = pt_default_pan;  // E8x rewrites it; pt_init does not
    std::mt19937 rng(20240611);
    int accepted = 0;
    for (int n = 0; n < kImages; ++n) {
        std::vector<uint8_t> image = random_image(rng);
        rec::install();
        rec::image_base = image.data();
        if (pt_takemod(image.data(), image.size()) == 0) {
            EXPECT_EQ(pt_channel_count.load(), 0);
            continue;
        }
        ++accepted;
        pt_init();
        for (int t = 0; t < kTicks; ++t) {
            pt_playtick();
            ASSERT_LE(pt_tick.load(), 31) << "image " << n;
        }
        rec::calls.clear();  // only what was read matters here
    }
    pt_default_pan = default_pan;
    EXPECT_GT(accepted, kImages / 2);
}

}  // namespace
