#include "platform/ending_signals.h"

#include <pthread.h>
#include <signal.h>

#include <csignal>
#include <cstdlib>

namespace {

constexpr int ENDING_SIGNALS[] = {SIGINT, SIGHUP, SIGTERM};

void (*ending_cleanup)() = nullptr;

void clean_up_and_end(int signal_number) {
    ending_cleanup();
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

}  // namespace

void plat_clean_up_when_ended(void (*cleanup)()) {
    ending_cleanup = cleanup;
    for (const int signal_number : ENDING_SIGNALS) std::signal(signal_number, clean_up_and_end);
}

void plat_ignore_broken_pipe() { std::signal(SIGPIPE, SIG_IGN); }

namespace {

// The capture's stops: its own order, Ctrl-C first.
constexpr int NOTED_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

sigset_t ending_set() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal_number : NOTED_SIGNALS) sigaddset(&set, signal_number);
    return set;
}

}  // namespace

void plat_note_ending(void (*note)(int)) {
    struct sigaction action {};
    action.sa_handler = note;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a blocking wait returns EINTR
    for (const int signal_number : NOTED_SIGNALS) sigaction(signal_number, &action, nullptr);
    plat_hold_ending(true);
}

void plat_hold_ending(bool held) {
    const sigset_t set = ending_set();
    pthread_sigmask(held ? SIG_BLOCK : SIG_UNBLOCK, &set, nullptr);
}

const char* plat_ending_name(int signal_number) {
    switch (signal_number) {
        case SIGINT: return "SIGINT";
        case SIGTERM: return "SIGTERM";
        case SIGHUP: return "SIGHUP";
        default: return "a signal";
    }
}

void plat_end_by(int signal_number) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
    std::raise(signal_number);
    std::_Exit(128 + signal_number);  // only if the signal was blocked
}
