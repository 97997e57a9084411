// The standard streams' differences.
#pragma once

// A standard stream the process was started without is opened on the null
// device (/dev/null, NUL). On Linux the next descriptor opened would
// otherwise take its number (and what is written to standard output would go
// there); on Windows a program started without a console has no standard
// streams at all.
void plat_open_missing_standard_streams();

// Puts `text` in front of what standard input holds, for the stdio calls to
// read first (short: a word and its delimiter). Through ungetc where the C
// library takes that many characters back (glibc, Emscripten's); Windows' C
// runtime takes one only, so there `text` becomes standard input in place of
// what it held. 0, or -1 when it cannot be done.
int plat_push_back_input(const char* text);
