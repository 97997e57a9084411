#include "platform/process_copy.h"

#include <unistd.h>

#include <cerrno>

int plat_copy_start(const PlatCopyWork& work, const std::string& request, PlatChild* child, int* read_fd) {
    int fds[2];
    if (pipe(fds) != 0) return errno;
    const pid_t pid = fork();
    if (pid < 0) {
        const int number = errno;
        close(fds[0]);
        close(fds[1]);
        return number;
    }
    if (pid == 0) {
        // The copy holds the window and the GL context too; it touches
        // neither and leaves with _exit, so no exit handler runs on their behalf.
        close(fds[0]);
        _exit(work.work(fds[1], request, false));
    }
    close(fds[1]);
    child->id = pid;
    *read_fd = fds[0];
    return 0;
}

int plat_copy_serve(const PlatCopyWork& /*work*/) { return -1; }  // a copy is forked, never started
