#include "tools/capture/piece_record.h"

#include <cinttypes>
#include <cstdio>
#include <sstream>
#include <utility>
#include <vector>

#include "demo/frame_context.h"

namespace {

constexpr const char* HEAD = "glimmerfall-capture piece ";

std::string range_end(int32_t position, int64_t us) {
    return us != CAPTURE_NO_TIME ? capture_moment_name(us) : std::to_string(position);
}

// The fields of a record after its segment, each with the option it comes
// from: in the text "NAME VALUE" by "; ", in messages "--OPTION VALUE".
struct Field {
    const char* name;
    const char* option;
    std::string PieceRecord::*value;
};
constexpr Field FIELDS[] = {
    {"song", "--song", &PieceRecord::song},
    {"fps", "--fps", &PieceRecord::fps},
    {"scale", "--scale", &PieceRecord::scale},
    {"video-size", "--video-size", &PieceRecord::video_size},
    {"preset", "--preset", &PieceRecord::preset},
    {"from", "--from", &PieceRecord::from},
    {"to", "--to", &PieceRecord::to},
};

}  // namespace

PieceRecord piece_record_of(const CaptureOptions& o, uint64_t song_hash, int32_t k, int32_t last, int32_t n) {
    PieceRecord r;
    r.k = k;
    r.last = last;
    r.n = n;
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016" PRIx64, song_hash);
    r.song = hash;
    r.fps = std::to_string(o.fps.num) + "/" + std::to_string(o.fps.den);
    r.scale = std::to_string(o.scale);
    const int32_t width = o.video_width > 0 ? o.video_width : DEMO_FRAME_WIDTH * o.scale;
    const int32_t height = o.video_height > 0 ? o.video_height : DEMO_FRAME_HEIGHT * o.scale;
    r.video_size = std::to_string(width) + "x" + std::to_string(height);
    r.preset = o.preset;
    r.from = range_end(o.from, o.from_us);
    r.to = range_end(o.to, o.to_us);
    return r;
}

std::string piece_record_text(const PieceRecord& r) {
    std::string text = HEAD + std::to_string(r.k) + (r.last != r.k ? "-" + std::to_string(r.last) : "") +
                       "/" + std::to_string(r.n);
    for (const Field& f : FIELDS) text += std::string("; ") + f.name + " " + r.*f.value;
    return text;
}

bool piece_record_parse(const std::string& text, PieceRecord* record) {
    const std::string head = HEAD;
    if (text.rfind(head, 0) != 0) return false;
    std::vector<std::string> parts;
    std::stringstream s(text.substr(head.size()));
    for (std::string part; std::getline(s, part, ';');) parts.push_back(part);
    if (parts.size() != 1 + std::size(FIELDS)) return false;
    PieceRecord r;
    int consumed = 0;
    if (std::sscanf(parts[0].c_str(), "%d/%d%n", &r.k, &r.n, &consumed) == 2) {
        r.last = r.k;
    } else if (std::sscanf(parts[0].c_str(), "%d-%d/%d%n", &r.k, &r.last, &r.n, &consumed) != 3) {
        return false;
    }
    if (consumed != static_cast<int>(parts[0].size()) || r.k < 1 || r.k > r.last || r.last > r.n)
        return false;
    for (size_t i = 0; i < std::size(FIELDS); ++i) {
        const std::string want = std::string(" ") + FIELDS[i].name + " ";
        if (parts[i + 1].rfind(want, 0) != 0 || parts[i + 1].size() == want.size()) return false;
        r.*FIELDS[i].value = parts[i + 1].substr(want.size());
    }
    *record = std::move(r);
    return true;
}

std::string piece_record_mismatch(const PieceRecord& piece, const PieceRecord& wanted,
                                  const std::string& song_name) {
    if (piece.song != wanted.song) return "made from another song than " + song_name;
    for (const Field& f : FIELDS) {
        if (f.value == &PieceRecord::song || f.value == &PieceRecord::preset) continue;
        if (piece.*f.value != wanted.*f.value)
            return std::string("made with ") + f.option + " " + piece.*f.value + "; this join has " +
                   f.option + " " + wanted.*f.value;
    }
    return "";
}
