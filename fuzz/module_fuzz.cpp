// libFuzzer entry for the module path (pt_takemod, ticks and mixing).
#include <cstddef>
#include <cstdint>

#include "fuzz/paths.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_module_path(data, size);
    return 0;
}
