// Progress on standard error: a bar redrawn in place when it is a terminal,
// one summary line at the end when it is not (a log gets no bar litter).
// Times are real wall-clock time; nothing here reaches the pictures.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

// Ends a bar that is showing with a newline, so that a message written next
// gets a line of its own. Nothing when no bar is showing.
void progress_interrupt();

// "1 frame", "2 frames": a count and its noun, singular for one.
std::string progress_count(int64_t count, const std::string& noun);

// A segment's progress for the process that started it (--jobs): one byte
// a recorded frame on the descriptor that GLIMMERFALL_CAPTURE_PROGRESS_FD
// names; nothing when it is not set.
class ProgressPipe {
public:
    ProgressPipe();
    void frame_done();
    // The variable's name, for the process that sets it.
    static constexpr const char* VARIABLE = "GLIMMERFALL_CAPTURE_PROGRESS_FD";

private:
    int fd_ = -1;
};

class Progress {
public:
    Progress(std::FILE* out, bool terminal, int64_t total_frames);
    void frame_done();  // redraws at most ten times a second
    // The last bar and a newline, or the summary line; a `note` (the size of
    // the video, say) ends the summary line, or takes a line after the bar.
    void finish(const std::string& note = "");

    // The bar as drawn for `done` of `total` frames after `elapsed` seconds.
    static std::string bar_text(int64_t done, int64_t total, double elapsed);
    static std::string summary_text(int64_t done, double elapsed);

private:
    using Clock = std::chrono::steady_clock;
    double elapsed() const;

    std::FILE* out_;
    bool terminal_;
    int64_t total_;
    int64_t done_ = 0;
    Clock::time_point start_;
    Clock::time_point last_draw_;
};
