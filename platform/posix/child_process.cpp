#include "platform/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

extern char** environ;

namespace {

// The descriptor a passed pipe end gets in the child.
constexpr int PASSED_FD = 3;

// posix_spawn's attributes for every child: a process group of its own, and
// no signal blocked (the thread that spawns may hold the ending signals
// blocked for its own handling).
class OwnGroupSpawn {
public:
    OwnGroupSpawn() {
        posix_spawnattr_init(&attributes_);
        posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK);
        posix_spawnattr_setpgroup(&attributes_, 0);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&attributes_, &none);
    }
    ~OwnGroupSpawn() { posix_spawnattr_destroy(&attributes_); }
    OwnGroupSpawn(const OwnGroupSpawn&) = delete;
    OwnGroupSpawn& operator=(const OwnGroupSpawn&) = delete;

    const posix_spawnattr_t* get() const { return &attributes_; }

private:
    posix_spawnattr_t attributes_;
};

PlatChildEnd end_of(int status) {
    PlatChildEnd end;
    end.exited = WIFEXITED(status);
    end.status = end.exited ? WEXITSTATUS(status) : 0;
    end.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return end;
}

}  // namespace

int plat_passed_fd(const char* number) {
    return number != nullptr && *number != '\0' ? std::atoi(number) : -1;
}

int plat_child_start(const PlatChildLaunch& launch, PlatChild* child) {
    std::vector<std::string> words = {launch.program};
    words.insert(words.end(), launch.arguments.begin(), launch.arguments.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    std::vector<std::string> env;
    if (launch.pass_fd >= 0)
        env.push_back(std::string(launch.pass_variable) + "=" + std::to_string(PASSED_FD));
    if (launch.environment != nullptr) {
        env.insert(env.end(), launch.environment->begin(), launch.environment->end());
    } else if (launch.pass_fd >= 0) {
        const std::vector<std::string> own = plat_environment();
        env.insert(env.end(), own.begin(), own.end());
    }
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    char** const environment = env.empty() ? environ : envp.data();

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (launch.pass_fd >= 0) posix_spawn_file_actions_adddup2(&actions, launch.pass_fd, PASSED_FD);
    if (!launch.keep_std) {
        if (launch.input >= 0)
            posix_spawn_file_actions_adddup2(&actions, launch.input, STDIN_FILENO);
        else
            posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO,
                                         launch.output.empty() ? "/dev/null" : launch.output.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, launch.errors.c_str(),
                                     O_WRONLY | O_CREAT | (launch.errors_append ? O_APPEND : O_TRUNC), 0644);
    const OwnGroupSpawn attributes;
    pid_t pid = -1;
    const int result =
        launch.search_path
            ? posix_spawnp(&pid, launch.program.c_str(), &actions, attributes.get(), argv.data(), environment)
            : posix_spawn(&pid, launch.program.c_str(), &actions, attributes.get(), argv.data(), environment);
    posix_spawn_file_actions_destroy(&actions);
    if (result == 0) child->id = pid;
    return result;
}

int plat_child_wait(PlatChild child, bool wait, PlatChildEnd* end) {
    int status = 0;
    const pid_t got = waitpid(static_cast<pid_t>(child.id), &status, wait ? 0 : WNOHANG);
    if (got < 0) return -1;
    if (got == 0) return 0;
    *end = end_of(status);
    return 1;
}

void plat_child_stop(PlatChild child) {
    kill(static_cast<pid_t>(child.id), SIGTERM);
    int status = 0;
    while (waitpid(static_cast<pid_t>(child.id), &status, 0) < 0 && errno == EINTR) {
    }
}

std::string plat_child_ending(const PlatChildEnd& end) {
    if (!end.exited) return "killed by signal " + std::to_string(end.signal);
    return "exit status " + std::to_string(end.status);
}

int plat_pipe(int fds[2], bool read_now) {
    if (pipe2(fds, O_CLOEXEC) != 0) return -1;
    if (read_now) fcntl(fds[0], F_SETFL, O_NONBLOCK);
    return 0;
}

int64_t plat_read_now(int fd, void* to, size_t bytes) { return read(fd, to, bytes); }

void plat_wait_readable(const int* fds, size_t count, int ms) {
    std::vector<pollfd> polled;
    for (size_t i = 0; i < count; ++i) polled.push_back({fds[i], POLLIN, 0});
    poll(polled.data(), polled.size(), ms);  // a signal breaks it too
}

void plat_end_with_parent() { prctl(PR_SET_PDEATHSIG, SIGTERM); }

int64_t plat_free_bytes(const char* path) {
    struct statvfs disk {};
    if (statvfs(path, &disk) != 0) return -1;
    return static_cast<int64_t>(disk.f_bavail * disk.f_bsize);
}

int32_t plat_cpu_count() {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    return sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? std::max(1, CPU_COUNT(&cpus)) : 1;
}

int64_t plat_process_id() { return getpid(); }

void plat_set_env(const char* name, const char* value) { setenv(name, value, 1); }

std::vector<std::string> plat_environment() {
    std::vector<std::string> entries;
    for (char** e = environ; *e != nullptr; ++e) entries.emplace_back(*e);
    return entries;
}
