/*
 * Compiles score text into calls on a ModWriter in one forward pass. The text is first cut into
 * numbered word lists; then each directive consumes its own line, plus the rows or channel lines
 * that belong to it, and hands back the index of the next directive. Everything must be declared
 * before it is used: samples before the bars that play them, labels and bars before patterns,
 * patterns before the order list. Bars are only templates, and cells reach the writer when a
 * pattern places them. The first error throws and leaves in the writer whatever was already set.
 */
#include "tools/songgen/score.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <map>
#include <optional>
#include <sstream>

namespace {

constexpr int BAR_ROWS = 16;
constexpr int BARS_PER_PATTERN = PT_ROWS / BAR_ROWS;

struct RowCell {
    int note = -1;  // -1: no note
    int sample = 0;
    int effect = 0;
    int param = 0;
};

using Bar = std::array<RowCell, BAR_ROWS>;

struct Line {
    // Counts blank and comment lines too, so errors point at the line as it stands in the text.
    int number;
    std::vector<std::string> words;
};

std::vector<Line> split_lines(std::string_view text) {
    std::vector<Line> lines;
    int number = 0;
    size_t start = 0;
    // The last line needs no newline: end then becomes text.size(), start moves one beyond it and
    // the loop stops. A final newline only adds an empty line, which is dropped.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        ++number;
        std::string_view line = text.substr(start, end - start);
        // Without a ';' find gives npos, and substr then keeps the whole line.
        line = line.substr(0, line.find(';'));
        std::istringstream in{std::string(line)};
        Line parsed{number, {}};
        for (std::string w; in >> w;) parsed.words.push_back(w);
        if (!parsed.words.empty()) lines.push_back(std::move(parsed));
        start = end + 1;
    }
    return lines;
}

// The whole word must be a number that fits an int, so "12x" and "" give nullopt. A minus sign is
// accepted; a plus sign or a 0x prefix is not.
std::optional<int> parse_int(std::string_view s, int base) {
    int value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, base);
    if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
    return value;
}

class Compiler {
public:
    Compiler(std::string_view name, ModWriter& out) : name_(name), out_(out) {}

    std::vector<ScoreSample> run(std::string_view text) {
        const std::vector<Line> lines = split_lines(text);
        for (size_t i = 0; i < lines.size();) i = directive(lines, i);
        if (!orders_seen_) fail(lines.empty() ? 0 : lines.back().number, "no orders line");
        std::vector<ScoreSample> samples;
        // The map iterates by key, so the result is in number order however the score declares its
        // samples.
        for (const auto& entry : samples_) samples.push_back(entry.second);
        return samples;
    }

private:
    [[noreturn]] void fail(int line, const std::string& why) const {
        throw ScoreError(name_ + " line " + std::to_string(line) + ": " + why);
    }

    size_t directive(const std::vector<Line>& lines, size_t i) {
        const Line& line = lines[i];
        const std::string& word = line.words[0];
        const auto& args = line.words;
        if (word == "title") {
            std::string title;
            for (size_t k = 1; k < args.size(); ++k) title += (k > 1 ? " " : "") + args[k];
            out_.set_title(title);
        } else if (word == "channels") {
            // The first word is the directive itself. The count must match the writer's because
            // pattern() uses a label's position as the channel number.
            if (static_cast<int>(args.size()) - 1 != out_.channels())
                fail(line.number, "expected " + std::to_string(out_.channels()) + " channel labels");
            labels_.assign(args.begin() + 1, args.end());
        } else if (word == "sample") {
            sample(line);
        } else if (word == "bar") {
            return bar(lines, i);
        } else if (word == "pattern") {
            return pattern(lines, i);
        } else if (word == "orders") {
            orders(line);
        } else if (word == "restart") {
            const auto r = args.size() == 2 ? parse_int(args[1], 10) : std::nullopt;
            if (!r || *r < 0 || *r > 127) fail(line.number, "restart needs an order index 0..127");
            out_.set_restart(*r);
        } else {
            fail(line.number, "unknown directive '" + word + "'");
        }
        return i + 1;
    }

    void sample(const Line& line) {
        const auto& a = line.words;
        if (a.size() < 4 || a.size() > 5 || (a.size() == 5 && a[4] != "fixed"))
            fail(line.number, "expected: sample NN instrument volume [fixed]");
        const auto number = parse_int(a[1], 16);
        const auto volume = parse_int(a[3], 10);
        if (!number || *number < 1 || *number > PT_SAMPLES) fail(line.number, "sample number must be 01..1F");
        if (!volume || *volume < 0 || *volume > 64) fail(line.number, "volume must be 0..64");
        if (samples_.count(*number) != 0) fail(line.number, "sample " + a[1] + " declared twice");
        // A fifth word can only be "fixed" here, so the word count serves as the flag. The
        // instrument name is not checked until make_instrument looks it up.
        samples_[*number] = ScoreSample{*number, a[2], *volume, a.size() == 5};
    }

    // Fields are positional, so an effect alone still needs placeholders: "... .. A01" gives note
    // -1, sample 0, effect 0xA, param 0x01.
    RowCell cell(const Line& line) const {
        const auto& w = line.words;
        RowCell c;
        if (w.size() == 1 && w[0] == ".") return c;
        if (w.size() > 3) fail(line.number, "a row holds one cell: note, sample, effect");
        if (w[0] != "..." && w[0] != "---") {
            c.note = modw_parse_note(w[0]);
            if (c.note < 0) fail(line.number, "'" + w[0] + "' is not a note (C-1, C#2, ...)");
        }
        if (w.size() > 1 && w[1] != "..") {
            // Exactly two digits: "07" is accepted, "7" is not.
            const auto s = w[1].size() == 2 ? parse_int(w[1], 16) : std::nullopt;
            if (!s || samples_.count(*s) == 0) fail(line.number, "'" + w[1] + "' is not a declared sample");
            c.sample = *s;
        }
        if (w.size() > 2 && w[2] != "...") {
            const auto fx = w[2].size() == 3 ? parse_int(w[2], 16) : std::nullopt;
            if (!fx) fail(line.number, "'" + w[2] + "' is not an effect (three hex digits)");
            c.effect = *fx >> 8;
            c.param = *fx & 0xFF;
        }
        return c;
    }

    // Takes the next 16 non-empty lines as rows. Blank and comment lines are already gone, so a
    // silent row has to be written as ".". If a bar is short, the following directive is read as a
    // row; the error about fewer than 16 rows appears only at the end of the text.
    size_t bar(const std::vector<Line>& lines, size_t i) {
        const Line& head = lines[i];
        if (head.words.size() != 2) fail(head.number, "expected: bar NAME");
        const std::string& name = head.words[1];
        // In a pattern "_" means an empty bar and + - @ begin modifiers, so place() could never
        // find a bar with such a name.
        if (name == "_" || name.find_first_of("+-@") != std::string::npos)
            fail(head.number, "bar names may not be '_' nor hold + - @");
        if (bars_.count(name) != 0) fail(head.number, "bar '" + name + "' defined twice");
        Bar rows;
        for (int r = 0; r < BAR_ROWS; ++r) {
            if (i + 1 + r >= lines.size()) fail(head.number, "bar '" + name + "' has fewer than 16 rows");
            rows[static_cast<size_t>(r)] = cell(lines[i + 1 + static_cast<size_t>(r)]);
        }
        bars_[name] = rows;
        return i + 1 + BAR_ROWS;
    }

    // Copies a bar into one quarter of a pattern's channel, applying the reference's modifiers to
    // the copy. For "c.hold@0A-4", cut is 6, swap becomes 10 and shift -4, so the cell "A-2 09" is
    // written as F-2 with sample 0A. For "_" no cell is written.
    void place(const Line& line, int pattern, int channel, int bar_index, const std::string& ref) {
        if (ref == "_") return;
        const size_t cut = std::min(ref.find_first_of("+-@"), ref.size());
        const auto found = bars_.find(ref.substr(0, cut));
        if (found == bars_.end()) fail(line.number, "unknown bar '" + ref.substr(0, cut) + "'");
        // Modifiers after the name, in any order: "@HH" (sample) and "+N"/"-N".
        int swap = 0;
        // Shifts add up, so "+12-2" moves notes by 10; of several "@" modifiers the last wins.
        int shift = 0;
        for (size_t k = cut; k < ref.size();) {
            // The search starts behind the current sign, so each modifier ends where the next
            // begins. "+-4" therefore splits into a bare "+", which fails below.
            const size_t next = std::min(ref.find_first_of("+-@", k + 1), ref.size());
            const std::string mod = ref.substr(k, next - k);
            if (mod[0] == '@') {
                const auto s = mod.size() == 3 ? parse_int(mod.substr(1), 16) : std::nullopt;
                if (!s || samples_.count(*s) == 0)
                    fail(line.number, "'" + ref + "': @ needs a declared sample");
                swap = *s;
            } else {
                const auto n = mod.size() > 1 ? parse_int(mod.substr(1), 10) : std::nullopt;
                if (!n) fail(line.number, "'" + ref + "': bad transposition");
                shift += mod[0] == '-' ? -*n : *n;
            }
            k = next;
        }
        for (int r = 0; r < BAR_ROWS; ++r) {
            RowCell c = found->second[static_cast<size_t>(r)];
            // A cell without a sample number counts as not fixed, so its note is shifted even if a
            // fixed sample was set in an earlier row. Place such drum bars without a
            // transposition. The lookup cannot miss, since cell() admits only declared samples.
            const bool fixed = c.sample != 0 && samples_.at(c.sample).fixed;
            if (!fixed) {
                if (c.note >= 0) {
                    c.note += shift;
                    if (c.note < 0 || c.note >= MODW_NOTES)
                        fail(line.number, "'" + ref + "' row " + std::to_string(r) + ": note out of range");
                }
                // Cells without a sample number keep none, so "@" does not retrigger a sample's
                // volume on rows meant to carry it over.
                if (c.sample != 0 && swap != 0) c.sample = swap;
            }
            // Row 5 of the last bar (index 3) lands on pattern row 3 * 16 + 5 = 53.
            out_.set_cell(pattern, bar_index * BAR_ROWS + r, channel,
                          modw_note(c.note, c.sample, c.effect, c.param));
        }
    }

    size_t pattern(const std::vector<Line>& lines, size_t i) {
        const Line& head = lines[i];
        const auto number = head.words.size() == 2 ? parse_int(head.words[1], 10) : std::nullopt;
        if (!number || *number < 0 || *number >= PT_ORDERS) fail(head.number, "expected: pattern 0..127");
        // A second definition would write over the first, and its "_" bars would let the old cells
        // show through.
        if (std::find(patterns_.begin(), patterns_.end(), *number) != patterns_.end())
            fail(head.number, "pattern " + head.words[1] + " defined twice");
        // With no labels the loop below would not run, and a pattern without any cells would be
        // accepted.
        if (labels_.empty()) fail(head.number, "pattern before the channels line");
        patterns_.push_back(*number);
        for (size_t ch = 0; ch < labels_.size(); ++ch) {
            if (i + 1 + ch >= lines.size()) fail(head.number, "pattern has too few channel lines");
            const Line& line = lines[i + 1 + ch];
            // Channel lines must follow the order of the channels line, because ch is also the
            // channel written to.
            if (line.words[0] != labels_[ch]) fail(line.number, "expected channel '" + labels_[ch] + "'");
            if (line.words.size() != 1 + BARS_PER_PATTERN) fail(line.number, "a channel line names 4 bars");
            for (int b = 0; b < BARS_PER_PATTERN; ++b)
                place(line, *number, static_cast<int>(ch), b, line.words[static_cast<size_t>(b) + 1]);
        }
        return i + 1 + labels_.size();
    }

    void orders(const Line& line) {
        std::vector<uint8_t> list;
        for (size_t k = 1; k < line.words.size(); ++k) {
            const auto p = parse_int(line.words[k], 10);
            if (!p || std::find(patterns_.begin(), patterns_.end(), *p) == patterns_.end())
                fail(line.number, "order entry '" + line.words[k] + "' is not a defined pattern");
            // Fits a byte, since pattern() admits only numbers from 0 to 127.
            list.push_back(static_cast<uint8_t>(*p));
        }
        if (list.empty() || list.size() > PT_ORDERS) fail(line.number, "the order list needs 1..128 entries");
        out_.set_orders(list);
        orders_seen_ = true;
    }

    std::string name_;
    // Borrowed from the caller, and must outlive this object.
    ModWriter& out_;
    std::vector<std::string> labels_;
    std::map<int, ScoreSample> samples_;
    std::map<std::string, Bar> bars_;
    // Numbers defined so far, used to reject duplicates and to check the order list.
    std::vector<int> patterns_;
    bool orders_seen_ = false;
};

}  // namespace

std::vector<ScoreSample> score_compile(std::string_view text, std::string_view name, ModWriter& out) {
    return Compiler(name, out).run(text);
}
