// A fingerprint of each drawn frame, so that two ways of drawing the same
// frames (another build, the trail drawn in pieces, segments drawn by other
// processes) can be checked byte for byte without keeping the pictures.
//
// The fingerprint is XXH64 (seed 0) of the frame's RGB bytes, top row first,
// exactly as they go into a PNG file or the video: `xxhsum` of the raw
// bytes gives the same value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

uint64_t frame_hash(const uint8_t* bytes, size_t size);

// The --frame-hashes file: one line a frame, "FRAME POSITION HASH", the frame
// counted from the start of the song as --every-frame names it, the hash in
// 16 hexadecimal digits.
class FrameHashFile {
public:
    FrameHashFile() = default;
    ~FrameHashFile();
    FrameHashFile(const FrameHashFile&) = delete;
    FrameHashFile& operator=(const FrameHashFile&) = delete;

    bool open(const std::string& path, std::string* error);
    bool add(int64_t frame, int32_t position, uint64_t hash, std::string* error);
    // Adds the lines of another hash file (a segment's), as they are.
    bool append(const std::string& path, std::string* error);
    bool close(std::string* error);

private:
    std::FILE* file_ = nullptr;
};
