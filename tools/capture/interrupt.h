// Ctrl-C, kill and a closed terminal (SIGINT, SIGTERM, SIGHUP; on Windows
// Ctrl-C, Ctrl-Break and a closed console) stop a capture
// cleanly: the handler only notes the signal, the capture sees it between
// frames (or in a blocking wait, which the signal breaks: the handlers are
// installed without SA_RESTART), stops its child processes, removes what it
// had not finished, says so in one line and then ends by the same signal, so
// that a shell sees 130 (143, 129) and a script that ran it stops too.
#pragma once

// Installs the handlers and blocks the three signals in the calling thread,
// so that every thread started from it (llvmpipe's, SDL's, the capture's own)
// keeps them blocked and only this one takes them. Call first of all.
void interrupt_catch();

// Unblocks them in the calling thread, once its helper threads are started
// (or while it starts none); a signal that came in the meantime is taken then.
void interrupt_allow();

// Blocks them again, before threads that must not take them are started.
void interrupt_hold();

// The signal caught so far, or 0.
int interrupt_signal();

// "SIGINT", "SIGTERM" or "SIGHUP".
const char* interrupt_name(int signal);

// Ends the process by `signal` with its default action.
[[noreturn]] void interrupt_exit(int signal);
