#include "tools/capture/capture_plan.h"

#include <algorithm>

#include "demo/timeline.h"
#include "stream/frame_schedule.h"
#include "tools/capture/contact_sheet.h"
#include "tools/capture/song_course.h"

namespace {

int64_t frame_us(int64_t k, FrameRate fps) { return k * CAPTURE_US_PER_SECOND * fps.den / fps.num; }

}  // namespace

std::vector<int32_t> capture_sheet_positions(const CaptureOptions& options) {
    std::vector<int32_t> positions;
    if (!options.contact_sheet_path.empty())
        for (int32_t order = 0; order < CONTACT_ORDERS; ++order) positions.push_back(contact_position(order));
    return positions;
}

// At a low frame rate no frame may hear the first tick past the range (at 1
// frame a second the demo's song passes position 1847 on tick 7296 and frame
// 146 hears tick 7300), and the tick a frame hears after it may be back in the
// range where a song loops past its end: that frame ends the capture all the
// same.
bool capture_plan_past_range(const CapturePlan& plan, int64_t k, int64_t tick, int32_t position) {
    return position > plan.last_position || tick >= plan.end_tick || k >= plan.to_frame;
}

bool capture_plan_frames(const CaptureOptions& options, const std::vector<int32_t>& course, CapturePlan* plan,
                         std::string* error) {
    const int32_t last_position = std::min(options.to, CAPTURE_LAST_POSITION);
    plan->last_position = last_position;
    PositionQueue wanted_at(options.at);
    MomentQueue wanted_moments(options.at_us, options.fps);
    PositionQueue wanted_sheet(capture_sheet_positions(options));
    const bool pictures_only = capture_pictures_only(options);
    const bool from_time = options.from_us != CAPTURE_NO_TIME;
    const int64_t from_frame = from_time ? capture_first_frame_at(options.from_us, options.fps) : 0;
    if (options.to_us != CAPTURE_NO_TIME) plan->to_frame = capture_first_frame_at(options.to_us, options.fps);
    plan->end_tick = static_cast<int64_t>(song_course_end(course, last_position));
    int32_t position = 0;
    for (int64_t k = 0;; ++k) {
        const int64_t tick = frame_heard_tick(k, options.fps);
        if (tick >= static_cast<int64_t>(course.size())) {
            *error = options.song + ": the course of the song ends at tick " + std::to_string(course.size()) +
                     ", before frame " + std::to_string(k) + " hears tick " + std::to_string(tick);
            return false;
        }
        position = course[static_cast<size_t>(tick)];
        plan->positions.push_back(position);
        if (plan->first_recorded < 0 && position >= options.from && k >= from_frame) plan->first_recorded = k;
        const bool recorded = plan->first_recorded >= 0;
        const std::vector<int32_t> early = wanted_at.take(position);
        if (!recorded && !early.empty()) {
            *error = "--at " + std::to_string(early.front()) + ": lies before --from " +
                     capture_moment_text(options.from_us);
            return false;
        }
        const std::vector<int64_t> early_moments = wanted_moments.take(k);
        if (!recorded && !early_moments.empty()) {
            *error = "--at " + capture_moment_name(early_moments.front()) + ": lies before --from " +
                     (from_time ? capture_moment_text(options.from_us) : std::to_string(options.from));
            return false;
        }
        if (!wanted_sheet.take(position).empty() && !recorded) {
            *error = "--contact-sheet: needs --from " + std::to_string(contact_position(0)) + " or earlier";
            return false;
        }
        if (capture_plan_past_range(*plan, k, tick, position) ||
            (pictures_only && wanted_at.done() && wanted_moments.done() && wanted_sheet.done())) {
            plan->last = k;
            break;
        }
    }
    const std::string ends = "ends at position " + std::to_string(std::min(position, last_position)) + ", " +
                             capture_moment_text(frame_us(plan->last, options.fps));
    if (plan->first_recorded < 0) {
        *error =
            "--from " + (from_time ? capture_moment_text(options.from_us) : std::to_string(options.from)) +
            ": past the end: the " + (last_position < CAPTURE_LAST_POSITION ? "range" : "demo") + " " + ends;
        return false;
    }
    const bool ranged = last_position < CAPTURE_LAST_POSITION || plan->to_frame != INT64_MAX;
    if (!wanted_at.done()) {
        *error = "--at " + std::to_string(wanted_at.take(INT32_MAX).front()) + ": not reached: the " +
                 (ranged ? "range" : "demo") + " " + ends;
        return false;
    }
    if (!wanted_moments.done()) {
        *error = "--at " + capture_moment_name(wanted_moments.take(INT64_MAX).front()) +
                 ": not reached: the " + (ranged ? "range" : "demo") + " " + ends;
        return false;
    }
    if (!wanted_sheet.done()) {
        *error = "--contact-sheet: needs --to " + std::to_string(contact_position(CONTACT_ORDERS - 1)) +
                 " or later: the " + (ranged ? "range" : "demo") + " " + ends;
        return false;
    }
    plan->span = {plan->first_recorded, plan->last};
    return true;
}

namespace {

// The last frame at or before k that clears the picture (or the first frame).
int64_t clearing_frame(const CapturePlan& plan, int64_t k) {
    while (k > 0 && !demo_plan(plan.positions[static_cast<size_t>(k)]).clear_colour) --k;
    return k;
}

// The frames of the span whose picture a --png or the contact sheet keeps.
std::vector<int64_t> picture_frames(const CaptureOptions& options, const CapturePlan& plan) {
    PositionQueue at(options.at);
    MomentQueue moments(options.at_us, options.fps);
    PositionQueue sheet(capture_sheet_positions(options));
    // Those whose first frame comes before the span are another segment's.
    const int32_t before = capture_plan_position_before(plan);
    at.take(before);
    sheet.take(before);
    moments.take(plan.span.first - 1);
    std::vector<int64_t> frames;
    for (int64_t k = plan.span.first; k <= plan.span.last; ++k) {
        const int32_t position = plan.positions[static_cast<size_t>(k)];
        // Not ||: every queue takes what this frame is the first for.
        const bool wanted =
            !at.take(position).empty() | !moments.take(k).empty() | !sheet.take(position).empty();
        if (wanted) frames.push_back(k);
    }
    return frames;
}

}  // namespace

void capture_plan_choose(const CaptureOptions& options, CapturePlan* plan) {
    plan->span = {plan->first_recorded, plan->last};
    if (options.segments > 0) {
        const std::vector<int32_t> recorded(plan->positions.begin() + plan->first_recorded,
                                            plan->positions.end());
        const std::vector<Segment> parts = segments_split(plan->first_recorded, recorded, options.segments);
        // Segments past those the range can be cut into are empty.
        const auto cut = static_cast<int32_t>(parts.size());
        plan->span = options.segment <= cut
                         ? Segment{parts[static_cast<size_t>(options.segment - 1)].first,
                                   parts[static_cast<size_t>(std::min(options.segment_last, cut) - 1)].last}
                         : Segment{plan->last + 1, plan->last};
    }
    plan->drawn.clear();
    const bool every_picture = !options.video_path.empty() || !options.every_frame_dir.empty() ||
                               !options.frame_hashes_path.empty() || options.timing;
    if (plan->span.first > plan->span.last) return;
    if (every_picture) {
        plan->drawn.push_back({clearing_frame(*plan, plan->span.first), plan->span.last});
        return;
    }
    for (const int64_t k : picture_frames(options, *plan)) {
        const int64_t from = clearing_frame(*plan, k);
        if (!plan->drawn.empty() && from <= plan->drawn.back().last + 1)
            plan->drawn.back().last = k;
        else
            plan->drawn.push_back({from, k});
    }
}

bool capture_plan_draws(const CapturePlan& plan, int64_t k) {
    for (const Segment& run : plan.drawn)
        if (k >= run.first && k <= run.last) return true;
    return false;
}

int64_t capture_plan_first_frame(const CapturePlan& plan) {
    return plan.drawn.empty() ? plan.span.first : std::min(plan.drawn.front().first, plan.span.first);
}

int32_t capture_plan_position_before(const CapturePlan& plan) {
    int32_t before = INT32_MIN;
    for (int64_t k = 0; k < plan.span.first; ++k)
        before = std::max(before, plan.positions[static_cast<size_t>(k)]);
    return before;
}
