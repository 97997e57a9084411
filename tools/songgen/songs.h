// The two modules songgen writes: the demo's song and the fast test song,
// each compiled from its score (score.h) with freshly synthesized samples.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// The demo reads at most this many bytes of its module.
inline constexpr size_t SONG_MAX_BYTES = 100000;

extern const char* const TAVREL2_SCORE;    // tavrel2_score.cpp
extern const char* const FAST_SONG_SCORE;  // fast_song_score.cpp

// The module file of `score`; `name` names it in errors. Throws ScoreError or
// std::invalid_argument, or std::length_error when the file would be larger
// than SONG_MAX_BYTES.
std::vector<uint8_t> song_build(std::string_view score, std::string_view name);
