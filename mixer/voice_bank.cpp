// The voice bank and its nine voice operations. The operations write only the
// control bank; the mixer (mixer.cpp) merges it into the working bank at the
// start of every mixing call, so the replayer never touches a running position.
#include "mixer/voice_bank.h"

VoiceBank voice_bank;

const VoiceOps voice_bank_ops = {
    set_voice_count, set_master_volume, set_position, set_panning,   set_volume,
    set_period,      set_sample,        select_voice, define_sample,
};

namespace {

constexpr int32_t RESET_PAN = 127;              // centre, a shade to the left
constexpr double STEP_FRAC_SCALE = 16777216.0;  // the fraction keeps 24 bits...
constexpr int STEP_FRAC_SHIFT = 8;              // ...in the high part of the word

Voice& current() { return *voice_bank.current_voice; }

}  // namespace

void set_voice_count(int32_t count) { voice_bank.voice_count = count; }

int32_t set_master_volume(int32_t volume) {
    // A signed comparison: only too-loud values are limited, negative ones pass.
    if (volume > BANK_MAX_MASTER_VOLUME) volume = BANK_MAX_MASTER_VOLUME;
    voice_bank.master_volume = volume;
    return volume;
}

void set_position(uint32_t offset) {
    Voice& voice = current();
    // An offset past the loop plays the rest of the sample once; the loop comes
    // back only with the next set_sample.
    if (offset > voice.loop_end) voice.loop = 0;
    if (offset >= voice.length) return;
    voice.pos = offset;
    voice.frac = 0;
    voice.pos_changed = 1;
}

void set_panning(int32_t pan) { current().pan = pan; }

void set_volume(int32_t volume) { current().volume = volume; }

void set_period(int32_t period) {
    Voice& voice = current();
    if (period == 0) {
        voice.step_int = 0;
        voice.step_frac = 0;
    } else {
        voice.step_int = BANK_AMIGA_CLOCK / period / voice_bank.mix_rate;
        // The fraction comes from a separate double-precision quotient. For a
        // negative period it is negative too and is stored as its 32-bit
        // two's-complement word, which the 64-bit position add then treats as
        // "whole part minus one, plus this fraction".
        const double step =
            BANK_AMIGA_CLOCK / (static_cast<double>(period) * static_cast<double>(voice_bank.mix_rate));
        // Its fractional part, as modf gives it: the quotient less its whole
        // part, both exact (|step| is at most about 161). Worked out here, it
        // keeps libm out of a file render (tools/modrender/modrender.cpp).
        const double fraction = step - static_cast<double>(static_cast<int64_t>(step));
        const auto frac24 = static_cast<int32_t>(fraction * STEP_FRAC_SCALE);
        voice.step_frac = static_cast<uint32_t>(frac24) << STEP_FRAC_SHIFT;
    }
    voice.step_changed = 1;
}

void set_sample(int32_t slot) {
    Voice& voice = current();
    const SampleSlot& sample = voice_bank.sample_slots[slot];
    voice.sample = slot;
    voice.data = sample.data;
    voice.length = static_cast<uint32_t>(sample.length);
    voice.loop_start = static_cast<uint32_t>(sample.loop_start);
    voice.loop_end = static_cast<uint32_t>(sample.loop_end);
    voice.loop = sample.loop;
}

void select_voice(int32_t voice) { voice_bank.current_voice = &voice_bank.control_voices[voice]; }

int32_t define_sample(int32_t slot, const int8_t* data, int32_t length, int32_t loop_start, int32_t loop_end,
                      int32_t looping) {
    // mend: a damaged module can give a loop that ends (or starts) past its
    // sample. Held to the sample's length, the loop can never steer the play
    // position outside the bytes the sample owns.
    if (loop_end > length) loop_end = length;
    if (loop_start > length) loop_start = length;
    voice_bank.sample_slots[slot] = SampleSlot{data, length, loop_start, loop_end, looping};
    return 1;
}

void voice_bank_install() { voice_bank.ops = voice_bank_ops; }

void voice_bank_reset(int32_t rate) {
    voice_bank.mix_rate = rate;
    Voice fresh{};
    fresh.pan = RESET_PAN;
    // Both flags set: the first merge takes the (zero) position and step whole.
    fresh.step_changed = 1;
    fresh.pos_changed = 1;
    voice_bank.control_voices.fill(fresh);
    voice_bank.mix_voices.fill(fresh);
    voice_bank.sample_slots.fill(SampleSlot{});
}
