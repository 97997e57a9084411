#include "tools/capture/join_pieces.h"

#include "tools/capture/parallel.h"
#include "tools/capture/piece_record.h"
#include "tools/capture/progress.h"

namespace {

std::string segment_text(int32_t k, int32_t n) { return std::to_string(k) + "/" + std::to_string(n); }

}  // namespace

bool join_order_pieces(const CaptureOptions& options, uint64_t song_hash, const std::vector<Segment>& parts,
                       std::vector<std::string>* pieces, std::string* what, std::string* why) {
    const auto n = static_cast<int32_t>(parts.size());
    const PieceRecord wanted = piece_record_of(options, song_hash, 1, 1, n);
    std::vector<std::string> ordered(parts.size());
    std::vector<int64_t> frames(parts.size());
    std::string first_preset;
    for (const std::string& piece : options.join) {
        *what = piece;
        int64_t count = 0;
        std::string comment;
        if (!parallel_probe_piece(piece, &count, &comment, why)) return false;
        PieceRecord made;
        if (!piece_record_parse(comment, &made)) {
            *why = "holds no record of what it was made from: not a piece of --segment K/N";
            return false;
        }
        if (made.last != made.k) {
            *why = "holds segments " + std::to_string(made.k) + " to " + std::to_string(made.last) + " of " +
                   std::to_string(made.n) + ": the join takes one piece a segment";
            return false;
        }
        if (made.n != n) {
            *why = "is piece " + segment_text(made.k, made.n) + ", but " + progress_count(n, "piece") +
                   " are given";
            return false;
        }
        *why = piece_record_mismatch(made, wanted, options.song);
        if (!why->empty()) return false;
        if (first_preset.empty()) first_preset = made.preset;
        if (made.preset != first_preset) {
            *why = "made with --preset " + made.preset + "; " + options.join.front() + " with --preset " +
                   first_preset + ": their pictures cannot be joined without encoding them again";
            return false;
        }
        std::string& slot = ordered[static_cast<size_t>(made.k - 1)];
        if (!slot.empty()) {
            *why = "is piece " + segment_text(made.k, n) + ", as " + slot + " is";
            return false;
        }
        slot = piece;
        frames[static_cast<size_t>(made.k - 1)] = count;
    }
    // Pieces that agree on all of that were cut alike: a count that differs
    // is a piece damaged since.
    for (size_t i = 0; i < parts.size(); ++i) {
        const int64_t want = parts[i].last - parts[i].first + 1;
        if (frames[i] == want) continue;
        *what = ordered[i];
        *why = "holds " + progress_count(frames[i], "frame") + ", but segment " +
               segment_text(static_cast<int32_t>(i + 1), n) + " has " + std::to_string(want);
        return false;
    }
    *pieces = std::move(ordered);
    return true;
}
