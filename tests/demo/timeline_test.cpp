// What the demo shows for a song position, read back as the timeline's own
// words, and the clock-driven motions, all without a display.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "demo/scene_table.h"
#include "demo/timeline.h"
#include "mesh/mesh.h"

namespace {

// Checks the plan demo_plan gives for a song position by turning it into one line of text and
// comparing that with a table of expected lines, so that a wrong plan fails in readable words. The
// field checks after the table cover what the text leaves out or rounds away. The motion tests
// call the clock-driven functions with times picked at the tops, zeros and period of their curves,
// and the last test feeds made-up command lines to the window choice. No state passes from one
// test to another.
const char* mesh_name(int32_t slot) {
    static const char* const names[] = {"kuutio", "pallo", "piikit", "ratas"};
    return slot >= 0 && slot < 4 ? names[slot] : "?";
}

// The plan for P in the vocabulary of the scene timeline.
std::string describe(const FramePlan& plan) {
    // Returns before any other field is read, so the table says nothing about what the rest of
    // such a plan holds.
    if (!plan.in_table) return "black only";
    std::vector<std::string> parts;
    // The scope mode is the index here, so the words must stand in the order of the mode's values,
    // and a further mode needs its own entry. The empty first word keeps the others in step.
    static const char* const scopes[] = {"", "line scope", "triple scope", "filled scope"};
    if (plan.scope_mode != SCOPE_NONE) parts.emplace_back(scopes[plan.scope_mode]);
    if (plan.lone_mesh) parts.emplace_back("lone pallo");
    if (plan.solo_mesh != SCENE_NO_MESH) {
        std::string solo = std::string("solo ") + mesh_name(plan.solo_mesh) + " (";
        if (plan.solo_bobs) solo += "bobbing, ";
        if (plan.solo_set_back) solo += "set back, ";
        // The whole mode is compared, not single bits: a mode with one flag too many or too few
        // falls through to its number, which matches no row of the table.
        if (plan.solo_mode == MESH_OUTLINE)
            solo += "outlined)";
        else if (plan.solo_mode == (MESH_LINES | MESH_PLAIN_COLOUR))
            solo += "lines)";
        else
            solo += "mode " + std::to_string(plan.solo_mode) + ")";
        parts.push_back(solo);
    }
    if (plan.grid_mesh != SCENE_NO_MESH) {
        std::string grid = std::string("grid of ") + mesh_name(plan.grid_mesh) + " (";
        // A mode that is neither outlined nor filled becomes "?", like a slot outside 0 to 3 in
        // mesh_name. No expected line holds a "?", so either one fails the test.
        grid += plan.grid_mode == MESH_OUTLINE ? "outlined" : plan.grid_mode == MESH_FILL ? "filled" : "?";
        if (plan.grid_reversed) grid += ", reversed";
        if (plan.grid_tilts) grid += ", tilting";
        if (plan.grid_flies_in) grid += ", flying in";
        parts.push_back(grid + ")");
    }
    // Only the exception is worded: a frame that does clear its colour adds nothing to the line.
    if (!plan.clear_colour) parts.emplace_back("no colour clear");
    if (plan.trail_level != 0.0f) {
        char trail[32];
        // Two decimals hide small errors: 0.031 would also read "trail 0.03".
        // TrailLevelsAreTheNearestFloats therefore compares some levels exactly.
        std::snprintf(trail, sizeof trail, "trail %.2f", static_cast<double>(plan.trail_level));
        parts.emplace_back(trail);
    }
    if (plan.flash) parts.emplace_back("flash");
    std::string text;
    // The parts are joined in the order they were added, so the expected lines must keep it:
    // scope, lone mesh, solo, grid, colour clear, trail, flash.
    for (const auto& part : parts) text += (text.empty() ? "" : "; ") + part;
    return text;
}

struct Shown {
    int32_t position;
    const char* what;
};

// Row 0 of every order (a beat row), then the positions where a rule turns.
const Shown TIMELINE[] = {
    {0, "line scope; trail 0.03"},
    {100, "line scope; solo kuutio (bobbing, lines); trail 0.03"},
    {200, "solo kuutio (lines); grid of kuutio (filled, reversed); flash"},
    {300, "solo pallo (bobbing, lines); grid of piikit (filled); trail 0.02; flash"},
    {400, "solo ratas (lines); grid of kuutio (filled, reversed); flash"},
    {500, "solo piikit (bobbing, lines); grid of piikit (filled); trail 0.05; flash"},
    {600, "line scope; lone pallo; trail 0.11; flash"},
    {700, "filled scope; lone pallo; no colour clear; trail 0.18; flash"},
    {800, "filled scope; solo piikit (lines); trail 0.06; flash"},
    {900, "triple scope; solo ratas (set back, outlined); trail 0.03; flash"},
    {1000, "solo kuutio (lines); no colour clear; trail 0.02; flash"},
    {1100, "solo piikit (bobbing, lines); grid of pallo (filled, tilting); flash"},
    {1200, "line scope; grid of pallo (filled, tilting); trail 0.03; flash"},
    {1300, "solo kuutio (bobbing, lines); grid of ratas (filled, tilting); flash"},
    {1400, "line scope; solo kuutio (lines); grid of kuutio (filled, reversed, tilting); flash"},
    {1500, "filled scope; grid of pallo (filled, tilting); trail 0.04; flash"},
    {1600, "triple scope; solo ratas (lines); grid of ratas (outlined, tilting); flash"},
    {1700, "line scope; grid of ratas (outlined, tilting, flying in); flash"},
    {1800, "line scope; trail 0.01"},
    // The lone mesh belongs to 600 to 799 exactly.
    {599, "solo piikit (bobbing, lines); grid of piikit (filled); trail 0.05"},
    {799, "filled scope; lone pallo; no colour clear; trail 0.18"},
    {801, "filled scope; solo piikit (lines); trail 0.06"},
    // Order 9 is odd but does not bob; flashes only on rows 0, 4, 8 ...
    {901, "triple scope; solo ratas (set back, outlined); trail 0.03"},
    {963, "triple scope; solo ratas (set back, outlined); trail 0.03"},
    {960, "triple scope; solo ratas (set back, outlined); trail 0.03; flash"},
    // Filled grid up to 1599, outlined from 1600.
    {1599, "filled scope; grid of pallo (filled, tilting); trail 0.04"},
    // The flip: P div 4 = 50 is even (reversed), 51 odd.
    {201, "solo kuutio (lines); grid of kuutio (filled, reversed)"},
    {203, "solo kuutio (lines); grid of kuutio (filled, reversed)"},
    {204, "solo kuutio (lines); grid of kuutio (filled); flash"},
    {207, "solo kuutio (lines); grid of kuutio (filled)"},
    {208, "solo kuutio (lines); grid of kuutio (filled, reversed); flash"},
    // The last drawn position of a normal end, and orders the table lacks.
    {1847, "line scope; trail 0.01"},
    {1848, "line scope; trail 0.01"},
    {1900, "black only"},
    {2599, "black only"},
    {-37, "black only"},
    {-1, "black only"},
};

TEST(DemoTimeline, EachPositionShowsWhatTheTimelineSays) {
    // EXPECT_EQ carries on after a mismatch, so one run lists every wrong position.
    for (const Shown& shown : TIMELINE)
        EXPECT_EQ(describe(demo_plan(shown.position)), shown.what) << "P = " << shown.position;
}

TEST(DemoTimeline, TiltTurnsOnWithOrderTenAndOrderTwelveHasNoSolo) {
    EXPECT_FALSE(demo_plan(999).grid_tilts);
    // The table cannot show this: order 10 has no grid, and describe mentions the tilt only inside
    // a grid's words.
    EXPECT_TRUE(demo_plan(1000).grid_tilts);
    // Its solo_outline is set, with nothing to outline.
    EXPECT_EQ(demo_plan(1200).solo_mesh, SCENE_NO_MESH);
}

TEST(DemoTimeline, TrailLevelsAreTheNearestFloats) {
    EXPECT_EQ(demo_plan(0).trail_level, 0.03f);
    EXPECT_DOUBLE_EQ(static_cast<double>(demo_plan(0).trail_level), 0.029999999329447746);
    EXPECT_EQ(demo_plan(700).trail_level, 0.18f);
}

TEST(DemoMotion, FlashStartsAtGreyAndFallsToBlack) {
    EXPECT_NEAR(demo_flash_level(0), 0.49003, 1e-5);  // 0.5 cos 0.2
    // The flash is 0.5 cos(pi t / 100 - 0.2), which is zero at t = 100 x (0.5 + 0.2 / pi) = 56.4
    // ms and again at 156.4. The whole milliseconds on either side pin both crossings, and 200 ms
    // is one full period. The level itself does go below zero.
    EXPECT_GT(demo_flash_level(56), 0.0);
    EXPECT_LT(demo_flash_level(57), 0.0);
    EXPECT_LT(demo_flash_level(156), 0.0);
    EXPECT_GT(demo_flash_level(157), 0.0);
    EXPECT_NEAR(demo_flash_level(200), demo_flash_level(0), 1e-12);
}

TEST(DemoMotion, SoloBobsBetweenTheTwoDistances) {
    // acos(0) is pi / 2, so this is about 314.2 ms, where sin(0.005 t) is 1. The distance is then
    // -1.3 + 0.5 = -0.8, and at three quarters, with the sine at -1, it is -1.8.
    const double quarter = std::acos(0.0) / 0.005;  // sine at its top
    EXPECT_NEAR(demo_solo_z(true, quarter), -0.8, 1e-9);
    EXPECT_NEAR(demo_solo_z(true, 3 * quarter), -1.8, 1e-9);
    EXPECT_DOUBLE_EQ(demo_solo_z(false, quarter), -1.3);
}

TEST(DemoMotion, GridSpinMirrorsWhenReversedAndTiltIsBounded) {
    EXPECT_DOUBLE_EQ(demo_grid_spin(false, 600.0), 100.0);
    // The mirrored spin is 10000 less the plain one: 600 / 6 = 100 gives 9900.
    EXPECT_DOUBLE_EQ(demo_grid_spin(true, 600.0), 9900.0);
    // At pi / 2 x 600, about 942.5 ms, the sine of t / 600 is at its top, so the tilt stands at
    // its bound of 22.
    EXPECT_NEAR(demo_grid_tilt(std::acos(0.0) * 600.0), 22.0, 1e-9);
    EXPECT_DOUBLE_EQ(demo_grid_tilt(0.0), 0.0);
}

TEST(DemoStart, WindowOrFullScreenFromTheCommandLine) {
    struct Case {
        std::vector<const char*> argv;
        bool windowed;
    };
    // Either an argument or a program name ending in "w" asks for a window. A "w" in the directory
    // part does not count, and an empty or absent name must be handled without looking for a last
    // letter.
    const Case cases[] = {
        {{"glimmerfall"}, false},
        {{"./glimmerfall", "x"}, true},
        {{"", "f"}, true},  // any argument, whatever the name
        {{"./glimmerfallw"}, true},
        {{"w"}, true},
        {{"./w/glimmerfall"}, false},
        {{""}, false},  // an empty name: full screen
        {{}, false},    // no name at all
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv = c.argv;
        argv.push_back(nullptr);
        // Counted from the case's own list, so the closing null pointer is left out, as in the
        // argv that main receives.
        const int argc = static_cast<int>(c.argv.size());
        EXPECT_EQ(demo_windowed(argc, argv.data()), c.windowed)
            << "argc " << argc << ", name '" << (argc > 0 ? argv[0] : "(none)") << "'";
    }
}

}  // namespace
