#include "platform/child_process.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <bitset>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/windows/ending_event.h"
#include "platform/windows/win_error.h"

namespace {

// Every child goes into this job, which ends it when the last handle to the
// job closes: when this process ends, by whatever means.
HANDLE children_job() {
    static HANDLE job = [] {
        HANDLE made = CreateJobObjectA(nullptr, nullptr);
        if (made != nullptr) {
            JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
            limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
            SetInformationJobObject(made, JobObjectExtendedLimitInformation, &limits, sizeof limits);
        }
        return made;
    }();
    return job;
}

// An argument as the C runtime's start-up splits it back: quoted, with the
// backslashes before a quote doubled.
void append_quoted(std::string* line, const std::string& word) {
    if (!line->empty()) *line += ' ';
    if (!word.empty() && word.find_first_of(" \t\n\v\"") == std::string::npos) {
        *line += word;
        return;
    }
    *line += '"';
    size_t slashes = 0;
    for (const char c : word) {
        if (c == '\\') {
            ++slashes;
            continue;
        }
        *line += std::string(c == '"' ? 2 * slashes + 1 : slashes, '\\');
        slashes = 0;
        *line += c;
    }
    *line += std::string(2 * slashes, '\\');
    *line += '"';
}

// Handles the child inherits, closed here once it has them.
class Inherited {
public:
    ~Inherited() {
        for (HANDLE h : handles_) CloseHandle(h);
    }
    HANDLE copy(HANDLE from) {
        HANDLE to = nullptr;
        if (from == nullptr || from == INVALID_HANDLE_VALUE ||
            !DuplicateHandle(GetCurrentProcess(), from, GetCurrentProcess(), &to, 0, TRUE, DUPLICATE_SAME_ACCESS))
            return nullptr;
        handles_.push_back(to);
        return to;
    }
    HANDLE open(const char* path, DWORD access, DWORD creation) {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        HANDLE h = CreateFileA(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                               creation, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) return nullptr;
        handles_.push_back(h);
        return h;
    }

private:
    std::vector<HANDLE> handles_;
};

HANDLE handle_of(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

}  // namespace

int plat_passed_fd(const char* number) {
    if (number == nullptr || *number == '\0') return -1;
    const auto handle = static_cast<intptr_t>(std::strtoll(number, nullptr, 10));
    return _open_osfhandle(handle, _O_WRONLY | _O_BINARY);
}

int plat_child_start(const PlatChildLaunch& launch, PlatChild* child) {
    Inherited inherited;
    STARTUPINFOA start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    if (launch.keep_std) {
        start.hStdInput = inherited.copy(GetStdHandle(STD_INPUT_HANDLE));
        start.hStdOutput = inherited.copy(GetStdHandle(STD_OUTPUT_HANDLE));
    } else {
        start.hStdInput = launch.input >= 0 ? inherited.copy(handle_of(launch.input))
                                            : inherited.open("NUL", GENERIC_READ, OPEN_EXISTING);
        start.hStdOutput =
            inherited.open(launch.output.empty() ? "NUL" : launch.output.c_str(), GENERIC_WRITE,
                           launch.output.empty() ? OPEN_EXISTING : CREATE_ALWAYS);
    }
    start.hStdError = launch.errors_append
                          ? inherited.open(launch.errors.c_str(), FILE_APPEND_DATA, OPEN_ALWAYS)
                          : inherited.open(launch.errors.c_str(), GENERIC_WRITE, CREATE_ALWAYS);
    if (start.hStdInput == nullptr || start.hStdOutput == nullptr || start.hStdError == nullptr)
        return plat_errno_of(GetLastError());

    std::string block;  // NAME=value\0...\0
    if (launch.pass_fd >= 0) {
        HANDLE passed = inherited.copy(handle_of(launch.pass_fd));
        if (passed == nullptr) return plat_errno_of(GetLastError());
        block += std::string(launch.pass_variable) + "=" + std::to_string(reinterpret_cast<intptr_t>(passed));
        block += '\0';
    }
    if (launch.environment != nullptr) {
        for (const std::string& e : *launch.environment) block += e + '\0';
    } else if (launch.pass_fd >= 0) {
        char* own = GetEnvironmentStringsA();
        for (const char* e = own; e != nullptr && *e != '\0'; e += std::strlen(e) + 1) block += std::string(e) + '\0';
        if (own != nullptr) FreeEnvironmentStringsA(own);
    }
    if (!block.empty()) block += '\0';

    std::string line;
    append_quoted(&line, launch.program);
    for (const std::string& a : launch.arguments) append_quoted(&line, a);
    PROCESS_INFORMATION process{};
    // CREATE_NEW_PROCESS_GROUP: Ctrl-C in the console is not passed on to
    // it; this program stops it itself.
    const DWORD flags = CREATE_NEW_PROCESS_GROUP | CREATE_SUSPENDED;
    if (!CreateProcessA(launch.search_path ? nullptr : launch.program.c_str(), line.data(), nullptr, nullptr,
                        TRUE, flags, block.empty() ? nullptr : block.data(), nullptr, &start, &process))
        return plat_errno_of(GetLastError());
    HANDLE job = children_job();
    if (job != nullptr) AssignProcessToJobObject(job, process.hProcess);  // best effort: Wine may refuse a nested job
    ResumeThread(process.hThread);
    CloseHandle(process.hThread);
    child->id = reinterpret_cast<intptr_t>(process.hProcess);
    return 0;
}

int plat_child_wait(PlatChild child, bool wait, PlatChildEnd* end) {
    HANDLE process = reinterpret_cast<HANDLE>(child.id);
    const HANDLE waited[] = {process, plat_ending_event()};
    const DWORD got = WaitForMultipleObjects(waited[1] != nullptr ? 2 : 1, waited, FALSE, wait ? INFINITE : 0);
    if (got == WAIT_TIMEOUT) return 0;
    if (got == WAIT_OBJECT_0 + 1) {
        errno = EINTR;
        return -1;
    }
    if (got != WAIT_OBJECT_0) {
        errno = plat_errno_of(GetLastError());
        return -1;
    }
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    CloseHandle(process);
    end->exited = true;
    end->status = static_cast<int>(code);
    end->signal = 0;
    return 1;
}

void plat_child_stop(PlatChild child) {
    HANDLE process = reinterpret_cast<HANDLE>(child.id);
    TerminateProcess(process, 1);
    WaitForSingleObject(process, INFINITE);
    CloseHandle(process);
}

std::string plat_child_ending(const PlatChildEnd& end) {
    char code[32];
    // A Windows status of 0xC0000000 and above is an exception's code.
    std::snprintf(code, sizeof code, static_cast<unsigned>(end.status) >= 0xC0000000U ? "0x%08X" : "%u",
                  static_cast<unsigned>(end.status));
    return std::string("exit status ") + code;
}

int plat_pipe(int fds[2], bool /*read_now*/) { return _pipe(fds, 1 << 16, _O_BINARY | _O_NOINHERIT); }

int64_t plat_read_now(int fd, void* to, size_t bytes) {
    DWORD there = 0;
    if (!PeekNamedPipe(handle_of(fd), nullptr, 0, nullptr, &there, nullptr))
        return GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
    if (there == 0) {
        errno = EAGAIN;
        return -1;
    }
    return _read(fd, to, static_cast<unsigned>(std::min<size_t>(bytes, there)));
}

void plat_wait_readable(const int* fds, size_t count, int ms) {
    // No poll for pipes here: look every few milliseconds.
    constexpr int LOOK_MS = 5;
    HANDLE ending = plat_ending_event();
    for (int waited = 0; waited < ms; waited += LOOK_MS) {
        for (size_t i = 0; i < count; ++i) {
            DWORD there = 0;
            if (!PeekNamedPipe(handle_of(fds[i]), nullptr, 0, nullptr, &there, nullptr) || there > 0) return;
        }
        if (ending != nullptr ? WaitForSingleObject(ending, LOOK_MS) == WAIT_OBJECT_0 : (Sleep(LOOK_MS), false))
            return;
    }
}

void plat_end_with_parent() {}  // the parent's job object ends this process with it

int64_t plat_free_bytes(const char* path) {
    ULARGE_INTEGER free{};
    if (!GetDiskFreeSpaceExA(path, &free, nullptr, nullptr)) return -1;
    return static_cast<int64_t>(free.QuadPart);
}

int32_t plat_cpu_count() {
    DWORD_PTR mine = 0;
    DWORD_PTR all = 0;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &mine, &all)) return 1;
    return std::max<int32_t>(1, static_cast<int32_t>(std::bitset<64>(mine).count()));
}

int64_t plat_process_id() { return GetCurrentProcessId(); }

void plat_set_env(const char* name, const char* value) { _putenv_s(name, value); }

std::vector<std::string> plat_environment() {
    std::vector<std::string> entries;
    char* own = GetEnvironmentStringsA();
    for (const char* e = own; e != nullptr && *e != '\0'; e += std::strlen(e) + 1)
        if (*e != '=') entries.emplace_back(e);  // not the hidden "=C:=C:\\..." ones
    if (own != nullptr) FreeEnvironmentStringsA(own);
    return entries;
}
