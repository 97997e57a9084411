// The scope hand-over: three copies and two atomic pointers.
#include "stream/scope.h"

#include <array>
#include <cstddef>
#include <cstring>

#include "stream/output_modes.h"

namespace {

constexpr int32_t SND_SCOPE_CAPACITY = SND_MAX_BUFFER_BYTES;  // one 2048-sample buffer at 16 bits

// mend: the oscilloscope reads a copy, never the buffer SDL is about to
// refill. Three copies: the one published last, the one the frame loop holds
// (a frame may take longer than a callback), and one to write into, which is
// always free. Only the audio thread writes snd_scope_buffer.
constexpr size_t SND_SCOPE_COPIES = 3;
std::array<std::array<uint8_t, SND_SCOPE_CAPACITY>, SND_SCOPE_COPIES> snd_scope_copies{};
std::atomic<const uint8_t*> snd_scope_held{nullptr};

}  // namespace

std::atomic<const uint8_t*> snd_scope_buffer{nullptr};
std::atomic<int32_t> snd_scope_bytes{0};

// Announce the hold, then check that the copy is still the one published: if
// it is, every later choice of the audio thread sees the hold; if a newer copy
// came meanwhile, hold that one instead.
const uint8_t* snd_scope_hold() {
    const uint8_t* copy = snd_scope_buffer.load();
    for (;;) {
        snd_scope_held.store(copy);
        const uint8_t* now = snd_scope_buffer.load();
        if (now == copy) return copy;
        copy = now;
    }
}

void snd_scope_let_go() { snd_scope_held.store(nullptr); }

// The hand-over is sequentially consistent on both sides: the copy chosen
// here is one that is neither published nor held, as the reader saw them when
// it announced its hold (see snd_scope_hold).
void snd_scope_publish(const uint8_t* stream, int length) {
    const auto bytes = static_cast<int32_t>(length < SND_SCOPE_CAPACITY ? length : SND_SCOPE_CAPACITY);
    const uint8_t* published = snd_scope_buffer.load();
    const uint8_t* held = snd_scope_held.load();
    size_t free_copy = 0;
    while (snd_scope_copies[free_copy].data() == published || snd_scope_copies[free_copy].data() == held) {
        ++free_copy;  // at most two are taken
    }
    auto& copy = snd_scope_copies[free_copy];
    if (bytes > 0) std::memcpy(copy.data(), stream, static_cast<size_t>(bytes));
    snd_scope_bytes.store(bytes);
    snd_scope_buffer.store(copy.data());
}
