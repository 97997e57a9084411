// Builds small MOD images in memory for the sound front's tests: 31 sample
// headers, an order list, the "M.K." (or another) tag, patterns and sample data.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace test_module {

inline constexpr size_t SAMPLE_HEADERS_AT = 20;
inline constexpr size_t SAMPLE_HEADER_BYTES = 30;
inline constexpr size_t SONG_LENGTH_AT = 950;
inline constexpr size_t RESTART_AT = 951;
inline constexpr size_t ORDERS_AT = 952;
inline constexpr size_t TAG_AT = 1080;
inline constexpr size_t PATTERNS_AT = 1084;

inline constexpr int PERIOD_C2 = 428;  // ProTracker C-2 at finetune 0
inline constexpr int PERIOD_C3 = 214;

struct Sample {
    int length_words = 0;
    int volume = 64;
    int loop_start_words = 0;
    int loop_length_words = 1;  // 1 word: no loop, as trackers write it
};

class Builder {
public:
    explicit Builder(int patterns = 1, int channels = 4, std::string tag = "M.K.")
        : channels_(channels), tag_(std::move(tag)),
          cells_(static_cast<size_t>(patterns) * 64 * static_cast<size_t>(channels)) {
        orders_.push_back(0);
    }

    Builder& orders(std::vector<uint8_t> list) { orders_ = std::move(list); return *this; }
    Builder& restart(int entry) { restart_ = entry; return *this; }

    // A sample of `length_words` words holding a square wave (loud, so mixing shows).
    Builder& sample(int number, Sample s) {
        samples_[static_cast<size_t>(number)] = s;
        return *this;
    }

    Builder& cell(int pattern, int row, int channel, int sample, int period, int effect = 0,
                  int param = 0) {
        auto& c = cells_[(static_cast<size_t>(pattern) * 64 + static_cast<size_t>(row)) *
                             static_cast<size_t>(channels_) + static_cast<size_t>(channel)];
        c = {static_cast<uint8_t>((sample & 0xF0) | ((period >> 8) & 0x0F)),
             static_cast<uint8_t>(period & 0xFF),
             static_cast<uint8_t>(((sample & 0x0F) << 4) | (effect & 0x0F)),
             static_cast<uint8_t>(param)};
        return *this;
    }

    std::vector<uint8_t> build() const {
        std::vector<uint8_t> image(PATTERNS_AT, 0);
        std::memcpy(image.data(), "glimmer test song", 17);
        for (int n = 1; n <= 31; ++n) {
            const Sample& s = samples_[static_cast<size_t>(n)];
            uint8_t* h = &image[SAMPLE_HEADERS_AT + SAMPLE_HEADER_BYTES * static_cast<size_t>(n - 1)];
            put_word(h + 22, s.length_words);
            h[24] = 0;
            h[25] = static_cast<uint8_t>(s.volume);
            put_word(h + 26, s.length_words ? s.loop_start_words : 0);
            put_word(h + 28, s.length_words ? s.loop_length_words : 0);
        }
        image[SONG_LENGTH_AT] = static_cast<uint8_t>(orders_.size());
        image[RESTART_AT] = static_cast<uint8_t>(restart_);
        std::copy(orders_.begin(), orders_.end(), image.begin() + ORDERS_AT);
        std::memcpy(&image[TAG_AT], tag_.data(), 4);
        for (const auto& c : cells_) image.insert(image.end(), c.begin(), c.end());
        for (int n = 1; n <= 31; ++n) {
            const int bytes = 2 * samples_[static_cast<size_t>(n)].length_words;
            for (int i = 0; i < bytes; ++i) {
                image.push_back(static_cast<uint8_t>((i / 8) % 2 ? 0x90 : 0x70));
            }
        }
        image.insert(image.end(), 16, 0);  // the mixer may read just past a sample
        return image;
    }

private:
    static void put_word(uint8_t* at, int value) {
        at[0] = static_cast<uint8_t>((value >> 8) & 0xFF);
        at[1] = static_cast<uint8_t>(value & 0xFF);
    }

    int channels_;
    std::string tag_;
    int restart_ = 0;
    std::vector<uint8_t> orders_;
    std::array<Sample, 32> samples_{};
    std::vector<std::array<uint8_t, 4>> cells_;
};

// The replayer and the mixer use a loaded image in place until the next load,
// so images handed to them live as long as the test program.
inline std::vector<uint8_t>& keep_alive(std::vector<uint8_t> image) {
    static std::deque<std::vector<uint8_t>> kept;
    return kept.emplace_back(std::move(image));
}

// One pattern, sample 1 looping on channel 0 from row 0, sample 2 on channel 1
// at row 16: a steady sound for mixing tests.
inline std::vector<uint8_t> looping_song() {
    return Builder(1)
        .sample(1, {.length_words = 32, .volume = 64, .loop_start_words = 0, .loop_length_words = 32})
        .sample(2, {.length_words = 64, .volume = 40})
        .cell(0, 0, 0, 1, PERIOD_C2)
        .cell(0, 16, 1, 2, PERIOD_C3)
        .build();
}

}  // namespace test_module
