// The capture loop: the demo's frames on a virtual run (stream/virtual_run.h),
// frame k drawn at floor(k x 1000 / fps) ms of its clock with the sound mixed
// up to that moment, each frame read back into the outputs the options ask
// for. Nothing depends on how fast this machine draws.
#include "tools/capture/capture.h"

#include <GL/gl.h>
#include <SDL.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "demo/runtime.h"
#include "stream/frame_schedule.h"
#include "stream/output.h"
#include "stream/virtual_run.h"
#include "stream/wav_output.h"
#include "tools/capture/contact_sheet.h"
#include "tools/capture/frame_timing.h"
#include "tools/capture/offscreen.h"
#include "tools/capture/picture.h"
#include "tools/capture/progress.h"
#include "tools/capture/song_course.h"
#include "tools/capture/video_encoder.h"
#include "tools/capture/wav_segment.h"

namespace {

constexpr int32_t TIMING_EMPTY_FRAMES = 120;
constexpr double BYTES_PER_MB = 1e6;

bool report(const std::string& what, const std::string& why) {
    progress_interrupt();
    std::fprintf(stderr, "glimmerfall-capture: %s: %s\n", what.c_str(), why.c_str());
    return false;
}

// The demo reaches these through plain function pointers, hence file scope.
std::string work_wav;
int32_t select_wav_output() {
    if (virtual_run_select_output() == 0) {
        report(work_wav, device_error != nullptr ? device_error : "cannot install the WAV output");
        return 0;
    }
    return 1;
}

bool sound_failed() {
    return report(work_wav, device_error != nullptr ? device_error : "cannot write the sound");
}

// A private folder for the whole song's sound, the picture-only video and
// ffmpeg's log; removed with everything in it when the capture ends.
class WorkDir {
public:
    bool create() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern =
            std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/glimmerfall-capture.XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr)
            return report(pattern, std::string("cannot create: ") + std::strerror(errno));
        path_ = pattern;
        return true;
    }
    ~WorkDir() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// "OUT.mp4: 25.3 MB (25301234 bytes)", or nothing when it cannot be read.
std::string size_note(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return "";
    char text[64];
    std::snprintf(text, sizeof text, ": %.1f MB (%lld bytes)",
                  static_cast<double>(info.st_size) / BYTES_PER_MB, static_cast<long long>(info.st_size));
    return path + text;
}

bool ensure_folder(const std::string& dir) {
    if (mkdir(dir.c_str(), 0777) == 0 || errno == EEXIST) {
        struct stat info {};
        if (stat(dir.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return true;
        return report(dir, "exists and is not a folder");
    }
    return report(dir, std::string("cannot create folder: ") + std::strerror(errno));
}

// The output files: probed at the start, so that a long capture does not end
// in a file that cannot be written, and those the probe created removed again
// unless the capture succeeds, so that a failed run leaves no empty file
// behind under a name the user asked for.
class OutputFiles {
public:
    bool probe(const std::string& path) {
        struct stat info {};
        const bool existed = stat(path.c_str(), &info) == 0;
        std::FILE* file = std::fopen(path.c_str(), "ab");
        if (file == nullptr) return report(path, std::string("cannot create: ") + std::strerror(errno));
        std::fclose(file);
        if (!existed) created_.push_back(path);
        return true;
    }
    void keep() { created_.clear(); }
    ~OutputFiles() {
        for (const std::string& path : created_) std::remove(path.c_str());
    }

private:
    std::vector<std::string> created_;
};

// Positions waiting for their picture: the first frame at or after each.
class PositionQueue {
public:
    explicit PositionQueue(std::vector<int32_t> positions) : positions_(std::move(positions)) {}
    // The positions (ascending) that a frame at `position` is the first for.
    std::vector<int32_t> take(int32_t position) {
        std::vector<int32_t> taken;
        while (next_ < positions_.size() && positions_[next_] <= position)
            taken.push_back(positions_[next_++]);
        return taken;
    }
    bool done() const { return next_ == positions_.size(); }

private:
    std::vector<int32_t> positions_;
    size_t next_ = 0;
};

// Which frames the capture draws and records, worked out from the song's course.
struct CapturePlan {
    int64_t first_recorded = -1;
    int64_t last = -1;      // the last frame drawn
    int64_t end_tick = -1;  // the first tick past the range
};

// Whether a frame at `position`, hearing `tick`, is past the range. At a low
// frame rate no frame may hear the first tick past it (at 1 frame a second
// the demo's song passes position 1847 on tick 7296 and frame 146 hears tick
// 7300), and the tick a frame hears after it may be back in the range where a
// song loops past its end: that frame ends the capture all the same.
bool past_range(const CapturePlan& plan, int32_t last_position, int64_t tick, int32_t position) {
    return position > last_position || tick >= plan.end_tick;
}

// `last_position` is where the range ends: --to, or the demo's own end. The
// course holds one second of ticks past that end: the widest step between
// two frames, at 1 frame a second.
bool plan_frames(const CaptureOptions& options, int32_t last_position, const std::vector<int32_t>& course,
                 const std::vector<int32_t>& pictures, CapturePlan* plan, std::string* error) {
    PositionQueue wanted(pictures);
    const bool pictures_only = capture_pictures_only(options);
    plan->end_tick = static_cast<int64_t>(song_course_end(course, last_position));
    int32_t position = 0;
    for (int64_t k = 0;; ++k) {
        const int64_t tick = frame_heard_tick(k, options.fps);
        if (tick >= static_cast<int64_t>(course.size())) {
            *error = "the course of the song ends at tick " + std::to_string(course.size()) +
                     ", before frame " + std::to_string(k) + " hears tick " + std::to_string(tick);
            return false;
        }
        position = course[static_cast<size_t>(tick)];
        if (plan->first_recorded < 0 && position >= options.from) plan->first_recorded = k;
        wanted.take(position);
        if (past_range(*plan, last_position, tick, position) || (pictures_only && wanted.done())) {
            plan->last = k;
            break;
        }
    }
    const int32_t missed = plan->first_recorded < 0 ? options.from
                           : wanted.done()          ? -1
                                                    : wanted.take(INT32_MAX).front();
    if (missed < 0) return true;
    *error = "position " + std::to_string(missed) + " is not reached: the " +
             (last_position < CAPTURE_LAST_POSITION ? "range" : "demo") + " ends at position " +
             std::to_string(position);
    return false;
}

class Capture {
public:
    explicit Capture(const CaptureOptions& options)
        : o_(options),
          last_position_(std::min(options.to, CAPTURE_LAST_POSITION)),
          at_(options.at),
          sheet_(sheet_positions(options)),
          picture_(DEMO_FRAME_WIDTH * options.scale, DEMO_FRAME_HEIGHT * options.scale) {}

    int run();

private:
    static std::vector<int32_t> sheet_positions(const CaptureOptions& options) {
        std::vector<int32_t> positions;
        if (!options.contact_sheet_path.empty())
            for (int32_t order = 0; order < CONTACT_ORDERS; ++order)
                positions.push_back(contact_position(order));
        return positions;
    }

    bool prepare_outputs();
    bool start_demo();
    bool draw_frame(int64_t k, int32_t* quit);
    bool record(int64_t k, int32_t position);
    void time_empty_frames();
    bool finish_outputs();

    const CaptureOptions& o_;
    const int32_t last_position_;  // the demo ends after the first frame past 1847 anyway
    OutputFiles outputs_;
    WorkDir work_;
    CapturePlan plan_;
    PositionQueue at_;
    PositionQueue sheet_;
    std::vector<Picture> thumbnails_;
    std::unique_ptr<VideoEncoder> video_;
    FrameTiming timing_;
    Picture picture_;  // the frame as drawn: scale x 640 by scale x 480
    int64_t last_drawn_ = -1;
    bool demo_started_ = false;
};

bool Capture::prepare_outputs() {
    if (!o_.contact_sheet_path.empty() &&
        (o_.from > contact_position(0) || last_position_ < contact_position(CONTACT_ORDERS - 1)))
        return report("--contact-sheet",
                      "needs --from " + std::to_string(contact_position(0)) + " or earlier and --to " +
                          std::to_string(contact_position(CONTACT_ORDERS - 1)) + " or later");
    if (!o_.png_dir.empty() && !ensure_folder(o_.png_dir)) return false;
    if (!o_.every_frame_dir.empty() && !ensure_folder(o_.every_frame_dir)) return false;
    for (const std::string* path : {&o_.wav_path, &o_.video_path, &o_.contact_sheet_path})
        if (!path->empty() && !outputs_.probe(*path)) return false;
    if (!work_.create()) return false;
    work_wav = work_.path() + "/song.wav";
    return true;
}

bool Capture::start_demo() {
    // The capture never plays through a sound card; the dummy driver keeps
    // SDL from opening one (or complaining that there is none).
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    virtual_run_prepare(o_.fps, work_wav.c_str());
    demo_clock = virtual_run_clock_ms;
    demo_pixel_scale = o_.scale;
    DemoOptions demo;
    demo.windowed = true;
    demo.select_output = select_wav_output;
    demo.module_path = o_.song.c_str();
    // demo_start names the file or part that failed itself.
    if (demo_start(demo) == 0) return false;
    demo_started_ = true;
    // The window stays 640 x 480; a larger frame is drawn off screen. At
    // scale 1 the window itself is drawn into, exactly as the demo does.
    std::string error;
    if (o_.scale > 1 && !offscreen_bind(picture_.width, picture_.height, &error))
        return report("--scale " + std::to_string(o_.scale), error);

    std::vector<int32_t> course;
    if (!song_course(last_position_, VIRTUAL_TICKS_PER_SECOND, &course, &error))
        return report(o_.song, error);
    std::vector<int32_t> pictures = o_.at;
    const auto& sheet = sheet_positions(o_);
    pictures.insert(pictures.end(), sheet.begin(), sheet.end());
    std::sort(pictures.begin(), pictures.end());
    return plan_frames(o_, last_position_, course, pictures, &plan_, &error) || report(o_.song, error);
}

void Capture::time_empty_frames() {
    for (int32_t i = 0; i < TIMING_EMPTY_FRAMES; ++i) {
        const double start = timing_now_ms();
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        SDL_GL_SwapBuffers();
        glFinish();
        timing_.add_empty(timing_now_ms() - start);
    }
}

bool Capture::draw_frame(int64_t k, int32_t* quit) {
    VirtualFrame heard{};
    if (!virtual_run_frame(k, &heard)) return sound_failed();
    const int32_t position = heard.position;

    const bool recorded = k >= plan_.first_recorded;
    const bool timed = o_.timing && recorded;
    demo_drain_events();
    const double start = timing_now_ms();
    demo_draw_frame(FrameSource::VIRTUAL);
    double ms = 0.0;
    if (timed) {
        glFinish();
        ms = timing_now_ms() - start;
    }
    if (recorded && !record(k, position)) return false;
    const double swap_start = timing_now_ms();
    *quit = demo_finish_frame(position);
    if (timed) {
        glFinish();
        timing_.add_frame(position / 100, ms + timing_now_ms() - swap_start);
    }
    last_drawn_ = k;
    if (past_range(plan_, last_position_, heard.tick, position)) *quit = 1;
    return true;
}

bool Capture::record(int64_t k, int32_t position) {
    const std::vector<int32_t> at = at_.take(position);
    const std::vector<int32_t> sheet = sheet_.take(position);
    const bool wanted = !at.empty() || !sheet.empty() || !o_.every_frame_dir.empty() || video_ != nullptr;
    if (!wanted) return true;
    picture_read_back(&picture_);
    std::string error;
    for (const int32_t p : at) {
        const std::string path = o_.png_dir + "/" + std::to_string(p) + ".png";
        if (!picture_write_png(picture_, path, &error)) return report(path, error);
    }
    for (size_t i = 0; i < sheet.size(); ++i)
        thumbnails_.push_back(picture_shrink(picture_, CONTACT_SHRINK * o_.scale));
    if (!o_.every_frame_dir.empty()) {
        char name[32];
        std::snprintf(name, sizeof name, "/%06lld.png", static_cast<long long>(k));
        const std::string path = o_.every_frame_dir + name;
        if (!picture_write_png(picture_, path, &error)) return report(path, error);
    }
    if (video_ != nullptr && !video_->add_frame(picture_, &error)) return report(o_.video_path, error);
    return true;
}

bool Capture::finish_outputs() {
    std::string failed;
    std::string error;
    const int64_t first = frame_first_sample(plan_.first_recorded, o_.fps);
    const int64_t end = frame_first_sample(last_drawn_ + 1, o_.fps);
    std::string wav = o_.wav_path;
    if (!o_.video_path.empty() && wav.empty()) wav = work_.path() + "/sound.wav";
    if (!wav.empty() && !wav_copy_segment(work_wav, wav, first, end, &failed, &error))
        return report(failed, error);
    if (video_ != nullptr && !video_->finish(wav, o_.video_path, &error)) return report(o_.video_path, error);
    if (!o_.contact_sheet_path.empty()) {
        if (!picture_write_png(contact_sheet(thumbnails_), o_.contact_sheet_path, &error))
            return report(o_.contact_sheet_path, error);
    }
    if (o_.timing) timing_.print(stdout);
    return true;
}

int Capture::run() {
    if (!prepare_outputs() || !start_demo()) {
        if (demo_started_) demo_stop();
        return 1;
    }
    if (!o_.video_path.empty()) {
        video_ = std::make_unique<VideoEncoder>(work_.path(), o_.fps);
        std::string error;
        if (!video_->start(picture_.width, picture_.height, o_.video_width, o_.video_height, &error)) {
            report(o_.video_path, error);
            demo_stop();
            return 1;
        }
    }
    if (o_.timing) time_empty_frames();

    Progress progress(stderr, isatty(STDERR_FILENO) != 0, plan_.last + 1);
    bool ok = true;
    int32_t quit = 0;
    for (int64_t k = 0; quit == 0; ++k) {
        ok = draw_frame(k, &quit);
        if (!ok) break;
        progress.frame_done();
        if (capture_pictures_only(o_) && at_.done() && sheet_.done()) break;
    }
    // The sound goes on to the end of the last frame's time on screen.
    ok = ok && (virtual_run_mix_until(frame_first_sample(last_drawn_ + 1, o_.fps)) || sound_failed());
    demo_stop();  // closes the WAV file and fixes its header
    if (ok && wav_output_good() == 0)
        ok = report(work_wav, device_error != nullptr ? device_error : "cannot finish the sound");
    ok = ok && finish_outputs();
    if (!ok) return 1;
    outputs_.keep();
    progress.finish(o_.video_path.empty() ? "" : size_note(o_.video_path));
    return 0;
}

}  // namespace

int capture_run(const CaptureOptions& options) {
    Capture capture(options);
    return capture.run();
}
