// The video: frames piped raw to ffmpeg while the capture runs (H.264 into a
// working file), then muxed with the finished WAV (AAC) into the output. The
// sound is only complete when the last frame is drawn, hence two steps.
//
// Settings for a video site: H.264 High profile, yuv420p with BT.709
// colours, CRF 18, AAC at 192 kb/s, the index at the front of the file. A
// video frame of another size than the pictures gets them fitted in, centred
// on black, by ffmpeg's lanczos scaler.
//
// ffmpeg's own messages go to a log in the working folder; a failure is
// reported as one line carrying the last line of that log.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "platform/child_process.h"
#include "stream/frame_schedule.h"
#include "tools/capture/picture.h"

class VideoEncoder {
public:
    // `work_dir` holds ffmpeg's log and the picture-only file, unless
    // `pictures_path` names another place for it. `threads`: the encoder's
    // threads, 0 for ffmpeg's own choice; `preset`: x264's.
    VideoEncoder(std::string work_dir, FrameRate fps, std::string preset, std::string pictures_path = "",
                 int32_t threads = 0);
    ~VideoEncoder();
    VideoEncoder(const VideoEncoder&) = delete;
    VideoEncoder& operator=(const VideoEncoder&) = delete;

    // The picture-only file's comment tag, written by start().
    void set_comment(std::string comment) { comment_ = std::move(comment); }
    // Pictures of width x height go in; the video's frame is video_width x
    // video_height (the pictures' own size when 0).
    bool start(int32_t width, int32_t height, int32_t video_width, int32_t video_height, std::string* error);
    bool add_frame(const Picture& picture, std::string* error);
    // Ends the picture stream and muxes it with `wav` into `out`.
    bool finish(const std::string& wav, const std::string& out, std::string* error);
    // Ends the picture stream, which is then the whole output.
    bool finish_pictures(std::string* error);

private:
    bool wait_for(PlatChild child, const char* step, std::string* error);
    std::string log_tail() const;
    std::string why_ended(const PlatChildEnd& end) const;

    std::string work_dir_;
    std::string pictures_path_;
    std::string log_path_;
    FrameRate fps_;
    std::string preset_;
    std::string comment_;
    int32_t threads_;
    PlatChild encoder_;
    int pipe_ = -1;
};
