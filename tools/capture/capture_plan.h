// Which frames a capture steps through, draws and records, worked out from
// the song's course (song_course.h) before the first frame: the range's ends
// (--from, --to, the demo's own end), the pictures asked for on the way, the
// segment of the range this process records, and where drawing starts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "stream/frame_schedule.h"
#include "tools/capture/options.h"
#include "tools/capture/segments.h"

// Positions waiting for their picture: the first frame at or after each.
class PositionQueue {
public:
    explicit PositionQueue(std::vector<int32_t> positions) : positions_(std::move(positions)) {}
    // The positions (ascending) that a frame at `position` is the first for.
    std::vector<int32_t> take(int32_t position) {
        std::vector<int32_t> taken;
        while (next_ < positions_.size() && positions_[next_] <= position)
            taken.push_back(positions_[next_++]);
        return taken;
    }
    bool done() const { return next_ == positions_.size(); }

private:
    std::vector<int32_t> positions_;
    size_t next_ = 0;
};

// Moments waiting for their picture: the first frame at or after each.
class MomentQueue {
public:
    MomentQueue(std::vector<int64_t> moments, FrameRate fps) : moments_(std::move(moments)), fps_(fps) {}
    // The moments (ascending) that frame k is the first frame for.
    std::vector<int64_t> take(int64_t k) {
        std::vector<int64_t> taken;
        while (next_ < moments_.size() && capture_first_frame_at(moments_[next_], fps_) <= k)
            taken.push_back(moments_[next_++]);
        return taken;
    }
    bool done() const { return next_ == moments_.size(); }

private:
    std::vector<int64_t> moments_;
    FrameRate fps_;
    size_t next_ = 0;
};

struct CapturePlan {
    int32_t last_position = CAPTURE_LAST_POSITION;  // where the range ends: --to, or the demo's end
    std::vector<int32_t> positions;  // of every frame up to the last, as its tick leaves the song
    int64_t first_recorded = -1;
    int64_t last = -1;             // the last frame drawn
    int64_t end_tick = -1;         // the first tick past the range
    int64_t to_frame = INT64_MAX;  // the last frame a --to moment allows
    Segment span{};                // the frames this process records: the range, or its segment
    // The frames drawn, in order and apart: each runs from a frame that
    // clears the picture to the last of the span or to a frame whose picture
    // is kept. The others are stepped through without drawing.
    std::vector<Segment> drawn;
};

// The song positions of the contact sheet's thumbnails, or none without one.
std::vector<int32_t> capture_sheet_positions(const CaptureOptions& options);

// The plan of a capture with `options`, from the song's `course` (a position
// a tick, one second of ticks past the range's end: the widest step between
// two frames, at 1 frame a second), up to the last frame drawn; `span` is the
// whole range (capture_plan_choose sets what is drawn). False with `error` set (one
// line without the program name) when the range or a picture asked for lies
// outside the song.
bool capture_plan_frames(const CaptureOptions& options, const std::vector<int32_t>& course, CapturePlan* plan,
                         std::string* error);

// Narrows the plan to segment K/N (or segments K-L/N) of the range
// (--segment), when asked, and sets the frames drawn: every frame of the span
// when each one's picture is kept (a video, every frame, the hashes, the
// timing), from the last frame at or before it that clears the picture; else
// only the runs up to each picture of --at and the contact sheet, each from
// the last frame that clears the picture before it; none when no picture is
// wanted at all.
void capture_plan_choose(const CaptureOptions& options, CapturePlan* plan);

// Whether frame k is drawn.
bool capture_plan_draws(const CapturePlan& plan, int64_t k);

// The first frame drawn or recorded: where the progress starts.
int64_t capture_plan_first_frame(const CapturePlan& plan);

// The highest position of a frame before the span: pictures at or before it
// are another segment's. INT32_MIN when the span starts the song.
int32_t capture_plan_position_before(const CapturePlan& plan);

// Whether frame k, at `position` and hearing `tick`, is the last one.
bool capture_plan_past_range(const CapturePlan& plan, int64_t k, int64_t tick, int32_t position);
