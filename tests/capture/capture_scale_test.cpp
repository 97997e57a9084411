// Frames drawn larger with --scale, from captures of the fast test song at
// 10 frames a second (short runs: every frame from the song's start is
// drawn). At scale 1 the frames are today's, byte for byte; at scale 2 a
// frame shrunk back by a 2 x 2 box filter is close to the scale-1 frame,
// which it would not be with a line width, an outline or the trail's
// texture left at their 640 x 480 size.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "tests/capture/capture_run.h"
#include "tools/capture/picture.h"

namespace {

using namespace capture_test;

// FNV-1a over the RGB bytes of a frame.
uint64_t pixels_hash(const Picture& picture) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (const uint8_t byte : picture.rgb) h = (h ^ byte) * 0x100000001b3ull;
    return h;
}

// The frames of the capture before --scale existed (Debian 12's Mesa
// llvmpipe under Xvfb), with
//   glimmerfall-capture --song tests/fast-song.mod --fps 10 --png DIR --at POSITIONS
// Each position stands for a kind of drawing whose pixel sizes now scale.
// `bound` is the largest mean absolute difference allowed between the scale-1
// frame and the scale-2 frame shrunk by 2, per colour value (0 to 255). The
// correct drawing gives 0.18 (634) to 4.0 (334). Line widths left at their
// 640 x 480 size give 2.3 to 2.4 times those (0.42 to 8.2); a trail texture
// and copy left at 640 x 480 give 1.8 to 28 where there is a trail.
const struct {
    int32_t position;
    uint64_t hash;
    double bound;
    const char* shows;
} FRAMES[] = {
    {10, 0x4d711343e25eba37ull, 0.8, "the scope line and a faint trail"},
    {134, 0xc3393b7de2f5f094ull, 2.5, "the wireframe cube over the scope, with glow"},
    {234, 0xf8cd5e9db0da7be2ull, 2.4, "the wireframe cube before a grid of lit cubes"},
    {334, 0x03ee3bccf308884aull, 5.5, "a wireframe ball before a grid of spiky balls, with glow"},
    {634, 0xd3d9847abb292013ull, 0.3, "the lit ball in a strong glow"},
    {934, 0xd3587c195e21dcc8ull, 2.5, "three scope lines and a cartoon-outlined gear"},
    {1634, 0xa7362af372d5dd29ull, 4.0, "a grid of cartoon-outlined gears"},
};

std::string positions() {
    std::string s;
    for (const auto& f : FRAMES) s += (s.empty() ? "" : ",") + std::to_string(f.position);
    return s;
}

// Per colour value, over the whole frame.
double mean_absolute_difference(const Picture& a, const Picture& b) {
    int64_t sum = 0;
    for (size_t i = 0; i < a.rgb.size(); ++i) sum += std::abs(a.rgb[i] - b.rgb[i]);
    return static_cast<double>(sum) / static_cast<double>(a.rgb.size());
}

class CaptureScaleTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = std::make_unique<ScratchDir>("capture-scale");
        if (!have_fast_song()) return;
        for (const char* scale : {"1", "2"}) {
            const RunResult r = run_capture({"--song", FAST_SONG, "--fps", "10", "--scale", scale, "--png",
                                             dir_->file(std::string("x") + scale), "--at", positions()},
                                            *dir_);
            status_.push_back(r.status);
            errors_.push_back(r.err);
        }
    }
    static void TearDownTestSuite() { dir_.reset(); }

    void SetUp() override {
        ASSERT_TRUE(have_fast_song()) << FAST_SONG << " is missing: build the song_files target";
        for (size_t i = 0; i < status_.size(); ++i) ASSERT_EQ(status_[i], 0) << errors_[i];
    }

    static Picture shot(int scale, int32_t position) {
        Picture picture;
        std::string error;
        const std::string path =
            dir_->file("x" + std::to_string(scale) + "/" + std::to_string(position) + ".png");
        EXPECT_TRUE(picture_read_png(path, &picture, &error)) << path << ": " << error;
        return picture;
    }

    static std::unique_ptr<ScratchDir> dir_;
    static std::vector<int> status_;
    static std::vector<std::string> errors_;
};

std::unique_ptr<ScratchDir> CaptureScaleTest::dir_;
std::vector<int> CaptureScaleTest::status_;
std::vector<std::string> CaptureScaleTest::errors_;

TEST_F(CaptureScaleTest, ScaleOneDrawsTodaysFramesByteForByte) {
    for (const auto& f : FRAMES) {
        const Picture picture = shot(1, f.position);
        ASSERT_EQ(picture.width, 640);
        ASSERT_EQ(picture.height, 480);
        EXPECT_EQ(pixels_hash(picture), f.hash) << "position " << f.position << ": " << f.shows;
    }
}

TEST_F(CaptureScaleTest, ScaleTwoShrunkByTwoIsCloseToScaleOne) {
    for (const auto& f : FRAMES) {
        const Picture large = shot(2, f.position);
        ASSERT_EQ(large.width, 1280);
        ASSERT_EQ(large.height, 960);
        const double difference = mean_absolute_difference(picture_shrink(large, 2), shot(1, f.position));
        std::printf("position %d: mean absolute difference %.3f (bound %.1f): %s\n", f.position, difference,
                    f.bound, f.shows);
        RecordProperty("difference_" + std::to_string(f.position), std::to_string(difference));
        EXPECT_LE(difference, f.bound) << "position " << f.position << ": " << f.shows;
    }
}

}  // namespace
