// The finetune-0 row of the Amiga period table: entry n is note n (octave
// n / 12, semitone n % 12 from C). Entries 24-59 are ProTracker's three
// octaves (856 = C-1 ... 113 = B-3); entry 84 repeats entry 83 so that "no
// note" (84) still names a real period. The writer keeps its own copy because
// it is a tool: it must not link the replayer it is used to test.
#pragma once

#include <array>
#include <cstdint>

// clang-format off
inline constexpr std::array<uint16_t, 85> MODW_NOTE_PERIODS = {
    3424, 3232, 3048, 2880, 2712, 2560, 2416, 2280, 2152, 2032, 1920, 1812,
    1712, 1616, 1524, 1440, 1356, 1280, 1208, 1140, 1076, 1016,  960,  906,
     856,  808,  762,  720,  678,  640,  604,  570,  538,  508,  480,  453,
     428,  404,  381,  360,  339,  320,  302,  285,  269,  254,  240,  226,
     214,  202,  190,  180,  170,  160,  151,  143,  135,  127,  120,  113,
     107,  101,   95,   90,   85,   80,   75,   71,   67,   63,   60,   56,
      53,   50,   47,   45,   42,   40,   37,   35,   33,   31,   30,   28,
      28,
};
// clang-format on
static_assert(MODW_NOTE_PERIODS.size() == 85);
static_assert(MODW_NOTE_PERIODS[24] == 856 && MODW_NOTE_PERIODS[59] == 113);
