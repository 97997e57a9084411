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

namespace {

// Numbers of their own for the console's events, as the signals are on Linux.
constexpr int ENDING_CTRL_C = 2;      // SIGINT's
constexpr int ENDING_BREAK = 21;      // SIGBREAK's
constexpr int ENDING_CLOSE = 1;       // SIGHUP's
constexpr DWORD STATUS_CTRL_C_EXIT = 0xC000013A;

void (*ending_note)(int) = nullptr;
HANDLE ending_event = nullptr;

BOOL WINAPI note_ending(DWORD event) {
    int number = 0;
    switch (event) {
        case CTRL_C_EVENT: number = ENDING_CTRL_C; break;
        case CTRL_BREAK_EVENT: number = ENDING_BREAK; break;
        case CTRL_CLOSE_EVENT: number = ENDING_CLOSE; break;
        default: return FALSE;
    }
    ending_note(number);
    SetEvent(ending_event);
    if (event != CTRL_CLOSE_EVENT) return TRUE;
    // The console's closing ends the process once this returns: give the
    // program its few seconds to stop.
    Sleep(INFINITE);
    return TRUE;
}

}  // namespace

HANDLE plat_ending_event() { return ending_event; }

void plat_note_ending(void (*note)(int)) {
    ending_note = note;
    ending_event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(note_ending, TRUE);
}

void plat_hold_ending(bool /*held*/) {}

const char* plat_ending_name(int signal) {
    switch (signal) {
        case ENDING_CTRL_C: return "Ctrl-C";
        case ENDING_BREAK: return "Ctrl-Break";
        case ENDING_CLOSE: return "the console's closing";
        default: return "an ending event";
    }
}

void plat_end_by(int /*signal*/) { ExitProcess(STATUS_CTRL_C_EXIT); }
