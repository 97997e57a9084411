// The SDL audio and no-sound output drivers.
#include <cstring>

#include <ostream>

#include "tests/stream/front_sdl_fixture.h"

namespace {

// Installs each output driver and checks the globals it fills in: the device name or error, the
// voice bank operations and the output_driver function pointers. The SDL driver is tested at two
// rates and with a driver name SDL does not have, the no-sound driver with that same name. Calling
// reset after planting a mix rate shows which driver changes it.
struct SpecCase {
    int32_t rate;
    Uint16 format;
    Uint32 bytes_per_callback;
};

void PrintTo(const SpecCase& c, std::ostream* os) { *os << c.rate; }

// Adds a parameter to the plain fixture, which the TEST_F cases below use without one.
class OutputSdl : public SdlAudioTest, public ::testing::WithParamInterface<SpecCase> {};

TEST_P(OutputSdl, OpensTheStreamAndResetsTheVoiceBankToItsRate) {
    const SpecCase& c = GetParam();
    ASSERT_EQ(sdl_audio_install(c.rate), 1) << SDL_GetError();
    EXPECT_EQ(audio_spec.freq, c.rate);
    EXPECT_EQ(audio_spec.format, c.format);
    EXPECT_EQ(audio_spec.channels, 1);
    EXPECT_EQ(audio_spec.samples, 2048);
    EXPECT_EQ(audio_spec.size, c.bytes_per_callback);
    EXPECT_EQ(audio_spec.callback, sdl_audio_callback);
    EXPECT_EQ(sdl_audio_rate, c.rate);
    EXPECT_STREQ(device_name, "SDL audio");
    EXPECT_EQ(voice_bank.ops.set_period, voice_bank_ops.set_period);

    // A value no case uses, so the rate seen after reset must have been written by reset.
    voice_bank.mix_rate = 1;
    output_driver.reset();
    EXPECT_EQ(voice_bank.mix_rate, c.rate);
    output_driver.close();
}

// A callback asks for 2048 samples: 2048 bytes in 8 bits, 4096 in 16.
INSTANTIATE_TEST_SUITE_P(Rates, OutputSdl,
                         ::testing::Values(SpecCase{22050, AUDIO_U8, 2048},
                                           SpecCase{44100, AUDIO_S16MSB, 4096}),
                         [](const auto& test) { return "at" + std::to_string(test.param.rate); });

TEST_F(SdlAudioTest, FailedOpenInstallsNothing) {
    use_driver("glimmerfall-no-such-driver");
    EXPECT_EQ(sdl_audio_install(44100), 0);
    EXPECT_STREQ(device_error, "SDL audio error");
    EXPECT_STREQ(device_name, "");
    EXPECT_TRUE(nothing_installed());
}

TEST_F(SdlAudioTest, NoSoundAlwaysInstallsAndNeverResetsTheVoiceBank) {
    use_driver("glimmerfall-no-such-driver");  // it opens nothing, so no driver is needed
    EXPECT_EQ(nosound_install(), 1);
    EXPECT_STREQ(device_name, "Super Vorn NoSound Device 2.0c");
    EXPECT_EQ(voice_bank.ops.set_period, voice_bank_ops.set_period);
    // The planted rate must survive reset, the opposite of the SDL driver.
    voice_bank.mix_rate = 44100;
    output_driver.reset();
    EXPECT_EQ(voice_bank.mix_rate, 44100);
    // The other operations must be callable even though no device is open.
    for (auto op : {output_driver.close, output_driver.stop, output_driver.start, output_driver.spare}) {
        ASSERT_NE(op, nullptr);
        op();
    }
}

}  // namespace
