#include "tools/capture/interrupt.h"

#include <csignal>

#include "platform/ending_signals.h"

namespace {

volatile std::sig_atomic_t caught = 0;

void note(int signal) {
    // A second signal during the cleanup leaves the first in place, so the exit status tells what
    // began the stop.
    if (caught == 0) caught = signal;
}

}  // namespace

void interrupt_catch() { plat_note_ending(note); }

void interrupt_allow() { plat_hold_ending(false); }

void interrupt_hold() { plat_hold_ending(true); }

int interrupt_signal() { return caught; }

const char* interrupt_name(int signal) { return plat_ending_name(signal); }

void interrupt_exit(int signal) { plat_end_by(signal); }
