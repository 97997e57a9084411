/*
 * Plays a module through the replayer to log the tick each row starts on, and separately has a
 * child process render a module to a WAV, which is decoded into samples. Row ticks, scaled to
 * samples, give the windows that the RMS helper measures in that render. A refused module or a
 * failed render adds a gtest failure and yields an empty vector, so callers must check for one.
 */
#include "tests/song/song_probe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "mixer/voice_bank.h"
#include "replayer/module.h"
#include "replayer/player.h"
#include "tests/support/files.h"

std::vector<PlayedRow> probe_timeline(std::vector<uint8_t> image, int32_t stop, int64_t max_ticks) {
    std::vector<PlayedRow> rows;
    voice_bank_reset(44100);
    voice_bank_install();
    if (pt_takemod(image.data(), image.size()) != 1) {
        ADD_FAILURE() << "module refused: " << pt_error;
        return rows;
    }
    pt_init();
    for (int64_t tick = 0; tick < max_ticks; ++tick) {
        pt_playtick();
        if (pt_tick.load() != 0) continue;
        // A row's own cells tell which row plays: an E6 loop on the row's
        // first tick already rewrote pt_row for the row to come.
        const int32_t order = pt_position.load();
        const PatternCell* cells = pt_row_cells.load();
        const PatternCell* pattern = pt_module.patterns[pt_module.orders[static_cast<size_t>(order)]];
        // Pointer subtraction counts cells, so dividing by the channel count gives the row: with
        // four channels, cell 68 is row 17.
        const int32_t row = static_cast<int32_t>((cells - pattern) / pt_channel_count.load());
        rows.push_back({order, row, tick});
        // Tested after the push, so the row that ends the loop is kept: with stop 1847, order 18
        // row 48 gives 1848.
        if (order * 100 + row > stop) break;
    }
    return rows;
}

namespace {

uint32_t le(const std::vector<uint8_t>& b, size_t at, int bytes) {
    uint32_t v = 0;
    // Starts at the highest byte because WAV fields are little-endian: 44 AC 00 00 becomes 0xAC44,
    // or 44100. The caller keeps the range inside the buffer.
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | b[at + static_cast<size_t>(i)];
    return v;
}

}  // namespace

std::vector<int16_t> probe_render(const std::string& module_path, const std::string& name) {
    const std::string wav = std::string(GLIM_BUILD_DIR) + "/tests/" + name + ".wav";
    const std::string command =
        std::string(GLIM_BUILD_DIR) + "/modrender '" + module_path + "' '" + wav + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0) {
        ADD_FAILURE() << "failed: " << command;
        return {};
    }
    const std::vector<uint8_t> b = test_support::read_file(wav);
    // RIFF header, then chunks; the samples are in "data".
    if (b.size() < 12 || std::string(b.begin(), b.begin() + 4) != "RIFF") {
        ADD_FAILURE() << wav << ": not a WAV file";
        return {};
    }
    for (size_t at = 12; at + 8 <= b.size();) {
        const std::string id(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at) + 4);
        const size_t size = le(b, at + 4, 4);
        // Offsets include the 8-byte chunk header, so channels, rate and bit depth sit at body
        // bytes 2, 4 and 14.
        if (id == "fmt " &&
            (le(b, at + 10, 2) != 1 || le(b, at + 12, 4) != 44100 || le(b, at + 22, 2) != 16)) {
            ADD_FAILURE() << wav << ": expected one channel of 16-bit samples at 44100 Hz";
            return {};
        }
        if (id == "data") {
            std::vector<int16_t> s;
            // A declared size running past the file is cut to the bytes present, and the loop
            // drops an odd last byte.
            const size_t end = std::min(b.size(), at + 8 + size);
            for (size_t i = at + 8; i + 1 < end; i += 2) s.push_back(static_cast<int16_t>(le(b, i, 2)));
            return s;
        }
        // RIFF pads odd chunks to even length: a size of 5 advances 14 bytes.
        at += 8 + size + (size & 1);
    }
    ADD_FAILURE() << wav << ": no data chunk";
    return {};
}

double probe_rms(const std::vector<int16_t>& s, int64_t from, int64_t count) {
    double sum = 0;
    int64_t n = 0;
    // Counts only samples that exist, so a window crossing the end isn't diluted by silence.
    for (int64_t i = from; i < from + count && i < static_cast<int64_t>(s.size()); ++i, ++n)
        sum += static_cast<double>(s[static_cast<size_t>(i)]) * s[static_cast<size_t>(i)];
    return n > 0 ? std::sqrt(sum / static_cast<double>(n)) : 0.0;
}
