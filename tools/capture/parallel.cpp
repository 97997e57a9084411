#include "tools/capture/parallel.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/child_process.h"
#include "platform/file_io.h"
#include "platform/temp_folder.h"
#include "platform/program_path.h"
#include "tools/capture/interrupt.h"

namespace {

constexpr int POLL_MS = 200;

struct Running {
    size_t job;
    PlatChild process;
    int progress;     // the read end of its pipe
    int32_t threads;  // its rasterizer's
};

// Takes the last line that is not empty and drops the program's own prefix, so that a message
// passed on by the parent does not carry it twice. A log that cannot be opened reads as "no
// message".
std::string last_line(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::string last;
    while (std::getline(in, line))
        if (!line.empty()) last = line;
    const std::string prefix = "glimmerfall-capture: ";
    if (last.rfind(prefix, 0) == 0) last = last.substr(prefix.size());
    return last.empty() ? "no message" : last;
}

bool start(const SegmentJob& job, int32_t threads, Running* running, std::string* error) {
    running->threads = threads;
    int fds[2];
    // Read without waiting: an encoder the process left behind may hold its end.
    if (plat_pipe(fds, true) != 0) {
        *error = std::string("cannot make a pipe: ") + std::strerror(errno);
        return false;
    }
    // This very program, by its own path so that it shows by its name.
    std::string self = plat_program_path();
    const std::string deleted = " (deleted)";  // Linux's mark on a program replaced while it runs
    if (self.size() > deleted.size() && self.compare(self.size() - deleted.size(), deleted.size(), deleted) == 0)
        self.clear();
    PlatChildLaunch launch;
    launch.program = self.empty() ? "/proc/self/exe" : self;
    launch.arguments = job.arguments;
    std::vector<std::string> env;
    bool threads_set = false;
    for (const std::string& entry : plat_environment()) {
        if (entry.rfind(ProgressPipe::VARIABLE, 0) == 0) continue;
        threads_set = threads_set || entry.rfind("LP_NUM_THREADS=", 0) == 0;
        env.push_back(entry);
    }
    if (!threads_set) env.push_back("LP_NUM_THREADS=" + std::to_string(threads));
    launch.environment = &env;
    launch.keep_std = true;
    launch.errors = job.log;
    launch.pass_fd = fds[1];
    launch.pass_variable = ProgressPipe::VARIABLE;
    const int result = plat_child_start(launch, &running->process);
    plat_close(fds[1]);
    if (result != 0) {
        plat_close(fds[0]);
        *error = std::string("cannot start a segment's process: ") + std::strerror(result);
        return false;
    }
    running->progress = fds[0];
    return true;
}

// The frames a job's process reported on its pipe since the last look: each
// byte is one.
void take_reports(const Running& r, std::vector<SegmentJob>& work, Progress* progress, int64_t* done) {
    char bytes[256];
    for (int64_t got; (got = plat_read_now(r.progress, bytes, sizeof bytes)) > 0;) {
        for (int64_t b = 0; b < got; ++b) progress->frame_done();
        *done += got;
        work[r.job].done += got;
    }
}

// Every process stopped, the frames each finished on the way counted.
void stop_all(std::vector<Running>& running, std::vector<SegmentJob>& work, Progress* progress,
              int64_t* done) {
    for (const Running& r : running) {
        plat_child_stop(r.process);
        take_reports(r, work, progress, done);  // ended: the pipe has no writer left
        plat_close(r.progress);
    }
    running.clear();
}

std::string segment_name(const std::vector<SegmentJob>& work, size_t job) {
    // Jobs count from 0 and the message from 1: job 2 of 8 is "segment 3 of 8".
    const Segment& s = work[job].frames;
    return "segment " + std::to_string(job + 1) + " of " + std::to_string(work.size()) + " (frames " +
           std::to_string(s.first) + " to " + std::to_string(s.last) + ")";
}

// The threads for the next process: its own share, or the cores the
// running ones leave divided among it and those that start beside it now.
int32_t threads_for(const SegmentJob& job, int32_t threads, int32_t cores,
                    const std::vector<Running>& running, int32_t jobs, size_t waiting) {
    int32_t held = 0;
    for (const Running& r : running) held += r.threads;
    const auto starting =
        static_cast<int32_t>(std::min<size_t>(waiting, static_cast<size_t>(jobs) - running.size()));
    return std::max({job.threads > 0 ? job.threads : threads, (cores - held) / std::max(1, starting), 1});
}

}  // namespace

bool parallel_run(std::vector<SegmentJob>& work, int32_t jobs, int32_t threads, int32_t cores,
                  const std::function<bool()>& beside, Progress* progress, int64_t* done,
                  std::string* error) {
    std::vector<size_t> order(work.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return work[a].cost > work[b].cost; });
    std::vector<Running> running;
    size_t next = 0;
    bool started = false;
    while (next < order.size() || !running.empty()) {
        if (interrupt_signal() != 0) {
            stop_all(running, work, progress, done);
            error->clear();
            return false;
        }
        while (next < order.size() && static_cast<int32_t>(running.size()) < jobs) {
            const SegmentJob& job = work[order[next]];
            Running r{order[next], PlatChild(), -1, 0};
            if (!start(job, threads_for(job, threads, cores, running, jobs, order.size() - next), &r,
                       error)) {
                stop_all(running, work, progress, done);
                return false;
            }
            running.push_back(r);
            ++next;
        }
        if (!started) {
            started = true;
            if (beside && !beside()) {
                stop_all(running, work, progress, done);
                error->clear();
                return false;
            }
            continue;  // a signal that came meanwhile is seen first
        }
        std::vector<int> fds;
        for (const Running& r : running) fds.push_back(r.progress);
        plat_wait_readable(fds.data(), fds.size(), POLL_MS);  // a signal breaks it too
        for (size_t i = 0; i < running.size(); ++i) {
            char bytes[256];
            const int64_t got = plat_read_now(running[i].progress, bytes, sizeof bytes);
            for (int64_t b = 0; b < got; ++b) progress->frame_done();
            *done += got > 0 ? got : 0;
            work[running[i].job].done += got > 0 ? got : 0;
        }
        for (size_t i = 0; i < running.size();) {
            PlatChildEnd end;
            if (plat_child_wait(running[i].process, false, &end) != 1) {
                ++i;
                continue;
            }
            take_reports(running[i], work, progress, done);  // what is still in the pipe counts too
            plat_close(running[i].progress);
            const size_t job = running[i].job;
            running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
            if (end.exited && end.status == 0) continue;
            stop_all(running, work, progress, done);
            if (interrupt_signal() != 0) {
                error->clear();
                return false;
            }
            std::string said = last_line(work[job].log);
            // Its piece is a file of this capture's own: the user's output is named already.
            for (const std::string& piece : work[job].pieces)
                if (!piece.empty() && said.rfind(piece + ": ", 0) == 0) said = said.substr(piece.size() + 2);
            *error = segment_name(work, job) + ": " +
                     (!end.exited ? plat_child_ending(end) : said);
            return false;
        }
    }
    return true;
}

namespace {

// Runs ffmpeg (or ffprobe) with `args`, its standard output into `out`
// (may be empty: /dev/null) and its standard error into `log`.
bool run_tool(const char* tool, const std::vector<std::string>& args, const std::string& out,
              const std::string& log, std::string* error) {
    PlatChildLaunch launch;
    launch.program = tool;
    launch.search_path = true;
    launch.arguments = args;
    launch.output = out;
    launch.errors = log;
    PlatChild child;
    const int result = plat_child_start(launch, &child);
    if (result != 0) {
        *error = std::string("cannot run ") + tool + ": " + std::strerror(result);
        return false;
    }
    PlatChildEnd end;
    while (plat_child_wait(child, true, &end) < 0) {
        if (errno == EINTR && interrupt_signal() != 0) {
            plat_child_stop(child);
            error->clear();
            return false;
        }
    }
    if (end.exited && end.status == 0) return true;
    *error = std::string(tool) + " failed: " + (!end.exited ? plat_child_ending(end) : last_line(log));
    return false;
}

// A path as a line of the concat demuxer's list: quoted, its quotes escaped.
std::string list_entry(const std::string& path) {
    std::string quoted;
    // A quote cannot be escaped inside quotes, so the string is closed, an escaped quote added and
    // the string reopened: it's.mp4 gives 'it'\''s.mp4'.
    for (const char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return "file '" + quoted + "'\n";
}

}  // namespace

bool parallel_probe_piece(const std::string& piece, int64_t* frames, std::string* comment,
                          std::string* error) {
    std::string name = plat_temp_folder() + "/glimmerfall-capture-count." + PLAT_TEMP_PATTERN;
    const int fd = plat_create_temporary(name.data(), nullptr);
    if (fd < 0) {
        *error = std::string("cannot make a file for ffprobe: ") + std::strerror(errno);
        return false;
    }
    plat_close(fd);
    const std::string out = name;
    const bool ran =
        run_tool("ffprobe",
                 {"-v", "error", "-select_streams", "v:0", "-count_packets", "-show_entries",
                  "stream=nb_read_packets:format_tags=comment", "-of", "default=noprint_wrappers=1", piece},
                 out, out + ".log", error);
    std::ifstream in(out);
    long long count = -1;
    comment->clear();
    const std::string packets = "nb_read_packets=";
    const std::string tag = "TAG:comment=";
    for (std::string line; ran && std::getline(in, line);) {
        if (line.rfind(packets, 0) == 0) count = std::atoll(line.c_str() + packets.size());
        if (line.rfind(tag, 0) == 0) *comment = line.substr(tag.size());
    }
    std::remove(out.c_str());
    std::remove((out + ".log").c_str());
    if (!ran) return false;
    if (count < 0) {
        *error = "holds no video";
        return false;
    }
    *frames = count;
    return true;
}

bool parallel_join(const std::vector<std::string>& pieces, const std::vector<int64_t>& frames, FrameRate fps,
                   const std::string& sound, const std::string& out, const std::string& work_dir,
                   std::string* error) {
    const std::string list = work_dir + "/pieces.txt";
    {
        std::ofstream file(list, std::ios::binary);
        for (size_t i = 0; i < pieces.size(); ++i) {
            std::error_code failed;
            const std::filesystem::path full = std::filesystem::canonical(pieces[i], failed);
            file << list_entry(failed ? pieces[i] : full.string());
            constexpr int64_t US = 1000000;
            const int64_t us = (frames[i] * US * fps.den * 2 + fps.num) / (2 * fps.num);  // rounded
            char duration[64];
            std::snprintf(duration, sizeof duration, "duration %lld.%06lld\n",
                          static_cast<long long>(us / US), static_cast<long long>(us % US));
            file << duration;
        }
        if (!file) {
            *error = list + ": cannot write";
            return false;
        }
    }
    // ffmpeg's options, an option and its value a pair.
    // clang-format off
    return run_tool("ffmpeg", {
        "-hide_banner", "-loglevel", "error", "-y",
        "-f", "concat", "-safe", "0", "-i", list, "-i", sound,
        "-map", "0:v", "-map", "1:a", "-c:v", "copy", "-c:a", "copy",
        "-movflags", "+faststart", out}, "", work_dir + "/join.log", error);
    // clang-format on
}

bool parallel_encode_sound(const std::string& wav, const std::string& out, const std::string& work_dir,
                           std::string* error) {
    // ffmpeg's options, an option and its value a pair.
    // clang-format off
    return run_tool("ffmpeg", {
        "-hide_banner", "-loglevel", "error", "-y",
        "-i", wav, "-c:a", "aac", "-b:a", "192k", out}, "", work_dir + "/sound.log", error);
    // clang-format on
}
