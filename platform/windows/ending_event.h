// Set once an ending event (Ctrl-C and the like) has been noted, so that a
// wait for a child (child_process.cpp) returns then, as a signal breaks a
// wait on Linux. Null until plat_note_ending is called.
#pragma once

#include <windows.h>

HANDLE plat_ending_event();
