#include "tools/capture/inputs.h"

#include <sys/stat.h>

#include <utility>
#include <vector>

#include "demo/data_files.h"

namespace {

struct Input {
    std::string path;  // as opened
    std::string role;  // for the message: "the song", "a mesh", "a piece of --join"
};

std::vector<Input> inputs_of(const CaptureOptions& o) {
    std::vector<Input> inputs = {{demo_data_path(o.song.c_str()), "the song"}};
    for (const char* mesh : DEMO_MESH_FILES) inputs.push_back({demo_data_path(mesh), "a mesh"});
    for (const std::string& piece : o.join) inputs.push_back({piece, "a piece of --join"});
    return inputs;
}

}  // namespace

bool capture_check_inputs(const CaptureOptions& o, std::string* what, std::string* why) {
    const std::vector<Input> inputs = inputs_of(o);
    std::vector<std::pair<struct stat, const Input*>> there;
    for (const Input& input : inputs) {
        struct stat info {};
        if (stat(input.path.c_str(), &info) != 0) continue;  // missing: said where it is opened
        there.emplace_back(info, &input);
    }
    const std::pair<const char*, const std::string*> outputs[] = {{"--wav", &o.wav_path},
                                                                  {"--video", &o.video_path},
                                                                  {"--contact-sheet", &o.contact_sheet_path},
                                                                  {"--frame-hashes", &o.frame_hashes_path}};
    for (const auto& [option, path] : outputs) {
        struct stat info {};
        if (path->empty() || stat(path->c_str(), &info) != 0) continue;
        for (const auto& [input_info, input] : there) {
            if (info.st_dev != input_info.st_dev || info.st_ino != input_info.st_ino) continue;
            *what = std::string(option) + " " + *path;
            *why = "is " + input->role + " (" + input->path + "), which the capture reads; give another name";
            return false;
        }
    }
    return true;
}
