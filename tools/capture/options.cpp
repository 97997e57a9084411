#include "tools/capture/options.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

const char* const CAPTURE_USAGE =
    "usage: glimmerfall-capture [options]\n"
    "\n"
    "Plays Glimmerfall frame by frame on a virtual clock (frame k at\n"
    "floor(k x 1000 / fps) ms), with the sound mixed in step, and records\n"
    "pictures, sound and video. It finds the song and the meshes as the demo\n"
    "does: in the working directory, or else in the data folder installed with\n"
    "the program.\n"
    "\n"
    "  --fps N | N/D       frames a second, 1 to 1000 (default 60): a whole number\n"
    "                      or an exact fraction such as 60000/1001 or 30000/1001\n"
    "  --scale K           draw every frame at K x 640 by K x 480, K from 1 to 4\n"
    "                      (default 1), in an offscreen framebuffer; lines, outlines\n"
    "                      and the glow keep their look at the larger size\n"
    "  --png DIR --at P1,P2,...\n"
    "                      for each song position P the first frame at or after\n"
    "                      it, as DIR/P.png\n"
    "  --every-frame DIR   every recorded frame, as DIR/NNNNNN.png (frame number\n"
    "                      counted from the start of the song)\n"
    "  --wav OUT.wav       the sound of the recorded frames\n"
    "  --video OUT.mp4     the video, through ffmpeg: H.264 High profile, yuv420p\n"
    "                      (BT.709), CRF 18, preset medium; AAC sound at 192 kb/s;\n"
    "                      the file's size is reported at the end\n"
    "  --video-size WxH    the video's frame, both even, up to 8192 (default the\n"
    "                      drawn frame's size): the 4:3 picture is fitted in,\n"
    "                      centred, with black bars, by ffmpeg's lanczos scaler;\n"
    "                      4:3 sizes such as 1440x1080 fill it. Pair it with\n"
    "                      --scale: 3 for 1920x1080, 4 for 3840x2160\n"
    "  --contact-sheet F   one PNG of 19 thumbnails, one per order (row 34 of each)\n"
    "  --from P            record from the first frame at or after position P\n"
    "  --to P              up to the first frame past position P (default 1847,\n"
    "                      where the demo itself ends)\n"
    "  --song FILE         another module than tavrel2.mod\n"
    "  --timing            print the cost of a frame per order, against an empty\n"
    "                      frame (clear and swap)\n"
    "  --version           the version\n"
    "  --help, -h          this text\n"
    "\n"
    "Song positions are order x 100 + row. Every frame from the start of the song\n"
    "is drawn (later frames depend on earlier ones); only the range is recorded.\n";

namespace {

// A whole non-negative decimal number that fits in 32 bits, and nothing else.
bool parse_count(std::string_view text, int32_t* value) {
    if (text.empty() || text.size() > 9) return false;
    int32_t v = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    *value = v;
    return true;
}

int64_t gcd(int64_t a, int64_t b) { return b == 0 ? a : gcd(b, a % b); }

// N or N/D, each at most 10^6, worth 1 to 1000 frames a second; kept in
// lowest terms, so 120/2 is 60.
bool parse_rate(std::string_view text, FrameRate* rate) {
    const size_t slash = text.find('/');
    int32_t num = 0;
    int32_t den = 1;
    if (!parse_count(text.substr(0, slash), &num)) return false;
    if (slash != std::string_view::npos && !parse_count(text.substr(slash + 1), &den)) return false;
    if (num > CAPTURE_MAX_FPS_TERM || den > CAPTURE_MAX_FPS_TERM || den < 1) return false;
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
    if (!parse_count(text.substr(0, x), &w) || !parse_count(text.substr(x + 1), &h)) return false;
    if (w < 2 || h < 2 || w % 2 != 0 || h % 2 != 0) return false;
    if (w > CAPTURE_MAX_VIDEO_SIDE || h > CAPTURE_MAX_VIDEO_SIDE) return false;
    *width = w;
    *height = h;
    return true;
}

bool parse_positions(std::string_view text, std::vector<int32_t>* positions) {
    while (true) {
        const size_t comma = text.find(',');
        int32_t p = 0;
        if (!parse_count(text.substr(0, comma), &p)) return false;
        positions->push_back(p);
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    std::sort(positions->begin(), positions->end());
    positions->erase(std::unique(positions->begin(), positions->end()), positions->end());
    return true;
}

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
        return argv[next++];
    }

    bool text(std::string_view name, std::string* out) {
        const char* v = value_of(name);
        if (v == nullptr) return false;
        if (*v == '\0') return fail(std::string(name) + ": empty value");
        *out = v;
        return true;
    }

    bool position(std::string_view name, int32_t* out) {
        const char* v = value_of(name);
        if (v == nullptr) return false;
        if (!parse_count(v, out))
            return fail(std::string(name) + " " + v + ": not a song position (order x 100 + row)");
        return true;
    }
};

bool check(const CaptureOptions& o, std::string* error) {
    auto fail = [error](const char* why) {
        *error = why;
        return false;
    };
    if (!o.png_dir.empty() && o.at.empty()) return fail("--png: needs --at with the positions");
    if (o.png_dir.empty() && !o.at.empty()) return fail("--at: needs --png with the folder");
    if (o.to < o.from) return fail("--to: lies before --from");
    if (o.video_width > 0 && o.video_path.empty()) return fail("--video-size: needs --video");
    if (!o.at.empty() && (o.at.front() < o.from || o.at.back() > o.to))
        return fail("--at: a position lies outside --from and --to");
    if (o.png_dir.empty() && o.every_frame_dir.empty() && o.wav_path.empty() && o.video_path.empty() &&
        o.contact_sheet_path.empty() && !o.timing)
        return fail(
            "nothing to record: give --png, --every-frame, --wav, --video, "
            "--contact-sheet or --timing (see --help)");
    return true;
}

}  // namespace

bool capture_parse_options(int argc, const char* const* argv, CaptureOptions* options, std::string* error) {
    CaptureOptions o;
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
                            ": not a size WxH of even numbers up to 8192, like 1920x1080");
        } else if (arg == "--at") {
            const char* v = p.value_of(arg);
            ok = v != nullptr;
            o.at.clear();
            if (ok && !parse_positions(v, &o.at))
                ok = p.fail(std::string("--at ") + v + ": not a list of song positions like 600,799");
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
        } else if (arg == "--song") {
            ok = p.text(arg, &o.song);
        } else if (arg == "--from") {
            ok = p.position(arg, &o.from);
        } else if (arg == "--to") {
            ok = p.position(arg, &o.to);
        } else {
            ok = p.fail(std::string(arg) + ": unknown option (see --help)");
        }
        if (!ok) return false;
    }
    if (!o.help && !o.version && !check(o, error)) return false;
    *options = std::move(o);
    return true;
}

bool capture_pictures_only(const CaptureOptions& options) {
    return options.every_frame_dir.empty() && options.wav_path.empty() && options.video_path.empty() &&
           !options.timing;
}
