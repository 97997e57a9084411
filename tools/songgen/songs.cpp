/*
 * Compiles a score into a four-channel writer, fills the declared sample slots with synthesized
 * instruments, and only then serializes, so the size limit applies to the finished file.
 */
#include "tools/songgen/songs.h"

#include <stdexcept>
#include <string>

#include "tools/modwriter/mod_writer.h"
#include "tools/songgen/instruments.h"
#include "tools/songgen/score.h"

std::vector<uint8_t> song_build(std::string_view score, std::string_view name) {
    ModWriter writer(4);
    for (const ScoreSample& s : score_compile(score, name, writer)) {
        ModSample sample = make_instrument(s.instrument);
        // The score's volume, already checked to be 0..64, replaces the instrument's own.
        sample.volume = static_cast<uint8_t>(s.volume);
        writer.set_sample(s.number, sample);
    }
    std::vector<uint8_t> bytes = writer.bytes();
    if (bytes.size() > SONG_MAX_BYTES)
        throw std::length_error(std::string(name) + " would be " + std::to_string(bytes.size()) +
                                " bytes, above the " + std::to_string(SONG_MAX_BYTES) + " the demo reads");
    return bytes;
}
