// The file of the running program, as the system knows it: free of links on
// Linux (the kernel's /proc/self/exe), the module's own path on Windows
// (GetModuleFileName). Empty when the system cannot tell.
#pragma once

#include <string>

std::string plat_program_path();
