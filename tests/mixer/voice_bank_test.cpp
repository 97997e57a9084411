// The voice operations and the reset: everything of the bank the replayer
// writes. The merge and the advance are the mixer's (mixer_test.cpp).
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "mixer/voice_bank.h"

namespace {

// Drives the voice operations on the one global voice_bank and reads its fields back. A sample
// reaches a voice in two steps: define_sample fills a numbered slot, then set_sample copies that
// slot into the control voice picked by select_voice, where set_position, set_volume, set_panning
// and set_period also write. As all tests share the bank, the fixture rebuilds it before each one,
// and a fixture derived from this must run this SetUp before its own.
class VoiceBankTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The reset alone would not do: it leaves the master volume and voice count as they were,
        // so a value from an earlier test would carry over.
        voice_bank = VoiceBank{};
        voice_bank_reset(44100);
    }
};

TEST_F(VoiceBankTest, InstallCopiesTheNineOperationsInSlotOrder) {
    EXPECT_EQ(voice_bank.ops.set_voice_count, nullptr);
    voice_bank_install();
    const VoiceOps& ops = voice_bank.ops;
    EXPECT_EQ(ops.set_voice_count, &set_voice_count);
    EXPECT_EQ(ops.set_master_volume, &set_master_volume);
    EXPECT_EQ(ops.set_position, &set_position);
    EXPECT_EQ(ops.set_panning, &set_panning);
    EXPECT_EQ(ops.set_volume, &set_volume);
    EXPECT_EQ(ops.set_period, &set_period);
    EXPECT_EQ(ops.set_sample, &set_sample);
    EXPECT_EQ(ops.select_voice, &select_voice);
    EXPECT_EQ(ops.define_sample, &define_sample);
}

TEST_F(VoiceBankTest, ResetClearsBothBanksAndTheSlots) {
    // Static because the slot keeps this pointer, not a copy of the bytes, and the bank outlives
    // the test body.
    static const int8_t bytes[4] = {1, 2, 3, 4};
    define_sample(5, bytes, 4, 0, 4, 1);
    // One voice is dirtied in each bank, the mix bank's at its last index, so a reset that covers
    // one bank or stops short shows up.
    voice_bank.control_voices[3].volume = 40;
    voice_bank.mix_voices[31].pos = 1234;
    voice_bank.mix_voices[31].data = bytes;
    voice_bank.master_volume = 64;
    voice_bank.voice_count = 6;

    voice_bank_reset(22050);

    EXPECT_EQ(voice_bank.mix_rate, 22050);
    EXPECT_EQ(voice_bank.master_volume, 64);  // not the reset's business
    EXPECT_EQ(voice_bank.voice_count, 6);
    for (const auto* bank : {&voice_bank.control_voices, &voice_bank.mix_voices}) {
        for (const Voice& v : *bank) {
            EXPECT_EQ(v.data, nullptr);
            EXPECT_EQ(v.volume, 0);
            EXPECT_EQ(v.pos, 0u);
            EXPECT_EQ(v.length, 0u);
            // The cleared state is not all zeros: pan starts at 127, and both change flags are
            // raised.
            EXPECT_EQ(v.pan, 127);
            EXPECT_EQ(v.step_changed, 1);
            EXPECT_EQ(v.pos_changed, 1);
        }
    }
    for (const SampleSlot& s : voice_bank.sample_slots) {
        EXPECT_EQ(s.data, nullptr);
        EXPECT_EQ(s.length, 0);
        EXPECT_EQ(s.loop_end, 0);
    }
}

TEST_F(VoiceBankTest, PeriodToStep) {
    struct Case {
        int32_t period, rate, step_int;
        uint32_t step_frac;
    };
    // Halving the rate doubles the step, to within the last of the 24 fraction bits kept:
    // 0x301B1E00 doubled is 0x60363C00, against 0x60363D00 in the table. For 113 the doubling
    // carries past one byte, which gives step_int 1. The fraction is unsigned and adds to a
    // negative integer part: -8 + 0xF510D400 / 2^32 is about -7.04.
    const Case cases[] = {
        {428, 44100, 0, 0x301B1E00},  // C-2 at the demo's rate
        {428, 22050, 0, 0x60363D00},
        {113, 44100, 0, 0xB634E100},  // B-3, highest note
        {113, 22050, 1, 0x6C69C300},  // the integer part kicks in
        {0, 44100, 0, 0},             // a held byte
        {0, 22050, 0, 0},
        {-10, 44100, -8, 0xF510D400},  // vibrato below zero: about -7.04 bytes
        {-10, 22050, -16, 0xEA21A700},
    };
    select_voice(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "period " << c.period << " at " << c.rate);
        // set_period reads the rate when it is called, so the rate has to be in place first.
        voice_bank.mix_rate = c.rate;
        Voice& v = voice_bank.control_voices[2];
        // Values no case expects, so that period 0 passes only if zeros are really written.
        v.step_int = 99;
        v.step_frac = 99;
        v.step_changed = 0;
        set_period(c.period);
        EXPECT_EQ(v.step_int, c.step_int);
        EXPECT_EQ(v.step_frac, c.step_frac);
        EXPECT_EQ(v.step_changed, 1);
    }
}

TEST_F(VoiceBankTest, MasterVolumeIsLimitedAbove252Only) {
    // The return value is what was stored, not what was asked for: 300 gives 252. There is no
    // lower limit, so -5 goes through unchanged.
    const std::array<std::array<int32_t, 2>, 5> cases{
        {{300, 252}, {253, 252}, {252, 252}, {64, 64}, {-5, -5}}};
    for (const auto& [given, stored] : cases) {
        SCOPED_TRACE(given);
        EXPECT_EQ(set_master_volume(given), stored);
        EXPECT_EQ(voice_bank.master_volume, stored);
    }
}

// A 100-byte sample looping from 20 to 60, position parked at 7.
class PositionTest : public VoiceBankTest {
protected:
    void SetUp() override {
        VoiceBankTest::SetUp();
        define_sample(1, bytes_.data(), 100, 20, 60, 1);
        select_voice(0);
        set_sample(1);
        // Set after set_sample and away from 0, so a test can tell a position left alone (7,
        // 0x1234) from one written with its fraction cleared.
        voice().pos = 7;
        voice().frac = 0x1234;
        voice().pos_changed = 0;
    }
    Voice& voice() { return voice_bank.control_voices[0]; }
    std::array<int8_t, 100> bytes_{};
};

TEST_F(PositionTest, OffsetsInsideTheSample) {
    struct Case {
        uint32_t offset;
        int32_t loop;
    };
    // The loop end itself is still inside the loop; one past it is not.
    const Case cases[] = {{0, 1}, {30, 1}, {60, 1}, {61, 0}, {99, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        // Offset 61 switches the voice's loop off, and only set_sample takes it from the slot
        // again; without this the next offset would start with it already off.
        set_sample(1);
        voice().pos_changed = 0;
        set_position(c.offset);
        EXPECT_EQ(voice().pos, c.offset);
        EXPECT_EQ(voice().frac, 0u);
        EXPECT_EQ(voice().pos_changed, 1);
        EXPECT_EQ(voice().loop, c.loop);
    }
}

TEST_F(PositionTest, OffsetAtOrPastTheEndOnlyStopsTheLoop) {
    // The largest offset checks that the comparison with the length is unsigned: taken as signed
    // it would be -1, which is below 100.
    for (uint32_t offset : {100u, 150u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(offset);
        set_sample(1);
        set_position(offset);
        EXPECT_EQ(voice().pos, 7u);
        EXPECT_EQ(voice().frac, 0x1234u);
        // The flag is cleared once, in SetUp, so this also shows that set_sample does not raise
        // it.
        EXPECT_EQ(voice().pos_changed, 0);
        EXPECT_EQ(voice().loop, 0);
    }
}

TEST_F(PositionTest, LoopStaysOffUntilTheNextSetSample) {
    // 80 lies past the loop end at 60 but inside the 100 bytes, so the position moves and the loop
    // goes off.
    set_position(80);
    set_volume(30);
    set_period(428);
    set_panning(200);
    EXPECT_EQ(voice().loop, 0);
    set_sample(1);
    EXPECT_EQ(voice().loop, 1);
}

TEST_F(VoiceBankTest, SetSampleTakesTheSlotAndKeepsTheRest) {
    static const int8_t bytes[8] = {};
    define_sample(9, bytes, 8, 2, 6, 1);
    select_voice(4);
    Voice& v = voice_bank.control_voices[4];
    set_volume(70);  // no limit on volume or pan
    set_panning(300);
    set_period(428);
    // set_sample must not rewind the voice: position, volume, pan and step set beforehand all have
    // to survive it.
    v.pos = 3;
    set_sample(9);
    EXPECT_EQ(v.sample, 9);
    EXPECT_EQ(v.data, bytes);
    EXPECT_EQ(v.length, 8u);
    EXPECT_EQ(v.loop_start, 2u);
    EXPECT_EQ(v.loop_end, 6u);
    EXPECT_EQ(v.loop, 1);
    EXPECT_EQ(v.pos, 3u);
    EXPECT_EQ(v.volume, 70);
    EXPECT_EQ(v.pan, 300);
    EXPECT_EQ(v.step_frac, 0x301B1E00u);
}

TEST_F(VoiceBankTest, DefineSampleStoresTheSlotAndReturns1) {
    static const int8_t bytes[32] = {};
    EXPECT_EQ(define_sample(31, bytes, 32, 4, 20, 1), 1);
    const SampleSlot& s = voice_bank.sample_slots[31];
    EXPECT_EQ(s.data, bytes);
    EXPECT_EQ(s.length, 32);
    EXPECT_EQ(s.loop_start, 4);
    EXPECT_EQ(s.loop_end, 20);
    EXPECT_EQ(s.loop, 1);
}

// mend: a damaged module's loop may reach past its sample; the slot holds it
// to the sample's length.
TEST_F(VoiceBankTest, DefineSampleHoldsTheLoopInsideTheSample) {
    struct Case {
        int32_t loop_start, loop_end, want_start, want_end;
    };
    // Start and end are each held to the length of 32. With 50..90 both land on 32, which leaves
    // an empty loop at the sample's end rather than one shifted back inside.
    const Case cases[] = {
        {10, 32, 10, 32},  // a loop to the very end is left alone
        {10, 40, 10, 32},  // end past the sample
        {50, 90, 32, 32},  // whole loop past the sample
    };
    static const int8_t bytes[32] = {};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.loop_start << ".." << c.loop_end);
        EXPECT_EQ(define_sample(1, bytes, 32, c.loop_start, c.loop_end, 1), 1);
        EXPECT_EQ(voice_bank.sample_slots[1].loop_start, c.want_start);
        EXPECT_EQ(voice_bank.sample_slots[1].loop_end, c.want_end);
        EXPECT_EQ(voice_bank.sample_slots[1].length, 32);
    }
}

}  // namespace
