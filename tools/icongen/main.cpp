// icongen: the menu icon at one of the icon theme's sizes, as a PNG file.
//   icongen SIZE OUT.png
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tools/icongen/icon_design.h"

namespace {

const char* const USAGE =
    "usage: icongen SIZE OUT.png\n"
    "\n"
    "Draws Glimmerfall's menu icon at SIZE x SIZE pixels (16, 32, 48, 64, 128\n"
    "or 256), each size drawn for itself, and writes it as an RGBA PNG file.\n";

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(USAGE, stdout);
        return 0;
    }
    char* end = nullptr;
    // With a wrong argument count `end` stays null, so the test below must check argc before it
    // reads *end. Trailing text such as "16px" is refused there, and icon_size_known has to pass
    // before icon_draw, which dereferences the style it looks up.
    const long size = argc == 3 ? std::strtol(argv[1], &end, 10) : 0;
    if (argc != 3 || *end != '\0' || !icon_size_known(static_cast<int>(size))) {
        std::fputs("icongen: needs a size (16, 32, 48, 64, 128 or 256) and an output file (see --help)\n",
                   stderr);
        return 1;
    }
    const auto pixels = icon_draw(static_cast<int>(size));
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(size);
    image.height = static_cast<png_uint_32>(size);
    image.format = PNG_FORMAT_RGBA;
    // The zero row stride stands for tightly packed rows, top row first, which is how icon_draw
    // lays them out. A result of 0 means failure, with the reason in image.message.
    if (png_image_write_to_file(&image, argv[2], 0, pixels.data(), 0, nullptr) == 0) {
        std::fprintf(stderr, "icongen: cannot write %s: %s\n", argv[2], image.message);
        return 1;
    }
    return 0;
}
