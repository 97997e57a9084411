#include "platform/process_copy.h"

#include <cerrno>
#include <cstdlib>

#include "platform/file_io.h"
#include "platform/program_path.h"

// No fork here: this program again, told by its environment what to do
// ("HANDLE REQUEST"), its answer on the pipe's write end it inherits.
int plat_copy_start(const PlatCopyWork& work, const std::string& request, PlatChild* child, int* read_fd) {
    int fds[2];
    if (plat_pipe(fds, false) != 0) return errno;
    const std::string self = plat_program_path();
    // The variable's value is the handle's number, then the request.
    const std::string variable = std::string(work.variable) + "_HANDLE";
    plat_set_env(work.variable, request.c_str());
    PlatChildLaunch launch;
    launch.program = self;
    launch.keep_std = true;
    launch.errors = "NUL";
    launch.pass_fd = fds[1];
    launch.pass_variable = variable.c_str();
    const int started = self.empty() ? ENOENT : plat_child_start(launch, child);
    plat_set_env(work.variable, "");
    plat_close(fds[1]);
    if (started != 0) {
        plat_close(fds[0]);
        return started;
    }
    *read_fd = fds[0];
    return 0;
}

int plat_copy_serve(const PlatCopyWork& work) {
    const char* request = std::getenv(work.variable);
    const std::string variable = std::string(work.variable) + "_HANDLE";
    const int fd = plat_passed_fd(std::getenv(variable.c_str()));
    if (request == nullptr || *request == '\0' || fd < 0) return -1;
    const int status = work.work(fd, request, true);
    plat_close(fd);
    return status;
}
