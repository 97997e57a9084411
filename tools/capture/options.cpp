#include "tools/capture/options.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>

const char* const CAPTURE_USAGE =
    "usage: glimmerfall-capture [options]\n"
    "\n"
    "Plays Glimmerfall frame by frame on a virtual clock (frame k at\n"
    "floor(k x 1000 / fps) ms), with the sound mixed in step, and records\n"
    "pictures, sound and video. It finds the song and the meshes as the demo\n"
    "does: in the working directory, or else in the data folder installed with\n"
    "the program (run from a build tree, the build folder). It refuses an\n"
    "output that is one of the files it reads.\n"
    "\n"
    "  --fps N | N/D       frames a second, 1 to 1000 (default 60): a whole number\n"
    "                      or an exact fraction such as 60000/1001 or 30000/1001\n"
    "  --scale K           draw every frame at K x 640 by K x 480, K from 1 to 4\n"
    "                      (default 1), in an offscreen framebuffer; lines, outlines\n"
    "                      and the glow keep their look at the larger size\n"
    "  --png DIR --at P1,T2,...\n"
    "                      for each song position P, or moment T of the song\n"
    "                      (20s, 1:05.5), the first frame at or after it, as\n"
    "                      DIR/P.png (DIR/20s.png, DIR/65.5s.png)\n"
    "  --every-frame DIR   every recorded frame, as DIR/NNNNNN.png (frame number\n"
    "                      counted from the start of the song)\n"
    "  --wav OUT.wav       the sound of the recorded frames\n"
    "  --video OUT.mp4     the video, through ffmpeg: H.264 High profile, yuv420p\n"
    "                      (BT.709), CRF 18, preset medium; AAC sound at 192 kb/s;\n"
    "                      the file's size is reported at the end\n"
    "  --preset NAME       x264's preset for --video: ultrafast, superfast,\n"
    "                      veryfast, faster, fast, medium (default), slow, slower\n"
    "                      or veryslow; a faster one encodes in far less time\n"
    "                      (most of a large capture's) into a somewhat larger\n"
    "                      file of the same quality, from the same pictures\n"
    "  --video-size WxH    the video's frame, both even, up to 8192 (default the\n"
    "                      drawn frame's size): the 4:3 picture is fitted in,\n"
    "                      centred, with black bars, by ffmpeg's lanczos scaler;\n"
    "                      4:3 sizes such as 1440x1080 fill it. Pair it with\n"
    "                      --scale: 3 for 1920x1080, 4 for 3840x2160\n"
    "  --contact-sheet F   one PNG of 19 thumbnails, one per order (row 34 of each)\n"
    "  --frame-hashes F    one line for each recorded frame: its number, its song\n"
    "                      position and the XXH64 of its RGB bytes, top row first\n"
    "                      (what xxhsum gives for the raw frame), to compare runs\n"
    "  --from P | T        record from the first frame at or after song position\n"
    "                      P, or moment T of the song: seconds (20s, 65.5s) or\n"
    "                      minutes:seconds (1:05.5)\n"
    "  --to P | T          up to the first frame past position P, or the first\n"
    "                      frame at or after moment T (default 1847, where the\n"
    "                      demo itself ends; a later one ends there too)\n"
    "  --song FILE         another module than tavrel2.mod\n"
    "  --jobs N            draw the range in segments, N processes side by side\n"
    "                      (default: from the cores and LP_NUM_THREADS, the\n"
    "                      rasterizer's threads a process); segments start at\n"
    "                      frames that clear the picture, every frame is the\n"
    "                      same as one process draws, the video is joined\n"
    "                      without encoding it again. 1: one process\n"
    "  --segment K/N       only segment K of N (1 to N) of the range, into its\n"
    "                      own files: --video holds its pictures, no sound;\n"
    "                      K-L/N: segments K to L of N, as one piece\n"
    "  --join PIECE...     the pieces --segment 1/N to N/N made, in any order,\n"
    "                      with the sound of the range, into --video (no\n"
    "                      drawing); each piece keeps what it was made from, and\n"
    "                      one of another song, range, --fps, --scale,\n"
    "                      --video-size or --preset is refused\n"
    "  --whole-trail       draw each of the glow's 15 copies over the whole\n"
    "                      frame, as the demo does; by default each is drawn\n"
    "                      only within the box where it adds light (faster,\n"
    "                      the same bytes). --clip-trail: the default\n"
    "  --timing            print the cost of a frame per order, against an empty\n"
    "                      frame (clear and swap)\n"
    "  --version           the version\n"
    "  --help, -h          this text\n"
    "\n"
    "Song positions are order x 100 + row. Frames before the range, and those\n"
    "before each --at picture, are stepped through without drawing; drawing\n"
    "starts at the last frame before that clears the picture (orders 7 and 10\n"
    "show every frame since); only the range is recorded. Ctrl-C stops it\n"
    "cleanly at any moment: ffmpeg stopped, unfinished files removed, pictures\n"
    "kept and the frames they hold named.\n";

namespace {

// A whole non-negative decimal number that fits in 32 bits, and nothing else.
bool parse_count(std::string_view text, int32_t* value) {
    // Nine digits at most keep v at or below 999,999,999, so the arithmetic cannot overflow 32
    // bits. Leading zeros count toward the nine. The result is stored on success alone, which lets
    // callers keep a default in place.
    if (text.empty() || text.size() > 9) return false;
    int32_t v = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    *value = v;
    return true;
}

// Euclid's algorithm: gcd(120, 2) goes to gcd(2, 0) and gives 2, so 120/2 becomes 60/1.
int64_t gcd(int64_t a, int64_t b) { return b == 0 ? a : gcd(b, a % b); }

// N or N/D, each at most 10^6, worth 1 to 1000 frames a second; kept in
// lowest terms, so 120/2 is 60.
bool parse_rate(std::string_view text, FrameRate* rate) {
    const size_t slash = text.find('/');
    int32_t num = 0;
    int32_t den = 1;
    // Without a slash the position is npos and substr takes the whole text, so "60" is read as 60
    // with the denominator left at 1.
    if (!parse_count(text.substr(0, slash), &num)) return false;
    if (slash != std::string_view::npos && !parse_count(text.substr(slash + 1), &den)) return false;
    // A zero denominator has to be refused here, before the divisions below.
    if (num > CAPTURE_MAX_FPS_TERM || den > CAPTURE_MAX_FPS_TERM || den < 1) return false;
    // Compares by multiplication, so no rounding lets a rate slip past the limits: 1/2 fails as
    // below one frame a second, and 2001/2 fails as just above 1000.
    if (num < den || num > CAPTURE_MAX_FPS * static_cast<int64_t>(den)) return false;
    const int64_t common = gcd(num, den);
    *rate = FrameRate(num / common, den / common);
    return true;
}

// WxH, both even (yuv420p halves the colour planes) and at most the limit.
bool parse_size(std::string_view text, int32_t* width, int32_t* height) {
    const size_t x = text.find('x');
    if (x == std::string_view::npos) return false;
    int32_t w = 0;
    int32_t h = 0;
    // A second x ends up in the height's text, where parse_count refuses it as a non-digit.
    if (!parse_count(text.substr(0, x), &w) || !parse_count(text.substr(x + 1), &h)) return false;
    if (w < CAPTURE_MIN_VIDEO_WIDTH || h < CAPTURE_MIN_VIDEO_HEIGHT || w % 2 != 0 || h % 2 != 0) return false;
    if (w > CAPTURE_MAX_VIDEO_SIDE || h > CAPTURE_MAX_VIDEO_SIDE) return false;
    *width = w;
    *height = h;
    return true;
}

// Seconds: a whole number with up to six decimals after a point, as
// microseconds.
bool parse_seconds(std::string_view text, int64_t* microseconds) {
    const size_t point = text.find('.');
    int32_t whole = 0;
    // The whole part is required, so ".5" fails and "0.5" passes.
    if (!parse_count(text.substr(0, point), &whole)) return false;
    int64_t fraction = 0;
    int64_t scale = CAPTURE_US_PER_SECOND;
    if (point != std::string_view::npos) {
        const std::string_view digits = text.substr(point + 1);
        // A point with nothing after it is refused, and so is a seventh decimal, which whole
        // microseconds could not hold.
        if (digits.empty() || digits.size() > 6) return false;
        for (const char c : digits) {
            if (c < '0' || c > '9') return false;
            // Each digit is worth a tenth of the one before: for "65.25" the 2 adds 200,000 and
            // the 5 adds 50,000, giving 65,250,000 in all.
            scale /= 10;
            fraction += (c - '0') * scale;
        }
    }
    *microseconds = whole * CAPTURE_US_PER_SECOND + fraction;
    return true;
}

// K/N, or K-L/N for segments K to L.
bool parse_segment(std::string_view text, int32_t* k, int32_t* l, int32_t* n) {
    const size_t slash = text.find('/');
    if (slash == std::string_view::npos) return false;
    const std::string_view run = text.substr(0, slash);
    const size_t dash = run.find('-');
    if (!parse_count(run.substr(0, dash), k)) return false;
    *l = *k;
    if (dash != std::string_view::npos && !parse_count(run.substr(dash + 1), l)) return false;
    return parse_count(text.substr(slash + 1), n) && *k >= 1 && *k <= *l && *l <= *n &&
           *n <= CAPTURE_MAX_SEGMENTS;
}

template <typename T>
void sort_unique(std::vector<T>* values) {
    std::sort(values->begin(), values->end());
    values->erase(std::unique(values->begin(), values->end()), values->end());
}

// Song positions and moments of the song, by commas, in any order.
bool parse_pictures(std::string_view text, std::vector<int32_t>* positions, std::vector<int64_t>* moments) {
    while (true) {
        const size_t comma = text.find(',');
        const std::string_view item = text.substr(0, comma);
        int32_t p = 0;
        int64_t us = 0;
        if (parse_count(item, &p))
            positions->push_back(p);
        else if (capture_parse_moment(std::string(item), &us))
            moments->push_back(us);
        else
            return false;
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    sort_unique(positions);
    sort_unique(moments);
    return true;
}

// A cursor over the arguments. next is the index of the first one not yet consumed and starts at 1
// to pass over the program's name; error belongs to the caller. The methods report failure through
// fail, whose false result can be returned directly.
struct Parser {
    int argc;
    const char* const* argv;
    int next = 1;
    std::string* error;

    bool fail(std::string why) {
        *error = std::move(why);
        return false;
    }

    // The argument after option `name`, or null with the error set.
    const char* value_of(std::string_view name) {
        if (next >= argc) {
            fail(std::string(name) + ": needs a value");
            return nullptr;
        }
        // Takes the next argument whatever it looks like, even one that starts with a dash, so
        // "--png --at" makes "--at" the folder.
        return argv[next++];
    }

    bool text(std::string_view name, std::string* out) {
        const char* v = value_of(name);
        if (v == nullptr) return false;
        // An empty value is refused because an empty string in CaptureOptions stands for an option
        // that was not given.
        if (*v == '\0') return fail(std::string(name) + ": empty value");
        *out = v;
        return true;
    }

    // A song position, or a moment of the song (which leaves `position` as it is).
    bool range_end(std::string_view name, int32_t* position, int64_t* moment, std::string* text) {
        // The raw text is kept for messages, and the moment is first reset to CAPTURE_NO_TIME so
        // that a position given later replaces an earlier moment.
        const char* v = value_of(name);
        if (v == nullptr) return false;
        *text = v;
        *moment = CAPTURE_NO_TIME;
        // The two forms cannot be confused: a position is digits alone, while a moment ends in s
        // or contains a colon. "600" is therefore a position and "600s" ten minutes.
        if (parse_count(v, position) || capture_parse_moment(v, moment)) return true;
        return fail(std::string(name) + " " + v +
                    ": not a song position (order x 100 + row) nor a moment (20s, 1:05.5)");
    }
};

// The range's ends as the user gave them, for messages.
struct RangeText {
    std::string from;
    std::string to;
};

bool check(const CaptureOptions& o, const RangeText& range, std::string* error) {
    auto fail = [error](std::string why) {
        *error = std::move(why);
        return false;
    };
    const std::string end =
        ": past the end: the demo ends at position " + std::to_string(CAPTURE_LAST_POSITION);
    if (!o.png_dir.empty() && !capture_has_at(o)) return fail("--png: needs --at with the positions");
    if (o.png_dir.empty() && capture_has_at(o)) return fail("--at: needs --png with the folder");
    if (o.from_us == CAPTURE_NO_TIME && o.from > CAPTURE_LAST_POSITION)
        return fail("--from " + range.from + end);
    if (!o.at.empty() && o.at.back() > CAPTURE_LAST_POSITION)
        return fail("--at " + std::to_string(o.at.back()) + end);
    const bool from_is_time = o.from_us != CAPTURE_NO_TIME;
    const bool to_is_time = o.to_us != CAPTURE_NO_TIME;
    if (from_is_time == to_is_time && (from_is_time ? o.to_us < o.from_us : o.to < o.from))
        return fail("--to " + range.to + ": lies before --from " + range.from);
    if (o.video_width > 0 && o.video_path.empty()) return fail("--video-size: needs --video");
    if (o.preset != CAPTURE_DEFAULT_PRESET && (o.video_path.empty() || !o.join.empty()))
        return fail("--preset: needs --video, and encodes no picture with --join");
    if (o.segments > 0 && (!o.contact_sheet_path.empty() || o.timing || o.jobs > 1 || !o.join.empty()))
        return fail("--segment: not with --contact-sheet, --timing, --jobs or --join");
    if (!o.join.empty() && (o.video_path.empty() || !o.png_dir.empty() || !o.every_frame_dir.empty() ||
                            !o.contact_sheet_path.empty() || !o.frame_hashes_path.empty() || o.timing))
        return fail("--join: needs --video, and makes nothing else (but --wav)");
    // Positions against a moment are checked once the song's course is known.
    if (!o.at.empty() && !range.from.empty() && !from_is_time && o.at.front() < o.from)
        return fail("--at " + std::to_string(o.at.front()) + ": lies before --from " + range.from);
    if (!o.at.empty() && !range.to.empty() && !to_is_time && o.at.back() > o.to)
        return fail("--at " + std::to_string(o.at.back()) + ": lies after --to " + range.to);
    if (!o.at_us.empty() && from_is_time && o.at_us.front() < o.from_us)
        return fail("--at " + capture_moment_name(o.at_us.front()) + ": lies before --from " + range.from);
    if (!o.at_us.empty() && to_is_time && o.at_us.back() > o.to_us)
        return fail("--at " + capture_moment_name(o.at_us.back()) + ": lies after --to " + range.to);
    if (o.png_dir.empty() && o.every_frame_dir.empty() && o.wav_path.empty() && o.video_path.empty() &&
        o.contact_sheet_path.empty() && o.frame_hashes_path.empty() && !o.timing)
        return fail(
            "nothing to record: give --png, --every-frame, --wav, --video, "
            "--contact-sheet, --frame-hashes or --timing (see --help)");
    return true;
}

}  // namespace

bool capture_parse_options(int argc, const char* const* argv, CaptureOptions* options, std::string* error) {
    CaptureOptions o;
    RangeText range;
    Parser p{argc, argv, 1, error};
    while (p.next < argc) {
        const std::string_view arg = argv[p.next++];
        bool ok = true;
        if (arg == "--help" || arg == "-h") {
            o.help = true;
        } else if (arg == "--version") {
            o.version = true;
        } else if (arg == "--timing") {
            o.timing = true;
        } else if (arg == "--jobs") {
            const char* v = p.value_of(arg);
            ok = v != nullptr;
            if (ok && (!parse_count(v, &o.jobs) || o.jobs < 1 || o.jobs > CAPTURE_MAX_JOBS))
                ok = p.fail(std::string("--jobs ") + v + ": not a whole number from 1 to 256");
        } else if (arg == "--segment") {
            const char* v = p.value_of(arg);
            ok = v != nullptr;
            if (ok && !parse_segment(v, &o.segment, &o.segment_last, &o.segments))
                ok = p.fail(std::string("--segment ") + v +
                            ": not K/N or K-L/N with K to L from 1 to N, like 3/8 or 3-5/8");
        } else if (arg == "--join") {
            while (p.next < argc && argv[p.next][0] != '-') o.join.emplace_back(argv[p.next++]);
            if (o.join.empty()) ok = p.fail("--join: needs the pieces");
        } else if (arg == "--clip-trail" || arg == "--whole-trail") {
            o.clip_trail = arg == "--clip-trail";
        } else if (arg == "--fps") {
            const char* v = p.value_of(arg);
            ok = v != nullptr;
            if (ok && !parse_rate(v, &o.fps))
                ok = p.fail(std::string("--fps ") + v +
                            ": not a whole number from 1 to 1000 or a fraction like 60000/1001");
        } else if (arg == "--scale") {
            const char* v = p.value_of(arg);
            ok = v != nullptr;
            if (ok && (!parse_count(v, &o.scale) || o.scale < 1 || o.scale > CAPTURE_MAX_SCALE))
                ok = p.fail(std::string("--scale ") + v + ": not a whole number from 1 to 4");
        } else if (arg == "--video-size") {
            const char* v = p.value_of(arg);
            ok = v != nullptr;
            if (ok && !parse_size(v, &o.video_width, &o.video_height))
                ok = p.fail(std::string("--video-size ") + v +
                            ": not a size WxH of even numbers from 64x48 up to 8192x8192, like 1920x1080");
        } else if (arg == "--at") {
            const char* v = p.value_of(arg);
            ok = v != nullptr;
            o.at.clear();
            o.at_us.clear();
            if (ok && !parse_pictures(v, &o.at, &o.at_us))
                ok = p.fail(std::string("--at ") + v +
                            ": not a list of song positions and moments like 600,799,20s,1:05.5");
        } else if (arg == "--png") {
            ok = p.text(arg, &o.png_dir);
        } else if (arg == "--every-frame") {
            ok = p.text(arg, &o.every_frame_dir);
        } else if (arg == "--wav") {
            ok = p.text(arg, &o.wav_path);
        } else if (arg == "--video") {
            ok = p.text(arg, &o.video_path);
        } else if (arg == "--contact-sheet") {
            ok = p.text(arg, &o.contact_sheet_path);
        } else if (arg == "--frame-hashes") {
            ok = p.text(arg, &o.frame_hashes_path);
        } else if (arg == "--song") {
            ok = p.text(arg, &o.song);
        } else if (arg == "--preset") {
            ok = p.text(arg, &o.preset);
            if (ok && std::find(std::begin(CAPTURE_PRESETS), std::end(CAPTURE_PRESETS), o.preset) ==
                          std::end(CAPTURE_PRESETS))
                ok = p.fail("--preset " + o.preset + ": not one of x264's presets, ultrafast to veryslow");
        } else if (arg == "--from") {
            o.from = 0;
            ok = p.range_end(arg, &o.from, &o.from_us, &range.from);
        } else if (arg == "--to") {
            o.to = CAPTURE_LAST_POSITION;
            ok = p.range_end(arg, &o.to, &o.to_us, &range.to);
        } else {
            ok = p.fail(std::string(arg) + ": unknown option (see --help)");
        }
        if (!ok) return false;
    }
    if (!o.help && !o.version && !check(o, range, error)) return false;
    *options = std::move(o);
    return true;
}

// True when none of the outputs that follow the whole range, nor --timing, is asked for. --png and
// --contact-sheet do not make it false, as they take single frames.
bool capture_pictures_only(const CaptureOptions& options) {
    return options.every_frame_dir.empty() && options.wav_path.empty() && options.video_path.empty() &&
           options.frame_hashes_path.empty() && !options.timing;
}

// Reads "20s" or "1:05.5". The colon decides which form applies, and the result is stored only if
// the whole text fits that form.
bool capture_parse_moment(const std::string& text, int64_t* microseconds) {
    const std::string_view t = text;
    const size_t colon = t.find(':');
    if (colon == std::string_view::npos) {
        // The trailing s is required, since bare digits are a song position; "s" alone is too
        // short.
        if (t.size() < 2 || t.back() != 's') return false;
        return parse_seconds(t.substr(0, t.size() - 1), microseconds);
    }
    // For "1:05.5" the minutes are 1 and the rest is "05.5", or 5,500,000 microseconds, so the sum
    // is 65,500,000. "1:5" fails for want of a second digit and "1:60" for reaching a full minute.
    int32_t minutes = 0;
    int64_t seconds = 0;
    const std::string_view rest = t.substr(colon + 1);
    // Two digits of seconds, under 60, as a clock shows them.
    const bool two_digits = rest.size() >= 2 && rest.find('.') != 0 && rest.find('.') != 1 &&
                            (rest.size() == 2 || rest[2] == '.');
    if (!parse_count(t.substr(0, colon), &minutes) || minutes > 999 || !two_digits ||
        !parse_seconds(rest, &seconds) || seconds >= 60 * CAPTURE_US_PER_SECOND)
        return false;
    *microseconds = minutes * 60 * CAPTURE_US_PER_SECOND + seconds;
    return true;
}

int64_t capture_first_frame_at(int64_t microseconds, FrameRate fps) {
    // k / fps >= us / 10^6, so k = ceil(us x num / (10^6 x den)); within 64 bits
    // for any moment under 999 minutes.
    const int64_t divisor = CAPTURE_US_PER_SECOND * fps.den;
    // Adding divisor - 1 rounds up without floating point. At 60000/1001, 65.5 s lies at frame
    // 3926.07 and gives 3927; at 60/1, 20 s falls exactly on 1200 and stays there.
    return (microseconds * fps.num + divisor - 1) / divisor;
}

std::string capture_moment_name(int64_t microseconds) {
    std::string text = std::to_string(microseconds / CAPTURE_US_PER_SECOND);
    const int64_t fraction = microseconds % CAPTURE_US_PER_SECOND;
    if (fraction != 0) {
        std::string digits = std::to_string(CAPTURE_US_PER_SECOND + fraction).substr(1);
        digits.erase(digits.find_last_not_of('0') + 1);
        text += "." + digits;
    }
    return text + "s";
}

// Text for people to read: digits beyond the tenths are dropped, not rounded, and the minutes are
// not split into hours.
std::string capture_moment_text(int64_t microseconds) {
    // 65.58 s is 655 tenths: 655 / 600 gives 1 minute, 65 % 60 gives 5 seconds and 655 % 10 gives
    // 5, so the text is "1:05.5".
    const int64_t tenths = microseconds / (CAPTURE_US_PER_SECOND / 10);
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld.%lld", static_cast<long long>(tenths / 600),
                  static_cast<long long>(tenths / 10 % 60), static_cast<long long>(tenths % 10));
    return text;
}
