/*
 * Cuts a range of samples out of a WAV file by patching two sizes in its header and streaming the
 * raw bytes across in chunks. The source is opened, checked and positioned before the output is
 * created, so a bad source or range leaves an existing output file as it was. `failed_path`
 * follows the file being worked on, and early returns leave the closing to File's destructor.
 */
#include "tools/capture/wav_segment.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The fields of the plain 44-byte header this copier reads and rewrites.
constexpr size_t WAV_HEADER_BYTES = 44;
constexpr size_t WAV_RIFF_SIZE_AT = 4;     // 36 + data bytes
constexpr size_t WAV_BLOCK_ALIGN_AT = 32;  // bytes per sample frame
constexpr size_t WAV_DATA_TAG_AT = 36;
constexpr size_t WAV_DATA_SIZE_AT = 40;
constexpr size_t COPY_CHUNK = 1 << 16;

using Header = std::array<uint8_t, WAV_HEADER_BYTES>;

uint32_t get_u32(const Header& h, size_t at) {
    return static_cast<uint32_t>(h[at]) | static_cast<uint32_t>(h[at + 1]) << 8 |
           static_cast<uint32_t>(h[at + 2]) << 16 | static_cast<uint32_t>(h[at + 3]) << 24;
}

void put_u32(Header& h, size_t at, uint32_t value) {
    for (size_t i = 0; i < 4; ++i) h[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

struct File {
    std::FILE* handle = nullptr;
    ~File() {
        if (handle != nullptr) std::fclose(handle);
    }
};

// A `number` of 0 means that the system reported no error and the data simply ended early.
bool fail(std::string* error, const char* what, int number) {
    *error = std::string(what) + ": " + (number != 0 ? std::strerror(number) : "file too short");
    return false;
}

}  // namespace

bool wav_copy_segment(const std::string& from, const std::string& to, int64_t first, int64_t end,
                      std::string* failed_path, std::string* error) {
    *failed_path = from;
    File in{std::fopen(from.c_str(), "rb")};
    if (in.handle == nullptr) return fail(error, "cannot open", errno);
    Header header{};
    if (std::fread(header.data(), 1, header.size(), in.handle) != header.size())
        return fail(error, "cannot read the header", std::ferror(in.handle) ? errno : 0);
    if (std::memcmp(&header[0], "RIFF", 4) != 0 || std::memcmp(&header[WAV_DATA_TAG_AT], "data", 4) != 0) {
        *error = "not a plain 44-byte-header WAV file";
        return false;
    }
    const int64_t block = header[WAV_BLOCK_ALIGN_AT] | header[WAV_BLOCK_ALIGN_AT + 1] << 8;
    // The divisor falls back to 1 because this division runs before the check that refuses a block
    // size of 0.
    const int64_t held = get_u32(header, WAV_DATA_SIZE_AT) / (block > 0 ? block : 1);
    if (block <= 0 || first < 0 || end < first || end > held) {
        *error = "holds " + std::to_string(held) + " samples, fewer than the frames need (" +
                 std::to_string(end) + ")";
        return false;
    }
    if (std::fseek(in.handle, static_cast<long>(WAV_HEADER_BYTES + first * block), SEEK_SET) != 0)
        return fail(error, "cannot seek", errno);

    *failed_path = to;
    File out{std::fopen(to.c_str(), "wb")};
    if (out.handle == nullptr) return fail(error, "cannot create", errno);
    // The range check keeps this within the source's own 32-bit data size. With 4-byte blocks,
    // samples 100 to 300 start at byte 444, give 800 data bytes and a RIFF size of 836; an empty
    // range gives a bare header.
    const auto bytes = static_cast<uint32_t>((end - first) * block);
    put_u32(header, WAV_RIFF_SIZE_AT, static_cast<uint32_t>(WAV_HEADER_BYTES - 8) + bytes);
    put_u32(header, WAV_DATA_SIZE_AT, bytes);
    if (std::fwrite(header.data(), 1, header.size(), out.handle) != header.size())
        return fail(error, "cannot write", errno);
    std::vector<uint8_t> chunk(COPY_CHUNK);
    for (uint32_t left = bytes; left > 0;) {
        const size_t want = left < COPY_CHUNK ? left : COPY_CHUNK;
        if (std::fread(chunk.data(), 1, want, in.handle) != want) {
            *failed_path = from;
            return fail(error, "cannot read the samples", std::ferror(in.handle) ? errno : 0);
        }
        if (std::fwrite(chunk.data(), 1, want, out.handle) != want) return fail(error, "cannot write", errno);
        left -= static_cast<uint32_t>(want);
    }
    // Taken out of `out` so that the destructor does not close it a second time. Closing flushes
    // the buffered bytes, so a full disk may show up only here.
    std::FILE* handle = out.handle;
    out.handle = nullptr;
    if (std::fclose(handle) != 0) return fail(error, "cannot write", errno);
    return true;
}
