// Pictures of the shared whole capture of the fast test song (speed 1: a row
// every 20 ms, so at 60 frames a second every row gets a frame of its own),
// read back from the PNG files and held against what the scene table says
// each order shows. A second capture made beside it must match it byte for
// byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "demo/scene_table.h"
#include "demo/timeline.h"
#include "tests/capture/capture_run.h"
#include "tools/capture/picture.h"

namespace {

using namespace capture_test;

// The grey at a flash's start (0.49 of 255), in the frame buffer's 8 bits.
const int32_t FLASH_GREY = static_cast<int32_t>(std::lround(demo_flash_level(0) * 255.0));

// Flash rows of orders with a flash (and a colour clear), the rows after
// them, and orders without flashes; some orders add a trail over the grey.
const std::vector<int32_t> BACKGROUND_POSITIONS = {4,    204,  205,  304,  404,  604,  804,  904,  1104,
                                                   1105, 1204, 1304, 1404, 1504, 1604, 1704, 1705, 1804};
// Orders 0, 1, 8, 9, 12, 14 to 18 have a scope; 2, 4, 5, 11 and 13 none.
// Row 10 of each: not a beat row, so the background is black.
const std::vector<int32_t> SCOPE_POSITIONS = {10, 110, 810, 910, 1210, 1410, 1510, 1610, 1710, 1810};
const std::vector<int32_t> NO_SCOPE_POSITIONS = {210, 410, 510, 540, 1110, 1310};
// The lone mesh belongs to positions 600 to 799. Rows run 0 to 63, so the
// last frames before 600 and 800 are at rows 63 of orders 5 and 7.
const std::vector<int32_t> LONE_MESH_POSITIONS = {600, 610, 763};
const std::vector<int32_t> NO_LONE_MESH_POSITIONS = {563, 800, 810};
// Order 7 draws without clearing the colour, order 6 clears it.
const std::vector<int32_t> ACCUMULATION_POSITIONS = {600, 663, 700, 763};

std::vector<int32_t> all_positions() {
    std::set<int32_t> all;
    for (const auto* list : {&BACKGROUND_POSITIONS, &SCOPE_POSITIONS, &NO_SCOPE_POSITIONS,
                             &LONE_MESH_POSITIONS, &NO_LONE_MESH_POSITIONS, &ACCUMULATION_POSITIONS})
        all.insert(list->begin(), list->end());
    return {all.begin(), all.end()};
}

bool is_white(const uint8_t* p) { return p[0] >= 240 && p[1] >= 240 && p[2] >= 240; }

// The most common grey level among the grey pixels: the cleared background,
// where the scene leaves most of the screen to it.
int32_t background_grey(const Picture& picture) {
    std::map<int32_t, int32_t> counts;
    for (size_t i = 0; i < picture.rgb.size(); i += 3)
        if (picture.rgb[i] == picture.rgb[i + 1] && picture.rgb[i] == picture.rgb[i + 2])
            ++counts[picture.rgb[i]];
    return std::max_element(counts.begin(), counts.end(),
                            [](auto& a, auto& b) { return a.second < b.second; })
        ->first;
}

// Of 64 columns across the screen, how many have a white pixel between
// rows `top` and `bottom`.
int32_t white_columns(const Picture& picture, int32_t top, int32_t bottom) {
    int32_t columns = 0;
    for (int32_t x = 0; x < picture.width; x += picture.width / 64) {
        for (int32_t y = top; y < bottom; ++y) {
            if (is_white(picture.row(y) + x * 3)) {
                ++columns;
                break;
            }
        }
    }
    return columns;
}

double fraction(const Picture& picture, bool (*test)(const uint8_t*)) {
    int64_t hits = 0;
    for (size_t i = 0; i < picture.rgb.size(); i += 3) hits += test(&picture.rgb[i]) ? 1 : 0;
    return static_cast<double>(hits) / static_cast<double>(picture.rgb.size() / 3);
}

// The lone mesh (pallo) is lit yellow; through the glow it stays a pale yellow.
bool is_pale_yellow(const uint8_t* p) { return p[0] > 200 && p[1] > 200 && (p[0] + p[1]) / 2 - p[2] > 25; }

class CaptureSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(have_fixture()) << FIXTURE << NO_FIXTURE;
        for (const int32_t p : all_positions())
            ASSERT_TRUE(std::filesystem::exists(fixture_file("shots/" + std::to_string(p) + ".png")))
                << "the shared capture has no picture of position " << p << ": add it to capture_fixture.sh";
    }

    static Picture shot(int32_t position) {
        Picture picture;
        std::string error;
        const std::string path = fixture_file("shots/" + std::to_string(position) + ".png");
        EXPECT_TRUE(picture_read_png(path, &picture, &error)) << path << ": " << error;
        EXPECT_EQ(picture.width, 640);
        EXPECT_EQ(picture.height, 480);
        return picture;
    }
};

TEST_F(CaptureSceneTest, BeatRowsStartGreyOtherRowsBlackAndTheTrailBrightensTheGrey) {
    for (const int32_t p : BACKGROUND_POSITIONS) {
        const int32_t order = p / 100;
        const bool flash = demo_flash_at(p);
        // Each of the 15 trail copies adds L times the grey, rounded to the
        // frame buffer's 8 bits either way.
        const double added = scene_entry(order).trail_level * static_cast<float>(FLASH_GREY);
        const int32_t low = flash ? FLASH_GREY + 15 * static_cast<int32_t>(std::floor(added)) - 2 : 0;
        const int32_t high =
            flash ? std::min(255, FLASH_GREY + 15 * static_cast<int32_t>(std::ceil(added)) + 2) : 0;
        const int32_t grey = background_grey(shot(p));
        EXPECT_GE(grey, std::min(low, 255)) << "position " << p;
        EXPECT_LE(grey, high) << "position " << p;
    }
}

// How much more of the width has white in the middle half of the height
// than in the top or bottom quarter. The wave stays within 0.55 of the
// centre line (the side traces of the triple scope within 0.95), while white
// mesh highlights and their glow fall anywhere.
int32_t centre_white_excess(const Picture& picture) {
    const int32_t centre = white_columns(picture, 120, 360);
    return centre - std::max(white_columns(picture, 0, 120), white_columns(picture, 360, 480));
}

TEST_F(CaptureSceneTest, ScopeOrdersShowABrightTraceNearTheCentreOthersNone) {
    for (const int32_t p : SCOPE_POSITIONS) {
        ASSERT_NE(scene_entry(p / 100).scope_mode, SCOPE_NONE);
        const Picture picture = shot(p);
        EXPECT_GE(white_columns(picture, 120, 360), 40) << "position " << p;  // meshes may hide some
        EXPECT_GE(centre_white_excess(picture), 35) << "position " << p;
    }
    for (const int32_t p : NO_SCOPE_POSITIONS) {
        ASSERT_EQ(scene_entry(p / 100).scope_mode, SCOPE_NONE);
        EXPECT_LE(centre_white_excess(shot(p)), 20) << "position " << p;
    }
}

TEST_F(CaptureSceneTest, LoneMeshFromPosition600To799Only) {
    for (const int32_t p : LONE_MESH_POSITIONS)
        EXPECT_GE(fraction(shot(p), is_pale_yellow), 0.08) << "position " << p;
    for (const int32_t p : NO_LONE_MESH_POSITIONS)
        EXPECT_LE(fraction(shot(p), is_pale_yellow), 0.05) << "position " << p;
}

TEST_F(CaptureSceneTest, OrderSevenKeepsTheLightOfEarlierFrames) {
    // Without a colour clear every frame adds its trace, mesh and glow to
    // what is there: the white grows through the order. Order 6 draws the
    // same kind of scene with a clear and does not accumulate.
    const double start7 = fraction(shot(700), is_white);
    const double end7 = fraction(shot(763), is_white);
    EXPECT_GT(end7, start7 + 0.25) << "order 7 from " << start7 << " to " << end7;
    const double start6 = fraction(shot(600), is_white);
    const double end6 = fraction(shot(663), is_white);
    EXPECT_LT(end6, start6 + 0.1) << "order 6 from " << start6 << " to " << end6;
}

TEST_F(CaptureSceneTest, TwoCapturesOfTheSameSongAreByteIdentical) {
    const std::string wav = read_text(fixture_file("song.wav"));
    EXPECT_GT(wav.size(), 44u + 20u * 44100u * 2u);  // the whole 25 s song
    EXPECT_TRUE(wav == read_text(fixture_file("again/song.wav"))) << "the WAV files differ";
    const std::vector<int32_t> positions = fixture_positions();
    EXPECT_GE(positions.size(), all_positions().size());
    for (const int32_t p : positions) {
        const std::string name = "shots/" + std::to_string(p) + ".png";
        const std::string a = read_text(fixture_file(name));
        EXPECT_FALSE(a.empty()) << name;
        EXPECT_TRUE(a == read_text(fixture_file("again/" + name))) << name << " differs";
    }
}

}  // namespace
