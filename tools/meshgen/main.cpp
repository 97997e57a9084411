// meshgen: writes the demo's four mesh files into one folder.
#include "tools/meshgen/dump_writer.h"
#include "tools/meshgen/shapes.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char* USAGE =
    "usage: meshgen OUTPUT_FOLDER\n"
    "Writes the demo's meshes into OUTPUT_FOLDER:\n"
    "  kuutio.dump  a cube\n"
    "  pallo.dump   a ball\n"
    "  piikit.dump  a spiked ball\n"
    "  ratas.dump   a toothed gear\n"
    "The bytes depend on nothing but this program.\n";

struct Target {
    const char* file;
    void (*build)(meshgen::DumpWriter&);
};

// The names are repeated in USAGE, so a mesh added here needs a line there too.
constexpr Target TARGETS[] = {
    {"kuutio.dump", meshgen::build_cube},
    {"pallo.dump", meshgen::build_ball},
    {"piikit.dump", meshgen::build_spiked_ball},
    {"ratas.dump", meshgen::build_gear},
};

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        *error = std::strerror(errno);
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Saved at once, because fclose may overwrite errno before the failed write is reported.
    const int write_errno = errno;
    // fclose stands first so that it runs even after a failed write, which releases the handle. It
    // also flushes, so it can fail when fwrite seemed to succeed.
    if (std::fclose(file) != 0 || !written) {
        *error = std::strerror(written ? errno : write_errno);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(USAGE, stdout);
        return 0;
    }
    if (argc != 2) {
        std::fputs("meshgen: expected one output folder (see meshgen --help)\n", stderr);
        return 1;
    }
    for (const Target& target : TARGETS) {
        const std::string path = std::string(argv[1]) + "/" + target.file;
        // A fresh writer for each file, so that no table entries, materials or recorded error
        // carry over from the mesh before.
        meshgen::DumpWriter writer(meshgen::MESHGEN_SCALE);
        target.build(writer);
        std::vector<uint8_t> bytes;
        std::string error;
        // Encoding comes first, so a mesh that fails to build never opens its file. Either step
        // fills `error`, and the run stops at the first failure, keeping the files already
        // written.
        if (!writer.encode(&bytes, &error) || !write_file(path, bytes, &error)) {
            std::fprintf(stderr, "meshgen: %s: %s\n", path.c_str(), error.c_str());
            return 1;
        }
    }
    return 0;
}
