// Where a frame's time goes, order by order: the background pass, the mesh
// passes, the trail pass and the buffer swap, each timed to glFinish, beside
// the whole frame drawn the way the demo draws it (one glFinish after the
// swap) and an empty frame (clear and swap).
//
//     cd build && ../tests/with-display.sh bench/frame_bench [FRAMES [ORDER]]
//
// With ORDER only that order is drawn (for a profiler).
// Run in the build folder: the meshes are opened by bare name. Each order is
// drawn for FRAMES frames (default 90) spread evenly over its 64 rows and its
// 6.4 seconds of clock, so motions (bobbing, the fly-in) cover the order as
// the demo plays it. The oscilloscope draws a fixed test wave; there is no
// sound. Times are medians in milliseconds; the split version pays a
// glFinish between passes, so its parts add up to a little more than the
// whole frame. "CPU per frame" is the process's user and system time per
// whole frame, all threads: on N free cores a frame takes at least that / N.
//
// It measures and prints; it never fails on a time.
#include <GL/gl.h>
#include <SDL.h>
#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "demo/passes.h"
#include "demo/runtime.h"
#include "demo/scene_table.h"
#include "demo/timeline.h"
#include "stream/scope.h"

namespace {

constexpr int DEFAULT_FRAMES = 90;
constexpr int EMPTY_FRAMES = 120;
constexpr int ROWS = 64;
constexpr uint32_t ORDER_MS = 6400;  // 64 rows at speed 6, 50 ticks a second
constexpr int SCOPE_BYTES = 4096;    // one 2048-sample buffer, 16-bit high byte first

uint32_t virtual_ms = 0;
uint32_t virtual_clock() { return virtual_ms; }

double now_ms() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const size_t mid = v.size() / 2;
    return v.size() % 2 != 0 ? v[mid] : (v[mid - 1] + v[mid]) / 2.0;
}

double worst(const std::vector<double>& v) { return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end()); }

// A loud two-tone wave, so the filled scope covers a good part of the screen.
std::array<uint8_t, SCOPE_BYTES> scope_wave() {
    std::array<uint8_t, SCOPE_BYTES> bytes{};
    for (int i = 0; i < SCOPE_BYTES / 2; ++i) {
        const double x = 20000.0 * std::sin(i * 0.05) + 8000.0 * std::sin(i * 0.31);
        const auto s = static_cast<uint16_t>(static_cast<int16_t>(x));
        bytes[static_cast<size_t>(2 * i)] = static_cast<uint8_t>(s >> 8);
        bytes[static_cast<size_t>(2 * i + 1)] = static_cast<uint8_t>(s);
    }
    return bytes;
}

struct OrderTimes {
    std::vector<double> background, meshes, trail, swap, whole;
    double cpu_per_frame = 0.0;  // user + system time of all our threads, whole frames
};

// CPU time of the process so far, every thread: the drawing threads of a
// software renderer are ours. Unlike the wall clock it barely moves when other
// programs take turns on the same cores.
double cpu_ms() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_usec) / 1000.0;
    };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Frame f of `frames` in `order`: its position and clock.
int32_t position_of(int32_t order, int f, int frames) { return order * 100 + f * ROWS / frames; }
uint32_t clock_of(int32_t order, int f, int frames) {
    return 1000 + static_cast<uint32_t>(order) * ORDER_MS +
           static_cast<uint32_t>(f) * ORDER_MS / static_cast<uint32_t>(frames);
}

void time_split(int32_t order, int frames, uint32_t texture, OrderTimes* t) {
    demo_state.fly_in_start = DEMO_NO_TIME;  // the fly-in starts with the order
    for (int f = 0; f < frames; ++f) {
        const int32_t p = position_of(order, f, frames);
        virtual_ms = clock_of(order, f, frames);
        const FramePlan plan = demo_plan(p);
        const double t0 = now_ms();
        // The published wave, at this frame's position.
        const FrameSound live = snd_frame_sound_take(FrameSource::LIVE);
        background_pass(plan, demo_state, FrameSound{p, live.scope, live.scope_bytes});
        snd_frame_sound_release();
        glFinish();
        const double t1 = now_ms();
        mesh_passes(plan, demo_state);
        glDisable(GL_LIGHTING);
        glLoadIdentity();
        glFinish();
        const double t2 = now_ms();
        trail_pass(plan.trail_level, texture);
        glFinish();
        const double t3 = now_ms();
        SDL_GL_SwapBuffers();
        glFinish();
        const double t4 = now_ms();
        t->background.push_back(t1 - t0);
        t->meshes.push_back(t2 - t1);
        t->trail.push_back(t3 - t2);
        t->swap.push_back(t4 - t3);
    }
}

void time_whole(int32_t order, int frames, OrderTimes* t) {
    demo_state.fly_in_start = DEMO_NO_TIME;
    const double cpu_start = cpu_ms();
    for (int f = 0; f < frames; ++f) {
        const int32_t p = position_of(order, f, frames);
        virtual_ms = clock_of(order, f, frames);
        const double t0 = now_ms();
        const FrameSound live = snd_frame_sound_take(FrameSource::LIVE);
        demo_draw_sound(FrameSound{p, live.scope, live.scope_bytes});
        snd_frame_sound_release();
        demo_finish_frame(p);
        glFinish();
        t->whole.push_back(now_ms() - t0);
    }
    t->cpu_per_frame = (cpu_ms() - cpu_start) / frames;
}

std::vector<double> time_empty(double* cpu_per_frame) {
    std::vector<double> times;
    const double cpu_start = cpu_ms();
    for (int i = 0; i < EMPTY_FRAMES; ++i) {
        const double t0 = now_ms();
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        SDL_GL_SwapBuffers();
        glFinish();
        times.push_back(now_ms() - t0);
    }
    *cpu_per_frame = (cpu_ms() - cpu_start) / EMPTY_FRAMES;
    return times;
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : DEFAULT_FRAMES;
    const int32_t only = argc > 2 ? std::atoi(argv[2]) : -1;
    const auto wanted = [only](int32_t order) { return only < 0 || order == only; };
    if (SDL_Init(SDL_INIT_VIDEO) < 0) {
        std::fprintf(stderr, "frame_bench: SDL_Init failed: %s\n", SDL_GetError());
        return 1;
    }
    if (demo_open_display(true) == 0) {
        std::fprintf(stderr, "frame_bench: no display\n");
        return 1;
    }
    demo_clock = virtual_clock;
    demo_load_meshes();
    demo_create_trail_texture();
    const uint32_t split_texture = trail_create_texture();
    demo_reset_frame_state();
    static const std::array<uint8_t, SCOPE_BYTES> wave = scope_wave();
    snd_scope_bytes.store(SCOPE_BYTES);
    snd_scope_buffer.store(wave.data());

    // Once through every order first: the cartoon look's lists are built on
    // their first draw, which is start-up work, not a frame's.
    for (int32_t order = 0; order < SCENE_COUNT; ++order) {
        OrderTimes warm;
        time_whole(order, 2, &warm);
    }

    double empty_cpu = 0.0;
    const std::vector<double> empty_before = time_empty(&empty_cpu);
    std::array<OrderTimes, SCENE_COUNT> times;
    for (int32_t order = 0; order < SCENE_COUNT; ++order) {
        if (!wanted(order)) continue;
        time_whole(order, frames, &times[static_cast<size_t>(order)]);
        time_split(order, frames, split_texture, &times[static_cast<size_t>(order)]);
    }
    double empty_cpu_after = 0.0;
    std::vector<double> empty = time_empty(&empty_cpu_after);
    empty_cpu = (empty_cpu + empty_cpu_after) / 2.0;
    empty.insert(empty.end(), empty_before.begin(), empty_before.end());
    const double base = median(empty);

    std::printf("%s, %d frames an order; medians in ms\n\n",
                reinterpret_cast<const char*>(glGetString(GL_RENDERER)), frames);
    std::printf(
        "| order | background | meshes | trail | swap | frame | worst frame | frame / empty | CPU per frame "
        "|\n");
    std::printf("|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    for (int32_t order = 0; order < SCENE_COUNT; ++order) {
        if (!wanted(order)) continue;
        const OrderTimes& t = times[static_cast<size_t>(order)];
        std::printf("| %d | %.2f | %.2f | %.2f | %.2f | %.2f | %.2f | %.1f | %.2f |\n", order,
                    median(t.background), median(t.meshes), median(t.trail), median(t.swap), median(t.whole),
                    worst(t.whole), base > 0 ? median(t.whole) / base : 0.0, t.cpu_per_frame);
    }
    std::printf("| empty | | | | | %.2f | %.2f | 1.0 | %.2f |\n", base, worst(empty), empty_cpu);
    SDL_Quit();
    return 0;
}
