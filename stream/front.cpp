// The sound front: hand the module to the replayer, start and stop playback
// through the installed output and its pacing, set the volume.
#include "stream/front.h"

#include "mixer/voice_bank.h"
#include "replayer/player.h"
#include "stream/output.h"
#include "stream/query.h"
#include "stream/schedule.h"

namespace {

constexpr int32_t SND_MASTER_VOLUME_AT_START = 64;

}  // namespace

SndPacing snd_pacing{};
uint32_t snd_start_ms = 0;

void snd_use_installed_output(const SndPacing& pacing) {
    snd_pacing = pacing;
    snd_registry_count = 0;
    output_driver.reset();
    voice_bank.ops.set_master_volume(SND_MASTER_VOLUME_AT_START);
    output_driver.start();
}

int32_t snd_load_module(uint8_t* image, size_t size) {
    pt_position.store(0, std::memory_order_relaxed);
    pt_row.store(0, std::memory_order_relaxed);
    // mend: with no output installed the loader would call null voice
    // operations; refuse instead (the demo does not test its start-up results).
    if (voice_bank.ops.define_sample == nullptr) {
        return 0;
    }
    // mend: the loader gets the image's size, so it never reads past the end.
    if (!pt_takemod(image, size)) {
        return 0;
    }
    pt_init();  // position -1, row 63, tick 5: the first tick starts order 0, row 0
    return 1;
}

void snd_start(int32_t ticks_per_second) {
    snd_start_ms = snd_pacing.clock_ms != nullptr ? snd_pacing.clock_ms() : 0;
    snd_schedule_start(ticks_per_second);
    if (snd_pacing.start != nullptr) snd_pacing.start(snd_ms_per_tick);
}

void snd_stop() {
    if (snd_pacing.stop != nullptr) snd_pacing.stop();
    if (snd_output_mode == SND_NONE) {
        return;
    }
    // mend: after a failed selection nothing is installed; there is nothing to close.
    if (output_driver.stop != nullptr) output_driver.stop();
    if (output_driver.close != nullptr) output_driver.close();
}

int32_t snd_set_volume(double volume) {
    // mend: nothing to set when no output is installed.
    if (voice_bank.ops.set_master_volume == nullptr) {
        return 0;
    }
    return voice_bank.ops.set_master_volume(static_cast<int32_t>(volume * 63.0));
}
