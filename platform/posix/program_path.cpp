#include "platform/program_path.h"

#include <filesystem>
#include <system_error>

std::string plat_program_path() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : program.string();
}
