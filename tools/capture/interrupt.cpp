#include "tools/capture/interrupt.h"

#include <pthread.h>

#include <csignal>
#include <cstdlib>

namespace {

volatile std::sig_atomic_t caught = 0;
constexpr int SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

sigset_t signal_set() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : SIGNALS) sigaddset(&set, signal);
    return set;
}

void note(int signal) {
    if (caught == 0) caught = signal;
}

}  // namespace

void interrupt_catch() {
    struct sigaction action {};
    action.sa_handler = note;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a blocking wait returns EINTR
    for (const int signal : SIGNALS) sigaction(signal, &action, nullptr);
    const sigset_t set = signal_set();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void interrupt_allow() {
    const sigset_t set = signal_set();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

void interrupt_hold() {
    const sigset_t set = signal_set();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

int interrupt_signal() { return caught; }

const char* interrupt_name(int signal) {
    switch (signal) {
        case SIGINT: return "SIGINT";
        case SIGTERM: return "SIGTERM";
        case SIGHUP: return "SIGHUP";
        default: return "a signal";
    }
}

void interrupt_exit(int signal) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    std::raise(signal);
    std::_Exit(128 + signal);  // only if the signal was blocked
}
