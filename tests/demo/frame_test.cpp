// Whole frames in a real 640 x 480 window (under the tests' private X server):
// the flash clock, the quit rules, the oscilloscope and the trail, read back
// from the frame buffer. The clock and the position are the test's own; the
// meshes stay empty, so only the background and trail passes leave pixels.
#include <GL/gl.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "demo/passes.h"
#include "demo/runtime.h"
#include "replayer/player.h"
#include "stream/scope.h"

namespace {

uint32_t test_now = 0;
uint32_t test_clock() { return test_now; }

// The song position the live frames read (snd_position): order x 100 + row,
// -37 as order -1, row 63.
void set_song_position(int32_t position) {
    const int32_t order = position < 0 ? -1 : position / 100;
    pt_position.store(order);
    pt_row.store(position - order * 100);
}

class DisplayEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        ASSERT_EQ(demo_open_display(true), 1);
        demo_create_trail_texture();
        demo_clock = test_clock;
    }
    void TearDown() override { SDL_Quit(); }
};
const auto* const environment = ::testing::AddGlobalTestEnvironment(new DisplayEnvironment);

struct Rgb {
    int r, g, b;
};

// The frame just drawn, before it is swapped (the default read buffer).
Rgb pixel(int x, int y) {
    std::array<uint8_t, 4> p{};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
    return {p[0], p[1], p[2]};
}

int brightest_in_frame() {
    std::vector<uint8_t> frame(640 * 480 * 4);
    glReadPixels(0, 0, 640, 480, GL_RGBA, GL_UNSIGNED_BYTE, frame.data());
    int most = 0;
    for (size_t i = 0; i < frame.size(); ++i)
        if (i % 4 != 3 && frame[i] > most) most = frame[i];
    return most;
}

void drain_stale_events() {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
    }
}

void push_key(uint8_t type, SDLKey key) {
    SDL_Event event{};
    event.type = type;
    event.key.type = type;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = key;
    ASSERT_EQ(SDL_PushEvent(&event), 0);
}

void push_quit_request() {
    SDL_Event event{};
    event.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&event), 0);
}

// A full buffer of one sample value, as the front publishes it.
struct ScopeBuffer {
    std::vector<uint8_t> bytes;
    explicit ScopeBuffer(int16_t value) : bytes(4096) {
        for (size_t i = 0; i < bytes.size(); i += 2) {
            bytes[i] = static_cast<uint8_t>(static_cast<uint16_t>(value) >> 8);
            bytes[i + 1] = static_cast<uint8_t>(value & 0xff);
        }
        snd_scope_bytes.store(static_cast<int32_t>(bytes.size()));
        snd_scope_buffer.store(bytes.data());
    }
    ~ScopeBuffer() {
        snd_scope_buffer.store(nullptr);
        snd_scope_bytes.store(0);
    }
};

// Window row of a clip-space height.
int row_of(double y) { return static_cast<int>((y + 1.0) / 2.0 * 480.0); }

class DemoFrame : public ::testing::Test {
protected:
    void SetUp() override {
        demo_reset_frame_state();
        drain_stale_events();
        test_now = 1000;
    }
    // Draws P at clock t, with the last buffer published, and leaves the
    // frame unswapped for reading.
    void draw(int32_t position, uint32_t t) {
        test_now = t;
        set_song_position(position);
        EXPECT_EQ(demo_draw_frame(FrameSource::LIVE), position);
    }
    int32_t frame(int32_t position) {
        set_song_position(position);
        return demo_frame(FrameSource::LIVE);
    }
};

TEST_F(DemoFrame, FlashStartsGreyContinuesOnItsRowAndRestartsAfterAnotherRow) {
    draw(200, 5000);  // order 2: a beat row, nothing else visible with empty meshes
    EXPECT_EQ(demo_state.flash_start, 5000u);
    EXPECT_NEAR(pixel(320, 240).g, 125, 2);  // 0.49
    demo_finish_frame(200);

    draw(200, 5030);  // same row: the same flash, 30 ms on
    EXPECT_EQ(demo_state.flash_start, 5000u);
    EXPECT_NEAR(pixel(320, 240).g, 94, 2);  // 0.5 cos(0.3 pi - 0.2)
    demo_finish_frame(200);

    draw(200, 5100);  // past 56.4 ms: black while the cosine is negative
    EXPECT_EQ(pixel(320, 240).g, 0);
    demo_finish_frame(200);

    draw(201, 5110);  // off the beat: the flash ends
    EXPECT_EQ(demo_state.flash_start, DEMO_NO_TIME);
    EXPECT_EQ(pixel(320, 240).g, 0);
    demo_finish_frame(201);

    draw(204, 5120);  // the next beat row starts a new flash
    EXPECT_EQ(demo_state.flash_start, 5120u);
    EXPECT_NEAR(pixel(320, 240).g, 125, 2);
    demo_finish_frame(204);

    // quirk: with no off-beat frame between two beat rows the flash
    // runs on from the first.
    draw(208, 5130);
    EXPECT_EQ(demo_state.flash_start, 5120u);
    demo_finish_frame(208);
}

TEST_F(DemoFrame, EscapeEndsTheDemoAtTheNextFramesDrain) {
    EXPECT_EQ(frame(300), 0);
    push_key(SDL_KEYDOWN, SDLK_ESCAPE);  // pressed while that frame was shown
    EXPECT_NE(frame(301), 0);            // counted here; this frame is still drawn
}

TEST_F(DemoFrame, SeveralEscapesEndTheDemoLikeOne) {
    EXPECT_EQ(frame(300), 0);
    for (int i = 0; i < 3; ++i) push_key(SDL_KEYDOWN, SDLK_ESCAPE);
    EXPECT_NE(frame(301), 0);
}

TEST_F(DemoFrame, OtherEventsAndCloseRequestsAreIgnored) {
    push_quit_request();
    push_key(SDL_KEYUP, SDLK_ESCAPE);
    push_key(SDL_KEYDOWN, SDLK_q);
    push_key(SDL_KEYDOWN, SDLK_SPACE);
    EXPECT_EQ(frame(300), 0);
    EXPECT_EQ(frame(301), 0);
}

TEST_F(DemoFrame, TheFirstFrameAboveTheLastPositionIsTheLast) {
    EXPECT_EQ(frame(1846), 0);
    EXPECT_EQ(frame(1847), 0);
    EXPECT_NE(frame(1848), 0);
}

TEST_F(DemoFrame, FlyInStartsOnItsFirstFrameAndIsNeverReset) {
    draw(1699, 4000);
    EXPECT_EQ(demo_state.fly_in_start, DEMO_NO_TIME);
    draw(1700, 5000);
    EXPECT_EQ(demo_state.fly_in_start, 5000u);
    draw(1763, 6000);
    draw(1800, 7000);
    draw(1700, 8000);  // order 17 a second time goes on from the first start
    EXPECT_EQ(demo_state.fly_in_start, 5000u);
}

TEST_F(DemoFrame, OrdersOutsideTheTableDrawOnlyBlack) {
    const ScopeBuffer loud(30000);
    for (const int32_t position : {1900, 2500, -37}) {
        draw(position, 1000);
        EXPECT_EQ(brightest_in_frame(), 0) << "P = " << position;
        EXPECT_EQ(demo_state.flash_start, DEMO_NO_TIME);
    }
}

TEST_F(DemoFrame, NoScopeBeforeTheFirstBuffer) {
    snd_scope_buffer.store(nullptr);
    draw(1, 1000);  // order 0: line scope, but nothing published yet
    EXPECT_EQ(brightest_in_frame(), 0);
}

// Samples are read high byte first: 15000 read the other way round would be
// -26566, far below the centre line.
TEST_F(DemoFrame, ScopeStylesFollowTheSamples) {
    const ScopeBuffer buffer(15000);
    struct Case {
        int32_t position;  // off the beat rows, so the background stays black
        std::vector<double> lit;
        std::vector<double> dark;
    };
    // The trail copies push bright parts outward from the centre, so the dark
    // points lie toward the centre of each trace or on its far side.
    const double line = 15000.0 / 60000.0;
    const Case cases[] = {
        {1401, {line}, {0.0, line + 0.05, line - 0.05, -line}},                 // line, no trail
        {801, {0.05, 0.15, 0.28}, {-0.05, -0.3, 0.5}},                          // filled up to 0.3
        {1601, {line, line - 0.4, line + 0.4}, {0.0, line - 0.2, line + 0.2}},  // triple, no trail
    };
    for (const Case& c : cases) {
        draw(c.position, 1000);
        for (const double y : c.lit)
            EXPECT_EQ(pixel(100, row_of(y)).g, 255) << "P = " << c.position << ", y = " << y;
        for (const double y : c.dark)
            EXPECT_EQ(pixel(100, row_of(y)).g, 0) << "P = " << c.position << ", y = " << y;
        demo_finish_frame(c.position);
    }
}

TEST_F(DemoFrame, TraceCoversFromTheLeftEdgeToNearlyTheRight) {
    const ScopeBuffer buffer(15000);
    draw(1401, 1000);  // order 14: line scope and no trail
    const int row = row_of(15000.0 / 60000.0);
    EXPECT_EQ(pixel(1, row).g, 255);
    EXPECT_EQ(pixel(630, row).g, 255);  // the last vertex is at x = 0.984
    EXPECT_EQ(pixel(638, row).g, 0);
}

class TrailPass : public ::testing::Test {
protected:
    uint32_t texture = trail_create_texture();
    void grey_frame(float level) {
        glClearColor(level, level, level, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
};

TEST_F(TrailPass, FifteenCopiesAddTheirLevelAndLevelZeroAddsNothing) {
    grey_frame(0.4f);
    trail_pass(0.0f, texture);
    EXPECT_NEAR(pixel(320, 240).g, 102, 1);
    EXPECT_NEAR(pixel(5, 5).g, 102, 1);

    grey_frame(0.4f);
    trail_pass(0.03f, texture);  // 0.4 x (1 + 15 x 0.03)
    EXPECT_NEAR(pixel(320, 240).g, 148, 3);
    EXPECT_NEAR(pixel(5, 5).g, 148, 3);
    SDL_GL_SwapBuffers();
}

TEST_F(TrailPass, LeavesTheSettingsAsItFoundThem) {
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glMatrixMode(GL_MODELVIEW);
    grey_frame(0.2f);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "before the pass";
    trail_pass(0.05f, texture);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "after the pass";
    glDisable(GL_LIGHTING);
    SDL_GL_SwapBuffers();
}

}  // namespace
