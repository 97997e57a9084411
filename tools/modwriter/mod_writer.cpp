/*
 * Gathers the parts of a module in members, checks values as they are set, and lays everything out
 * in one pass in bytes(). Because nothing is placed earlier, samples, cells and orders can be set
 * in any order; only the channel count is fixed from construction, since it shapes every pattern.
 * The highest entry of the order list decides how many patterns are written. sample_offset works
 * out its position by that same rule, so it and pattern_offset must change together with the
 * layout in bytes().
 */
#include "tools/modwriter/mod_writer.h"

#include <algorithm>
#include <stdexcept>

#include "tools/modwriter/note_periods.h"

namespace {

constexpr uint32_t MAX_WORD_BYTES = 2 * 65535;  // lengths are stored in 16-bit words

[[noreturn]] void fail(const std::string& what) { throw std::invalid_argument("modwriter: " + what); }

// Both bounds are allowed values.
void check_range(int value, int low, int high, const char* what) {
    if (value < low || value > high)
        fail(std::string(what) + " " + std::to_string(value) + " is outside " + std::to_string(low) + ".." +
             std::to_string(high));
}

void put_text(std::vector<uint8_t>& out, std::string_view text, size_t width) {
    // Writes exactly `width` bytes, cutting longer text and filling shorter text with zeros, so
    // the fields after it keep their places.
    for (size_t i = 0; i < width; ++i) out.push_back(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
}

// Stores a byte count as a big-endian count of words: 1000 bytes become 500 words, written 01 F4.
// An odd count would lose its last byte and a large one its high bits, which is why set_sample
// runs check_word_bytes first.
void put_word(std::vector<uint8_t>& out, uint32_t bytes) {
    const uint32_t words = bytes / 2;
    out.push_back(static_cast<uint8_t>(words >> 8));
    out.push_back(static_cast<uint8_t>(words & 0xFF));
}

void check_word_bytes(uint32_t bytes, const char* what) {
    if (bytes % 2 != 0) fail(std::string(what) + " " + std::to_string(bytes) + " is odd");
    if (bytes > MAX_WORD_BYTES) fail(std::string(what) + " " + std::to_string(bytes) + " is above 131070");
}

}  // namespace

uint16_t modw_note_period(int note) {
    // Accepts 84, the extra last entry of the table; modw_note is stricter and stops at 83.
    check_range(note, 0, MODW_NOTES, "note");
    return MODW_NOTE_PERIODS[static_cast<size_t>(note)];
}

ModCell modw_note(int note, int sample, int effect, int param) {
    check_range(sample, 0, 255, "sample");
    check_range(effect, 0, 15, "effect");
    check_range(param, 0, 255, "param");
    ModCell cell;
    // A negative note leaves the period at 0. The -1 that modw_parse_note returns for a bad name
    // therefore also makes a cell without a note.
    if (note >= 0) {
        check_range(note, 0, MODW_NOTES - 1, "note");
        cell.period = modw_note_period(note);
    }
    cell.sample = static_cast<uint8_t>(sample);
    cell.effect = static_cast<uint8_t>(effect);
    cell.param = static_cast<uint8_t>(param);
    return cell;
}

int modw_parse_note(std::string_view name) {
    if (name.size() != 3) return -1;
    // A letter's index is its semitone, with blanks where the sharps lie: C is 0, E 4, F 5, B 11.
    // A blank would itself be found at index 1, so it is refused separately below.
    static constexpr std::string_view LETTERS = "C D EF G A B";  // semitone of each letter
    const size_t letter = LETTERS.find(name[0]);
    if (name[0] == ' ' || letter == std::string_view::npos) return -1;
    int semitone = static_cast<int>(letter);
    if (name[1] == '#') {
        if (name[0] == 'E' || name[0] == 'B') return -1;  // trackers show these as F and C
        ++semitone;
    } else if (name[1] != '-') {
        return -1;
    }
    if (name[2] < '0' || name[2] > '5') return -1;
    // ProTracker's octave 1 starts at note 24 of the replayer's numbering.
    const int note = 12 * (name[2] - '0' + 1) + semitone;
    // For A#2 the letter gives 9, the sharp makes it 10, and 12 * 3 + 10 is note 46.
    return note < MODW_NOTES ? note : -1;
}

std::string modw_channel_tag(int channels) {
    if (channels == 4) return "M.K.";
    if (channels == 2 || channels == 6 || channels == 8) return std::to_string(channels) + "CHN";
    // Two digits leave room for only "CH" in the four bytes.
    if (channels >= 10 && channels <= PT_MAX_CHANNELS && channels % 2 == 0)
        return std::to_string(channels) + "CH";
    return {};
}

ModWriter::ModWriter(int channels) : channels_(channels), tag_(modw_channel_tag(channels)) {
    check_range(channels, 1, PT_MAX_CHANNELS, "channel count");
    // Counts without a tag still need four bytes here, or the header would hold zeros in the tag's
    // place until set_tag is called.
    if (tag_.empty()) tag_ = "????";
}

void ModWriter::set_title(std::string_view title) { title_ = std::string(title.substr(0, PT_TITLE_BYTES)); }

void ModWriter::set_tag(std::string_view tag) {
    if (tag.size() != PT_TAG_BYTES) fail("tag must be 4 bytes, got " + std::to_string(tag.size()));
    tag_ = std::string(tag);
}

int ModWriter::add_sample(const ModSample& sample) {
    // Numbers go on from the highest one set, not into gaps: after set_sample(5, ...) the next is
    // 6, and once 31 is set nothing can be added.
    if (sample_count_ >= PT_SAMPLES) fail("all 31 samples are taken");
    set_sample(sample_count_ + 1, sample);
    return sample_count_;
}

void ModWriter::set_sample(int number, const ModSample& sample) {
    check_range(number, 1, PT_SAMPLES, "sample number");
    check_word_bytes(static_cast<uint32_t>(sample.data.size()), "sample length");
    check_word_bytes(sample.loop_start, "loop start");
    check_word_bytes(sample.loop_length, "loop length");
    samples_[static_cast<size_t>(number - 1)] = sample;
    // Replacing an earlier sample must not lower the count, or add_sample would overwrite later
    // ones.
    sample_count_ = std::max(sample_count_, number);
}

// Expects a pattern number already checked. Patterns skipped while growing stay empty vectors,
// which stand for silence. The returned reference holds only until the next growth of patterns_.
std::vector<ModCell>& ModWriter::pattern_cells(int pattern) {
    if (patterns_.size() <= static_cast<size_t>(pattern)) patterns_.resize(static_cast<size_t>(pattern) + 1);
    auto& cells = patterns_[static_cast<size_t>(pattern)];
    if (cells.empty()) cells.resize(static_cast<size_t>(PT_ROWS * channels_));
    return cells;
}

void ModWriter::set_cell(int pattern, int row, int channel, const ModCell& cell) {
    check_range(pattern, 0, PT_ORDERS - 1, "pattern");
    check_range(row, 0, PT_ROWS - 1, "row");
    check_range(channel, 0, channels_ - 1, "channel");
    // The period has 12 bits in the file and the effect 4, fewer than their fields can hold.
    // Sample and param use their full byte and need no check.
    check_range(cell.period, 0, 4095, "period");
    check_range(cell.effect, 0, 15, "effect");
    // Cells lie row by row: with 4 channels, row 2 of channel 1 is cell 9.
    pattern_cells(pattern)[static_cast<size_t>(row * channels_ + channel)] = cell;
}

ModCell ModWriter::cell(int pattern, int row, int channel) const {
    check_range(pattern, 0, PT_ORDERS - 1, "pattern");
    check_range(row, 0, PT_ROWS - 1, "row");
    check_range(channel, 0, channels_ - 1, "channel");
    // Reading a pattern never set gives a blank cell and does not create the pattern.
    if (static_cast<size_t>(pattern) >= patterns_.size() || patterns_[static_cast<size_t>(pattern)].empty())
        return {};
    return patterns_[static_cast<size_t>(pattern)][static_cast<size_t>(row * channels_ + channel)];
}

void ModWriter::set_orders(const std::vector<uint8_t>& orders) {
    if (orders.size() > PT_ORDERS)
        fail("order list has " + std::to_string(orders.size()) + " entries, at most 128 fit");
    // Entries left from a longer earlier list would still count towards the highest pattern in
    // bytes().
    orders_.fill(0);
    std::copy(orders.begin(), orders.end(), orders_.begin());
    order_count_ = static_cast<int>(orders.size());
}

void ModWriter::set_song_length(int length) {
    check_range(length, 0, 255, "song length");
    song_length_ = length;
    // A separate flag lets a length of 0 be set on purpose, and keeps the override through later
    // set_orders calls.
    song_length_set_ = true;
}

void ModWriter::set_restart(int restart) {
    check_range(restart, 0, 255, "restart");
    restart_ = restart;
}

std::vector<uint8_t> ModWriter::bytes() const {
    std::vector<uint8_t> out;
    put_text(out, title_, PT_TITLE_BYTES);
    for (const ModSample& s : samples_) {
        put_text(out, s.name, PT_SAMPLE_NAME_BYTES);
        put_word(out, static_cast<uint32_t>(s.data.size()));
        out.push_back(s.finetune);
        out.push_back(s.volume);
        put_word(out, s.loop_start);
        put_word(out, s.loop_length);
    }
    out.push_back(static_cast<uint8_t>(song_length_set_ ? song_length_ : order_count_));
    out.push_back(static_cast<uint8_t>(restart_));
    out.insert(out.end(), orders_.begin(), orders_.end());
    put_text(out, tag_, PT_TAG_BYTES);

    // The loader reads every pattern up to the highest number in all 128 order
    // entries, so exactly that many are written, named or not.
    const int highest = *std::max_element(orders_.begin(), orders_.end());
    const std::vector<ModCell> silent(static_cast<size_t>(PT_ROWS * channels_));
    // Patterns set above the highest order entry are left out.
    for (int p = 0; p <= highest; ++p) {
        const bool set =
            static_cast<size_t>(p) < patterns_.size() && !patterns_[static_cast<size_t>(p)].empty();
        for (const ModCell& c : set ? patterns_[static_cast<size_t>(p)] : silent) {
            // The sample number is split around the period: sample 1F, period 856 (hex 358),
            // effect C and param 20 give the bytes 13 58 FC 20.
            out.push_back(static_cast<uint8_t>((c.sample & 0xF0) | (c.period >> 8)));
            out.push_back(static_cast<uint8_t>(c.period & 0xFF));
            out.push_back(static_cast<uint8_t>(((c.sample & 0x0F) << 4) | (c.effect & 0x0F)));
            out.push_back(c.param);
        }
    }

    for (const ModSample& s : samples_)
        for (int8_t v : s.data) out.push_back(static_cast<uint8_t>(v));
    return out;
}

size_t ModWriter::pattern_offset(int pattern) const {
    check_range(pattern, 0, PT_ORDERS - 1, "pattern");
    return PT_PATTERNS_AT + static_cast<size_t>(pattern) * pt_pattern_bytes(channels_);
}

size_t ModWriter::sample_offset(int number) const {
    check_range(number, 1, PT_SAMPLES, "sample number");
    // Sample data starts right after the highest written pattern, then each earlier sample adds
    // its length, with no padding between them.
    size_t at =
        pattern_offset(*std::max_element(orders_.begin(), orders_.end())) + pt_pattern_bytes(channels_);
    for (int s = 0; s < number - 1; ++s) at += samples_[static_cast<size_t>(s)].data.size();
    return at;
}
