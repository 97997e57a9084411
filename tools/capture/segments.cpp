#include "tools/capture/segments.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "demo/timeline.h"
#include "platform/child_process.h"
#include "tools/capture/order_costs.h"

double segments_frame_cost(int32_t position) {
    const FramePlan plan = demo_plan(position);
    return plan.in_table ? CAPTURE_ORDER_COST_MS[static_cast<size_t>(plan.order)]
                         : CAPTURE_BLACK_FRAME_COST_MS;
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

std::vector<double> segments_costs(const std::vector<Segment>& parts, int64_t first,
                                   const std::vector<int32_t>& positions) {
    std::vector<double> costs;
    for (const Segment& part : parts) {
        double cost = 0.0;
        for (int64_t k = part.first; k <= part.last; ++k)
            cost += segments_frame_cost(positions[static_cast<size_t>(k - first)]);
        costs.push_back(cost);
    }
    return costs;
}

std::vector<SegmentRun> segments_pieces(const std::vector<double>& costs, int32_t jobs) {
    double left = 0.0;
    for (const double c : costs) left += c;
    const auto count = static_cast<int32_t>(costs.size());
    std::vector<SegmentRun> pieces;
    for (int32_t next = 0; next < count;) {
        // One round: each process's piece half of its share of what is left,
        // in whole segments, the nearest to that.
        const double target = left / (2.0 * jobs);
        for (int32_t p = 0; p < jobs && next < count; ++p) {
            const int32_t first = next;
            double cost = 0.0;
            while (next < count && (next == first || cost + costs[static_cast<size_t>(next)] / 2.0 < target))
                cost += costs[static_cast<size_t>(next++)];
            pieces.push_back({first, next - 1});
            left -= cost;
        }
    }
    return pieces;
}

namespace {

// LP_NUM_THREADS as a whole number, or -1.
int32_t threads_given() {
    const char* text = std::getenv("LP_NUM_THREADS");
    if (text == nullptr || *text == '\0' || std::strlen(text) > 9) return -1;
    int32_t n = 0;
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9') return -1;
        n = n * 10 + (*c - '0');
    }
    return n;
}

}  // namespace

int32_t segments_threads() {
    static const int32_t threads = [] {
        const int32_t given = threads_given();
        return given < 0 ? SEGMENTS_DEFAULT_THREADS : std::max(1, given);
    }();
    return threads;
}

int32_t segments_cores() {
    return plat_cpu_count();
}

int32_t segments_default_jobs() {
    const int32_t cores = segments_cores();
    const int32_t threads = segments_threads();
    return std::max<int32_t>(1, (cores + threads - 1) / threads);
}

int32_t segments_count(int64_t frames, int32_t jobs) {
    constexpr int64_t MIN_SEGMENT_FRAMES = 60;
    // The pieces of the first round are half a process's share of the range
    // and halve round by round down to single segments (segments_pieces), a
    // sixteenth of that share: the last pieces, about a hundredth of the
    // whole range with 8 processes, end within a short while of each other.
    constexpr int32_t SEGMENTS_A_JOB = 16;
    return static_cast<int32_t>(
        std::clamp<int64_t>(frames / MIN_SEGMENT_FRAMES, 1, int64_t{jobs} * SEGMENTS_A_JOB));
}

std::vector<int32_t> segments_thread_shares(const std::vector<double>& costs, int32_t threads, int32_t jobs) {
    double total = 0.0;
    for (const double c : costs) total += c;
    // What a piece of the first round costs (segments_pieces).
    const double usual = total / (2.0 * jobs);
    std::vector<int32_t> shares;
    for (const double cost : costs) {
        const double share = usual > 0.0 ? cost / usual : 1.0;
        shares.push_back(std::clamp(static_cast<int32_t>(threads * share + 0.5), threads,
                                    std::max(threads, jobs * threads / 2)));
    }
    return shares;
}

std::string segments_text(SegmentRun run, int32_t count) {
    const std::string first = std::to_string(run.first + 1);
    return (run.last == run.first ? first : first + "-" + std::to_string(run.last + 1)) + "/" +
           std::to_string(count);
}

std::vector<std::string> segments_arguments(const CaptureOptions& o, SegmentRun run, int32_t count,
                                            const std::string& piece, const std::string& hashes) {
    const auto moment = [](int64_t us) {
        char text[32];
        std::snprintf(text, sizeof text, "%lld.%06llds", static_cast<long long>(us / CAPTURE_US_PER_SECOND),
                      static_cast<long long>(us % CAPTURE_US_PER_SECOND));
        return std::string(text);
    };
    std::vector<std::string> a = {"--fps",     std::to_string(o.fps.num) + "/" + std::to_string(o.fps.den),
                                  "--scale",   std::to_string(o.scale),
                                  "--song",    o.song,
                                  "--segment", segments_text(run, count)};
    a.insert(a.end(), {"--from", o.from_us != CAPTURE_NO_TIME ? moment(o.from_us) : std::to_string(o.from)});
    a.insert(a.end(), {"--to", o.to_us != CAPTURE_NO_TIME ? moment(o.to_us) : std::to_string(o.to)});
    if (o.video_width > 0)
        a.insert(a.end(),
                 {"--video-size", std::to_string(o.video_width) + "x" + std::to_string(o.video_height)});
    if (!piece.empty()) a.insert(a.end(), {"--video", piece, "--preset", o.preset});
    if (!hashes.empty()) a.insert(a.end(), {"--frame-hashes", hashes});
    if (!o.every_frame_dir.empty()) a.insert(a.end(), {"--every-frame", o.every_frame_dir});
    if (!o.png_dir.empty()) {
        std::string at;
        for (const int32_t p : o.at) at += (at.empty() ? "" : ",") + std::to_string(p);
        for (const int64_t us : o.at_us) at += (at.empty() ? "" : ",") + moment(us);
        a.insert(a.end(), {"--png", o.png_dir, "--at", at});
    }
    if (!o.clip_trail) a.emplace_back("--whole-trail");
    return a;
}
