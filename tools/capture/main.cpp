// glimmerfall-capture: Glimmerfall rendered frame by frame to pictures, sound
// and video, on a virtual clock. See --help (options.cpp) for the options.
#include <cstdio>
#include <string>

#include "glim_version.h"
#include "tools/capture/capture.h"
#include "tools/capture/options.h"
#include "tools/capture/song_course.h"

int main(int argc, char** argv) {
    if (const int copy = song_course_serve(); copy >= 0) return copy;
    CaptureOptions options;
    std::string error;
    if (!capture_parse_options(argc, argv, &options, &error)) {
        std::fprintf(stderr, "glimmerfall-capture: %s\n", error.c_str());
        return 1;
    }
    if (options.help) {
        std::fputs(CAPTURE_USAGE, stdout);
        return 0;
    }
    if (options.version) {
        std::printf("glimmerfall-capture (Glimmerfall) %s\n", GLIM_VERSION);
        return 0;
    }
    return capture_run(options);
}
