// Replays the kept fuzz findings of one target through its fuzz path.
//
//     fuzz_replay module|mesh REGRESSIONS_DIR
//
// Every file in REGRESSIONS_DIR/<target>/ is run; each must have a line
// "<target>/<file>: <why it was kept>" in REGRESSIONS_DIR/REASONS, and each
// such line a file. A finding that crashes again aborts the run (and ASan
// or UBSan, in the sanitizer build, say where).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "fuzz/paths.h"
#include "tests/support/files.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc != 3 || (std::string(argv[1]) != "module" && std::string(argv[1]) != "mesh")) {
        std::fprintf(stderr, "usage: fuzz_replay module|mesh REGRESSIONS_DIR\n");
        return 2;
    }
    const std::string target = argv[1];
    const fs::path root = argv[2];

    std::set<std::string> reasons;
    std::ifstream list(root / "REASONS");
    for (std::string line; std::getline(list, line);) {
        const auto colon = line.find(':');
        if (line.rfind(target + "/", 0) == 0 && colon != std::string::npos && colon + 2 < line.size()) {
            reasons.insert(line.substr(0, colon));
        }
    }

    int problems = 0;
    int replayed = 0;
    std::set<std::string> seen;
    const fs::path folder = root / target;
    if (fs::is_directory(folder)) {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (entry.is_regular_file()) files.push_back(entry.path());
        }
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) {
            const std::string key = target + "/" + file.filename().string();
            seen.insert(key);
            if (reasons.count(key) == 0) {
                std::fprintf(stderr, "%s: no line in REASONS says why it is kept\n", key.c_str());
                ++problems;
            }
            const std::vector<uint8_t> bytes = test_support::read_file(file);
            std::fprintf(stderr, "replaying %s (%zu bytes)\n", key.c_str(), bytes.size());
            if (target == "module") {
                fuzz_module_path(bytes.data(), bytes.size());
            } else {
                fuzz_mesh_path(bytes.data(), bytes.size());
            }
            ++replayed;
        }
    }
    for (const std::string& key : reasons) {
        if (seen.count(key) == 0) {
            std::fprintf(stderr, "REASONS names %s, which is not there\n", key.c_str());
            ++problems;
        }
    }
    std::fprintf(stderr, "%d %s finding(s) replayed, %d problem(s)\n", replayed, target.c_str(), problems);
    return problems == 0 ? 0 : 1;
}
