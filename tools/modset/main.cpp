// modset: writes the module set (module_set.h) into a folder. Run by the build.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>

#include "tools/modset/module_set.h"

namespace {

constexpr const char* USAGE =
    "usage: modset FOLDER\n"
    "Writes the module set into FOLDER (which must exist), one NAME.mod each:\n"
    "modules of every shape the loader accepts (long one-shot samples, short\n"
    "chip loops, loops that start later, 6 and 8 channels, high and low notes,\n"
    "empty patterns), about a minute each. A name's first word is its shape.\n"
    "  --help        print this text\n";

int fail(const std::string& what) {
    std::fprintf(stderr, "modset: %s\n", what.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
        std::fputs(USAGE, stdout);
        return 0;
    }
    if (argc != 2) return fail("give one folder (try --help)");
    const std::string folder = argv[1];
    for (const SetModule& m : module_set()) {
        const std::string path = folder + "/" + m.name + ".mod";
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        if (out)
            out.write(reinterpret_cast<const char*>(m.bytes.data()),
                      static_cast<std::streamsize>(m.bytes.size()));
        if (out) out.close();
        if (!out) return fail(path + ": " + std::strerror(errno));
    }
    return 0;
}
