#include "tools/capture/video_encoder.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <vector>

#include "platform/ending_signals.h"
#include "platform/file_io.h"
#include "tools/capture/interrupt.h"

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

// Starts ffmpeg with `args`; its standard input is `stdin_fd` (or the null
// device when -1) and its standard error goes to `log_path`.
bool spawn_ffmpeg(const std::vector<std::string>& args, int stdin_fd, const std::string& log_path,
                  PlatChild* child, std::string* error) {
    PlatChildLaunch launch;
    launch.program = FFMPEG;
    launch.search_path = true;
    launch.arguments = args;
    launch.input = stdin_fd;
    launch.errors = log_path;
    launch.errors_append = true;
    const int result = plat_child_start(launch, child);
    if (result != 0) {
        *error = std::string("cannot run ffmpeg: ") + std::strerror(result);
        return false;
    }
    return true;
}

// How a child that ended badly ended, when not by an error ffmpeg logged.
std::string ending(const PlatChildEnd& end) { return plat_child_ending(end); }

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
    if (pipe_ >= 0) plat_close(pipe_);
    if (encoder_.id >= 0) plat_child_stop(encoder_);
}

bool VideoEncoder::start(int32_t width, int32_t height, int32_t video_width, int32_t video_height,
                         std::string* error) {
    // A dead encoder must show up as a failed write, not kill the capture.
    plat_ignore_broken_pipe();
    int fds[2];
    if (plat_pipe(fds, false) != 0) {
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
    plat_close(fds[0]);
    if (!started) {
        plat_close(fds[1]);
        encoder_ = PlatChild();
        return false;
    }
    pipe_ = fds[1];
    return true;
}

bool VideoEncoder::add_frame(const Picture& picture, std::string* error) {
    const uint8_t* at = picture.rgb.data();
    size_t left = picture.rgb.size();
    while (left > 0) {
        const int64_t wrote = plat_write(pipe_, at, left);
        if (wrote < 0 && errno == EINTR) {
            if (interrupt_signal() != 0) return false;
            continue;
        }
        if (wrote < 0) {
            // It has ended: say how.
            PlatChildEnd end;
            const bool reaped = plat_child_wait(encoder_, true, &end) == 1;
            if (reaped) encoder_ = PlatChild();
            const std::string tail = log_tail();
            *error = "ffmpeg stopped taking frames: " + (tail != NO_MESSAGE || !reaped ? tail : ending(end));
            return false;
        }
        at += wrote;
        left -= static_cast<size_t>(wrote);
    }
    return true;
}

bool VideoEncoder::finish(const std::string& wav, const std::string& out, std::string* error) {
    plat_close(pipe_);
    pipe_ = -1;
    const PlatChild encoder = encoder_;
    encoder_ = PlatChild();
    if (!wait_for(encoder, "encoding the pictures", error)) return false;

    // ffmpeg's options, an option and its value a pair.
    // clang-format off
    const std::vector<std::string> args = {
        "-hide_banner", "-loglevel", "error", "-y",
        "-i", pictures_path_, "-i", wav,
        "-map", "0:v", "-map", "1:a", "-c:v", "copy", "-c:a", "aac", "-b:a", AUDIO_BITRATE,
        "-movflags", "+faststart", out};
    // clang-format on
    PlatChild muxer;
    if (!spawn_ffmpeg(args, -1, log_path_, &muxer, error)) return false;
    return wait_for(muxer, "adding the sound", error);
}

bool VideoEncoder::finish_pictures(std::string* error) {
    plat_close(pipe_);
    pipe_ = -1;
    const PlatChild encoder = encoder_;
    encoder_ = PlatChild();
    return wait_for(encoder, "encoding the pictures", error);
}

bool VideoEncoder::wait_for(PlatChild child, const char* step, std::string* error) {
    PlatChildEnd end;
    while (plat_child_wait(child, true, &end) < 0) {
        if (errno == EINTR && interrupt_signal() != 0) {
            plat_child_stop(child);
            return false;
        }
        if (errno != EINTR) {
            *error = std::string("lost ffmpeg while ") + step + ": " + std::strerror(errno);
            return false;
        }
    }
    if (end.exited && end.status == 0) return true;
    const std::string tail = log_tail();
    *error = std::string("ffmpeg failed while ") + step + ": " + (tail != NO_MESSAGE ? tail : why_ended(end));
    return false;
}

// With no word from ffmpeg (its log in the working folder may have failed
// too), a full working folder is the likely reason, and said so.
std::string VideoEncoder::why_ended(const PlatChildEnd& end) const {
    const int64_t free = plat_free_bytes(work_dir_.c_str());
    if (free >= 0 && static_cast<uint64_t>(free) < NEARLY_FULL_BYTES)
        return "no space left in " + work_dir_ + " (" + ending(end) + ")";
    return ending(end);
}

std::string VideoEncoder::log_tail() const {
    std::ifstream log(log_path_);
    std::string line;
    std::string last = NO_MESSAGE;
    while (std::getline(log, line))
        if (!line.empty()) last = line;
    return last;
}
