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
// The demo ends on the first frame past this position; so does a default capture.
inline constexpr int32_t CAPTURE_LAST_POSITION = DEMO_LAST_POSITION;

struct CaptureOptions {
    FrameRate fps{CAPTURE_DEFAULT_FPS};
    int32_t scale = 1;        // --scale: frames drawn at scale x 640 by scale x 480
    int32_t video_width = 0;  // --video-size; 0: the frame's own size
    int32_t video_height = 0;
    std::string png_dir;                 // --png: with --at
    std::vector<int32_t> at;             // song positions, ascending, no repeats
    std::string every_frame_dir;         // --every-frame
    std::string wav_path;                // --wav
    std::string video_path;              // --video
    std::string contact_sheet_path;      // --contact-sheet
    int32_t from = 0;                    // first recorded frame: the first at or after this position
    int32_t to = CAPTURE_LAST_POSITION;  // last: the first frame past this position
    std::string song = "tavrel2.mod";
    bool timing = false;
    bool help = false;
    bool version = false;
};

// Reads argv into `options`. On a mistake returns false and leaves a one-line
// reason (without the program name) in `error`.
bool capture_parse_options(int argc, const char* const* argv, CaptureOptions* options, std::string* error);

// True when only single pictures are wanted, so the capture may stop at the
// last of them instead of playing to the end of the range.
bool capture_pictures_only(const CaptureOptions& options);

extern const char* const CAPTURE_USAGE;
