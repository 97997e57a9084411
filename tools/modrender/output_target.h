// Where modrender's WAV file goes, decided by what the output path names, as
// a Unix tool decides it:
//   - a regular file, or a name nothing has yet: written to a temporary file
//     in the same folder and renamed over the name only when complete, so a
//     failure never leaves half a file and an existing file stays whole;
//   - a symbolic link: followed (link after link); the file it leads to is
//     the one written, as above, and the link stays a link;
//   - a named pipe, a character device or "-" (standard output): a stream,
//     written straight through, in order, never seeking.
// Directories and other kinds of file are refused. On Windows no path is a
// link, and the finished file is moved over the name in one step.
#pragma once

#include <cstddef>
#include <cstdint>

enum class OutputKind {
    REGULAR,
    STREAM,
};

inline constexpr size_t OUTPUT_PATH_BYTES = 4096;
inline constexpr size_t OUTPUT_WHY_BYTES = 320;

struct OutputTarget {
    OutputKind kind = OutputKind::REGULAR;
    const char* name = nullptr;         // for messages: the path given, or "standard output"
    char path[OUTPUT_PATH_BYTES] = {};  // the file written: the path given, or where its links lead
    char temp[OUTPUT_PATH_BYTES] = {};  // REGULAR: the temporary file, until renamed or removed
    int fd = -1;                        // open for writing; handed on to the WAV output
};

// A file the output may not be, whatever path leads to it (the input,
// already read): its device and inode, and its name for the message.
struct OutputNotThis {
    const char* name;
    uint64_t device;
    uint64_t inode;
};

// Resolves `asked` and opens what will be written: for a REGULAR file the temporary
// file beside it (with the permissions of the file it replaces, or of a new
// file), for a STREAM the pipe or device itself (a named pipe waits here for
// a reader). False with the reason ("cannot ...: why") in `why`; so when it
// leads to `not_this` (if given), before anything is opened or made.
bool output_open(const char* asked, const OutputNotThis* not_this, OutputTarget& target,
                 char (&why)[OUTPUT_WHY_BYTES]);

// REGULAR: renames the finished temporary file over the path. Nothing to do for
// a STREAM. False with the reason in `why`, the temporary file removed.
bool output_commit(OutputTarget& target, char (&why)[OUTPUT_WHY_BYTES]);

// After a failure: removes a REGULAR file's temporary file. A STREAM keeps what it got.
void output_abandon(OutputTarget& target);

// Until the process ends, an interrupt, hang-up or termination removes the
// temporary file of `target` (which must stay where it is) before the signal
// ends the process as it would have.
void output_abandon_on_signals(const OutputTarget& target);
