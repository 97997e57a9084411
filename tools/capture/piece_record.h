// What a piece made by --segment K/N was made from, kept in its own file (the
// MP4's comment tag), so that --join takes only pieces that belong together:
// the song (its bytes' XXH64), the options that change its pictures or its
// encoding (--fps, --scale, the video's size, --preset), the range, and
// which segment of how many it is.
#pragma once

#include <cstdint>
#include <string>

#include "tools/capture/options.h"

struct PieceRecord {
    int32_t k = 0;  // segments k to last of n, from 1
    int32_t last = 0;
    int32_t n = 0;
    std::string song;        // XXH64 of the song's bytes, 16 hexadecimal digits
    std::string fps;         // "60/1"
    std::string scale;       // "2"
    std::string video_size;  // "1280x960": the video's frame, given or the drawn one
    std::string preset;
    std::string from;  // the range's ends as positions ("600") or seconds ("20.5s")
    std::string to;
};

// The record of segments k to last of n of a capture with `options`, whose
// song's bytes hash to `song_hash`.
PieceRecord piece_record_of(const CaptureOptions& options, uint64_t song_hash, int32_t k, int32_t last,
                            int32_t n);

// "glimmerfall-capture piece 2/3; song 0123456789abcdef; fps 60/1; ...", or
// "piece 2-3/5" for a piece of several segments.
std::string piece_record_text(const PieceRecord& record);

// Reads a record's text back; false for anything else.
bool piece_record_parse(const std::string& text, PieceRecord* record);

// What differs between the record of a piece and what a join of `options`
// wants, as the part of one line after the piece's name ("made with --scale 2;
// this join has --scale 1"); "" when they agree. The segment and the preset
// are not compared: the join checks those among the pieces.
std::string piece_record_mismatch(const PieceRecord& piece, const PieceRecord& wanted,
                                  const std::string& song_name);
