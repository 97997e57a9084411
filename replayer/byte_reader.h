// A cursor over a module image that knows where the image ends. Reads past the
// end give 0 and mark the reader as overrun; `take` hands out pointers into the
// image only for bytes that are there. The loader checks `overrun()` (and the
// spans it takes) where it decides whether to accept a module.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

class ByteReader {
public:
    ByteReader(uint8_t* data, size_t size) : data_(data), size_(size) {}

    size_t offset() const { return offset_; }
    size_t remaining() const { return offset_ < size_ ? size_ - offset_ : 0; }
    bool overrun() const { return overrun_; }
    // Offset of the first byte that was asked for but is not in the image.
    size_t overrun_at() const { return overrun_at_; }

    uint8_t byte() {
        if (offset_ >= size_) {
            mark_overrun();
            ++offset_;
            return 0;
        }
        return data_[offset_++];
    }

    // 16-bit big-endian, as every word of the MOD format.
    uint16_t word_be() {
        const uint16_t high = byte();
        const uint16_t low = byte();
        return static_cast<uint16_t>(high << 8 | low);
    }

    void skip(size_t count) {
        if (count > remaining()) mark_overrun();
        offset_ += count;
    }

    // `count` bytes in place, or null (and overrun) when fewer remain. The
    // cursor moves by `count` either way.
    uint8_t* take(size_t count) {
        uint8_t* span = count <= remaining() ? data_ + offset_ : nullptr;
        skip(count);
        return span;
    }

    // Up to `count` bytes in place: `*got` of them are there (0 past the end,
    // when the result is null). The cursor moves by `count`; a short span is
    // not an overrun, the caller asked for "what is there".
    uint8_t* take_up_to(size_t count, size_t* got) {
        *got = std::min(count, remaining());
        uint8_t* span = *got != 0 ? data_ + offset_ : nullptr;
        offset_ += count;
        return span;
    }

private:
    void mark_overrun() {
        if (!overrun_) overrun_at_ = std::max(offset_, size_);
        overrun_ = true;
    }

    uint8_t* data_;
    size_t size_;
    size_t offset_ = 0;
    bool overrun_ = false;
    size_t overrun_at_ = 0;
};
