#include "tools/capture/segments.h"

#include <cstddef>

#include "demo/timeline.h"

namespace {

// Measured at 4K: a frame with the glow takes about three times the drawing
// of one without, and the encoder's share is about the same for both.
constexpr double GLOW_COST = 3.0;
constexpr double PLAIN_COST = 1.0;

}  // namespace

double segments_frame_cost(int32_t position) {
    return demo_plan(position).trail_level != 0.0f ? GLOW_COST : PLAIN_COST;
}

std::vector<Segment> segments_split(int64_t first, const std::vector<int32_t>& positions, int32_t count) {
    const auto frames = static_cast<int64_t>(positions.size());
    double total = 0.0;
    for (const int32_t p : positions) total += segments_frame_cost(p);
    std::vector<Segment> segments;
    double done = 0.0;
    int64_t start = 0;
    for (int64_t i = 0; i < frames; ++i) {
        const size_t at = static_cast<size_t>(i);
        // Cut before frame i once the segment so far has its share.
        const double share = total * static_cast<double>(segments.size() + 1) / count;
        if (i > start && done >= share && static_cast<int32_t>(segments.size()) + 1 < count &&
            demo_plan(positions[at]).clear_colour) {
            segments.push_back({first + start, first + i - 1});
            start = i;
        }
        done += segments_frame_cost(positions[at]);
    }
    segments.push_back({first + start, first + frames - 1});
    return segments;
}
