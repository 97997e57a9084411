// The command line of glimmerfall-capture, read into one record before
// anything else starts, so a wrong argument costs no window and no sound.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "demo/timeline.h"
#include "stream/frame_schedule.h"

inline constexpr int32_t CAPTURE_DEFAULT_FPS = 60;
inline constexpr int32_t CAPTURE_MAX_FPS = 1000;          // the clock counts whole milliseconds
inline constexpr int64_t CAPTURE_MAX_FPS_TERM = 1000000;  // numerator or denominator of --fps
inline constexpr int32_t CAPTURE_MAX_SCALE = 4;
inline constexpr int32_t CAPTURE_MAX_VIDEO_SIDE = 8192;
inline constexpr int32_t CAPTURE_MIN_VIDEO_WIDTH = 64;  // below this a video site or player refuses it
inline constexpr int32_t CAPTURE_MIN_VIDEO_HEIGHT = 48;
inline constexpr int64_t CAPTURE_NO_TIME = -1;
inline constexpr int32_t CAPTURE_MAX_JOBS = 256;
inline constexpr int32_t CAPTURE_MAX_SEGMENTS = 10000;
inline constexpr const char* CAPTURE_DEFAULT_SONG = "tavrel2.mod";
// x264's presets, fastest first: a faster one spends less time looking for a
// smaller file at the same quality (CRF). The pictures drawn are the same.
// clang-format off
inline constexpr const char* CAPTURE_PRESETS[] = {
    "ultrafast", "superfast", "veryfast", "faster", "fast", "medium", "slow", "slower", "veryslow"};
// clang-format on
inline constexpr const char* CAPTURE_DEFAULT_PRESET = "medium";
inline constexpr int64_t CAPTURE_US_PER_SECOND = 1000000;
// The demo ends on the first frame past this position; so does a default capture.
inline constexpr int32_t CAPTURE_LAST_POSITION = DEMO_LAST_POSITION;

struct CaptureOptions {
    FrameRate fps{CAPTURE_DEFAULT_FPS};
    int32_t scale = 1;        // --scale: frames drawn at scale x 640 by scale x 480
    int32_t video_width = 0;  // --video-size; 0: the frame's own size
    int32_t video_height = 0;
    std::string png_dir;                 // --png: with --at
    std::vector<int32_t> at;             // song positions, ascending, no repeats
    std::vector<int64_t> at_us;          // and moments of the song, in microseconds, likewise
    std::string every_frame_dir;         // --every-frame
    std::string wav_path;                // --wav
    std::string video_path;              // --video
    std::string contact_sheet_path;      // --contact-sheet
    std::string frame_hashes_path;       // --frame-hashes
    int32_t from = 0;                    // first recorded frame: the first at or after this position
    int32_t to = CAPTURE_LAST_POSITION;  // last: the first frame past this position
    // --from and --to given as moments of the song, in microseconds, in place
    // of the positions: the first frame at or after each is the first and the
    // last recorded. CAPTURE_NO_TIME when a position (or nothing) was given.
    int64_t from_us = CAPTURE_NO_TIME;
    int64_t to_us = CAPTURE_NO_TIME;
    std::string song = CAPTURE_DEFAULT_SONG;
    std::string preset = CAPTURE_DEFAULT_PRESET;  // --preset: the encoder's
    // --jobs N: segments drawn by N processes side by side; 0 chooses from the
    // cores and the rasterizer's threads (segments_default_jobs).
    int32_t jobs = 0;
    // --segment K/N: only segment K (from 1) of N, its pictures into its own
    // files; 0/0 for the whole range. K-L/N: segments K to L, as one piece.
    int32_t segment = 0;
    int32_t segment_last = 0;
    int32_t segments = 0;
    std::vector<std::string> join;  // --join: pieces made with --segment K/N, in order
    bool timing = false;
    bool clip_trail = true;  // each trail copy drawn only within where it adds light; --whole-trail: over all
    bool help = false;
    bool version = false;
};

// Reads argv into `options`. On a mistake returns false and leaves a one-line
// reason (without the program name) in `error`.
bool capture_parse_options(int argc, const char* const* argv, CaptureOptions* options, std::string* error);

// True when only single pictures are wanted, so the capture may stop at the
// last of them instead of playing to the end of the range.
bool capture_pictures_only(const CaptureOptions& options);

// Reads a moment of the song: seconds with an "s" ("20s", "65.25s") or
// minutes:seconds ("1:05.5"), up to six decimals, to microseconds. False
// for anything else.
bool capture_parse_moment(const std::string& text, int64_t* microseconds);

// The first frame at or after `microseconds` into the song.
int64_t capture_first_frame_at(int64_t microseconds, FrameRate fps);

// A moment as minutes:seconds with tenths ("2:26.1"), for messages.
std::string capture_moment_text(int64_t microseconds);

// A moment as seconds, as few decimals as it needs ("20s", "65.25s"): the
// name of its --at picture (DIR/65.25s.png) and how it is said in messages.
std::string capture_moment_name(int64_t microseconds);

// Whether --png has anything to write: positions or moments for --at.
inline bool capture_has_at(const CaptureOptions& options) {
    return !options.at.empty() || !options.at_us.empty();
}

extern const char* const CAPTURE_USAGE;
