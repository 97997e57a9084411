#include "tools/capture/frame_hash.h"

#include <cerrno>
#include <cstring>

namespace {

// XXH64's primes and steps, as its specification gives them.
constexpr uint64_t PRIME1 = 0x9E3779B185EBCA87ULL;
constexpr uint64_t PRIME2 = 0xC2B2AE3D27D4EB4FULL;
constexpr uint64_t PRIME3 = 0x165667B19E3779F9ULL;
constexpr uint64_t PRIME4 = 0x85EBCA77C2B2AE63ULL;
constexpr uint64_t PRIME5 = 0x27D4EB2F165667C5ULL;
constexpr size_t STRIPE = 32;  // four lanes of eight bytes

// r must stay within 1 to 63, since shifting by 64 is undefined.
constexpr uint64_t rotl(uint64_t x, int r) { return (x << r) | (x >> (64 - r)); }

// Copies rather than casts, because p may have any alignment.
uint64_t read64(const uint8_t* p) {
    uint64_t v = 0;
    std::memcpy(&v, p, sizeof v);  // little-endian machines only, as the capture's pixels are
    return v;
}

uint32_t read32(const uint8_t* p) {
    uint32_t v = 0;
    std::memcpy(&v, p, sizeof v);
    return v;
}

uint64_t round_lane(uint64_t acc, uint64_t input) { return rotl(acc + input * PRIME2, 31) * PRIME1; }

uint64_t merge_lane(uint64_t hash, uint64_t lane) { return (hash ^ round_lane(0, lane)) * PRIME1 + PRIME4; }

}  // namespace

uint64_t frame_hash(const uint8_t* bytes, size_t size) {
    const uint8_t* p = bytes;
    const uint8_t* const end = bytes + size;
    uint64_t hash = 0;
    if (size >= STRIPE) {
        // The lanes' starting values for seed 0; 0 - PRIME1 wraps modulo 2^64, as the other sums
        // here do.
        uint64_t lane[4] = {PRIME1 + PRIME2, PRIME2, 0, 0 - PRIME1};
        for (; p + STRIPE <= end; p += STRIPE)
            for (int i = 0; i < 4; ++i) lane[i] = round_lane(lane[i], read64(p + 8 * i));
        hash = rotl(lane[0], 1) + rotl(lane[1], 7) + rotl(lane[2], 12) + rotl(lane[3], 18);
        for (const uint64_t l : lane) hash = merge_lane(hash, l);
    } else {
        hash = PRIME5;
    }
    hash += static_cast<uint64_t>(size);
    // Fewer than 32 bytes remain, taken as eights, then at most one four, then singles: 47 bytes
    // make one stripe, one eight, one four and three singles.
    for (; p + 8 <= end; p += 8) hash = rotl(hash ^ round_lane(0, read64(p)), 27) * PRIME1 + PRIME4;
    if (p + 4 <= end) {
        hash = rotl(hash ^ (static_cast<uint64_t>(read32(p)) * PRIME1), 23) * PRIME2 + PRIME3;
        p += 4;
    }
    for (; p < end; ++p) hash = rotl(hash ^ (*p * PRIME5), 11) * PRIME1;
    // Final mixing, so that the last bytes taken in also affect the low bits.
    hash ^= hash >> 33;
    hash *= PRIME2;
    hash ^= hash >> 29;
    hash *= PRIME3;
    hash ^= hash >> 32;
    return hash;
}

FrameHashFile::~FrameHashFile() {
    if (file_ != nullptr) std::fclose(file_);
}

bool FrameHashFile::open(const std::string& path, std::string* error) {
    // Binary: LF line ends on every system, as the pieces of --jobs write them.
    file_ = std::fopen(path.c_str(), "wb");
    if (file_ != nullptr) return true;
    *error = std::string("cannot create: ") + std::strerror(errno);
    return false;
}

bool FrameHashFile::add(int64_t frame, int32_t position, uint64_t hash, std::string* error) {
    // Output is buffered, so a full disk may show up only in a later write or in close.
    if (std::fprintf(file_, "%06lld %d %016llx\n", static_cast<long long>(frame), position,
                     static_cast<unsigned long long>(hash)) > 0)
        return true;
    *error = std::string("cannot write: ") + std::strerror(errno);
    return false;
}

bool FrameHashFile::append(const std::string& path, std::string* error) {
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (in == nullptr) {
        *error = path + ": cannot open: " + std::strerror(errno);
        return false;
    }
    char buffer[1 << 16];
    bool ok = true;
    // Copies in 64 KiB blocks until a read returns nothing or a write falls short.
    for (size_t got; ok && (got = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
        ok = std::fwrite(buffer, 1, got, file_) == got;
    std::fclose(in);
    if (!ok) *error = std::string("cannot write: ") + std::strerror(errno);
    return ok;
}

bool FrameHashFile::close(std::string* error) {
    // Cleared before fclose, which ends the stream even when it fails, so the destructor can't
    // close it twice. With nothing open, close succeeds.
    std::FILE* file = file_;
    file_ = nullptr;
    if (file == nullptr || std::fclose(file) == 0) return true;
    *error = std::string("cannot write: ") + std::strerror(errno);
    return false;
}
