// Glimmerfall: a tracker module and the scenes drawn in step with it.
//   glimmerfall      full screen (unless the program name ends in "w")
//   glimmerfall w    a 640 x 480 window (any argument does, but --help)
// The data files are taken from the working directory when they are there,
// else from the installed data folder (demo/data_files.h).
#include <cstdio>
#include <cstring>

#include "demo/runtime.h"
#include "demo/timeline.h"

namespace {

constexpr const char* USAGE =
    "usage: glimmerfall [w]\n"
    "\n"
    "Plays the demo: the song tavrel2.mod and the scenes drawn in step with it,\n"
    "full screen, or in a 640 x 480 window when given any argument (or when the\n"
    "program's name ends in \"w\"). Escape ends it; it also ends by itself with\n"
    "the song. The data files tavrel2.mod, kuutio.dump, pallo.dump, piikit.dump\n"
    "and ratas.dump are read from the working directory when they are there, and\n"
    "otherwise from the data folder installed with the program.\n";

}  // namespace

int main(int argc, char** argv) {
    // The one argument that does not ask for a window.
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(USAGE, stdout);
        return 0;
    }
    DemoOptions options;
    options.windowed = demo_windowed(argc, argv);
    return demo_run(options);
}
