#include "tools/capture/inputs.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/file_kind.h"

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
    struct There {
        uint64_t device, inode;
        const Input* input;
    };
    std::vector<There> there;
    for (const Input& input : inputs) {
        There t{0, 0, &input};
        // A missing one is said where it is opened.
        if (plat_file_identity(input.path.c_str(), &t.device, &t.inode) != 0) continue;
        there.push_back(t);
    }
    const std::pair<const char*, const std::string*> outputs[] = {{"--wav", &o.wav_path},
                                                                  {"--video", &o.video_path},
                                                                  {"--contact-sheet", &o.contact_sheet_path},
                                                                  {"--frame-hashes", &o.frame_hashes_path}};
    for (const auto& [option, path] : outputs) {
        uint64_t device = 0;
        uint64_t inode = 0;
        if (path->empty() || plat_file_identity(path->c_str(), &device, &inode) != 0) continue;
        for (const auto& [input_device, input_inode, input] : there) {
            if (device != input_device || inode != input_inode) continue;
            *what = std::string(option) + " " + *path;
            *why = "is " + input->role + " (" + input->path + "), which the capture reads; give another name";
            return false;
        }
    }
    return true;
}
