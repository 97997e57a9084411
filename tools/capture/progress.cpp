#include "tools/capture/progress.h"

#include <array>
#include <cstdlib>

#include "platform/child_process.h"
#include "platform/file_io.h"

namespace {

constexpr int BAR_WIDTH = 30;
constexpr double REDRAW_SECONDS = 0.1;

// Rounds to whole seconds before splitting, so 59.6 gives 1:00 and not 0:60.
std::string minutes_seconds(double seconds) {
    const auto whole = static_cast<long>(seconds + 0.5);
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%ld:%02ld", whole / 60, whole % 60);
    return text.data();
}

// Set while a bar is drawn on a line not yet ended.
std::FILE* bar_showing = nullptr;

}  // namespace

std::string progress_count(int64_t count, const std::string& noun) {
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

void progress_interrupt() {
    if (bar_showing == nullptr) return;
    std::fputc('\n', bar_showing);
    bar_showing = nullptr;
}

Progress::Progress(std::FILE* out, bool terminal, int64_t total_frames)
    : out_(out), terminal_(terminal), total_(total_frames), start_(Clock::now()), last_draw_(start_) {}

double Progress::elapsed() const { return std::chrono::duration<double>(Clock::now() - start_).count(); }

// The time left assumes the mean pace so far: 15 of 60 frames in 10 seconds fill 7 of the 30 cells
// and leave 0:30. Before the first frame there is no pace, hence the question mark.
std::string Progress::bar_text(int64_t done, int64_t total, double elapsed) {
    const int64_t filled = total > 0 ? done * BAR_WIDTH / total : 0;
    std::string bar(static_cast<size_t>(BAR_WIDTH), '.');
    for (int64_t i = 0; i < filled && i < BAR_WIDTH; ++i) bar[static_cast<size_t>(i)] = '#';
    const std::string left =
        done > 0 ? minutes_seconds(elapsed / static_cast<double>(done) * static_cast<double>(total - done))
                 : "?";
    return "[" + bar + "] " + std::to_string(done) + "/" + std::to_string(total) + " frames, " +
           minutes_seconds(elapsed) + " elapsed, " + left + " left";
}

std::string Progress::summary_text(int64_t done, double elapsed) {
    std::array<char, 48> rate{};
    std::snprintf(rate.data(), rate.size(), "%.1f", elapsed > 0 ? static_cast<double>(done) / elapsed : 0.0);
    return progress_count(done, "frame") + " in " + minutes_seconds(elapsed) + " (" + rate.data() +
           " frames a second)";
}

void Progress::frame_done() {
    ++done_;
    if (!terminal_) return;
    const auto now = Clock::now();
    // The frame is already counted, so a skipped redraw loses nothing.
    if (std::chrono::duration<double>(now - last_draw_).count() < REDRAW_SECONDS) return;
    last_draw_ = now;
    // The carriage return overwrites the old bar, and the escape erases what a longer one left
    // behind.
    std::fprintf(out_, "\r%s\x1b[K", bar_text(done_, total_, elapsed()).c_str());
    std::fflush(out_);
    bar_showing = out_;
}

void Progress::finish(const std::string& note) {
    // The output below ends its own line, so a later progress_interrupt must not add another
    // newline.
    bar_showing = nullptr;
    if (terminal_) {
        std::fprintf(out_, "\r%s\x1b[K\n", bar_text(done_, total_, elapsed()).c_str());
        if (!note.empty()) std::fprintf(out_, "glimmerfall-capture: %s\n", note.c_str());
    } else {
        std::fprintf(out_, "glimmerfall-capture: %s%s%s\n", summary_text(done_, elapsed()).c_str(),
                     note.empty() ? "" : "; ", note.c_str());
    }
    std::fflush(out_);
}

ProgressPipe::ProgressPipe() {
    fd_ = plat_passed_fd(std::getenv(VARIABLE));
}

void ProgressPipe::frame_done() {
    if (fd_ < 0) return;
    const char done = '.';
    // A parent that is gone is no reason to stop: it stops this process itself.
    if (plat_write(fd_, &done, 1) != 1) fd_ = -1;
}
