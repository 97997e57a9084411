// libFuzzer entry for the mesh path (mesh_parse and the renderer's walk).
#include <cstddef>
#include <cstdint>

#include "fuzz/paths.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_mesh_path(data, size);
    return 0;
}
