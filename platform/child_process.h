// Other programs started beside this one (ffmpeg, the capture's own segment
// processes), waited for and stopped; pipes to them. On Linux a child gets a
// process group of its own (posix_spawn), so that Ctrl-C in the terminal
// reaches only this program, which then stops its children itself; on
// Windows a process group of its own (Ctrl-C not passed on) in a job object
// that ends it when this program ends, however that happens.
//
// Descriptors are those of file_io.h: binary, not inherited unless passed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct PlatChild {
    int64_t id = -1;  // the process id on Linux, its handle on Windows; -1: none
};

struct PlatChildLaunch {
    std::string program;                  // a path, or a name looked up on PATH when `search_path`
    bool search_path = false;
    std::vector<std::string> arguments;   // without the program itself
    const std::vector<std::string>* environment = nullptr;  // NAME=value entries; null: this process's
    bool keep_std = false;                // standard input and output this process's own, else:
    int input = -1;                       // its standard input; -1: the null device
    std::string output;                   // its standard output, created or emptied; empty: the null device
    std::string errors;                   // its standard error, created or emptied (or appended to)
    bool errors_append = false;
    // A pipe's write end passed on to it: its number there is put in its
    // environment as `pass_variable`=NUMBER, in front of the other entries.
    int pass_fd = -1;
    const char* pass_variable = nullptr;
};

// In the child: the descriptor of a pipe end passed on as above, from the
// NUMBER in its environment; -1 when that is not one.
int plat_passed_fd(const char* number);

struct PlatChildEnd {
    bool exited = false;  // by its own exit, with `status`; else killed by `signal` (Linux) or ended by force
    int status = 0;
    int signal = 0;
};

// Starts it: 0, or an errno value (as posix_spawn answers).
int plat_child_start(const PlatChildLaunch& launch, PlatChild* child);

// 1 when `child` has ended (`end` filled in; it is gone then), 0 while it
// runs (only when not `wait`), -1 with errno set: EINTR when an ending signal
// (ending_signals.h) came while waiting.
int plat_child_wait(PlatChild child, bool wait, PlatChildEnd* end);

// Asks it to end (SIGTERM; ended at once on Windows) and waits until it has.
void plat_child_stop(PlatChild child);

// "exit status N", "killed by signal N".
std::string plat_child_ending(const PlatChildEnd& end);

// A pipe: fds[0] its read end, fds[1] its write end; 0 or -1 with errno set.
// With `read_now`, plat_read_now reads its read end without waiting.
int plat_pipe(int fds[2], bool read_now);

// What the pipe's read end holds now, without waiting: a count, 0 at its end
// (no writer left), -1 with errno EAGAIN when nothing is there yet.
int64_t plat_read_now(int fd, void* to, size_t bytes);

// Waits until one of the pipes has something to read or has ended, `ms` pass
// or an ending signal comes.
void plat_wait_readable(const int* fds, size_t count, int ms);

// Called in a child started by this program: it ends when its parent does
// (Linux: SIGTERM then, so that it still cleans up; Windows' job object does
// that from the parent's side already).
void plat_end_with_parent();

// The bytes free for this user on the disk that holds `path`; -1 when the
// system does not say.
int64_t plat_free_bytes(const char* path);

// The processors this process may run on.
int32_t plat_cpu_count();

// This process's id.
int64_t plat_process_id();

// This process's environment, NAME=value entries.
std::vector<std::string> plat_environment();

// Sets an environment variable for this process and the programs it starts.
void plat_set_env(const char* name, const char* value);
