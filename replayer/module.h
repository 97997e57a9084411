// The loaded song: a MOD image converted in place, and the tables its cells
// refer to. One song at a time, in `pt_module`.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "replayer/module_format.h"

// A pattern cell after conversion (the four bytes of the file cell, rewritten).
struct PatternCell {
    uint8_t sample;  // 0 none, 1..31 the module's samples
    uint8_t note;    // 0..83 an entry of a pt_period_table row, PT_NO_NOTE none
    uint8_t effect;  // 0..15
    uint8_t param;   // unchanged
};
static_assert(sizeof(PatternCell) == PT_CELL_BYTES);

inline constexpr uint8_t PT_NO_NOTE = 84;

struct SampleHeader {
    int32_t length;       // bytes
    int32_t loop_start;   // bytes
    int32_t loop_length;  // bytes
    int32_t finetune;     // 0..15, the pt_period_table row
    int32_t volume;       // 0..64
};

struct Module {
    std::array<SampleHeader, PT_SAMPLES + 1> samples{};  // 1..31 used, 0 stays zero
    uint8_t song_length = 0;
    int32_t restart = 0;
    std::array<uint8_t, PT_ORDERS> orders{};
    std::array<char, 5> tag{};
    uint8_t highest_pattern = 0;
    std::array<PatternCell*, PT_ORDERS> patterns{};
};

struct ModuleType {
    char tag[5];
    int32_t channels;  // 0 ends the table
};

extern Module pt_module;
extern const std::array<ModuleType, 22> pt_module_types;
extern const std::array<std::array<uint16_t, 85>, 16> pt_period_table;

// Text of the last refusal; set only when pt_takemod returns 0.
extern const char* pt_error;

// The problem pt_error names, for a user's message: the text without the
// loader's own name in front ("module is shorter than its header!"); null
// while nothing was refused.
const char* pt_error_problem();

// Accept (1) or refuse (0) the module image of `size` bytes. The image is
// converted in place and must stay alive and unmoved while the song plays.
int pt_takemod(uint8_t* image, size_t size);

// Convert the 64 x pt_channel_count cells starting at `pattern`.
void pt_convertpattern(PatternCell* pattern);
