// The sound of the recorded frames, cut out of the whole song's WAV file.
//
// The sound front always mixes from the start of the song (the song cannot
// be entered in the middle), so the capture mixes everything into a working
// file and copies out the samples of the frames it recorded.
#pragma once

#include <cstdint>
#include <string>

// Copies samples [first, end) of the WAV file `from` (as the WAV output writes
// it: a 44-byte header, then the samples) into a new WAV file `to` with the
// same format. False with `error` set ("cannot ..." and the reason), naming
// neither file: the caller knows which one it was from `failed_path`.
bool wav_copy_segment(const std::string& from, const std::string& to, int64_t first, int64_t end,
                      std::string* failed_path, std::string* error);
