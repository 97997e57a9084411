// The video: frames piped raw to ffmpeg while the capture runs (H.264 into a
// working file), then muxed with the finished WAV (AAC) into the output. The
// sound is only complete when the last frame is drawn, hence two steps.
//
// ffmpeg's own messages go to a log in the working folder; a failure is
// reported as one line carrying the last line of that log.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "tools/capture/picture.h"

class VideoEncoder {
public:
    // `work_dir` holds the picture-only file and ffmpeg's log.
    VideoEncoder(std::string work_dir, int32_t fps);
    ~VideoEncoder();
    VideoEncoder(const VideoEncoder&) = delete;
    VideoEncoder& operator=(const VideoEncoder&) = delete;

    bool start(int32_t width, int32_t height, std::string* error);
    bool add_frame(const Picture& picture, std::string* error);
    // Ends the picture stream and muxes it with `wav` into `out`.
    bool finish(const std::string& wav, const std::string& out, std::string* error);

private:
    bool wait_for(pid_t child, const char* step, std::string* error);
    std::string log_tail() const;

    std::string work_dir_;
    std::string pictures_path_;
    std::string log_path_;
    int32_t fps_;
    pid_t encoder_ = -1;
    int pipe_ = -1;
};
