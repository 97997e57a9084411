// Voices to hold a faster build of the plain mono mixing against the scalar
// loop with: a table of the shapes that meet each build's limits (loop ends,
// one-shot ends, samples shorter than a window, steps at and past each
// shuffle's largest, gains at and past each build's), the bytes of a sample
// of a given length, and the voice a case makes of them.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ostream>

#include "mixer/voice_bank.h"

namespace voice_cases {

inline constexpr uint64_t ONE_BYTE = 1ull << 32;  // a 32.32 step of one byte

struct VoiceCase {
    const char* name;
    uint32_t length;
    uint32_t loop_start;
    uint32_t loop_end;  // with loop_start == loop_end == 0: a one-shot sample
    uint64_t position;  // 32.32
    uint64_t step;      // 32.32; a negative step as its two's-complement word
    int32_t gain;
};

inline void PrintTo(const VoiceCase& c, std::ostream* os) { *os << c.name; }

// Steps set_period gives (24 fraction bits): period 428 and 113 at 44100 Hz,
// 113 at 22050 Hz.
inline constexpr uint64_t STEP_428 = 0x301B1E00;
inline constexpr uint64_t STEP_113 = 0xB634E100;
inline constexpr uint64_t STEP_113_22050 = ONE_BYTE + 0x6C69C300;
inline constexpr uint64_t STEP_LIMIT = 15ull << 29;  // 15/8 byte: the shuffle's largest
inline constexpr uint64_t STEP_INTERLEAVED = 5ull
                                             << 30;  // 5/4 byte: AVX2's largest for its interleaved halves
inline constexpr uint64_t STEP_WIDE = 63ull << 27;   // 63/32 byte: the AVX-512 mix's largest from one window
inline constexpr uint64_t STEP_WIDEST = 127ull << 27;  // 127/32 byte: its largest from two

inline const VoiceCase VOICE_CASES[] = {
    {"one_shot_runs_off_its_end", 3000, 0, 0, 2500 * ONE_BYTE, STEP_113, 129},
    {"one_shot_ends_within_a_block", 40, 0, 0, 20 * ONE_BYTE + 0x80000000, STEP_113_22050, 129},
    {"one_shot_at_rest_on_byte_0", 100, 0, 0, 0x12345600, 0, 510},
    {"loop_at_the_sample_end", 2000, 500, 2000, 1900 * ONE_BYTE, STEP_428, 129},
    {"loop_in_the_middle", 2000, 100, 1200, 1150 * ONE_BYTE, STEP_113_22050, 255},
    {"short_loop_at_the_end", 64, 40, 64, 0, STEP_113, 129},
    {"four_byte_loop", 32, 20, 24, 10 * ONE_BYTE, STEP_428, 129},
    {"loop_start_at_its_end", 48, 30, 30, 0, STEP_113, 129},
    {"sample_of_one_window", 16, 0, 16, 0, STEP_113, 129},
    {"sample_shorter_than_a_window", 15, 0, 15, 0, STEP_113, 129},
    {"position_past_the_end", 500, 0, 0, 700 * ONE_BYTE, STEP_428, 129},
    {"position_about_to_wrap", 500, 100, 400, 0xFFFFFFFDull * ONE_BYTE, STEP_113, 129},
    {"step_at_the_limit", 4000, 0, 4000, 3 * ONE_BYTE + 0xFFFFFF00, STEP_LIMIT, 129},
    {"step_at_the_interleaved_limit", 4000, 0, 4000, 3 * ONE_BYTE + 0xFFFFFF00, STEP_INTERLEAVED, 129},
    {"step_past_the_interleaved_limit", 4000, 0, 4000, 3 * ONE_BYTE + 0xFFFFFF00, STEP_INTERLEAVED + 0x100,
     129},
    {"fast_loop_at_the_sample_end", 300, 100, 300, 250 * ONE_BYTE, STEP_LIMIT - 0x100, 129},
    {"step_past_the_limit", 4000, 0, 4000, 3 * ONE_BYTE + 0xFFFFFF00, STEP_LIMIT + 0x100, 129},
    {"step_with_bits_below_24", 4000, 0, 4000, 0x7FFFFFFF, 0x80000001, 129},
    {"step_backwards", 600, 100, 500, 300 * ONE_BYTE, 0ull - STEP_113, 129},
    {"standing_still", 600, 0, 0, 77 * ONE_BYTE, 0, 129},
    {"largest_16_bit_gain", 1000, 0, 1000, 0, STEP_113, 32767},
    {"gain_past_16_bits", 1000, 0, 1000, 0, STEP_113, 32768},
    {"huge_gain", 1000, 0, 1000, 0, STEP_113, 529000},
    // The AVX-512 mix's limits: its 64-byte window, its step, and the gain up
    // to which 32 voices' products times 256 are summed in 32 bits.
    {"step_at_the_wide_limit", 4000, 0, 4000, 3 * ONE_BYTE + 0xFFFFFF00, STEP_WIDE, 129},
    {"step_past_the_wide_limit", 4000, 0, 4000, 3 * ONE_BYTE + 0xFFFFFF00, STEP_WIDE + 0x100, 129},
    {"step_at_the_two_window_limit", 4000, 0, 4000, 3 * ONE_BYTE + 0xFFFFFF00, STEP_WIDEST, 129},
    {"step_past_the_two_window_limit", 4000, 0, 4000, 3 * ONE_BYTE + 0xFFFFFF00, STEP_WIDEST + 0x100, 129},
    {"two_window_step_in_a_sample_of_two_windows", 128, 0, 0, 0, STEP_WIDE + 0x100, 129},
    {"two_window_step_in_a_shorter_sample", 127, 0, 0, 0, STEP_WIDEST, 129},
    {"two_window_step_across_a_loop", 400, 50, 300, 200 * ONE_BYTE, STEP_WIDEST - 0x100, 129},
    {"sample_of_one_wide_window", 64, 0, 64, 0, STEP_113, 129},
    {"sample_shorter_than_a_wide_window", 63, 0, 0, 0, STEP_428, 129},
    {"one_shot_near_its_end", 100, 0, 0, 60 * ONE_BYTE + 0x40000000, STEP_113, 129},
    {"largest_gain_summed_in_registers", 1000, 0, 1000, 0, STEP_113, 2048},
    // Loops crossed within a block, many times for a chip loop: at the
    // widest step every crossing goes two bytes past the end now and then.
    {"eight_byte_loop_at_the_wide_step", 40, 32, 40, 33 * ONE_BYTE + 0x12345600, STEP_WIDE, 129},
    {"eight_byte_loop_at_a_step_over_a_byte", 40, 32, 40, 0, STEP_113_22050, 129},
    {"loop_reaching_past_the_sample_end", 40, 20, 52, 0, STEP_113_22050, 129},
    {"loop_starting_at_the_sample_end", 40, 39, 48, 30 * ONE_BYTE, STEP_113, 129},
    // A two-window step across chip loops, up to four bytes past the end at
    // a crossing, and across a loop that reaches past the sample's end.
    {"eight_byte_loop_at_the_two_window_step", 40, 32, 40, 33 * ONE_BYTE + 0x12345600, STEP_WIDEST, 129},
    {"twelve_byte_loop_at_a_two_window_step", 60, 40, 52, 41 * ONE_BYTE, STEP_WIDEST - 0x100, 129},
    {"loop_past_the_sample_end_at_a_two_window_step", 40, 20, 52, 0, STEP_WIDE + 0x100, 129},
    // Loops of a window and of one byte more, from inside them: the first
    // is played from its own bytes alone, the second is not.
    {"loop_of_one_wide_window_from_inside", 200, 100, 164, 130 * ONE_BYTE, STEP_113_22050, 129},
    {"loop_of_a_wide_window_and_a_byte_from_inside", 200, 100, 165, 130 * ONE_BYTE, STEP_113_22050, 129},
    // 5/2 byte through an eight-byte loop: a pass from the loop's first byte
    // reads four bytes up to a fraction of 1/2 byte less 2^-24 and three
    // above it, and every other crossing lands on exactly that fraction.
    {"eight_byte_loop_crossed_on_the_fraction_a_pass_shortens_at", 40, 32, 40, 33 * ONE_BYTE + 0x7FFFFF00,
     2 * ONE_BYTE + 0x80000000, 129},
    {"gain_past_the_registers", 1000, 0, 1000, 0, STEP_113, 2050},
};

// A sample's bytes, ending where a page ends, before a page that cannot be
// read: a read past the sample's last byte faults in any build, also a vector
// load the sanitizer does not look into.
class Sample {
public:
    explicit Sample(uint32_t length) {
        const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        size_ = (length + page - 1) / page * page + page;
        void* const mapped = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED) std::abort();
        base_ = static_cast<uint8_t*>(mapped);
        if (mprotect(base_ + size_ - page, page, PROT_NONE) != 0) std::abort();
        bytes_ = reinterpret_cast<int8_t*>(base_ + size_ - page - length);
        uint32_t x = length * 2654435761u;
        for (uint32_t i = 0; i < length; ++i) {
            x = x * 1664525u + 1013904223u;
            bytes_[i] = static_cast<int8_t>(x >> 24);
        }
    }
    ~Sample() { munmap(base_, size_); }
    Sample(const Sample&) = delete;
    Sample& operator=(const Sample&) = delete;

    int8_t* data() const { return bytes_; }

private:
    uint8_t* base_ = nullptr;
    size_t size_ = 0;
    int8_t* bytes_ = nullptr;
};

inline Voice make_voice(const VoiceCase& c, const int8_t* data) {
    Voice v{};
    v.data = data;
    v.volume = 64;
    v.length = c.length;
    v.loop_start = c.loop_start;
    v.loop_end = c.loop_end;
    v.loop = c.loop_end != 0 ? 1 : 0;
    v.pos = static_cast<uint32_t>(c.position >> 32);
    v.frac = static_cast<uint32_t>(c.position);
    v.step_int = static_cast<int32_t>(static_cast<uint32_t>(c.step >> 32));
    v.step_frac = static_cast<uint32_t>(c.step);
    return v;
}

// Voices of the kind a module gives, from a fixed sequence: a sample of 1 to
// 3000 bytes, looping anywhere or not, a position anywhere in it (or just
// past it) and a step under two bytes, both with set_period's 24 fraction
// bits. The same seed gives the same voices.
class RandomVoices {
public:
    explicit RandomVoices(uint32_t seed) : x_(seed) {}

    // A number below `below`.
    uint32_t next(uint32_t below) {
        x_ = x_ * 1664525u + 1013904223u;
        return (x_ >> 8) % below;
    }

    // The next voice, with a gain of 0.
    VoiceCase voice(const char* name) {
        const uint32_t length = 1 + next(3000);
        const bool looping = next(2) == 0;
        const uint32_t loop_start = looping ? next(length) : 0;
        const uint32_t loop_end = looping ? loop_start + next(length - loop_start + 1) : 0;
        const uint64_t position = uint64_t{next(length + 20)} << 32 | (next(1u << 24) << 8);
        const uint64_t step = uint64_t{next(2)} << 32 | (next(1u << 24) << 8);
        return {name, length, loop_start, loop_end, position, step, 0};
    }

private:
    uint32_t x_;
};

}  // namespace voice_cases
