// Work done apart from this process, its answer sent back on a pipe: in a
// forked copy of this process where the system forks (Linux), which holds
// everything this one had loaded; elsewhere (Windows) in this program started
// afresh, whose main hands the work on through plat_copy_serve before doing
// anything else. The work gets `request` either way, and `fresh` true when it
// runs in a new program that must load what it needs from the request.
#pragma once

#include <string>

#include "platform/child_process.h"

struct PlatCopyWork {
    // Writes its answer to `fd`; the process's exit status.
    int (*work)(int fd, const std::string& request, bool fresh);
    const char* variable;  // the environment variable that carries the request to a new program
};

// Starts it; the pipe's read end in *read_fd. 0, or an errno value.
int plat_copy_start(const PlatCopyWork& work, const std::string& request, PlatChild* child, int* read_fd);

// In main, first: when this process was started to do `work`, does it and
// gives the exit status; else -1.
int plat_copy_serve(const PlatCopyWork& work);
