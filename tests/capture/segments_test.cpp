// How --jobs cuts a range: pieces of consecutive segments that shrink round
// by round, the threads each piece's process gets, and the frames a
// segment's process records agreeing with the cuts its parent made.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tools/capture/capture_plan.h"
#include "tools/capture/segments.h"

namespace {

// The segments in each piece, checking that the pieces cover them all, in
// order, one after another.
std::vector<int32_t> piece_sizes(const std::vector<SegmentRun>& pieces, int32_t count) {
    std::vector<int32_t> sizes;
    int32_t next = 0;
    for (const SegmentRun& p : pieces) {
        EXPECT_EQ(p.first, next);
        EXPECT_GE(p.last, p.first);
        sizes.push_back(p.last - p.first + 1);
        next = p.last + 1;
    }
    EXPECT_EQ(next, count);
    return sizes;
}

std::vector<int32_t> repeated(std::vector<std::pair<int32_t, int32_t>> runs) {
    std::vector<int32_t> out;
    for (const auto& [value, times] : runs) out.insert(out.end(), static_cast<size_t>(times), value);
    return out;
}

TEST(SegmentsTest, PiecesHalveRoundByRoundDownToSingleSegments) {
    const struct {
        const char* name;
        std::vector<double> costs;
        int32_t jobs;
        std::vector<int32_t> sizes;
    } cases[] = {
        {"equal segments, 8 processes", std::vector<double>(128, 1.0), 8,
         repeated({{8, 8}, {4, 8}, {2, 8}, {1, 16}})},
        {"fewer segments than two a process", std::vector<double>(5, 1.0), 3, repeated({{1, 5}})},
        {"one process", std::vector<double>(4, 1.0), 1, {2, 1, 1}},
        // The segment that cannot be cut is a piece of its own, and the
        // round goes on after it.
        {"one costly segment", {1, 1, 40, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 2, {2, 1, 2, 2, 1, 1, 1, 1, 1, 1}},
    };
    for (const auto& c : cases) {
        const std::vector<SegmentRun> pieces = segments_pieces(c.costs, c.jobs);
        EXPECT_EQ(piece_sizes(pieces, static_cast<int32_t>(c.costs.size())), c.sizes) << c.name;
    }
}

TEST(SegmentsTest, APieceCostlierThanTheFirstRoundsGetsThreadsInProportion) {
    // Total 32 with 4 processes: a piece of the first round costs 4.
    const std::vector<double> costs = {4, 8, 12, 1, 7};
    EXPECT_EQ(segments_thread_shares(costs, 2, 4), (std::vector<int32_t>{2, 4, 4, 2, 4}));
    // Never more than half of all the processes' threads.
    EXPECT_EQ(segments_thread_shares({30, 1, 1}, 2, 4), (std::vector<int32_t>{4, 2, 2}));
}

// A segment's process, given --segment K-L/N, records exactly the frames of
// the segments its parent gave it, and the pieces tile the range: also where
// the range ends inside order 7, which never clears, so that it has fewer
// places to cut than segments were asked for.
TEST(SegmentsTest, ASegmentsProcessRecordsTheFramesItsParentCut) {
    for (const int32_t last_position : {999, 790}) {
        CapturePlan plan;
        for (int32_t p = 0; p <= last_position; ++p)
            for (int32_t f = 0; f < 3; ++f) plan.positions.push_back(p);
        plan.first_recorded = 500 * 3;  // from position 500
        plan.last = static_cast<int64_t>(plan.positions.size()) - 1;
        const std::vector<int32_t> recorded(plan.positions.begin() + plan.first_recorded,
                                            plan.positions.end());
        constexpr int32_t ASKED = 24;
        const std::vector<Segment> parts = segments_split(plan.first_recorded, recorded, ASKED);
        if (last_position == 790) {
            EXPECT_LT(parts.size(), static_cast<size_t>(ASKED));
        }
        const std::vector<SegmentRun> pieces =
            segments_pieces(segments_costs(parts, plan.first_recorded, recorded), 3);
        int64_t next = plan.first_recorded;
        for (const SegmentRun& run : pieces) {
            CaptureOptions o;
            o.video_path = "v.mp4";  // every frame's picture kept
            o.segment = run.first + 1;
            o.segment_last = run.last + 1;
            o.segments = ASKED;
            CapturePlan child = plan;
            capture_plan_choose(o, &child);
            EXPECT_EQ(child.span.first, next) << segments_text(run, ASKED) << " to " << last_position;
            EXPECT_EQ(child.span.last, parts[static_cast<size_t>(run.last)].last)
                << segments_text(run, ASKED);
            ASSERT_EQ(child.drawn.size(), 1u);
            EXPECT_LE(child.drawn[0].first, child.span.first);
            EXPECT_EQ(child.drawn[0].last, child.span.last);
            next = child.span.last + 1;
        }
        EXPECT_EQ(next, plan.last + 1) << "to " << last_position;
    }
}

}  // namespace
