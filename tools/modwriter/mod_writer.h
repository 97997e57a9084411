// ModWriter: builds the bytes of a MOD file (31 sample headers, order list,
// four-byte tag, patterns of 64 rows, 8-bit sample data) from cells, samples
// and an order list given in code. Used by songgen and by test fixtures.
//
//     ModWriter w(4);                                  // 4 channels, tag "M.K."
//     ModSample s;  s.name = "square";  s.data = {...};  s.volume = 48;
//     int kick = w.add_sample(s);                      // 1..31
//     w.set_cell(0, 0, 0, modw_note(modw_parse_note("C-2"), kick, 0xF, 6));
//     w.set_orders({0, 0, 1});                         // song length 3
//     std::vector<uint8_t> file = w.bytes();
//
// The writer stores what it is given as long as the format can hold it, so a
// fixture can build odd modules on purpose (volume 200, restart 127, a loop
// past the sample's end, a tag the loader refuses). It throws
// std::invalid_argument only for values the bytes cannot represent.
//
// Offsets, sizes and limits are the format's own names (module_format.h), the
// ones the loader reads by.
//
// Notes are numbered like the replayer's: note n is entry n of the finetune-0
// period row, and ProTracker's C-1 (period 856) is note 24.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "replayer/module_format.h"

// One cell as the file stores it: 12-bit period, 8-bit sample, effect, param.
struct ModCell {
    uint8_t sample = 0;   // 0 = none
    uint16_t period = 0;  // Amiga period, 0 = no note, at most 4095
    uint8_t effect = 0;   // 0..15
    uint8_t param = 0;
};

struct ModSample {
    std::string name{};        // up to 22 bytes kept
    std::vector<int8_t> data;  // signed 8-bit, even length, at most 131070 bytes
    uint8_t finetune = 0;      // stored byte (the loader keeps its low four bits)
    uint8_t volume = 64;       // stored byte (the loader limits it to 64)
    uint32_t loop_start = 0;   // bytes, even
    uint32_t loop_length = 2;  // bytes, even; 2 (one word) is ProTracker's "no loop"
};

inline constexpr int MODW_NOTES = 84;  // notes 0..83; 84 is "no note"

// Period of note `note` (0..84) in the finetune-0 row; throws when out of range.
uint16_t modw_note_period(int note);

// A cell that plays note `note` (0..83) with `sample`, or only `sample` and the
// effect when note is negative.
ModCell modw_note(int note, int sample, int effect = 0, int param = 0);

// "C-1" -> 24, "C#1" -> 25, "B-3" -> 59, "C-0" -> 12, "B-5" -> 83.
// Returns -1 when `name` is not a note name of that form in 0..83.
int modw_parse_note(std::string_view name);

// The tag a module of `channels` channels carries: "M.K." for 4,
// "2CHN"/"6CHN"/"8CHN", "10CH".."32CH"; empty for counts without a tag.
std::string modw_channel_tag(int channels);

class ModWriter {
public:
    // channels: 1..32. The tag starts as modw_channel_tag(channels).
    explicit ModWriter(int channels = 4);

    void set_title(std::string_view title);  // up to 20 bytes kept
    void set_tag(std::string_view tag);      // exactly 4 bytes

    // Appends a sample and returns its number (1..31). An empty `data` makes a
    // sample of length 0, which takes no bytes in the file.
    int add_sample(const ModSample& sample);
    // Replaces sample `number` (1..31); earlier unset numbers become empty.
    void set_sample(int number, const ModSample& sample);

    // Pattern 0..127, row 0..63, channel below the channel count.
    void set_cell(int pattern, int row, int channel, const ModCell& cell);
    ModCell cell(int pattern, int row, int channel) const;

    // The order list (at most 128 entries, pattern numbers 0..255). The song
    // length becomes the list's size unless set_song_length overrides it.
    void set_orders(const std::vector<uint8_t>& orders);
    void set_song_length(int length);  // 0..255, as stored
    void set_restart(int restart);     // 0..255, as stored

    int channels() const { return channels_; }

    // The file: patterns 0 to the highest of all 128 order entries (as the
    // loader reads them), then the data of every non-empty sample in order.
    std::vector<uint8_t> bytes() const;

    // Where pattern `pattern` (0..127) and the data of sample `number` (1..31)
    // start in bytes() as the module stands now, for fixtures that damage or
    // inspect the image at a given place. Past the written patterns or samples
    // they are where those would start.
    size_t pattern_offset(int pattern) const;
    size_t sample_offset(int number) const;

private:
    std::vector<ModCell>& pattern_cells(int pattern);

    int channels_;
    std::string title_;
    std::string tag_;
    std::array<ModSample, PT_SAMPLES> samples_{};
    int sample_count_ = 0;
    std::vector<std::vector<ModCell>> patterns_;  // grown on demand, empty = silent
    std::array<uint8_t, PT_ORDERS> orders_{};
    int song_length_ = 0;
    bool song_length_set_ = false;
    int order_count_ = 0;
    int restart_ = 0;
};
