// A standard stream the process was started without is opened on the null
// device (/dev/null, NUL). On Linux the next descriptor opened would
// otherwise take its number (and what is written to standard output would go
// there); on Windows a program started without a console has no standard
// streams, and a character pushed back onto standard input would be lost.
#pragma once

void plat_open_missing_standard_streams();
