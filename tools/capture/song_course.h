// The course of the song, known before the capture's first frame: the
// progress bar needs a total, a picture asked for at a position the song
// never reaches must be refused up front, and a song that never passes the
// last position must be refused rather than recorded forever.
//
// The song's course does not depend on the mixing, only on its ticks, so a
// copy of the process (platform/process_copy.h) plays the song tick by tick
// without mixing and reports back; the song the capture plays stays untouched.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A song that has not passed the last position after this many ticks (half an
// hour) is taken to loop forever.
inline constexpr int64_t SONG_COURSE_MAX_TICKS = 30 * 60 * 50;

// Call after snd_load_module and before the first tick. Fills `positions`
// with the song position after each tick, up to and including the first tick
// whose position exceeds `last_position`, and `ticks_after` ticks more: at a
// low frame rate the first frame past the range may hear a later tick than
// that one. False with `error` set when the song does not get there or the
// copy fails.
// `song_path`: the song's file, for a copy that has to load it itself.
bool song_course(int32_t last_position, int64_t ticks_after, const std::string& song_path,
                 std::vector<int32_t>* positions, std::string* error);

// In main, first: when this process was started as that copy, does its work
// and gives the exit status; else -1.
int song_course_serve();

// The index in `positions` of the first tick past `last_position`; the size
// when there is none.
size_t song_course_end(const std::vector<int32_t>& positions, int32_t last_position);
