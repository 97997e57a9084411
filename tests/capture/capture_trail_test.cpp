// The glow's copies drawn within their boxes (the capture's default) keep
// every byte of the copies drawn whole (--whole-trail): the frame hashes of
// the two runs, drawn from the song's start at scale 3 (a 1080p recording's
// frames), agree frame by frame. The fast test song at 10 frames a second
// passes through the faint, the strong and the self-feeding burnt-out glow.
// The whole demo at scales 1 to 3 is bench/trail_clip_proof.sh.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/capture/capture_run.h"

namespace {

using namespace capture_test;

TEST(CaptureTrailTest, GlowInBoxesIsTheWholeGlowByteForByte) {
    ASSERT_TRUE(have_fast_song()) << FAST_SONG << " is missing: build the song_files target";
    ScratchDir dir("capture-trail");
    std::vector<std::vector<std::string>> hashes;
    for (const char* trail : {"--clip-trail", "--whole-trail"}) {
        const std::string out = dir.file(std::string(trail + 2) + ".txt");
        const RunResult r = run_capture({"--song", FAST_SONG, "--fps", "10", "--scale", "3", "--to", "799",
                                         "--jobs", "1", "--frame-hashes", out, trail},
                                        dir);
        ASSERT_EQ(r.status, 0) << trail << ": " << r.err;
        hashes.push_back(lines(read_text(out)));
    }
    ASSERT_GT(hashes[1].size(), 100u);
    ASSERT_EQ(hashes[0].size(), hashes[1].size());
    for (size_t k = 0; k < hashes[1].size(); ++k)
        EXPECT_EQ(hashes[0][k], hashes[1][k]) << "frame, position and hash: in boxes, then whole";
}

}  // namespace
