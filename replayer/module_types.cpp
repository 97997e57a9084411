// The module tags the loader accepts, searched from the first row; the
// "STOP" row (0 channels) ends the search. Tags compare byte for byte, so
// letter case matters ("m.k." is refused).
#include "replayer/module.h"

const std::array<ModuleType, 22> pt_module_types = {{
    {"2CHN", 2},  {"4CHN", 4},  {"M.K.", 4},  {"M!K!", 4},  {"FLT4", 4},  {"FLT8", 8},
    {"OCTA", 8},  {"6CHN", 6},  {"8CHN", 8},  {"10CH", 10}, {"12CH", 12}, {"14CH", 14},
    {"16CH", 16}, {"18CH", 18}, {"20CH", 20}, {"22CH", 22}, {"24CH", 24}, {"26CH", 26},
    {"28CH", 28}, {"30CH", 30}, {"32CH", 32}, {"STOP", 0},
}};
static_assert(pt_module_types.size() == 22);
