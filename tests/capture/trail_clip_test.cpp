// The glow's copies are drawn only within the box around the rectangles
// trail_clip_regions gives: every pixel a copy could change must lie in
// exactly one of them, and so in the box trail_clip_boxes makes of them.
// Checked against a direct reckoning, pixel by pixel and copy by copy, of
// which texels each pixel's bilinear filter reads, on frames that are black
// but for a few lit spots, with white (saturated) areas, lit edges and
// nothing lit at all.
#include "tools/capture/trail_clip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

constexpr int32_t W = 640;
constexpr int32_t H = 480;
constexpr uint32_t BLACK = 0xFF000000u;  // alpha set, as the frame buffer reads
constexpr uint32_t WHITE = 0xFFFFFFFFu;

struct Frame {
    std::vector<uint32_t> pixels = std::vector<uint32_t>(static_cast<size_t>(W) * H, BLACK);
    uint32_t& at(int32_t x, int32_t y) { return pixels[static_cast<size_t>(y) * W + x]; }
    uint32_t get(int32_t x, int32_t y) const { return pixels[static_cast<size_t>(y) * W + x]; }
};

bool lit(const Frame& f, int32_t x, int32_t y) {
    if (x < 0 || y < 0 || x >= W || y >= H) return true;  // outside the frame: never assumed black
    return (f.get(x, y) & 0x00FFFFFFu) != 0;
}

// Whether the copy grown `grow` times can change pixel (x, y): a texel its
// filter reads (the two nearest in each direction, with one more of slack
// for rounding) is lit, and the pixel is not white.
bool may_change(const Frame& f, int32_t x, int32_t y, double grow) {
    if (f.get(x, y) == WHITE) return false;
    const double u = W / 2.0 + (x + 0.5 - W / 2.0) / grow - 0.5;
    const double v = H / 2.0 + (y + 0.5 - H / 2.0) / grow - 0.5;
    const auto x0 = static_cast<int32_t>(std::floor(u));
    const auto y0 = static_cast<int32_t>(std::floor(v));
    for (int32_t ty = y0 - 1; ty <= y0 + 2; ++ty)
        for (int32_t tx = x0 - 1; tx <= x0 + 2; ++tx)
            if (lit(f, tx, ty)) return true;
    return false;
}

void expect_covers(const Frame& f, const char* what) {
    TrailRegions regions;
    trail_clip_regions(f.pixels.data(), W, H, 1, &regions);
    TrailBoxes boxes;
    trail_clip_boxes(regions, &boxes);
    float grow = 1.0f;
    for (int copy = 0; copy < TRAIL_COPIES; ++copy, grow *= TRAIL_GROWTH) {
        std::vector<uint8_t> covered(static_cast<size_t>(W) * H, 0);
        for (const TrailRect& r : regions[copy]) {
            ASSERT_TRUE(r.x >= 0 && r.y >= 0 && r.width > 0 && r.height > 0 && r.x + r.width <= W &&
                        r.y + r.height <= H)
                << what;
            for (int32_t y = r.y; y < r.y + r.height; ++y)
                for (int32_t x = r.x; x < r.x + r.width; ++x)
                    ASSERT_EQ(covered[static_cast<size_t>(y) * W + x]++, 0) << what << ": rectangles overlap";
        }
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x)
                if (may_change(f, x, y, grow)) {
                    ASSERT_TRUE(covered[static_cast<size_t>(y) * W + x])
                        << what << ": copy " << copy << " leaves out pixel " << x << "," << y;
                    const TrailRect& b = boxes[copy];
                    ASSERT_TRUE(x >= b.x && x < b.x + b.width && y >= b.y && y < b.y + b.height)
                        << what << ": copy " << copy << "'s box leaves out pixel " << x << "," << y;
                }
    }
}

TEST(TrailClipTest, EveryPixelACopyCanChangeIsInExactlyOneRectangle) {
    Frame dark;
    expect_covers(dark, "black");  // only the frame's edges, where the filter may read outside it

    std::mt19937 random(7);
    Frame spots;
    for (int i = 0; i < 40; ++i) {
        const auto x = static_cast<int32_t>(random() % W);
        const auto y = static_cast<int32_t>(random() % H);
        spots.at(x, y) = BLACK | (1u << (8 * (i % 3)));  // a level of 1 in one channel is still light
    }
    expect_covers(spots, "spots");

    Frame edges;
    for (int32_t x = 0; x < W; ++x) edges.at(x, 0) = edges.at(x, H - 1) = 0xFF202020u;
    for (int32_t y = 0; y < H; ++y) edges.at(0, y) = edges.at(W - 1, y) = 0xFF202020u;
    expect_covers(edges, "edges");

    Frame burnt;  // white but for a dark hole and a grey bar
    for (uint32_t& p : burnt.pixels) p = WHITE;
    for (int32_t y = 200; y < 260; ++y)
        for (int32_t x = 300; x < 360; ++x) burnt.at(x, y) = BLACK;
    for (int32_t x = 0; x < W; ++x) burnt.at(x, 100) = 0xFF808080u;
    expect_covers(burnt, "burnt");
}

TEST(TrailClipTest, ABlackFrameDrawsLittleAndAWhiteOneNothing) {
    TrailRegions regions;
    Frame dark;
    trail_clip_regions(dark.pixels.data(), W, H, 1, &regions);
    int64_t area = 0;
    for (const auto& copy : regions)
        for (const TrailRect& r : copy) area += int64_t{r.width} * r.height;
    EXPECT_LT(area, int64_t{W} * H / 4) << "a black frame should draw little beyond the first copy's edges";
    Frame white;
    for (uint32_t& p : white.pixels) p = WHITE;
    trail_clip_regions(white.pixels.data(), W, H, 1, &regions);
    for (const auto& copy : regions) EXPECT_TRUE(copy.empty());
    TrailBoxes boxes;
    trail_clip_boxes(regions, &boxes);
    for (const TrailRect& b : boxes)
        EXPECT_TRUE(b.width == 0 && b.height == 0) << "a copy that adds nothing is drawn under an empty box";
}

}  // namespace
