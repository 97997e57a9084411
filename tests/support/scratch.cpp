/*
 * Makes and removes temporary folders, and builds file names that carry the process id so that
 * test programs running at once do not collide.
 */
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

namespace test_support {

ScratchDir::ScratchDir(const std::string& name) {
    std::string pattern = std::filesystem::temp_directory_path() / (name + ".XXXXXX");
    // mkdtemp writes the name it chose over the six X's, so pattern then holds the real path.
    path_ = mkdtemp(pattern.data()) != nullptr ? pattern : "";
}

ScratchDir::~ScratchDir() {
    // With an error code remove_all reports failure instead of throwing out of the destructor.
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

std::string temp_path(const std::string& name) {
    return ::testing::TempDir() + "glim_" + std::to_string(getpid()) + "_" + name;
}

}  // namespace test_support
