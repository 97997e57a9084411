// The virtual run: the WAV output pumped a buffer at a time as the frames'
// clock advances, and the song position after every tick, recorded by the
// tick observer on the same thread.
#include "stream/virtual_run.h"

#include <array>
#include <string>
#include <vector>

#include "stream/query.h"
#include "stream/schedule.h"
#include "stream/wav_output.h"

namespace {

struct VirtualRun {
    FrameRate fps{};
    std::string wav_path;
    uint32_t clock_ms = 0;
    int64_t buffers_mixed = 0;
    VirtualFrame heard{0, SND_POSITION_BEFORE_START};  // what the frame last stepped to hears
    std::vector<int32_t> tick_positions;               // the song position after each tick so far
    int64_t scope_buffer = 0;                          // the buffer `scope` holds, counted from 1
    int32_t scope_bytes = 0;
};

// The scope's copy of the last buffer; a frame's worth, so kept off the stack.
std::array<uint8_t, SND_MAX_BUFFER_BYTES> scope{};

VirtualRun run;

void record_tick() { run.tick_positions.push_back(snd_position()); }

bool mix_one_buffer() {
    if (wav_output_pump() == 0) return false;
    ++run.buffers_mixed;
    return true;
}

}  // namespace

void virtual_run_prepare(FrameRate fps, const char* wav_path) {
    run = VirtualRun{};
    run.fps = fps;
    run.wav_path = wav_path;
}

int32_t virtual_run_select_output() {
    if (snd_select_wav_output(run.wav_path.c_str(), static_cast<int32_t>(VIRTUAL_RATE)) == 0) return 0;
    snd_tick_observer.store(record_tick);
    return 1;
}

uint32_t virtual_run_clock_ms() { return run.clock_ms; }

VirtualFrame virtual_run_heard() { return run.heard; }

const uint8_t* virtual_run_scope(int32_t* bytes) {
    if (run.buffers_mixed == 0) {
        *bytes = 0;
        return nullptr;
    }
    if (run.scope_buffer != run.buffers_mixed) {
        run.scope_bytes = wav_output_scope_copy(scope.data());
        run.scope_buffer = run.buffers_mixed;
    }
    *bytes = run.scope_bytes;
    return scope.data();
}

bool virtual_run_frame(int64_t frame, VirtualFrame* heard) {
    run.clock_ms = frame_clock_ms(frame, run.fps);
    while (buffer_due(run.buffers_mixed, frame, run.fps))
        if (!mix_one_buffer()) return false;
    const int64_t tick = frame_heard_tick(frame, run.fps);
    // The buffer holding this moment is mixed, so its tick has run; this only
    // covers a front that schedules ticks otherwise.
    while (tick >= static_cast<int64_t>(run.tick_positions.size()))
        if (!mix_one_buffer()) return false;
    run.heard = VirtualFrame{tick, run.tick_positions[static_cast<size_t>(tick)]};
    *heard = run.heard;
    return true;
}

bool virtual_run_mix_until(int64_t samples) {
    while (run.buffers_mixed * VIRTUAL_BUFFER_SAMPLES < samples)
        if (!mix_one_buffer()) return false;
    return true;
}
