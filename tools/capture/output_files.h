// What a capture writes besides single pictures, and where it works.
//
// OutputFiles: every file the user named (--wav, --video, --contact-sheet,
// --frame-hashes) is written under a temporary name beside it and renamed
// over it only when the whole capture has succeeded. A failed or interrupted
// run therefore leaves no half-written file, and a file that was there
// before stays as it was. A name that is not a plain file (/dev/null, a
// pipe) is written in place.
//
// PictureFolders: the folders of --png and --every-frame, made when missing;
// one made here and still empty at the end (a failure or a signal before its
// first picture) is removed, so a failed run leaves no folder behind.
//
// WorkDir: a private folder for the whole song's sound, the picture-only
// video and ffmpeg's log; removed with everything in it when the capture ends.
#pragma once

#include <string>
#include <vector>

class OutputFiles {
public:
    OutputFiles() = default;
    ~OutputFiles();  // removes the temporary files not renamed
    OutputFiles(const OutputFiles&) = delete;
    OutputFiles& operator=(const OutputFiles&) = delete;

    // Checks at the start that `path` can be written, so that a long capture
    // does not end in a file that cannot be: creates the file to write
    // instead, and gives its name. False with `error` set otherwise.
    bool add(const std::string& path, std::string* writing, std::string* error);
    // Renames every temporary file over its name. False with `failed` and
    // `error` set when one cannot be.
    bool commit(std::string* failed, std::string* error);
    // The names whose temporary files are not renamed yet: what an ending now
    // leaves out (an output written in place is not among them).
    std::vector<std::string> unfinished() const;

private:
    struct Entry {
        std::string path;
        std::string writing;
    };
    std::vector<Entry> entries_;
};

class WorkDir {
public:
    WorkDir() = default;
    ~WorkDir();
    WorkDir(const WorkDir&) = delete;
    WorkDir& operator=(const WorkDir&) = delete;

    // In $TMPDIR, or /tmp. False with `error` set when it cannot be made.
    bool create(std::string* error);
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

class PictureFolders {
public:
    PictureFolders() = default;
    ~PictureFolders();  // removes the folders made here that are still empty
    PictureFolders(const PictureFolders&) = delete;
    PictureFolders& operator=(const PictureFolders&) = delete;

    // `dir`, made unless it is a folder already. False with `error` set
    // when it cannot be, or is something else.
    bool ensure(const std::string& dir, std::string* error);

private:
    std::vector<std::string> made_;
};
