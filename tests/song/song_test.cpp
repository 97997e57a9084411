// The demo's song and the fast test song: the file the demo reads, the form
// the scene table expects (orders 0-18 in sequence, a beat on every fourth
// row of orders 2-17), and, on a render by modrender, what a listener and the
// flashes rely on: beats that stand out, no clipping, an outro that fades.
//
// Beats are measured on the render: for each beat row, the RMS of the first
// 20 ms from the row's start, divided by the median of the same measure on
// the three rows after it (the rows up to the next beat). Row starts come
// from playing the song with the replayer, so repeated rows count too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>

#include "replayer/module_format.h"
#include "tests/song/song_probe.h"
#include "tests/support/files.h"
#include "tools/songgen/songs.h"

namespace {

constexpr int64_t SAMPLES_PER_TICK = 882;  // 44100 Hz at 50 ticks a second
constexpr int64_t ONSET_WINDOW = 882;      // 20 ms
constexpr int32_t LAST_POSITION = 1847;    // the demo ends after order 18, row 47

struct SongCase {
    const char* name;
    const char* file;  // below the build folder
    int speed;
    double beat_min;           // every beat at least this far above the rows after it
    double order_median;       // and the median beat of every order at least this
    double end_low, end_high;  // seconds until the row after position 1847
};

const SongCase SONGS[] = {
    {"tavrel2", "/tavrel2.mod", 6, 1.4, 1.8, 140.0, 155.0},
    {"fast_song", "/tests/fast-song.mod", 1, 1.8, 2.0, 22.0, 27.0},
};

// The raw file, read the way the loader does: four channels ("M.K.").
struct ModFile {
    static constexpr int kChannels = 4;
    static constexpr size_t kPatternBytes = pt_pattern_bytes(kChannels);
    std::vector<uint8_t> bytes;
    int highest = 0;

    uint32_t word(size_t at) const { return (bytes[at] << 8) | bytes[at + 1]; }
    size_t header(int s) const { return pt_sample_header_at(s); }
    std::string sample_name(int s) const {
        const auto* p = reinterpret_cast<const char*>(&bytes[header(s)]);
        return std::string(p, strnlen(p, PT_SAMPLE_NAME_BYTES));
    }
    uint32_t length(int s) const { return 2 * word(header(s) + PT_SAMPLE_LENGTH_AT); }
    uint32_t loop_start(int s) const { return 2 * word(header(s) + PT_SAMPLE_LOOP_START_AT); }
    uint32_t loop_length(int s) const { return 2 * word(header(s) + PT_SAMPLE_LOOP_LENGTH_AT); }
    int song_length() const { return bytes[PT_SONG_LENGTH_AT]; }
    int restart() const { return bytes[PT_RESTART_AT]; }
    int order(int e) const { return bytes[PT_ORDERS_AT + static_cast<size_t>(e)]; }
    const uint8_t* cell(int pattern, int row, int ch) const {
        const size_t at_row = PT_PATTERNS_AT + static_cast<size_t>(pattern) * kPatternBytes +
                              static_cast<size_t>(row) * kChannels * PT_CELL_BYTES;
        return &bytes[at_row + static_cast<size_t>(ch) * PT_CELL_BYTES];
    }
    static int sample_of(const uint8_t* c) { return (c[0] & 0xF0) | (c[2] >> 4); }
    static int period_of(const uint8_t* c) { return ((c[0] & 0x0F) << 8) | c[1]; }
    size_t sample_data(int s) const {
        size_t at = PT_PATTERNS_AT + static_cast<size_t>(highest + 1) * kPatternBytes;
        for (int k = 1; k < s; ++k) at += length(k);
        return at;
    }
};

ModFile load(const SongCase& c) {
    ModFile f;
    f.bytes = test_support::read_file(std::string(GLIM_BUILD_DIR) + c.file);
    if (f.bytes.size() >= PT_PATTERNS_AT) {
        const auto orders = f.bytes.begin() + PT_ORDERS_AT;
        f.highest = *std::max_element(orders, orders + PT_ORDERS);
    }
    return f;
}

void PrintTo(const SongCase& c, std::ostream* os) { *os << c.name; }

class SongForm : public testing::TestWithParam<SongCase> {};

TEST_P(SongForm, FileFitsTheDemo) {
    const SongCase& song = GetParam();
    const ModFile f = load(song);
    ASSERT_GE(f.bytes.size(), PT_PATTERNS_AT) << song.file << " is missing or short";
    EXPECT_LE(f.bytes.size(), SONG_MAX_BYTES);
    EXPECT_EQ(std::string(f.bytes.begin() + PT_TAG_AT, f.bytes.begin() + PT_PATTERNS_AT), "M.K.");
    EXPECT_GE(f.song_length(), 19);
    EXPECT_LT(f.restart(), f.song_length());
    size_t samples = 0;
    for (int s = 1; s <= PT_SAMPLES; ++s) samples += f.length(s);
    // Exactly patterns 0..highest and the sample data: nothing missing, nothing after.
    const size_t whole = f.sample_data(1) + samples;
    EXPECT_EQ(f.bytes.size(), whole);
    ASSERT_LE(whole, f.bytes.size());

    for (int s = 1; s <= PT_SAMPLES; ++s) {
        if (f.length(s) == 0) continue;
        if (f.loop_length(s) > 2) {
            // The mixer plays the byte at the loop's end: it must lie inside.
            EXPECT_LT(f.loop_start(s) + f.loop_length(s), f.length(s)) << "sample " << s;
        } else {
            // A one-shot voice that ran off its end rests on byte 0.
            EXPECT_EQ(f.bytes[f.sample_data(s)], 0) << "sample " << s;
        }
    }

    const std::set<std::string> drums = {"kick", "snare", "kick+snare", "hat", "open hat", "crash"};
    int first_row_speed = 0;
    for (int e = 0; e < f.song_length(); ++e) {
        for (int row = 0; row < PT_ROWS; ++row) {
            for (int ch = 0; ch < ModFile::kChannels; ++ch) {
                const uint8_t* c = f.cell(f.order(e), row, ch);
                const int effect = c[2] & 0x0F;
                const int period = ModFile::period_of(c);
                const std::string where = "order " + std::to_string(e) + " row " + std::to_string(row) +
                                          " channel " + std::to_string(ch);
                EXPECT_NE(effect, 0xB) << where << ": a position jump";
                EXPECT_NE(effect, 0xD) << where << ": a pattern break";
                // Only the song's speed, no tempo: the demo's tick rate is fixed.
                if (effect == 0xF) {
                    EXPECT_EQ(c[3], song.speed) << where;
                    first_row_speed += e == 0 && row == 0 ? 1 : 0;
                }
                if (period != 0) {
                    EXPECT_TRUE(period >= 113 && period <= 856) << where << ": period " << period;
                }
                const int s = ModFile::sample_of(c);
                if ((e <= 1 || e == 18) && s != 0) {
                    EXPECT_EQ(drums.count(f.sample_name(s)), 0u) << where << ": drums";
                }
            }
        }
    }
    EXPECT_GE(first_row_speed, 1) << "no speed command on the first row";
}

TEST_P(SongForm, PlaysOrdersZeroToEighteenInSequence) {
    const SongCase& song = GetParam();
    const ModFile f = load(song);
    const std::vector<PlayedRow> rows = probe_timeline(f.bytes, LAST_POSITION, 50 * 60 * 10);
    ASSERT_FALSE(rows.empty());
    const PlayedRow& end = rows.back();
    EXPECT_EQ(end.order * 100 + end.row, LAST_POSITION + 1)
        << "the song did not reach position 1848 in order";
    const double seconds = static_cast<double>(end.tick) / 50.0;
    EXPECT_GE(seconds, song.end_low);
    EXPECT_LE(seconds, song.end_high);
    for (size_t i = 1; i < rows.size(); ++i) {
        const PlayedRow& a = rows[i - 1];
        const PlayedRow& b = rows[i];
        const std::string where = "at order " + std::to_string(b.order) + " row " + std::to_string(b.row);
        EXPECT_EQ(b.tick - a.tick, song.speed) << where;
        if (b.order != a.order) {
            EXPECT_EQ(b.order, a.order + 1) << where;
            EXPECT_EQ(a.row, 63) << where << ": the order before ended early";
            EXPECT_EQ(b.row, 0) << where;
        } else {
            // Rows run on by one; a pattern loop may go back, within the order.
            EXPECT_TRUE(b.row == a.row + 1 || b.row < a.row) << where << " after row " << a.row;
        }
    }
}

TEST_P(SongForm, BeatsStandOutOnEveryFourthRow) {
    const SongCase& song = GetParam();
    const std::string path = std::string(GLIM_BUILD_DIR) + song.file;
    const std::vector<PlayedRow> rows =
        probe_timeline(test_support::read_file(path), LAST_POSITION, 50 * 60 * 10);
    const std::vector<int16_t> audio = probe_render(path, std::string("song-beats-") + song.name);
    ASSERT_FALSE(audio.empty());
    ASSERT_GT(rows.size(), 4u);
    auto onset = [&](const PlayedRow& r) {
        return probe_rms(audio, r.tick * SAMPLES_PER_TICK, ONSET_WINDOW);
    };
    std::vector<std::vector<double>> per_order(18);
    for (size_t i = 0; i + 3 < rows.size(); ++i) {
        const PlayedRow& r = rows[i];
        if (r.order < 2 || r.order > 17 || r.row % 4 != 0) continue;
        double after[3] = {onset(rows[i + 1]), onset(rows[i + 2]), onset(rows[i + 3])};
        std::sort(after, after + 3);
        const double ratio = onset(r) / std::max(after[1], 1.0);
        per_order[static_cast<size_t>(r.order)].push_back(ratio);
        EXPECT_GE(ratio, song.beat_min) << "order " << r.order << " row " << r.row;
    }
    for (int order = 2; order <= 17; ++order) {
        std::vector<double> v = per_order[static_cast<size_t>(order)];
        ASSERT_GE(v.size(), 16u) << "order " << order;
        std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
        EXPECT_GE(v[v.size() / 2], song.order_median) << "median beat of order " << order;
    }
}

INSTANTIATE_TEST_SUITE_P(Songs, SongForm, testing::ValuesIn(SONGS),
                         [](const testing::TestParamInfo<SongCase>& p) { return std::string(p.param.name); });

// The demo's song only: its levels and its ending.
TEST(Tavrel2Render, LevelsLeaveHeadroomAndTheOutroFades) {
    const std::string path = std::string(GLIM_BUILD_DIR) + "/tavrel2.mod";
    const std::vector<PlayedRow> rows =
        probe_timeline(test_support::read_file(path), LAST_POSITION + 16, 50 * 60 * 10);
    const std::vector<int16_t> audio = probe_render(path, "song-levels");
    ASSERT_FALSE(audio.empty());

    size_t clipped = 0;
    int peak = 0;
    for (int16_t v : audio) {
        clipped += (v >= 32767 || v <= -32768) ? 1 : 0;
        peak = std::max(peak, std::abs(static_cast<int>(v)));
    }
    EXPECT_LE(static_cast<double>(clipped), 0.001 * static_cast<double>(audio.size()))
        << clipped << " samples clipped";
    const double peak_db = 20.0 * std::log10(peak / 32768.0);
    EXPECT_GE(peak_db, -6.0);
    EXPECT_LE(peak_db, -1.0);

    auto start_of = [&](int order, int row) {
        for (const PlayedRow& r : rows)
            if (r.order == order && r.row == row) return r.tick * SAMPLES_PER_TICK;
        ADD_FAILURE() << "order " << order << " row " << row << " never played";
        return int64_t{0};
    };
    const int64_t bar = 16 * 6 * SAMPLES_PER_TICK;
    const double peak_order = probe_rms(audio, start_of(17, 0), 4 * bar);
    double previous = peak_order;
    for (int b = 0; b < 3; ++b) {
        const double level = probe_rms(audio, start_of(18, 16 * b), bar);
        EXPECT_LT(level, previous) << "outro bar " << b << " is not quieter than the one before";
        previous = level;
    }
    EXPECT_LT(probe_rms(audio, start_of(18, 0), bar), peak_order / 2) << "the outro starts too loud";
    int tail_peak = 0;
    for (int64_t i = start_of(18, 48); i < start_of(18, 63) + 6 * SAMPLES_PER_TICK; ++i)
        tail_peak = std::max(tail_peak, std::abs(static_cast<int>(audio[static_cast<size_t>(i)])));
    EXPECT_LE(tail_peak, 64) << "sound left after order 18 row 48, where the demo ends";
}

TEST(SongGen, SameBytesEveryRun) {
    const std::vector<uint8_t> first = song_build(TAVREL2_SCORE, "tavrel2");
    EXPECT_EQ(first, song_build(TAVREL2_SCORE, "tavrel2"));
    EXPECT_EQ(first, test_support::read_file(std::string(GLIM_BUILD_DIR) + "/tavrel2.mod"))
        << "the build's file differs";
    EXPECT_EQ(song_build(FAST_SONG_SCORE, "fast"),
              test_support::read_file(std::string(GLIM_BUILD_DIR) + "/tests/fast-song.mod"));
}

}  // namespace
