/*
 * Reduces the collected frame times to a table, one row per order and a last row for the empty
 * frame that the ratios divide by.
 */
#include "tools/capture/frame_timing.h"

#include <algorithm>
#include <chrono>

double FrameTiming::median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    // Sorted {1, 2, 3, 4} has mid 2, so the result is (2 + 3) / 2 = 2.5; three values have mid 1,
    // the centre itself.
    return values.size() % 2 != 0 ? values[mid] : (values[mid - 1] + values[mid]) / 2.0;
}

void FrameTiming::print(std::FILE* out) const {
    const double base_median = median(empty_);
    const double base_worst = empty_.empty() ? 0.0 : *std::max_element(empty_.begin(), empty_.end());
    std::fprintf(out, "order  frames  median ms  worst ms  median / empty\n");
    for (const auto& [order, times] : frames_) {
        const double m = median(times);
        // An order enters the map through add_frame, which also pushes a time, so times has a
        // largest element.
        const double worst = *std::max_element(times.begin(), times.end());
        std::fprintf(out, "%5d  %6zu  %9.2f  %8.2f  %14.1f\n", order, times.size(), m, worst,
                     base_median > 0 ? m / base_median : 0.0);
    }
    std::fprintf(out, "empty  %6zu  %9.2f  %8.2f  (clear and swap)\n", empty_.size(), base_median,
                 base_worst);
}

double timing_now_ms() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}
