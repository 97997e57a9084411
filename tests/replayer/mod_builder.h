// Lays out a MOD image in memory for tests: header, order list, tag, raw
// pattern cells and sample data, byte for byte as a file would hold them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct TestSample {
    int length_words = 0;
    int finetune = 0;  // the stored byte (the loader keeps its low nibble)
    int volume = 64;   // the stored byte, may be above 64
    int loop_start_words = 0;
    int loop_length_words = 0;
};

class ModBuilder {
public:
    static constexpr size_t kHeaderBytes = 1084;

    explicit ModBuilder(int channels = 4, std::string tag = "M.K.")
        : channels_(channels), tag_(std::move(tag)) {}

    std::array<TestSample, 32> samples{};  // 1..31
    int song_length = 1;
    int restart = 0;
    std::array<int, 128> orders{};
    int pattern_count = -1;  // -1: the highest order entry + 1, as the loader reads

    int channels() const { return channels_; }
    int patterns_in_file() const;

    // A cell as stored: sample number 0..255, Amiga period 0..4095, effect, parameter.
    void cell(int pattern, int row, int channel, int sample, int period, int effect = 0,
              int param = 0);
    void raw(int pattern, int row, int channel, std::array<uint8_t, 4> bytes);

    size_t pattern_offset(int pattern) const;
    size_t sample_offset(int sample) const;  // where sample s's data lies
    std::vector<uint8_t> build() const;

private:
    struct RawCell {
        int pattern, row, channel;
        std::array<uint8_t, 4> bytes;
    };
    int channels_;
    std::string tag_;
    std::vector<RawCell> cells_;
};

// The byte of sample s's data at index i: distinct per sample so a test can
// see where a pointer landed.
inline uint8_t test_sample_byte(int s, size_t i) {
    return static_cast<uint8_t>((s * 16 + i) & 0x7F);
}
