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
