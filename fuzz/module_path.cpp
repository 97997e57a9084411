// The module half of the fuzz paths. See paths.h.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "demo/timeline.h"
#include "fuzz/paths.h"
#include "mixer/mixer.h"
#include "mixer/voice_bank.h"
#include "replayer/module.h"
#include "replayer/player.h"
#include "stream/query.h"
#include "stream/schedule.h"

namespace {

constexpr size_t MODULE_IMAGE_BYTES = 100000;  // the demo's buffer: nothing past it is read
constexpr int TICKS = 300;                     // 6 s of song at 50 ticks a second
constexpr int TICKS_PER_SECOND = 50;
constexpr int MASTER_VOLUME = 64;  // what every output selection sets

struct Rate {
    int32_t hz;
    int32_t sixteen_bit;
};
constexpr std::array<Rate, 2> RATES = {{{44100, 1}, {22050, 0}}};

[[noreturn]] void broken(const char* what, long value) {
    std::fprintf(stderr, "fuzz_module_path: %s (%ld)\n", what, value);
    std::abort();
}

// What the song state must look like after any tick, whatever the module said.
void check_song_state(const uint8_t* image, size_t size) {
    const int32_t position = pt_position.load(std::memory_order_relaxed);
    const int32_t row = pt_row.load(std::memory_order_relaxed);
    const int32_t channels = pt_channel_count.load(std::memory_order_relaxed);
    // Between row starts B, D and E6x leave prepared values here that the next
    // row start resolves: B00..BFF gives -1..254, E6x with its loop at row 0
    // gives row -1. Anything else is a fault, and the frame loop is handed
    // whatever is here, so it must cope with exactly this range.
    if (position < -1 || position > 254) broken("order index outside -1..254", position);
    if (row < -1 || row >= PT_ROWS) broken("row outside -1..63", row);
    const FramePlan plan = demo_plan(snd_position());
    if (plan.in_table && (plan.order < 0 || plan.order > 18)) broken("scene outside the table", plan.order);
    const auto* cells = reinterpret_cast<const uint8_t*>(pt_row_cells.load(std::memory_order_relaxed));
    if (cells == nullptr) broken("no current row after a tick", 0);
    const auto* row_end = cells + sizeof(PatternCell) * static_cast<size_t>(channels);
    if (cells < image || row_end > image + size) broken("current row outside the image", cells - image);
    for (int c = 0; c < channels; ++c) {
        const int32_t sample = pt_channels[static_cast<size_t>(c)].sample.load(std::memory_order_relaxed);
        if (sample < 0 || sample > PT_SAMPLES) broken("channel sample outside 0..31", sample);
    }
}

void play(const uint8_t* data, size_t size, const Rate& rate) {
    // An exact-size heap copy: a read one byte past the input is an ASan report.
    std::vector<uint8_t> image(data, data + size);
    pt_module = Module{};  // one song per process in the demo; no leftovers here
    voice_bank_reset(rate.hz);
    voice_bank_install();
    voice_bank.ops.set_master_volume(MASTER_VOLUME);
    if (pt_takemod(image.data(), image.size()) == 0) {
        if (pt_error == nullptr) broken("refused without a reason", 0);
        return;
    }
    const int32_t channels = pt_channel_count.load(std::memory_order_relaxed);
    if (channels < 1 || channels > PT_MAX_CHANNELS) broken("accepted with a channel count", channels);
    pt_init();

    const int32_t per_tick = rate.hz / TICKS_PER_SECOND;
    std::array<uint8_t, 2 * 882> stream{};
    SyncQuery any{0, -1, 0, -1, 0, -1, 0, -1, 0, -1, 1, 0, -1, 0, -1};
    for (int t = 0; t < TICKS; ++t) {
        snd_tick();  // pt_playtick and the trigger ages, as the audio callback runs them
        mix_mono(stream.data(), per_tick, rate.sixteen_bit);
        check_song_state(image.data(), image.size());
        (void)snd_sync_match(&any);
    }
}

}  // namespace

void fuzz_module_path(const uint8_t* data, size_t size) {
    if (size > MODULE_IMAGE_BYTES) size = MODULE_IMAGE_BYTES;
    for (const Rate& rate : RATES) play(data, size, rate);
}
