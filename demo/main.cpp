// Glimmerfall: a tracker module and the scenes drawn in step with it.
//   glimmerfall      full screen (unless the program name ends in "w")
//   glimmerfall w    a 640 x 480 window (any argument does)
// The data files are opened by bare name in the working directory.
#include "demo/runtime.h"
#include "demo/timeline.h"

int main(int argc, char** argv) {
    DemoOptions options;
    options.windowed = demo_windowed(argc, argv);
    return demo_run(options);
}
