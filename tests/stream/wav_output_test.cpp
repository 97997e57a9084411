// The WAV file output: the file holds exactly what snd_audio_callback mixed,
// in WAV's byte order, and its header describes it once closed.
#include <gtest/gtest.h>

#include <ostream>

#include <SDL.h>

#include <cstring>
#include <string>

#include <unistd.h>
#include <vector>

#include "mixer/voice_bank.h"
#include "stream/front.h"
#include "stream/output.h"
#include "stream/query.h"
#include "stream/schedule.h"
#include "stream/wav_output.h"
#include "tests/stream/test_songs.h"
#include "tests/stream/wav_test_files.h"

namespace {

using wav_test::le16;
using wav_test::le32;

// A rate with the output mode and sample size that belong to it. bits / 8 is the bytes per sample
// from which the tests work out buffer and file sizes.
struct RateCase {
    int32_t rate;
    int32_t mode;
    uint16_t bits;
};

void PrintTo(const RateCase& c, std::ostream* os) { *os << c.rate; }

// Runs each test at both rates. The driver, the voice operations and the carry are globals that
// outlast a test, so SetUp clears them before each one.
class WavOutput : public ::testing::TestWithParam<RateCase> {
protected:
    void SetUp() override {
        output_driver = OutputDriver{};
        voice_bank.ops = VoiceOps{};
        // The carry is kept from one start to the next; a leftover would put the file's ticks at
        // other samples than the reference's.
        snd_carry = 0;
        path = wav_test::temp_path("out_" + std::to_string(GetParam().rate) + ".wav");
    }
    // The pipe tests create no file at this path; the failed remove is then ignored.
    void TearDown() override { std::remove(path.c_str()); }

    // What the callback itself produces for the same song from the same start.
    std::vector<uint8_t> callback_reference(int buffers) {
        // Drives the callback straight into memory, with no output selected. It resets the mixer
        // and loads the song anew, so call it only after snd_stop has ended the run under test.
        const RateCase& c = GetParam();
        auto& image = test_support::keep_alive(test_songs::looping_song());
        voice_bank_install();
        // The same state that selecting the WAV output leaves: this mix rate and master volume 64.
        voice_bank_reset(c.rate);
        voice_bank.ops.set_master_volume(64);
        snd_output_mode = c.mode;
        // The run under test has moved the carry on since SetUp, so it is cleared again here.
        snd_carry = 0;
        EXPECT_EQ(snd_load_module(image.data(), image.size()), 1);
        snd_ticks_per_second = 50;
        // A buffer is 2048 samples: 4096 bytes at 16 bits, 2048 at 8.
        const size_t bytes = 2048 * static_cast<size_t>(c.bits / 8);
        std::vector<uint8_t> stream(bytes * static_cast<size_t>(buffers));
        // Each call carries on where the one before ended, so the buffers laid end to end are one
        // unbroken stream.
        for (int i = 0; i < buffers; ++i) {
            snd_audio_callback(nullptr, &stream[bytes * static_cast<size_t>(i)], static_cast<int>(bytes));
        }
        return stream;
    }

    std::string path;
};

TEST_P(WavOutput, FileIsTheCallbackStreamWithARightHeader) {
    const RateCase& c = GetParam();
    constexpr int buffers = 7;
    // A non-zero count, so that the 0 checked below shows that the selection emptied the registry.
    snd_registry_count = 5;
    ASSERT_EQ(snd_select_wav_output(path.c_str(), c.rate), 1) << device_error;
    EXPECT_EQ(snd_output_mode, c.mode);
    EXPECT_EQ(voice_bank.mix_rate, c.rate);
    EXPECT_EQ(voice_bank.master_volume, 64);
    EXPECT_EQ(snd_registry_count, 0);
    auto& image = test_support::keep_alive(test_songs::looping_song());
    ASSERT_EQ(snd_load_module(image.data(), image.size()), 1);
    snd_start(50);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO | SDL_INIT_TIMER), 0u)
        << "a file render touches no SDL audio or timer";
    for (int i = 0; i < buffers; ++i) ASSERT_EQ(wav_output_pump(), 1);
    EXPECT_EQ(wav_output_samples(), 2048u * buffers);
    snd_stop();
    EXPECT_EQ(wav_output_pump(), 0) << "nothing to write once closed";

    const auto file = wav_test::read_file(path);
    const uint32_t block = c.bits / 8;
    // At 16 bits 2048 x 7 x 2 = 28672 bytes, a file of 28716 with its header; at 8 bits 14336 and
    // 14380.
    const uint32_t data_bytes = 2048 * buffers * block;
    ASSERT_EQ(file.size(), 44 + data_bytes);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "RIFF");
    // The RIFF size leaves out its own 8 leading bytes: 44 - 8 = 36, plus the data.
    EXPECT_EQ(le32(file, 4), 36 + data_bytes);
    EXPECT_EQ(std::string(file.begin() + 8, file.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(le32(file, 16), 16u);
    EXPECT_EQ(le16(file, 20), 1);  // PCM
    EXPECT_EQ(le16(file, 22), 1);  // one channel
    EXPECT_EQ(le32(file, 24), static_cast<uint32_t>(c.rate));
    // Bytes a second: 88200 for 44100 Hz at 16 bits, 22050 for 22050 Hz at 8 bits.
    EXPECT_EQ(le32(file, 28), static_cast<uint32_t>(c.rate) * block);
    EXPECT_EQ(le16(file, 32), block);
    EXPECT_EQ(le16(file, 34), c.bits);
    EXPECT_EQ(std::string(file.begin() + 36, file.begin() + 40), "data");
    EXPECT_EQ(le32(file, 40), data_bytes);

    const auto reference = callback_reference(buffers);
    ASSERT_EQ(reference.size(), data_bytes);
    std::vector<uint8_t> expected = reference;
    // The callback's 16-bit samples are big-endian and WAV's are little-endian, so each pair of
    // bytes is swapped. Samples of 8 bits have no byte order.
    if (block == 2) {
        for (size_t i = 0; i < expected.size(); i += 2) std::swap(expected[i], expected[i + 1]);
    }
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), file.begin() + 44));
    // Samples of 8 bits are unsigned and rest at 0x80, those of 16 bits are signed and rest at 0.
    const uint8_t silence = block == 2 ? 0 : 0x80;
    EXPECT_NE(std::count(reference.begin(), reference.end(), silence), static_cast<long>(reference.size()))
        << "the song must be heard for the comparison to mean anything";
}

// Several buffers a pump: the same file as one pump per buffer, and the
// scope copy is the last buffer's, as after that many pumps.
TEST_P(WavOutput, SeveralBuffersAPumpGiveTheSameFile) {
    const RateCase& c = GetParam();
    // A few buffers, a single one and the largest constant count; together they make the 4 +
    // WAV_OUTPUT_MOST_BUFFERS buffers of the reference.
    const int pumps[] = {3, 1, WAV_OUTPUT_MOST_BUFFERS};
    const int buffers = 4 + WAV_OUTPUT_MOST_BUFFERS;
    ASSERT_EQ(snd_select_wav_output(path.c_str(), c.rate), 1) << device_error;
    auto& image = test_support::keep_alive(test_songs::looping_song());
    ASSERT_EQ(snd_load_module(image.data(), image.size()), 1);
    snd_start(50);
    for (const int n : pumps) ASSERT_EQ(wav_output_pump_buffers(n), 1);
    EXPECT_EQ(wav_output_samples(), 2048u * buffers);
    std::vector<uint8_t> scope(SND_MAX_BUFFER_BYTES);
    // Taken before callback_reference drives the callback again.
    const int32_t scope_bytes = wav_output_scope_copy(scope.data());
    snd_stop();

    const auto reference = callback_reference(buffers);
    const size_t block = c.bits / 8u;
    ASSERT_EQ(scope_bytes, static_cast<int32_t>(2048 * block));
    EXPECT_TRUE(std::equal(scope.begin(), scope.begin() + scope_bytes, reference.end() - scope_bytes))
        << "the scope copy is the last buffer, in the callback's byte order";
    std::vector<uint8_t> expected = reference;
    if (block == 2) {
        for (size_t i = 0; i < expected.size(); i += 2) std::swap(expected[i], expected[i + 1]);
    }
    const auto file = wav_test::read_file(path);
    ASSERT_EQ(file.size(), 44 + expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), file.begin() + 44));
}

TEST_P(WavOutput, TruncateCutsFileAndHeader) {
    const RateCase& c = GetParam();
    ASSERT_EQ(snd_select_wav_output(path.c_str(), c.rate), 1) << device_error;
    // Only lengths are checked here, so no song is loaded or started and the tick rate is set by
    // hand.
    snd_ticks_per_second = 50;
    for (int i = 0; i < 3; ++i) ASSERT_EQ(wav_output_pump(), 1);
    // Three pumps wrote 6144 samples, cut here to 5000: 10000 data bytes at 16 bits, 5000 at 8.
    // The cut comes before snd_stop closes the file.
    EXPECT_EQ(wav_output_truncate(5000), 1);
    EXPECT_EQ(wav_output_truncate(9000), 1);  // longer than the file: no change
    EXPECT_EQ(wav_output_samples(), 5000u);
    snd_stop();
    const auto file = wav_test::read_file(path);
    const uint32_t data_bytes = 5000u * (c.bits / 8u);
    EXPECT_EQ(file.size(), 44 + data_bytes);
    EXPECT_EQ(le32(file, 40), data_bytes);
    EXPECT_EQ(le32(file, 4), 36 + data_bytes);
}

// A pipe cannot seek: a stream's header is final before its first sample,
// and the pump stops at the declared length.
TEST_P(WavOutput, StreamOfADeclaredLengthIsWrittenInOrder) {
    const RateCase& c = GetParam();
    constexpr uint32_t declared = 5000;
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);  // 44 + 10000 bytes fit in its buffer, no reader needed
    ASSERT_EQ(snd_select_wav_fd(ends[1], c.rate, declared), 1) << device_error;
    auto& image = test_support::keep_alive(test_songs::looping_song());
    ASSERT_EQ(snd_load_module(image.data(), image.size()), 1);
    snd_start(50);
    // The first two pumps write 4096 samples, so only 904 of the third's 2048 go out; that pump
    // still returns 1.
    for (int i = 0; i < 3; ++i) ASSERT_EQ(wav_output_pump(), 1);
    EXPECT_EQ(wav_output_samples(), declared);
    EXPECT_EQ(wav_output_truncate(declared), 1);
    EXPECT_EQ(wav_output_truncate(declared - 1), 0) << "a stream cannot be cut";
    snd_stop();

    const uint32_t block = c.bits / 8;
    // One byte more than expected, so that a stream running past its declared length shows up in
    // size.
    std::vector<uint8_t> got(44 + declared * block + 1);
    size_t size = 0;
    // The read returns 0 only once the write end is closed; the test does not close ends[1] itself
    // and relies on snd_stop for that.
    for (ssize_t n = 0; (n = read(ends[0], got.data() + size, got.size() - size)) > 0;)
        size += static_cast<size_t>(n);
    close(ends[0]);
    ASSERT_EQ(size, 44 + declared * block);
    EXPECT_EQ(le32(got, 4), 36 + declared * block);
    EXPECT_EQ(le32(got, 40), declared * block);
    // Three whole buffers hold 6144 samples; the comparison runs over the 5000 received and leaves
    // the rest of the reference unused.
    std::vector<uint8_t> expected = callback_reference(3);
    if (block == 2) {
        for (size_t i = 0; i < expected.size(); i += 2) std::swap(expected[i], expected[i + 1]);
    }
    EXPECT_TRUE(std::equal(got.begin() + 44, got.begin() + static_cast<long>(size), expected.begin()));
}

TEST_P(WavOutput, StreamClosedShortOfItsLengthFails) {
    const RateCase& c = GetParam();
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    ASSERT_EQ(snd_select_wav_fd(ends[1], c.rate, 3000), 1) << device_error;
    snd_ticks_per_second = 50;
    // One pump gives 2048 of the 3000 declared samples, 952 short; the failure is reported when
    // snd_stop closes the stream.
    ASSERT_EQ(wav_output_pump(), 1);
    snd_stop();
    // The read end stays open until after snd_stop, since writing to a pipe without a reader
    // raises SIGPIPE.
    close(ends[0]);
    EXPECT_EQ(wav_output_good(), 0);
    EXPECT_STREQ(device_error, "cannot finish WAV stream: it ends before the length its header declares");
}

INSTANTIATE_TEST_SUITE_P(Rates, WavOutput,
                         ::testing::Values(RateCase{44100, SND_SDL_44100, 16},
                                           RateCase{22050, SND_SDL_22050, 8}),
                         [](const auto& test) { return "at" + std::to_string(test.param.rate); });

TEST(WavOutputErrors, UncreatableFileOrOtherRateInstallsNothing) {
    struct Case {
        std::string path;
        int32_t rate;
        const char* error_start;
    };
    // A path that could be created, so in the second case only the rate is refused. The file must
    // not appear, which shows that the refusal leaves nothing on disk.
    const std::string ok_path = wav_test::temp_path("never.wav");
    for (const Case& c :
         std::vector<Case>{{"/nonexistent-glimmer-dir/x.wav", 44100, "cannot create WAV file: "},
                           {ok_path, 48000, "WAV output rate must be 22050 or 44100"}}) {
        // Cleared for each case, so the null pointers checked below show that this call installed
        // nothing.
        output_driver = OutputDriver{};
        voice_bank.ops = VoiceOps{};
        EXPECT_EQ(snd_select_wav_output(c.path.c_str(), c.rate), 0) << c.path;
        // Only the start is compared, as the first message goes on after the colon.
        EXPECT_EQ(std::strncmp(device_error, c.error_start, std::strlen(c.error_start)), 0) << device_error;
        EXPECT_EQ(output_driver.close, nullptr);
        EXPECT_EQ(voice_bank.ops.define_sample, nullptr);
        EXPECT_FALSE(wav_test::exists(ok_path));
    }
    EXPECT_EQ(wav_output_pump(), 0);
}

}  // namespace
