// The score language songgen's songs are written in: tracker text, one line
// per row, grouped into bars of 16 rows that patterns put together.
//
//   title NAME                      song title
//   channels drums bass lead pad    channel labels, left to right (4 here)
//   sample 01 kick 64 fixed         sample 01 is instrument "kick", volume 64;
//                                   "fixed": its notes are never transposed
//   bar NAME                        then 16 rows, one cell each:
//     C-3 01 F06                      note, sample (hex), effect+param (hex)
//     C#2 .. 447                      ".." no sample, "..." or "---" no note
//     ... .. A01                      no note, no sample, effect A01
//     C-2                             trailing fields may be left out
//     .                               an empty row
//   pattern N                       then one line per channel, by label:
//     bass  b.root b.root-4 b.root+3 _
//                                   four bars (64 rows); "_" an empty bar;
//                                   "+N"/"-N" transposes notes by N semitones,
//                                   "@0A" plays the bar's samples as 0A; neither
//                                   touches cells whose sample is "fixed"
//   orders 0 1 2 2 3                the order list (pattern numbers)
//   restart 0                       entry the song continues at after the last
//
// ';' starts a comment. Notes are ProTracker's: C-1 is period 856.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tools/modwriter/mod_writer.h"

struct ScoreSample {
    int number = 0;          // 1..31
    std::string instrument;  // name for make_instrument
    int volume = 64;
    bool fixed = false;
};

class ScoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Compiles `text` into `out` (title, patterns, orders, restart) and returns
// the samples it declares, in number order. `name` names the score in errors:
// "NAME line 12: unknown bar 'b.x'". Throws ScoreError.
std::vector<ScoreSample> score_compile(std::string_view text, std::string_view name, ModWriter& out);
