// Byte layout of a MOD file: names for the header's offsets and sizes, the
// pattern and cell sizes, and the limits the format sets. The loader reads by
// these names; the module writer and the tests lay files out and inspect them
// by the same names.
//
// A file is: the song title, 31 sample headers, the song length, the restart
// position, 128 order entries, a four-byte type tag, the patterns 0..highest
// order entry, then the data of samples 1..31 that have a length. Offsets are
// in bytes from the file's first byte; words are 16-bit big-endian.
#pragma once

#include <cstddef>

inline constexpr size_t PT_TITLE_BYTES = 20;

// Sample headers follow the title, one per sample, 1..31 in order.
inline constexpr int PT_SAMPLES = 31;
inline constexpr size_t PT_SAMPLE_HEADERS_AT = PT_TITLE_BYTES;
inline constexpr size_t PT_SAMPLE_HEADER_BYTES = 30;
// Fields inside a sample header; lengths and loop values count words.
inline constexpr size_t PT_SAMPLE_NAME_BYTES = 22;
inline constexpr size_t PT_SAMPLE_LENGTH_AT = PT_SAMPLE_NAME_BYTES;  // word
inline constexpr size_t PT_SAMPLE_FINETUNE_AT = 24;                  // byte
inline constexpr size_t PT_SAMPLE_VOLUME_AT = 25;                    // byte
inline constexpr size_t PT_SAMPLE_LOOP_START_AT = 26;                // word
inline constexpr size_t PT_SAMPLE_LOOP_LENGTH_AT = 28;               // word
static_assert(PT_SAMPLE_LOOP_LENGTH_AT + 2 == PT_SAMPLE_HEADER_BYTES);

// Where the header of sample `number` (1..31) starts.
constexpr size_t pt_sample_header_at(int number) {
    return PT_SAMPLE_HEADERS_AT + static_cast<size_t>(number - 1) * PT_SAMPLE_HEADER_BYTES;
}

inline constexpr size_t PT_SONG_LENGTH_AT = PT_SAMPLE_HEADERS_AT + PT_SAMPLES * PT_SAMPLE_HEADER_BYTES;
inline constexpr size_t PT_RESTART_AT = PT_SONG_LENGTH_AT + 1;
inline constexpr size_t PT_ORDERS_AT = PT_RESTART_AT + 1;
inline constexpr int PT_ORDERS = 128;  // order entries, and the most patterns a song can name
inline constexpr size_t PT_TAG_AT = PT_ORDERS_AT + PT_ORDERS;
inline constexpr size_t PT_TAG_BYTES = 4;
inline constexpr size_t PT_PATTERNS_AT = PT_TAG_AT + PT_TAG_BYTES;
static_assert(PT_SONG_LENGTH_AT == 950 && PT_ORDERS_AT == 952 && PT_TAG_AT == 1080 && PT_PATTERNS_AT == 1084);

// A pattern is 64 rows of one 4-byte cell per channel, in channel order.
inline constexpr int PT_ROWS = 64;
inline constexpr size_t PT_CELL_BYTES = 4;
// The largest channel count a tag gives ("32CH").
inline constexpr int PT_MAX_CHANNELS = 32;

constexpr size_t pt_pattern_bytes(int channels) {
    return PT_ROWS * static_cast<size_t>(channels) * PT_CELL_BYTES;
}
