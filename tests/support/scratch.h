// Scratch space for the tests: a folder of their own, gone with the object,
// and names for single files in gtest's temporary folder.
#pragma once

#include <string>

namespace test_support {

// A fresh folder NAME.XXXXXX in the temporary folder, removed with all it
// holds when the object goes. path() is empty when it could not be made.
class ScratchDir {
public:
    explicit ScratchDir(const std::string& name);
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// A file name in gtest's temporary folder, of this process alone.
std::string temp_path(const std::string& name);

}  // namespace test_support
