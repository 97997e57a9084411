#include "platform/ending_signals.h"

#include <csignal>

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
