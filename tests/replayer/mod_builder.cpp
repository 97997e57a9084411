/*
 * Turns header settings and queued cells into the bytes of a MOD image. Adding a cell only records
 * it; build() sizes the buffer, fills in header and sample data, and writes the cells last.
 * Offsets are computed anew on each call from the pattern count and sample lengths, so one taken
 * before those change does not fit an image built afterwards.
 */
#include "mod_builder.h"

#include <algorithm>

namespace {

void put_word(std::vector<uint8_t>& out, size_t at, int value) {
    out[at] = static_cast<uint8_t>(value >> 8 & 0xFF);
    out[at + 1] = static_cast<uint8_t>(value & 0xFF);
}

}  // namespace

int ModBuilder::patterns_in_file() const {
    if (pattern_count >= 0) return pattern_count;
    return 1 + *std::max_element(orders.begin(), orders.end());
}

void ModBuilder::cell(int pattern, int row, int channel, int sample, int period, int effect,
                      int param) {
    // Sample 0x1C, period 856 = 0x358, effect 4 and parameter 0x9A are stored as 13 58 C4 9A.
    raw(pattern, row, channel,
        {static_cast<uint8_t>((sample & 0xF0) | (period >> 8 & 0x0F)),
         static_cast<uint8_t>(period & 0xFF),
         static_cast<uint8_t>((sample & 0x0F) << 4 | (effect & 0x0F)),
         static_cast<uint8_t>(param)});
}

void ModBuilder::raw(int pattern, int row, int channel, std::array<uint8_t, 4> bytes) {
    cells_.push_back({pattern, row, channel, bytes});
}

size_t ModBuilder::pattern_offset(int pattern) const {
    return kHeaderBytes + static_cast<size_t>(pattern) * 256 * static_cast<size_t>(channels_);
}

size_t ModBuilder::sample_offset(int sample) const {
    size_t at = pattern_offset(patterns_in_file());
    for (int s = 1; s < sample; ++s) at += 2 * static_cast<size_t>(samples[s].length_words);
    return at;
}

std::vector<uint8_t> ModBuilder::build() const {
    // Sample 32 does not exist; its offset is the end of sample 31's data and so the size of the
    // whole image.
    std::vector<uint8_t> out(sample_offset(32), 0);
    const char title[] = "glimmer test";
    std::copy(title, title + sizeof title - 1, out.begin());
    for (int s = 1; s <= 31; ++s) {
        const TestSample& h = samples[s];
        const size_t at = 20 + 30 * static_cast<size_t>(s - 1);
        put_word(out, at + 22, h.length_words);
        out[at + 24] = static_cast<uint8_t>(h.finetune);
        out[at + 25] = static_cast<uint8_t>(h.volume);
        put_word(out, at + 26, h.loop_start_words);
        put_word(out, at + 28, h.loop_length_words);
        for (size_t i = 0; i < 2 * static_cast<size_t>(h.length_words); ++i) {
            out[sample_offset(s) + i] = test_sample_byte(s, i);
        }
    }
    out[950] = static_cast<uint8_t>(song_length);
    out[951] = static_cast<uint8_t>(restart);
    for (size_t i = 0; i < orders.size(); ++i) out[952 + i] = static_cast<uint8_t>(orders[i]);
    for (size_t i = 0; i < 4 && i < tag_.size(); ++i) out[1080 + i] = static_cast<uint8_t>(tag_[i]);
    for (const RawCell& c : cells_) {
        // With pattern_count set low, cells of later patterns have no room in the image and are
        // dropped.
        if (c.pattern >= patterns_in_file()) continue;
        const size_t at = pattern_offset(c.pattern) +
                          4 * (static_cast<size_t>(c.row) * static_cast<size_t>(channels_) +
                               static_cast<size_t>(c.channel));
        std::copy(c.bytes.begin(), c.bytes.end(), out.begin() + static_cast<long>(at));
    }
    return out;
}
