#include "tools/capture/video_encoder.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <vector>

#include "tools/capture/interrupt.h"
#include "tools/capture/own_group_spawn.h"

extern char** environ;

namespace {

constexpr const char* FFMPEG = "ffmpeg";
constexpr const char* VIDEO_CRF = "18";
constexpr const char* AUDIO_BITRATE = "192k";
constexpr const char* NO_MESSAGE = "no message";
constexpr uint64_t NEARLY_FULL_BYTES = 1 << 20;  // less than a frame of video takes

// RGB to BT.709 yuv420p, first fitting the picture into a frame of another
// size: shrunk or grown with lanczos to fit (aspect kept), then padded.
std::string video_filter(int32_t width, int32_t height, int32_t video_width, int32_t video_height) {
    const std::string colours = "out_color_matrix=bt709:out_range=tv";
    if (video_width == 0 || (video_width == width && video_height == height))
        return "scale=" + colours + ",format=yuv420p";
    const std::string size = std::to_string(video_width) + ":" + std::to_string(video_height);
    return "scale=" + size +
           ":force_original_aspect_ratio=decrease:force_divisible_by=2:flags=lanczos:" + colours +
           ",format=yuv420p,pad=" + size + ":(ow-iw)/2:(oh-ih)/2:black";
}

// Starts ffmpeg with `args`; its standard input is `stdin_fd` (or /dev/null
// when -1) and its standard error goes to `log_path`.
bool spawn_ffmpeg(const std::vector<std::string>& args, int stdin_fd, const std::string& log_path,
                  pid_t* child, std::string* error) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(FFMPEG));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdin_fd >= 0)
        posix_spawn_file_actions_adddup2(&actions, stdin_fd, STDIN_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0644);
    const OwnGroupSpawn attributes;
    const int result = posix_spawnp(child, FFMPEG, &actions, attributes.get(), argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0) {
        *error = std::string("cannot run ffmpeg: ") + std::strerror(result);
        return false;
    }
    return true;
}

// Stops a child that is still running (the capture failed or was
// interrupted): what it wrote is not wanted.
void stop(pid_t child) {
    kill(child, SIGTERM);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

// How a child that ended badly ended, when not by an error ffmpeg logged.
std::string ending(int status) {
    if (WIFSIGNALED(status)) return std::string("killed by signal ") + std::to_string(WTERMSIG(status));
    return "exit status " + std::to_string(WEXITSTATUS(status));
}

}  // namespace

VideoEncoder::VideoEncoder(std::string work_dir, FrameRate fps, std::string preset, std::string pictures_path,
                           int32_t threads)
    : work_dir_(std::move(work_dir)),
      pictures_path_(pictures_path.empty() ? work_dir_ + "/pictures.mp4" : std::move(pictures_path)),
      log_path_(work_dir_ + "/ffmpeg.log"),
      fps_(fps),
      preset_(std::move(preset)),
      threads_(threads) {}

VideoEncoder::~VideoEncoder() {
    if (pipe_ >= 0) close(pipe_);
    if (encoder_ > 0) stop(encoder_);
}

bool VideoEncoder::start(int32_t width, int32_t height, int32_t video_width, int32_t video_height,
                         std::string* error) {
    // A dead encoder must show up as a failed write, not kill the capture.
    std::signal(SIGPIPE, SIG_IGN);
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        *error = std::string("cannot make a pipe to ffmpeg: ") + std::strerror(errno);
        return false;
    }
    // ffmpeg's options, an option and its value a pair.
    // clang-format off
    std::vector<std::string> args = {
        "-hide_banner", "-loglevel", "error", "-y",
        "-f", "rawvideo", "-pixel_format", "rgb24",
        "-video_size", std::to_string(width) + "x" + std::to_string(height),
        "-framerate", std::to_string(fps_.num) + "/" + std::to_string(fps_.den), "-i", "pipe:0",
        "-vf", video_filter(width, height, video_width, video_height),
        "-c:v", "libx264", "-profile:v", "high", "-preset", preset_, "-crf", VIDEO_CRF,
        "-pix_fmt", "yuv420p", "-colorspace", "bt709", "-color_primaries", "bt709",
        "-color_trc", "bt709", "-color_range", "tv"};
    // clang-format on
    if (threads_ > 0) args.insert(args.end(), {"-threads", std::to_string(threads_)});
    if (!comment_.empty()) args.insert(args.end(), {"-metadata", "comment=" + comment_});
    args.push_back(pictures_path_);
    const bool started = spawn_ffmpeg(args, fds[0], log_path_, &encoder_, error);
    close(fds[0]);
    if (!started) {
        close(fds[1]);
        encoder_ = -1;
        return false;
    }
    pipe_ = fds[1];
    return true;
}

bool VideoEncoder::add_frame(const Picture& picture, std::string* error) {
    const uint8_t* at = picture.rgb.data();
    size_t left = picture.rgb.size();
    while (left > 0) {
        const ssize_t wrote = write(pipe_, at, left);
        if (wrote < 0 && errno == EINTR) {
            if (interrupt_signal() != 0) return false;
            continue;
        }
        if (wrote < 0) {
            // It has ended: say how.
            int status = 0;
            const bool reaped = waitpid(encoder_, &status, 0) == encoder_;
            if (reaped) encoder_ = -1;
            const std::string tail = log_tail();
            *error =
                "ffmpeg stopped taking frames: " + (tail != NO_MESSAGE || !reaped ? tail : ending(status));
            return false;
        }
        at += wrote;
        left -= static_cast<size_t>(wrote);
    }
    return true;
}

bool VideoEncoder::finish(const std::string& wav, const std::string& out, std::string* error) {
    close(pipe_);
    pipe_ = -1;
    const pid_t encoder = encoder_;
    encoder_ = -1;
    if (!wait_for(encoder, "encoding the pictures", error)) return false;

    // ffmpeg's options, an option and its value a pair.
    // clang-format off
    const std::vector<std::string> args = {
        "-hide_banner", "-loglevel", "error", "-y",
        "-i", pictures_path_, "-i", wav,
        "-map", "0:v", "-map", "1:a", "-c:v", "copy", "-c:a", "aac", "-b:a", AUDIO_BITRATE,
        "-movflags", "+faststart", out};
    // clang-format on
    pid_t muxer = -1;
    if (!spawn_ffmpeg(args, -1, log_path_, &muxer, error)) return false;
    return wait_for(muxer, "adding the sound", error);
}

bool VideoEncoder::finish_pictures(std::string* error) {
    close(pipe_);
    pipe_ = -1;
    const pid_t encoder = encoder_;
    encoder_ = -1;
    return wait_for(encoder, "encoding the pictures", error);
}

bool VideoEncoder::wait_for(pid_t child, const char* step, std::string* error) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno == EINTR && interrupt_signal() != 0) {
            stop(child);
            return false;
        }
        if (errno != EINTR) {
            *error = std::string("lost ffmpeg while ") + step + ": " + std::strerror(errno);
            return false;
        }
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    const std::string tail = log_tail();
    *error =
        std::string("ffmpeg failed while ") + step + ": " + (tail != NO_MESSAGE ? tail : why_ended(status));
    return false;
}

// With no word from ffmpeg (its log in the working folder may have failed
// too), a full working folder is the likely reason, and said so.
std::string VideoEncoder::why_ended(int status) const {
    struct statvfs disk {};
    if (statvfs(work_dir_.c_str(), &disk) == 0 && disk.f_bavail * disk.f_bsize < NEARLY_FULL_BYTES)
        return "no space left in " + work_dir_ + " (" + ending(status) + ")";
    return ending(status);
}

std::string VideoEncoder::log_tail() const {
    std::ifstream log(log_path_);
    std::string line;
    std::string last = NO_MESSAGE;
    while (std::getline(log, line))
        if (!line.empty()) last = line;
    return last;
}
