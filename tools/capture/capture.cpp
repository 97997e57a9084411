// The capture loop: the demo's frames on a virtual run (stream/virtual_run.h),
// frame k drawn at floor(k x 1000 / fps) ms of its clock with the sound mixed
// up to that moment, each frame read back into the outputs the options ask
// for. Nothing depends on how fast this machine draws.
#include "tools/capture/capture.h"

#include <GL/gl.h>
#include <SDL.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "demo/data_files.h"
#include "demo/runtime.h"
#include "platform/child_process.h"
#include "platform/file_io.h"
#include "stream/frame_schedule.h"
#include "stream/output.h"
#include "stream/virtual_run.h"
#include "stream/wav_output.h"
#include "tools/capture/capture_plan.h"
#include "tools/capture/contact_sheet.h"
#include "tools/capture/frame_hash.h"
#include "tools/capture/frame_timing.h"
#include "tools/capture/inputs.h"
#include "tools/capture/interrupt.h"
#include "tools/capture/join_pieces.h"
#include "tools/capture/offscreen.h"
#include "tools/capture/output_files.h"
#include "tools/capture/parallel.h"
#include "tools/capture/picture.h"
#include "tools/capture/piece_record.h"
#include "tools/capture/progress.h"
#include "tools/capture/segments.h"
#include "tools/capture/song_course.h"
#include "tools/capture/trail_clip.h"
#include "tools/capture/video_encoder.h"
#include "tools/capture/wav_segment.h"

namespace {

constexpr int32_t TIMING_EMPTY_FRAMES = 120;
constexpr double BYTES_PER_MB = 1e6;

// Once a signal has come, whatever it broke is no news: the one line said
// at the end is about the signal.
bool report(const std::string& what, const std::string& why) {
    if (interrupt_signal() != 0) return false;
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

// "OUT.mp4: 25.3 MB (25301234 bytes)", or nothing when it cannot be read.
std::string size_note(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return "";
    char text[64];
    std::snprintf(text, sizeof text, ": %.1f MB (%lld bytes)",
                  static_cast<double>(info.st_size) / BYTES_PER_MB, static_cast<long long>(info.st_size));
    return path + text;
}

class Capture {
public:
    explicit Capture(const CaptureOptions& options)
        : o_(options),
          at_(options.at),
          moments_(options.at_us, options.fps),
          sheet_(capture_sheet_positions(options)),
          picture_(DEMO_FRAME_WIDTH * options.scale, DEMO_FRAME_HEIGHT * options.scale) {}
    ~Capture() {
        if (demo_started_) demo_stop();
    }

    // Whether this capture's range is drawn by segment processes (or joined
    // from pieces made so).
    bool parallel() const {
        const bool worth_it =
            !o_.video_path.empty() || !o_.every_frame_dir.empty() || !o_.frame_hashes_path.empty();
        return !o_.join.empty() || (jobs_ > 1 && o_.segments == 0 && worth_it &&
                                    o_.contact_sheet_path.empty() && !o_.timing && segment_count() > 1);
    }

    int32_t segment_count() const {
        if (!o_.join.empty()) return static_cast<int32_t>(o_.join.size());
        return segments_count(plan_.span.last - plan_.span.first + 1, jobs_);
    }

    // 0, 1 after a failure, or 128 + the signal that stopped it.
    int run();

private:
    bool prepare_outputs();
    bool start_demo();
    void choose_frames();
    bool pictures_done() const { return at_.done() && moments_.done() && sheet_.done(); }
    int run_frames();
    int run_segments();
    bool draw_frame(int64_t k, int32_t* quit);
    bool record(int64_t k, int32_t position);
    bool write_png(const Picture& picture, const std::string& path);
    void time_empty_frames();
    bool end_sound(int64_t end_frame);
    bool copy_sound(const std::string& to, int64_t end_frame);
    bool finish_pictures(const std::string& wav);
    int finish(bool ok, Progress& progress);
    int failed() { return interrupt_signal() != 0 ? stopped(interrupt_signal()) : 1; }
    int stopped(int signal);
    int64_t pictures_on_disk() const;

    const CaptureOptions& o_;
    PictureFolders folders_;  // destroyed last, after every file in them is closed
    OutputFiles outputs_;
    std::string wav_out_;  // where --wav, --video ... are written until the end
    std::string video_out_;
    std::string sheet_out_;
    std::string hashes_out_;
    WorkDir work_;
    CapturePlan plan_;
    PositionQueue at_;
    MomentQueue moments_;
    PositionQueue sheet_;
    std::vector<Picture> thumbnails_;
    std::unique_ptr<VideoEncoder> video_;
    FrameHashFile hashes_;
    FrameTiming timing_;
    Picture picture_;  // the frame as drawn: scale x 640 by scale x 480
    int64_t last_drawn_ = -1;
    uint64_t song_hash_ = 0;  // of the song's bytes
    const int32_t jobs_ = o_.jobs > 0 ? o_.jobs : segments_default_jobs();
    int64_t recorded_ = 0;          // frames recorded so far
    int64_t pictures_written_ = 0;  // --png files, kept whatever happens
    std::vector<Segment> kept_;     // the frames the segments' processes recorded
    bool demo_started_ = false;
};

bool Capture::prepare_outputs() {
    if (!o_.contact_sheet_path.empty() &&
        (o_.from > contact_position(0) ||
         std::min(o_.to, CAPTURE_LAST_POSITION) < contact_position(CONTACT_ORDERS - 1)))
        return report("--contact-sheet",
                      "needs --from " + std::to_string(contact_position(0)) + " or earlier and --to " +
                          std::to_string(contact_position(CONTACT_ORDERS - 1)) + " or later");
    std::string what;
    std::string error;
    if (!capture_check_inputs(o_, &what, &error)) return report(what, error);
    for (const std::string* dir : {&o_.png_dir, &o_.every_frame_dir})
        if (!dir->empty() && !folders_.ensure(*dir, &error)) return report(*dir, error);
    const std::pair<const std::string*, std::string*> files[] = {{&o_.wav_path, &wav_out_},
                                                                 {&o_.video_path, &video_out_},
                                                                 {&o_.contact_sheet_path, &sheet_out_},
                                                                 {&o_.frame_hashes_path, &hashes_out_}};
    for (const auto& [path, writing] : files)
        if (!path->empty() && !outputs_.add(*path, writing, &error)) return report(*path, error);
    if (!o_.frame_hashes_path.empty() && !hashes_.open(hashes_out_, &error))
        return report(o_.frame_hashes_path, error);
    if (!work_.create(&error)) return report("the working folder", error);
    work_wav = work_.path() + "/song.wav";
    return true;
}

// A song of the user's own that cannot be read, named with its option (the
// demo's start-up would only name the file); read without waiting on it, as
// the demo reads its data files.
bool song_readable(const std::string& song) {
    if (song == CAPTURE_DEFAULT_SONG) return true;
    const std::string path = demo_data_path(song.c_str());
    std::vector<uint8_t> bytes;
    std::string why;
    if (demo_data_read(path, 1, &bytes, &why)) return true;
    return report("--song " + song, why + (errno == ENOENT ? demo_data_places(song.c_str()) : std::string()));
}

// XXH64 of the song's bytes, for the record each piece of a segment keeps.
bool song_hash(const std::string& path, uint64_t* hash, std::string* why) {
    std::vector<uint8_t> bytes;
    if (!demo_data_read(path, SIZE_MAX, &bytes, why)) return false;
    *hash = frame_hash(bytes.data(), bytes.size());
    return true;
}

bool Capture::start_demo() {
    if (!song_readable(o_.song)) return false;
    // The capture never plays through a sound card; the dummy driver keeps
    // SDL from opening one (or complaining that there is none).
    plat_set_env("SDL_AUDIODRIVER", "dummy");
    virtual_run_prepare(o_.fps, work_wav.c_str());
    demo_clock = virtual_run_clock_ms;
    demo_pixel_scale = o_.scale;
    trail_clip = o_.clip_trail ? trail_clip_from_frame : nullptr;
    DemoOptions demo;
    demo.windowed = true;
    demo.select_output = select_wav_output;
    demo.module_path = o_.song.c_str();
    demo.program = "glimmerfall-capture";
    demo.default_signals = false;
    // demo_start names the file or part that failed itself.
    if (demo_start(demo) == 0) return false;
    demo_started_ = true;
    std::string error;
    if (!song_hash(demo_data_path(o_.song.c_str()), &song_hash_, &error)) return report(o_.song, error);
    // The window stays 640 x 480; a larger frame is drawn off screen. At
    // scale 1 the window itself is drawn into, exactly as the demo does.
    if (o_.scale > 1 && !offscreen_bind(picture_.width, picture_.height, &error))
        return report("--scale " + std::to_string(o_.scale), error);

    std::vector<int32_t> course;
    if (!song_course(std::min(o_.to, CAPTURE_LAST_POSITION), VIRTUAL_TICKS_PER_SECOND, demo_data_path(o_.song.c_str()),
                     &course, &error))
        return report(o_.song, error);
    if (!capture_plan_frames(o_, course, &plan_, &error)) {
        progress_interrupt();
        std::fprintf(stderr, "glimmerfall-capture: %s\n", error.c_str());
        return false;
    }
    return true;
}

// The frames recorded and the first one drawn (capture_plan.h); the pictures
// whose first frame comes before the segment are another's.
void Capture::choose_frames() {
    capture_plan_choose(o_, &plan_);
    if (plan_.span.first > 0) {
        const int32_t before = capture_plan_position_before(plan_);
        at_.take(before);
        sheet_.take(before);
        moments_.take(plan_.span.first - 1);
    }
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
    const Segment& span = plan_.span;
    if (!capture_plan_draws(plan_, k)) {
        demo_skip_frame(FrameSource::VIRTUAL);
        if (k >= span.first) ++recorded_;  // its sound, at least
        last_drawn_ = k;
        if (k >= span.last || capture_plan_past_range(plan_, k, heard.tick, position)) *quit = 1;
        return true;
    }

    const bool recorded = k >= span.first;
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
    if (recorded) ++recorded_;
    const double swap_start = timing_now_ms();
    *quit = demo_finish_frame(position);
    if (timed) {
        glFinish();
        timing_.add_frame(position / 100, ms + timing_now_ms() - swap_start);
    }
    last_drawn_ = k;
    if (k >= span.last || capture_plan_past_range(plan_, k, heard.tick, position)) *quit = 1;
    return true;
}

// A picture the user keeps whatever happens later; one the disk could not
// take whole is removed.
bool Capture::write_png(const Picture& picture, const std::string& path) {
    std::string error;
    if (!picture_write_png(picture, path, &error)) {
        std::remove(path.c_str());
        return report(path, error);
    }
    return true;
}

bool Capture::record(int64_t k, int32_t position) {
    const std::vector<int32_t> at = at_.take(position);
    const std::vector<int64_t> moments = moments_.take(k);
    const std::vector<int32_t> sheet = sheet_.take(position);
    const bool wanted = !at.empty() || !moments.empty() || !sheet.empty() || !o_.every_frame_dir.empty() ||
                        video_ != nullptr || !o_.frame_hashes_path.empty();
    if (!wanted) return true;
    picture_read_back(&picture_);
    std::string error;
    if (!o_.frame_hashes_path.empty() &&
        !hashes_.add(k, position, frame_hash(picture_.rgb.data(), picture_.rgb.size()), &error))
        return report(o_.frame_hashes_path, error);
    std::vector<std::string> names;
    for (const int32_t p : at) names.push_back(std::to_string(p));
    for (const int64_t us : moments) names.push_back(capture_moment_name(us));
    for (const std::string& name : names) {
        if (!write_png(picture_, o_.png_dir + "/" + name + ".png")) return false;
        ++pictures_written_;
    }
    for (size_t i = 0; i < sheet.size(); ++i)
        thumbnails_.push_back(picture_shrink(picture_, CONTACT_SHRINK * o_.scale));
    if (!o_.every_frame_dir.empty()) {
        char name[32];
        std::snprintf(name, sizeof name, "/%06lld.png", static_cast<long long>(k));
        if (!write_png(picture_, o_.every_frame_dir + name)) return false;
    }
    if (video_ != nullptr && !video_->add_frame(picture_, &error)) return report(o_.video_path, error);
    return true;
}

// The sound mixed on to the start of frame `end_frame` (the end of the last
// frame's time on screen), and the demo stopped, which closes the whole
// song's WAV file and fixes its header.
bool Capture::end_sound(int64_t end_frame) {
    bool ok = virtual_run_mix_until(frame_first_sample(end_frame, o_.fps)) || sound_failed();
    demo_stop();
    demo_started_ = false;
    if (ok && wav_output_good() == 0)
        ok = report(work_wav, device_error != nullptr ? device_error : "cannot finish the sound");
    return ok;
}

// The recorded frames' sound, from the first of the span to `end_frame`, cut
// from the whole song's into `to`.
bool Capture::copy_sound(const std::string& to, int64_t end_frame) {
    std::string failed;
    std::string error;
    if (wav_copy_segment(work_wav, to, frame_first_sample(plan_.span.first, o_.fps),
                         frame_first_sample(end_frame, o_.fps), &failed, &error))
        return true;
    return report(failed == wav_out_ ? o_.wav_path : failed, error);
}

// What the frames drawn here leave to make: the sound, the video, the sheet.
bool Capture::finish_pictures(const std::string& wav) {
    std::string error;
    if (!wav.empty() && !copy_sound(wav, last_drawn_ + 1)) return false;
    if (video_ != nullptr && o_.segments > 0 && !video_->finish_pictures(&error))
        return report(o_.video_path, error);
    if (video_ != nullptr && o_.segments == 0 && !video_->finish(wav, video_out_, &error))
        return report(o_.video_path, error);
    if (!o_.contact_sheet_path.empty() && !picture_write_png(contact_sheet(thumbnails_), sheet_out_, &error))
        return report(o_.contact_sheet_path, error);
    return true;
}

// The end of every run, drawn here or in segments: the frame hashes closed,
// the outputs renamed over their names, the report and the last line; or
// the one line after a signal.
int Capture::finish(bool ok, Progress& progress) {
    std::string failed;
    std::string error;
    if (ok && !o_.frame_hashes_path.empty() && !hashes_.close(&error))
        ok = report(o_.frame_hashes_path, error);
    if (interrupt_signal() != 0) return stopped(interrupt_signal());
    if (ok && !outputs_.commit(&failed, &error)) ok = report(failed, error);
    if (!ok) return 1;
    if (o_.timing) timing_.print(stdout);
    progress.finish(o_.video_path.empty() ? "" : size_note(o_.video_path));
    return 0;
}

// The --png pictures that the segments' processes wrote.
int64_t Capture::pictures_on_disk() const {
    int64_t n = 0;
    for (const int32_t p : o_.at)
        n += std::filesystem::exists(o_.png_dir + "/" + std::to_string(p) + ".png") ? 1 : 0;
    for (const int64_t us : o_.at_us)
        n += std::filesystem::exists(o_.png_dir + "/" + capture_moment_name(us) + ".png") ? 1 : 0;
    return n;
}

// "frames 0 to 590, 815 to 1584 and 1666", the runs next to one another as one.
std::string frame_ranges(const std::vector<Segment>& runs) {
    std::vector<Segment> merged;
    for (const Segment& run : runs) {
        if (run.last < run.first) continue;
        if (!merged.empty() && run.first == merged.back().last + 1)
            merged.back().last = run.last;
        else
            merged.push_back(run);
    }
    const bool one = merged.size() == 1 && merged[0].first == merged[0].last;
    std::string text = one ? "frame " : "frames ";
    for (size_t i = 0; i < merged.size(); ++i) {
        text += i == 0 ? "" : i + 1 == merged.size() ? " and " : ", ";
        text += std::to_string(merged[i].first);
        if (merged[i].last != merged[i].first) text += " to " + std::to_string(merged[i].last);
    }
    return text;
}

// The one line after a signal: what is kept and what is not.
int Capture::stopped(int signal) {
    progress_interrupt();
    if (plan_.last < 0) {
        std::fprintf(stderr, "glimmerfall-capture: stopped by %s before the first frame\n",
                     interrupt_name(signal));
        return 128 + signal;
    }
    const Segment& span = plan_.span;
    // Each process records its frames in order from the first of its own.
    std::vector<Segment> kept = kept_;
    if (!parallel()) kept = {{span.first, span.first + recorded_ - 1}};
    std::vector<std::string> pictures;
    if (!o_.every_frame_dir.empty()) {
        int64_t n = 0;
        for (const Segment& run : kept) n += std::max<int64_t>(0, run.last - run.first + 1);
        if (n > 0)
            pictures.push_back(progress_count(n, "picture") + " written in " + o_.every_frame_dir + " (" +
                               frame_ranges(kept) + ")");
    }
    if (!o_.png_dir.empty()) {
        const int64_t n = parallel() ? pictures_on_disk() : pictures_written_;
        if (n > 0) pictures.push_back(progress_count(n, "picture") + " written in " + o_.png_dir);
    }
    std::string said;
    for (size_t i = 0; i < pictures.size(); ++i) said += (i == 0 ? "; kept the " : " and the ") + pictures[i];
    std::string removed;
    const std::vector<std::string> unfinished = outputs_.unfinished();
    for (const std::string* path :
         {&o_.video_path, &o_.wav_path, &o_.contact_sheet_path, &o_.frame_hashes_path})
        if (std::find(unfinished.begin(), unfinished.end(), *path) != unfinished.end())
            removed += (removed.empty() ? "" : ", ") + *path;
    if (!removed.empty()) said += "; removed the unfinished " + removed;
    std::fprintf(stderr, "glimmerfall-capture: stopped by %s after %lld of %s%s\n", interrupt_name(signal),
                 static_cast<long long>(recorded_),
                 progress_count(span.last - span.first + 1, "frame").c_str(), said.c_str());
    return 128 + signal;
}

int Capture::run() {
    // No thread runs yet: a signal breaks an opening that waits (a FIFO
    // named as an output, with no one reading it).
    interrupt_allow();
    const bool prepared = prepare_outputs();
    interrupt_hold();
    // Start-up reads its data files without waiting on them; the
    // threads it starts (llvmpipe's, SDL's) keep the signals blocked, and from
    // then on this thread takes them.
    const bool started = prepared && interrupt_signal() == 0 && start_demo();
    interrupt_allow();
    if (!started) return failed();
    choose_frames();
    return parallel() ? run_segments() : run_frames();
}

// The frames drawn here, one after another.
int Capture::run_frames() {
    const Segment& span = plan_.span;
    if (!o_.video_path.empty()) {
        // A segment's pictures are its whole output: they go straight there.
        // Beside other segments' processes the encoder takes as many threads
        // as the rasterizer.
        const int32_t threads = std::getenv(ProgressPipe::VARIABLE) == nullptr ? 0 : segments_threads();
        video_ = std::make_unique<VideoEncoder>(work_.path(), o_.fps, o_.preset,
                                                o_.segments > 0 ? video_out_ : "", threads);
        if (o_.segments > 0)
            video_->set_comment(
                piece_record_text(piece_record_of(o_, song_hash_, o_.segment, o_.segment_last, o_.segments)));
        std::string error;
        if (!video_->start(picture_.width, picture_.height, o_.video_width, o_.video_height, &error)) {
            report(o_.video_path, error);
            return failed();
        }
    }
    if (o_.timing) time_empty_frames();

    const int64_t first_drawn = capture_plan_first_frame(plan_);
    Progress progress(stderr, plat_is_terminal(PLAT_STDERR), span.last + 1 - first_drawn);
    ProgressPipe to_parent;
    bool ok = true;
    int32_t quit = 0;
    for (int64_t k = 0; quit == 0 && ok; ++k) {
        ok = interrupt_signal() == 0 && draw_frame(k, &quit);
        if (ok && k >= first_drawn) progress.frame_done();
        if (ok && k >= span.first) to_parent.frame_done();
        if (capture_pictures_only(o_) && pictures_done()) break;
    }
    ok = ok && end_sound(last_drawn_ + 1);
    std::string wav = wav_out_;
    if (!o_.video_path.empty() && o_.segments == 0 && wav.empty()) wav = work_.path() + "/sound.wav";
    ok = ok && finish_pictures(wav);
    return finish(ok, progress);
}

// --jobs and --join: the segments drawn by processes of their own (or the
// pieces given), the sound of the whole range mixed here, the pieces joined.
int Capture::run_segments() {
    const Segment& span = plan_.span;
    const std::vector<int32_t> recorded(plan_.positions.begin() + span.first, plan_.positions.end());
    const auto frames = static_cast<int64_t>(recorded.size());
    const bool joining = !o_.join.empty();
    const int32_t wanted = segment_count();
    const std::vector<Segment> parts = segments_split(span.first, recorded, wanted);
    std::string error;
    if (joining && static_cast<int32_t>(parts.size()) != wanted)
        return report("--join", "this range has only " + std::to_string(parts.size()) +
                                    " places to cut, not " + std::to_string(wanted)),
               1;

    std::vector<std::string> pieces;
    std::string what;
    if (joining && !join_order_pieces(o_, song_hash_, parts, &pieces, &what, &error))
        return report(what, error), failed();

    // The sound of the whole range, once, mixed without drawing.
    const std::string sound = wav_out_.empty() ? work_.path() + "/sound.wav" : wav_out_;
    // And its AAC track for the video, encoded here too, so that the join
    // after the segments only copies.
    const std::string track = work_.path() + "/sound.m4a";
    const auto mix_sound = [&] {
        const bool ok = end_sound(span.last + 1);
        last_drawn_ = span.first - 1;
        if (!ok || !copy_sound(sound, span.last + 1)) return false;
        std::string why;
        if (o_.video_path.empty() || parallel_encode_sound(sound, track, work_.path(), &why)) return true;
        if (!why.empty()) report(o_.video_path, why);
        return false;
    };

    std::vector<std::string> hashes;
    std::vector<int64_t> lengths;
    Progress progress(stderr, plat_is_terminal(PLAT_STDERR), frames);
    if (joining) {
        if (!mix_sound()) return failed();
        for (size_t i = 0; i < parts.size(); ++i) lengths.push_back(parts[i].last - parts[i].first + 1);
        for (int64_t i = 0; i < frames; ++i) progress.frame_done();
    } else {
        // Each process makes a run of segments, a piece; the sound is mixed
        // here while they draw. Each is told the count asked of the split,
        // which its own split of the range then repeats cut for cut (with
        // fewer places to cut than asked, a split asked for fewer segments
        // would cut elsewhere).
        const std::vector<double> costs = segments_costs(parts, span.first, recorded);
        const std::vector<SegmentRun> runs = segments_pieces(costs, jobs_);
        std::vector<double> piece_costs;
        for (const SegmentRun& run : runs) {
            double cost = 0.0;
            for (int32_t i = run.first; i <= run.last; ++i) cost += costs[static_cast<size_t>(i)];
            piece_costs.push_back(cost);
        }
        const int32_t threads = segments_threads();
        const std::vector<int32_t> shares = segments_thread_shares(piece_costs, threads, jobs_);
        std::vector<SegmentJob> work;
        for (size_t i = 0; i < runs.size(); ++i) {
            const std::string n = std::to_string(i + 1);
            const Segment piece_frames{parts[static_cast<size_t>(runs[i].first)].first,
                                       parts[static_cast<size_t>(runs[i].last)].last};
            pieces.push_back(o_.video_path.empty() ? "" : work_.path() + "/piece-" + n + ".mp4");
            hashes.push_back(o_.frame_hashes_path.empty() ? "" : work_.path() + "/hashes-" + n + ".txt");
            lengths.push_back(piece_frames.last - piece_frames.first + 1);
            work.push_back({piece_frames,
                            segments_arguments(o_, runs[i], wanted, pieces.back(), hashes.back()),
                            work_.path() + "/segment-" + n + ".log",
                            {pieces.back(), hashes.back()},
                            shares[i],
                            piece_costs[i]});
        }
        bool sound_ok = true;
        const auto beside = [&] { return sound_ok = mix_sound(); };
        const bool ran =
            parallel_run(work, jobs_, threads, segments_cores(), beside, &progress, &recorded_, &error);
        for (const SegmentJob& job : work)
            kept_.push_back({job.frames.first, job.frames.first + job.done - 1});
        if (!ran) {
            if (!sound_ok) return failed();
            return report(o_.video_path.empty() ? std::string("--jobs") : o_.video_path, error), failed();
        }
        last_drawn_ = span.last;
    }
    for (const std::string& h : hashes)
        if (!h.empty() && !hashes_.append(h, &error)) return report(o_.frame_hashes_path, error), failed();
    if (!o_.video_path.empty()) {
        if (!parallel_join(pieces, lengths, o_.fps, track, video_out_, work_.path(), &error))
            return report(o_.video_path, error), failed();
    }
    last_drawn_ = span.last;
    return finish(true, progress);
}

}  // namespace

int capture_run(const CaptureOptions& options) {
    interrupt_catch();
    // A segment's process goes when the capture that started it goes, however
    // that one ended (SIGTERM, so that it still cleans up after itself).
    if (std::getenv(ProgressPipe::VARIABLE) != nullptr) plat_end_with_parent();
    int status = 0;
    {
        Capture capture(options);
        status = capture.run();
    }  // its outputs, working folder and ffmpeg are gone now
    if (interrupt_signal() != 0) interrupt_exit(interrupt_signal());
    return status;
}
