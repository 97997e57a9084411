// The mixer: the merge of the two banks and the 32.32 advance, then mix_mono
// and mix_stereo seen from their output: gains, conversions, loop ends,
// one-shot rests, interpolation and the read guard.
//
// Most cases play through voice 0 at volume 64 and master volume 64, where the
// gain is 129; a 16-bit output sample divided by 129 then names the byte read.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

#include "mixer/mixer.h"
#include "mixer/voice_bank.h"

namespace {

constexpr int32_t GAIN_64_64 = 129;

class MixerTest : public ::testing::Test {
protected:
    void SetUp() override {
        voice_bank = VoiceBank{};
        voice_bank_reset(44100);
        voice_bank.master_volume = 64;
    }

    // Binds voice `index` to a sample holding `bytes` through the operations the
    // replayer uses, at position 0 and step 0. The bytes live in an allocation of
    // exactly their size, so the sanitizer build sees any read past the end.
    void bind(int32_t index, const std::vector<int8_t>& bytes, int32_t loop_start = 0, int32_t loop_end = 0,
              int32_t looping = 0, int32_t volume = 64) {
        auto& stored = samples_.emplace_back(std::make_unique<int8_t[]>(bytes.size()));
        std::copy(bytes.begin(), bytes.end(), stored.get());
        const int32_t slot = index + 1;
        define_sample(slot, stored.get(), static_cast<int32_t>(bytes.size()), loop_start, loop_end, looping);
        select_voice(index);
        set_sample(slot);
        set_volume(volume);
        set_period(0);
    }

    // Places the control voice's position and step as the replayer's next merge
    // should take them.
    void place(int32_t index, uint32_t pos, uint32_t frac = 0) {
        Voice& v = voice_bank.control_voices[index];
        v.pos = pos;
        v.frac = frac;
        v.pos_changed = 1;
    }
    void step(int32_t index, int32_t whole, uint32_t frac = 0) {
        Voice& v = voice_bank.control_voices[index];
        v.step_int = whole;
        v.step_frac = frac;
        v.step_changed = 1;
    }

    static std::vector<int32_t> decode16(const std::vector<uint8_t>& out) {
        std::vector<int32_t> values;
        for (size_t i = 0; i + 1 < out.size(); i += 2)
            values.push_back(static_cast<int16_t>(static_cast<uint16_t>(out[i] << 8 | out[i + 1])));
        return values;
    }
    static std::vector<int32_t> mono16(int32_t count) {
        std::vector<uint8_t> out(2 * static_cast<size_t>(count), 0xAA);
        mix_mono(out.data(), count, 1);
        return decode16(out);
    }
    static std::vector<int32_t> stereo16(int32_t frames) {
        std::vector<uint8_t> out(4 * static_cast<size_t>(frames), 0xAA);
        mix_stereo(out.data(), frames, 1);
        return decode16(out);
    }
    static std::vector<uint8_t> mono8(int32_t count) {
        std::vector<uint8_t> out(static_cast<size_t>(count), 0xAA);
        mix_mono(out.data(), count, 0);
        return out;
    }
    // The bytes voice 0 read, one per output sample, at gain 129.
    static std::vector<int32_t> bytes_read(int32_t count) {
        std::vector<int32_t> read = mono16(count);
        for (int32_t& value : read) {
            EXPECT_EQ(value % GAIN_64_64, 0) << "not a whole byte times 129";
            value /= GAIN_64_64;
        }
        return read;
    }
    static const Voice& working(int32_t index) { return voice_bank.mix_voices[index]; }

    std::vector<std::unique_ptr<int8_t[]>> samples_;
};

using Values = std::vector<int32_t>;

TEST_F(MixerTest, MergeKeepsTheRunningPositionAndStepUnlessNewOnesWereSet) {
    struct Case {
        int32_t pos_changed, step_changed;
        uint32_t want_pos, want_frac;
        int32_t want_step_int;
        uint32_t want_step_frac;
    };
    // Working voice runs at 500.5 by 1.25; control says 3.0 by 2.0.
    const Case cases[] = {
        {0, 0, 500, 0x80000000, 1, 0x40000000},
        {1, 0, 3, 0, 1, 0x40000000},
        {0, 1, 500, 0x80000000, 2, 0},
        {1, 1, 3, 0, 2, 0},
    };
    static const int8_t bytes[16] = {};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "pos_changed " << c.pos_changed << " step_changed " << c.step_changed);
        Voice& w = voice_bank.mix_voices[1];
        w = Voice{};
        w.pos = 500;
        w.frac = 0x80000000;
        w.step_int = 1;
        w.step_frac = 0x40000000;
        w.volume = 11;
        Voice& ctl = voice_bank.control_voices[1];
        ctl = Voice{bytes, 3, 64, 0, 3, 0, 2, 4, 12, 1, 16, 200, c.step_changed, c.pos_changed};

        snapshot_voice(1);

        EXPECT_EQ(w.pos, c.want_pos);
        EXPECT_EQ(w.frac, c.want_frac);
        EXPECT_EQ(w.step_int, c.want_step_int);
        EXPECT_EQ(w.step_frac, c.want_step_frac);
        // Everything else always follows the control voice.
        EXPECT_EQ(w.data, bytes);
        EXPECT_EQ(w.sample, 3);
        EXPECT_EQ(w.volume, 64);
        EXPECT_EQ(w.length, 16u);
        EXPECT_EQ(w.loop_start, 4u);
        EXPECT_EQ(w.loop_end, 12u);
        EXPECT_EQ(w.loop, 1);
        EXPECT_EQ(w.pan, 200);
        // The flags are taken: a second merge keeps the working values.
        EXPECT_EQ(ctl.pos_changed, 0);
        EXPECT_EQ(ctl.step_changed, 0);
    }
}

TEST_F(MixerTest, AdvanceIsOne64BitAdd) {
    struct Case {
        uint32_t pos, frac;
        int32_t step_int;
        uint32_t step_frac;
        uint32_t want_pos, want_frac;
    };
    const Case cases[] = {
        {0, 0x80000000, 0, 0x80000000, 1, 0},  // carry out of the fraction
        {5, 0x40000000, 2, 0x10000000, 7, 0x50000000},
        {10, 0, -8, 0xF510D400, 2, 0xF510D400},                   // period -10: back 7.04
        {2, 0xF510D400, -8, 0xF510D400, 0xFFFFFFFB, 0xEA21A800},  // below 0 wraps
        {0xFFFFFFFF, 0x80000000, 0, 0x80000000, 0, 0},            // pos wraps modulo 2^32
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pos " << c.pos << " frac " << c.frac);
        Voice v{};
        v.pos = c.pos;
        v.frac = c.frac;
        v.step_int = c.step_int;
        v.step_frac = c.step_frac;
        advance_position(v);
        EXPECT_EQ(v.pos, c.want_pos);
        EXPECT_EQ(v.frac, c.want_frac);
        EXPECT_EQ(v.step_int, c.step_int);
    }
}

TEST_F(MixerTest, MonoGain) {
    struct Case {
        int32_t volume, master, gain;
    };
    const Case cases[] = {
        {64, 64, 129}, {64, 252, 510}, {64, 63, 127}, {63, 64, 127}, {1, 32, 1}, {0, 64, 0},
    };
    bind(0, {1});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "volume " << c.volume << " master " << c.master);
        EXPECT_EQ(mono_gain(c.volume, c.master), c.gain);
        set_volume(c.volume);
        voice_bank.master_volume = c.master;
        EXPECT_EQ(mono16(3), Values(3, c.gain));  // byte 1 held by step 0
    }
}

TEST_F(MixerTest, StereoGainsFollowThePan) {
    struct Case {
        int32_t pan, left, right;
    };
    const Case cases[] = {{127, 65, 64}, {0, 129, 0}, {255, 0, 129}};
    bind(0, {1});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pan " << c.pan);
        set_panning(c.pan);
        EXPECT_EQ(stereo16(2), (Values{c.left, c.right, c.left, c.right}));
    }
}

TEST(MixerConversion, SumsToOutputBytes) {
    struct Case {
        int32_t sum;
        uint8_t high, low, u8;
    };
    const Case cases[] = {
        {16383, 0x3F, 0xFF, 159},  // byte 127 at gain 129
        {-16512, 0xBF, 0x80, 95},  // byte -128 at gain 129
        {0, 0x00, 0x00, 128},      // silence
        {-1, 0xFF, 0xFF, 127},     // the 8-bit shift is arithmetic
        {511, 0x01, 0xFF, 128},    // ...and by 9, not 8
        {512, 0x02, 0x00, 129},
        {32767, 0x7F, 0xFF, 191},  // 8-bit runs at half the 16-bit scale
        {32768, 0x7F, 0xFF, 192},
        {-32768, 0x80, 0x00, 64},
        {-32769, 0x80, 0x00, 63},
        {4 * 127 * 510, 0x7F, 0xFF, 255},  // four loud voices clip
        {4 * -128 * 510, 0x80, 0x00, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sum);
        uint8_t s16[2] = {};
        uint8_t s16lsb[2] = {};
        uint8_t u8 = 0;
        convert_sums_s16msb(&c.sum, 1, s16);
        convert_sums_s16lsb(&c.sum, 1, s16lsb);
        convert_sums_u8(&c.sum, 1, &u8);
        EXPECT_EQ(s16[0], c.high);
        EXPECT_EQ(s16[1], c.low);
        EXPECT_EQ(s16lsb[0], c.low);
        EXPECT_EQ(s16lsb[1], c.high);
        EXPECT_EQ(u8, c.u8);
    }
    // Whole blocks and a remainder: the cases over and over, 43 sums in one call.
    std::vector<int32_t> sums;
    for (int i = 0; i < 43; ++i) sums.push_back(cases[i % std::size(cases)].sum);
    std::vector<uint8_t> msb(2 * sums.size());
    std::vector<uint8_t> lsb(2 * sums.size());
    convert_sums_s16msb(sums.data(), static_cast<int32_t>(sums.size()), msb.data());
    convert_sums_s16lsb(sums.data(), static_cast<int32_t>(sums.size()), lsb.data());
    for (size_t i = 0; i < sums.size(); ++i) {
        EXPECT_EQ(lsb[2 * i], msb[2 * i + 1]) << "sum " << i;
        EXPECT_EQ(lsb[2 * i + 1], msb[2 * i]) << "sum " << i;
    }
}

TEST_F(MixerTest, OneByteThroughEveryFormat) {
    bind(0, {127, -128});
    EXPECT_EQ(mono16(2), Values(2, 16383));
    std::vector<uint8_t> low_first(4);
    mix_mono(low_first.data(), 2, MIX_S16LSB);
    EXPECT_EQ(low_first, (std::vector<uint8_t>{0xFF, 0x3F, 0xFF, 0x3F}));
    EXPECT_EQ(mono8(2), std::vector<uint8_t>(2, 159));
    place(0, 1);
    EXPECT_EQ(mono8(2), std::vector<uint8_t>(2, 95));
}

TEST_F(MixerTest, FourLoudVoicesClip) {
    voice_bank.master_volume = 252;
    for (int32_t i = 0; i < 4; ++i) bind(i, {127});
    EXPECT_EQ(mono16(4), Values(4, 32767));
    EXPECT_EQ(mono8(4), std::vector<uint8_t>(4, 255));
}

TEST_F(MixerTest, SilentVoicesAreSkippedAndKeepTheirPlace) {
    bind(0, {50, 50, 50, 50, 50, 50, 50, 50}, 0, 0, 0, 0);  // volume 0
    place(0, 2);
    step(0, 1);
    select_voice(1);  // no sample bound: length 0
    set_volume(64);
    place(1, 5);
    step(1, 1);

    EXPECT_EQ(mono16(6), Values(6, 0));
    EXPECT_EQ(mono8(6), std::vector<uint8_t>(6, 128));
    EXPECT_EQ(working(0).pos, 2u);
    EXPECT_EQ(working(1).pos, 5u);
    EXPECT_EQ(stereo16(3), Values(6, 0));
    EXPECT_EQ(working(0).pos, 2u);
}

TEST_F(MixerTest, LoopEndIsPlayedThenTheLoopRestartsOnePastItsStart) {
    bind(0, {0, 1, 2, 3, 4, 5, 6, 7}, 2, 5, 1);
    place(0, 3);
    step(0, 1);
    // The position carries across calls.
    EXPECT_EQ(bytes_read(3), (Values{4, 5, 3}));
    EXPECT_EQ(bytes_read(3), (Values{4, 5, 3}));
}

TEST_F(MixerTest, LoopJumpKeepsTheFraction) {
    bind(0, {0, 1, 2, 3, 4, 5, 6, 7}, 2, 5, 1);
    place(0, 5);
    step(0, 1, 0x80000000);                 // 1.5 bytes a sample
    EXPECT_EQ(bytes_read(1), (Values{3}));  // 6.5 is past the end: 3.5
    EXPECT_EQ(working(0).pos, 3u);
    EXPECT_EQ(working(0).frac, 0x80000000u);
    EXPECT_EQ(bytes_read(2), (Values{5, 3}));  // 5.0, then 6.5 again
}

TEST_F(MixerTest, OneShotComesToRestOnItsFirstByte) {
    bind(0, {10, 20, 30, 40});
    step(0, 1, 0x80000000);
    EXPECT_EQ(bytes_read(5), (Values{20, 40, 10, 10, 10}));  // 1.5, 3.0, then 4.5 ends
    EXPECT_EQ(working(0).pos, 0u);
    EXPECT_EQ(working(0).frac, 0x80000000u);  // the fraction is not reset
    EXPECT_EQ(working(0).step_int, 0);
    EXPECT_EQ(working(0).step_frac, 0u);
    EXPECT_EQ(bytes_read(2), (Values{10, 10}));

    // A new step runs on from the rest position: 0.5 + n * 1.005.
    select_voice(0);
    set_period(80);
    EXPECT_EQ(bytes_read(5), (Values{20, 30, 40, 10, 10}));
}

TEST_F(MixerTest, PeriodZeroHoldsTheCurrentByte) {
    bind(0, {0, 1, 2, 3, 4, 5, 6, 7}, 0, 8, 1);
    place(0, 6, 0x12345678);
    EXPECT_EQ(bytes_read(4), Values(4, 6));
    EXPECT_EQ(working(0).frac, 0x12345678u);
}

TEST_F(MixerTest, NegativePeriodRunsBackwardsAndWrapsBelowZero) {
    std::vector<int8_t> ramp(100);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<int8_t>(i);

    // One-shot: 10 -> 2.96, then below zero, a huge unsigned position: rest at 0.
    bind(0, ramp);
    place(0, 10);
    set_period(-10);
    EXPECT_EQ(bytes_read(3), (Values{2, 0, 0}));
    EXPECT_EQ(working(0).step_int, 0);

    // Looping: the same wrapped position lies past the loop end: loop start + 1.
    bind(0, ramp, 20, 60, 1);
    place(0, 10);
    set_period(-10);
    EXPECT_EQ(bytes_read(3), (Values{2, 21, 14}));
}

TEST_F(MixerTest, InterpolationWeighsTheNextByteBy6BitsOf63) {
    struct Case {
        uint32_t frac;
        int32_t value;
    };
    const Case cases[] = {
        {0, 8127},            // w = 0: 64 x 129 x 63 / 64, not 8256
        {0x80000000, -129},   // w = 32, halfway between 64 and -64
        {0x84000000, -387},   // w = 33
        {0xFC000000, -8127},  // w = 63
        {0x03FFFFFF, 8127},   // below the first weight step
    };
    voice_bank.interpolate = 1;
    bind(0, {64, -64, 0});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frac);
        place(0, 0, c.frac);
        EXPECT_EQ(mono16(2), Values(2, c.value));
        set_panning(0);
        EXPECT_EQ(stereo16(1), (Values{c.value, 0}));
        set_panning(255);
        EXPECT_EQ(stereo16(1), (Values{0, c.value}));
    }
}

TEST_F(MixerTest, InterpolationStepsAcrossTheLoop) {
    voice_bank.interpolate = 1;
    bind(0, {0, 10, 20, 30, 40}, 1, 3, 1);
    place(0, 1, 0x80000000);
    step(0, 1);
    // Positions 2.5, 3.5, then 4.5 jumps to 2.5; between bytes 20/30 and 30/40.
    // (a x 129 x 32 >> 6) + (b x 129 x 31 >> 6)
    const int32_t between_20_30 = (30 * 129 * 32 >> 6) + (20 * 129 * 31 >> 6);
    const int32_t between_30_40 = (40 * 129 * 32 >> 6) + (30 * 129 * 31 >> 6);
    EXPECT_EQ(mono16(3), (Values{between_20_30, between_30_40, between_20_30}));
}

// mend: nothing at or past a sample's length is read; such a read gives 0.
// The samples sit in exact-size allocations, so the sanitizer build also
// catches any stray read.
TEST_F(MixerTest, ReadAtTheLoopEndOfASampleThatEndsThereGives0) {
    bind(0, {1, 2, 3, 4}, 0, 4, 1);
    place(0, 2);
    step(0, 1);
    EXPECT_EQ(bytes_read(5), (Values{4, 0, 2, 3, 4}));  // 3, 4 (the end), then 1, 2, 3
    EXPECT_EQ(stereo16(1), (Values{0, 0}));             // the loop end again, both sides
}

TEST_F(MixerTest, InterpolationPastTheLastByteWeighsAgainst0) {
    voice_bank.interpolate = 1;
    bind(0, {5, 64});
    place(0, 1, 0x80000000);
    EXPECT_EQ(mono16(2), Values(2, 64 * 129 * 31 >> 6));
}

TEST_F(MixerTest, LoopClampedToTheEndPlaysSilenceAfterTheLastByte) {
    // A loop that a damaged module put wholly past its 3-byte sample.
    bind(0, {7, 8, 9}, 50, 90, 1);
    step(0, 1);
    EXPECT_EQ(bytes_read(5), (Values{8, 9, 0, 0, 0}));
    voice_bank.interpolate = 1;
    EXPECT_EQ(mono16(3), Values(3, 0));
}

TEST_F(MixerTest, SwitchToAShorterSampleKeepsReadsInside) {
    std::vector<int8_t> long_sample(1000, 1);
    bind(0, long_sample);
    place(0, 900);
    step(0, 1);
    EXPECT_EQ(bytes_read(1), (Values{1}));
    // New sample without a new position: the working position is far past it.
    bind(0, {4, 5, 6}, 0, 3, 1);
    step(0, 1);
    EXPECT_EQ(bytes_read(3), (Values{5, 6, 0}));
}

}  // namespace
