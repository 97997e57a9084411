#include "platform/ending_signals.h"

#include <windows.h>

namespace {

void (*ending_cleanup)() = nullptr;

// Called on a thread of its own. FALSE passes the event on to the default
// handler, which ends the process.
BOOL WINAPI clean_up_and_end(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
            ending_cleanup();
            return FALSE;
        default:
            return FALSE;
    }
}

}  // namespace

void plat_clean_up_when_ended(void (*cleanup)()) {
    ending_cleanup = cleanup;
    SetConsoleCtrlHandler(clean_up_and_end, TRUE);
}

void plat_ignore_broken_pipe() {}
