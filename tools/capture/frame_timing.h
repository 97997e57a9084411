// The frame-cost report of --timing: per order, the median and worst time
// to draw and swap a frame until the GPU has finished it (glFinish), beside
// the same for an empty frame (clear and swap) as the floor any frame pays.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <vector>

class FrameTiming {
public:
    void add_frame(int32_t order, double ms) { frames_[order].push_back(ms); }
    void add_empty(double ms) { empty_.push_back(ms); }
    void print(std::FILE* out) const;

    // The middle value (the mean of the two middle ones for an even count).
    static double median(std::vector<double> values);

private:
    std::map<int32_t, std::vector<double>> frames_;
    std::vector<double> empty_;
};

// Milliseconds of a monotonic clock, for differences only.
double timing_now_ms();
