// Reads little-endian numbers and strings from a file image without ever
// passing its end. A read that does not fit returns 0 (or false), leaves the
// cursor where that read began, so `at` shows where the data ran out, and sets
// `overrun`; every later read then fails too, so one check at the end of a
// record is enough.
#include "mesh/mesh_reader.h"

#include <cstring>

namespace {

bool can_read(MeshCursor* cursor, size_t n) {
    if (cursor->overrun || mesh_remaining(cursor) < n) {
        cursor->overrun = true;
        return false;
    }
    return true;
}

}  // namespace

MeshCursor mesh_cursor(const uint8_t* image, size_t size) { return MeshCursor{image, image + size, false}; }

size_t mesh_remaining(const MeshCursor* cursor) { return static_cast<size_t>(cursor->end - cursor->at); }

uint32_t mesh_read_le(MeshCursor* cursor, int n) {
    // More than four bytes would not fit the result.
    if (n < 0 || n > 4 || !can_read(cursor, static_cast<size_t>(n))) {
        cursor->overrun = true;
        return 0;
    }
    uint32_t value = 0;
    for (int i = 0; i < n; ++i) {
        value |= static_cast<uint32_t>(*cursor->at++) << (8 * i);
    }
    return value;
}

float mesh_read_float(MeshCursor* cursor) {
    const uint32_t bits = mesh_read_le(cursor, 4);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

bool mesh_read_string(MeshCursor* cursor, const char** text, size_t* length) {
    const size_t left = cursor->overrun ? 0 : mesh_remaining(cursor);
    const void* zero = left == 0 ? nullptr : std::memchr(cursor->at, 0, left);
    if (zero == nullptr) {
        cursor->overrun = true;
        return false;
    }
    *text = reinterpret_cast<const char*>(cursor->at);
    *length = static_cast<size_t>(static_cast<const uint8_t*>(zero) - cursor->at);
    cursor->at += *length + 1;
    return true;
}
