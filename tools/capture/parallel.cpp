#include "tools/capture/parallel.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "tools/capture/interrupt.h"
#include "tools/capture/own_group_spawn.h"

extern char** environ;

namespace {

constexpr int PROGRESS_FD = 3;  // the descriptor a segment's process reports on
constexpr int POLL_MS = 200;

struct Running {
    size_t job;
    pid_t pid;
    int progress;     // the read end of its pipe
    int32_t threads;  // its rasterizer's
};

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
    if (pipe2(fds, O_CLOEXEC) != 0) {
        *error = std::string("cannot make a pipe: ") + std::strerror(errno);
        return false;
    }
    // Read without waiting: an encoder the process left behind may hold its end.
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    // This very program, by its own path so that it shows by its name.
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string program = length > 0 ? std::string(self, static_cast<size_t>(length)) : "/proc/self/exe";
    if (program.size() > 10 && program.compare(program.size() - 10, 10, " (deleted)") == 0)
        program = "/proc/self/exe";
    std::vector<std::string> words = {program};
    words.insert(words.end(), job.arguments.begin(), job.arguments.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = {std::string(ProgressPipe::VARIABLE) + "=" + std::to_string(PROGRESS_FD)};
    bool threads_set = false;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        if (entry.rfind(ProgressPipe::VARIABLE, 0) == 0) continue;
        threads_set = threads_set || entry.rfind("LP_NUM_THREADS=", 0) == 0;
        env.push_back(entry);
    }
    if (!threads_set) env.push_back("LP_NUM_THREADS=" + std::to_string(threads));
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], PROGRESS_FD);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, job.log.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    const OwnGroupSpawn attributes;
    pid_t pid = -1;
    const int result =
        posix_spawn(&pid, program.c_str(), &actions, attributes.get(), argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (result != 0) {
        close(fds[0]);
        *error = std::string("cannot start a segment's process: ") + std::strerror(result);
        return false;
    }
    running->pid = pid;
    running->progress = fds[0];
    return true;
}

// The frames a job's process reported on its pipe since the last look: each
// byte is one.
void take_reports(const Running& r, std::vector<SegmentJob>& work, Progress* progress, int64_t* done) {
    char bytes[256];
    for (ssize_t got; (got = read(r.progress, bytes, sizeof bytes)) > 0;) {
        for (ssize_t b = 0; b < got; ++b) progress->frame_done();
        *done += got;
        work[r.job].done += got;
    }
}

// Every process stopped, the frames each finished on the way counted.
void stop_all(std::vector<Running>& running, std::vector<SegmentJob>& work, Progress* progress,
              int64_t* done) {
    for (const Running& r : running) kill(r.pid, SIGTERM);
    for (const Running& r : running) {
        int status = 0;
        while (waitpid(r.pid, &status, 0) < 0 && errno == EINTR) {
        }
        take_reports(r, work, progress, done);  // ended: the pipe has no writer left
        close(r.progress);
    }
    running.clear();
}

std::string segment_name(const std::vector<SegmentJob>& work, size_t job) {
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
            Running r{order[next], -1, -1, 0};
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
        std::vector<pollfd> fds;
        for (const Running& r : running) fds.push_back({r.progress, POLLIN, 0});
        poll(fds.data(), fds.size(), POLL_MS);  // a signal breaks it too
        for (size_t i = 0; i < running.size(); ++i) {
            if ((fds[i].revents & POLLIN) == 0) continue;
            char bytes[256];
            const ssize_t got = read(running[i].progress, bytes, sizeof bytes);
            for (ssize_t b = 0; b < got; ++b) progress->frame_done();
            *done += got > 0 ? got : 0;
            work[running[i].job].done += got > 0 ? got : 0;
        }
        for (size_t i = 0; i < running.size();) {
            int status = 0;
            if (waitpid(running[i].pid, &status, WNOHANG) != running[i].pid) {
                ++i;
                continue;
            }
            take_reports(running[i], work, progress, done);  // what is still in the pipe counts too
            close(running[i].progress);
            const size_t job = running[i].job;
            running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0) continue;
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
                     (WIFSIGNALED(status) ? "killed by signal " + std::to_string(WTERMSIG(status)) : said);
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
    std::vector<std::string> words = {tool};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.empty() ? "/dev/null" : out.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    const OwnGroupSpawn attributes;
    pid_t pid = -1;
    const int result = posix_spawnp(&pid, tool, &actions, attributes.get(), argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0) {
        *error = std::string("cannot run ") + tool + ": " + std::strerror(result);
        return false;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno == EINTR && interrupt_signal() != 0) {
            kill(pid, SIGTERM);
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            error->clear();
            return false;
        }
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    *error = std::string(tool) + " failed: " +
             (WIFSIGNALED(status) ? "killed by signal " + std::to_string(WTERMSIG(status)) : last_line(log));
    return false;
}

// A path as a line of the concat demuxer's list: quoted, its quotes escaped.
std::string list_entry(const std::string& path) {
    std::string quoted;
    for (const char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return "file '" + quoted + "'\n";
}

}  // namespace

bool parallel_probe_piece(const std::string& piece, int64_t* frames, std::string* comment,
                          std::string* error) {
    char name[] = "/tmp/glimmerfall-capture-count.XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) {
        *error = std::string("cannot make a file for ffprobe: ") + std::strerror(errno);
        return false;
    }
    close(fd);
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
        std::ofstream file(list);
        for (size_t i = 0; i < pieces.size(); ++i) {
            char* full = realpath(pieces[i].c_str(), nullptr);
            file << list_entry(full != nullptr ? full : pieces[i]);
            std::free(full);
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
