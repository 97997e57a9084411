// What ends a program from outside: Ctrl-C, a closed terminal and a request
// to terminate (SIGINT, SIGHUP, SIGTERM) on Linux; Ctrl-C, Ctrl-Break and a
// closed console window on Windows.
#pragma once

// From now on each of those runs `cleanup` first and then ends the process as
// it would have. `cleanup` may be called on a signal (only async-signal-safe
// calls) or on a thread of its own (Windows).
void plat_clean_up_when_ended(void (*cleanup)());

// A write to a closed pipe then fails like any other write, rather than
// ending the process without a word. (Windows has no such signal.)
void plat_ignore_broken_pipe();

// The ending signals noted rather than acted on, for a program that stops
// cleanly in its own time: `note` gets the signal's number, on a signal
// (Linux: installed without SA_RESTART, so that a blocking wait returns EINTR)
// or on a thread of its own (Windows: a wait in child_process.h returns
// EINTR then). Held back in the calling thread, and so in every thread it
// starts, until plat_hold_ending(false).
void plat_note_ending(void (*note)(int));
// Holds the ending signals back in the calling thread (Linux), or lets them
// in again; nothing to do on Windows, where they come on a thread of their own.
void plat_hold_ending(bool held);
// What the user did, for a message: "SIGINT", "SIGTERM", "SIGHUP" on Linux;
// "Ctrl-C", "Ctrl-Break", "the console's closing" on Windows.
const char* plat_ending_name(int signal);
// Ends the process as `signal` would have (Windows: with the status Ctrl-C gives).
[[noreturn]] void plat_end_by(int signal);
