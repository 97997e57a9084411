// The pieces given to --join, checked against one another and against the
// join's own options before anything is joined: each must carry the record
// of a piece (piece_record.h) made from the same song, frame rate, scale,
// video size and range as the join is given, with one preset among them all,
// one piece for each segment of the range; they are then put in the order of
// their segments, whatever order they were given in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/capture/options.h"
#include "tools/capture/segments.h"

// `parts`: the join's own segments of the range, one for each piece given.
// On success `pieces` holds the pieces in the order of their segments. False
// with `what` (the piece, or "--join") and `why` set for the first that does
// not belong.
bool join_order_pieces(const CaptureOptions& options, uint64_t song_hash, const std::vector<Segment>& parts,
                       std::vector<std::string>* pieces, std::string* what, std::string* why);
