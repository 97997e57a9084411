// The parent's side of --jobs: one process of glimmerfall-capture a segment
// (--segment K/N), a few at a time, and the pieces they make joined into one
// video without encoding it again.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "stream/frame_schedule.h"
#include "tools/capture/progress.h"
#include "tools/capture/segments.h"

struct SegmentJob {
    Segment frames;
    std::vector<std::string> arguments;  // the segment's command line, without the program
    std::string log;                     // its standard error
    std::vector<std::string> pieces;     // the files it writes for the capture, not named to the user
    int32_t threads = 0;                 // its rasterizer's threads at least; 0: parallel_run's `threads`
    double cost = 0.0;                   // its estimated cost (segments_frame_cost)
    int64_t done = 0;                    // the frames its process has reported, its first ones
};

// Runs every job, at most `jobs` at once, the costliest first so that the
// long ones do not end up last. Each process gets LP_NUM_THREADS (unless the
// user set it): its own `threads`, or more when the `cores` the running ones
// leave are more than the processes still to start beside them need. It
// reports its frames on a pipe, which advance `progress` and count in `done`
// and in the job's own `done`. `beside` runs once the first processes have
// started, here while they draw; when it fails (it says why itself) they are
// stopped. Each is in a process group of its own and is stopped with SIGTERM
// when another fails or a signal stops this process; it then cleans up after
// itself, and the frames it finished by then are counted too. False when one
// fails (`error` names the segment and carries its own line), when `beside`
// fails or on a signal (`error` empty for both).
bool parallel_run(std::vector<SegmentJob>& work, int32_t jobs, int32_t threads, int32_t cores,
                  const std::function<bool()>& beside, Progress* progress, int64_t* done, std::string* error);

// The number of pictures in a piece's video, read by ffprobe without
// decoding, and the file's comment tag ("" when it has none).
bool parallel_probe_piece(const std::string& piece, int64_t* frames, std::string* comment,
                          std::string* error);

// The WAV file `wav` encoded into `out` (an .m4a file) as a video's AAC
// track: the settings of a video made in one piece. Run while the segments
// draw, so that the join after them only copies; the track copied into the
// video is byte for byte the one the join would have encoded. `work_dir`
// holds ffmpeg's log.
bool parallel_encode_sound(const std::string& wav, const std::string& out, const std::string& work_dir,
                           std::string* error);

// The pieces, in order, with their pictures copied as they are (ffmpeg's
// concat demuxer) and the AAC track of `sound` (parallel_encode_sound)
// copied beside them, into `out`. `work_dir` holds the list and ffmpeg's
// log.
// Each piece's length is given to the demuxer, as its frames at `fps`, to
// the microsecond: the pieces then follow one another frame for frame,
// where the length read from each file would be off by its rounding.
bool parallel_join(const std::vector<std::string>& pieces, const std::vector<int64_t>& frames, FrameRate fps,
                   const std::string& sound, const std::string& out, const std::string& work_dir,
                   std::string* error);
