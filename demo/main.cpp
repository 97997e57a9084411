// Glimmerfall: a tracker module and the scenes drawn in step with it.
//   glimmerfall      full screen (unless the program name ends in "w")
//   glimmerfall w    a 640 x 480 window (any argument does, but the three below)
//   glimmerfall --help | -h | --version
// The data files are taken from the working directory when they are there,
// else from the installed data folder (demo/data_files.h).
#include <cstdio>
#include <cstring>

#include "demo/runtime.h"
#include "demo/timeline.h"
#include "glim_version.h"

namespace {

constexpr const char* USAGE =
    "usage: glimmerfall [w]\n"
    "       glimmerfall --help | -h | --version\n"
    "\n"
    "Plays the demo: the song tavrel2.mod and the scenes drawn in step with it,\n"
    "full screen, or in a 640 x 480 window when given any other argument (or when\n"
    "the program's name ends in \"w\"). Escape ends it; it also ends by itself with\n"
    "the song. The data files tavrel2.mod, kuutio.dump, pallo.dump, piikit.dump\n"
    "and ratas.dump are read from the working directory when they are there, and\n"
    "otherwise from the data folder installed with the program.\n"
    "GLIMMERFALL_AUDIO_LATENCY_MS adds that many milliseconds to the estimate of\n"
    "when the sound is heard, which the pictures follow.\n";

bool only_argument_is(int argc, char** argv, const char* word) {
    return argc == 2 && std::strcmp(argv[1], word) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    // mend: the three arguments a user tries first answer instead of asking
    // for a window; every other argument still means a window.
    if (only_argument_is(argc, argv, "--help") || only_argument_is(argc, argv, "-h")) {
        std::fputs(USAGE, stdout);
        return 0;
    }
    if (only_argument_is(argc, argv, "--version")) {
        std::printf("glimmerfall (Glimmerfall) %s\n", GLIM_VERSION);
        return 0;
    }
    DemoOptions options;
    options.windowed = demo_windowed(argc, argv);
    return demo_run(options);
}
