// The audio path allocates nothing and takes no lock: thousands of
// snd_audio_callback calls of a busy 32-channel module, at both rates, with
// every allocation and every mutex, rwlock, spinlock and semaphore wait of
// the process counted while the callbacks run.
//
// Counting: operator new and delete are replaced (always), and in builds
// without a sanitizer the C allocator and the pthread lock entries are
// interposed too, forwarding to glibc's own. A sanitizer runtime intercepts
// those same symbols itself, so there only operator new is counted.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <pthread.h>
#include <semaphore.h>
#include <unistd.h>

#include "mixer/voice_bank.h"
#include "replayer/module_format.h"
#include "replayer/player.h"
#include "stream/front.h"
#include "stream/query.h"
#include "stream/schedule.h"
#include "stream/wav_output.h"
#include "tools/modwriter/mod_writer.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define GLIM_INTERPOSE_LIBC 0
#else
#define GLIM_INTERPOSE_LIBC 1
#endif

namespace {

std::atomic<bool> armed{false};
std::atomic<long> allocations{0};
std::atomic<long> locks{0};

void count(std::atomic<long>& counter) {
    if (armed.load(std::memory_order_relaxed)) counter.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

// ---- operator new and delete -------------------------------------------
void* operator new(std::size_t size) {
    count(allocations);
    if (void* p = std::malloc(size != 0 ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    count(allocations);
    return std::malloc(size != 0 ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
// Out of line, so that the compiler does not see free() meet a pointer from
// operator new at an inlined delete (-Wmismatched-new-delete).
[[gnu::noinline]] static void release(void* p) noexcept { std::free(p); }

void operator delete(void* p) noexcept {
    count(allocations);
    release(p);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }

#if GLIM_INTERPOSE_LIBC
template <typename F>
F next_symbol(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// ---- the C allocator, forwarded to glibc's entries --------------------------
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);

void* malloc(size_t size) {
    count(allocations);
    return __libc_malloc(size);
}
void* calloc(size_t n, size_t size) {
    count(allocations);
    return __libc_calloc(n, size);
}
void* realloc(void* p, size_t size) {
    count(allocations);
    return __libc_realloc(p, size);
}
void free(void* p) {
    if (p != nullptr) count(allocations);
    __libc_free(p);
}
void* aligned_alloc(size_t alignment, size_t size) {
    count(allocations);
    return __libc_memalign(alignment, size);
}
void* memalign(size_t alignment, size_t size) {
    count(allocations);
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, size_t alignment, size_t size) {
    count(allocations);
    *out = __libc_memalign(alignment, size);
    return *out != nullptr ? 0 : ENOMEM;
}

// ---- locks, forwarded to the next definition (glibc's) -------------------
#define GLIM_COUNTED_LOCK(name, type)                                \
    int name(type* lock) {                                           \
        count(locks);                                                \
        static const auto real = next_symbol<int (*)(type*)>(#name); \
        return real(lock);                                           \
    }
GLIM_COUNTED_LOCK(pthread_mutex_lock, pthread_mutex_t)
GLIM_COUNTED_LOCK(pthread_mutex_trylock, pthread_mutex_t)
GLIM_COUNTED_LOCK(pthread_rwlock_rdlock, pthread_rwlock_t)
GLIM_COUNTED_LOCK(pthread_rwlock_wrlock, pthread_rwlock_t)
GLIM_COUNTED_LOCK(pthread_spin_lock, pthread_spinlock_t)
GLIM_COUNTED_LOCK(sem_wait, sem_t)
#undef GLIM_COUNTED_LOCK
}
#endif

namespace {

// The words the pictures read while the audio thread writes them are plain
// atomic loads and stores only if the hardware does them without a lock.
static_assert(std::atomic<int32_t>::is_always_lock_free);
static_assert(std::atomic<const uint8_t*>::is_always_lock_free);
static_assert(std::atomic<const PatternCell*>::is_always_lock_free);

// 32 channels, every one busy on every row: notes on looping and one-shot
// samples, and the effects that work on every tick (arpeggio, slides,
// portamento, vibrato, tremolo, volume slides, retrigger, note cut and delay,
// sample offset), over three patterns played in a loop.
std::vector<uint8_t> busy_32_channel_module() {
    ModWriter w(PT_MAX_CHANNELS);
    ModSample loop_sample;
    loop_sample.name = "loop";
    for (int i = 0; i < 512; ++i) loop_sample.data.push_back(static_cast<int8_t>((i * 7) % 200 - 100));
    loop_sample.loop_start = 128;
    loop_sample.loop_length = 384;
    ModSample one_shot;
    one_shot.name = "shot";
    for (int i = 0; i < 300; ++i) one_shot.data.push_back(static_cast<int8_t>(i % 2 ? 90 : -90));
    one_shot.volume = 50;
    const int a = w.add_sample(loop_sample);
    const int b = w.add_sample(one_shot);

    struct Effect {
        int effect, param;
    };
    constexpr Effect effects[] = {
        {0x0, 0x37}, {0x1, 0x03}, {0x2, 0x04}, {0x3, 0x08}, {0x4, 0x46}, {0x5, 0x21}, {0x6, 0x12},
        {0x7, 0x34}, {0x9, 0x01}, {0xA, 0x20}, {0xA, 0x02}, {0xC, 0x30}, {0xE, 0x93}, {0xE, 0xC2},
        {0xE, 0xD1}, {0xE, 0x11}, {0xE, 0x21}, {0xE, 0xA1}, {0x8, 0x80}, {0x0, 0x00},
    };
    constexpr int kEffects = static_cast<int>(std::size(effects));
    for (int p = 0; p < 3; ++p) {
        for (int row = 0; row < PT_ROWS; ++row) {
            for (int c = 0; c < w.channels(); ++c) {
                const Effect& e = effects[(row + c + p) % kEffects];
                const int note = (row % 2 == 0) ? 12 + (row + 3 * c + 5 * p) % 60 : -1;
                w.set_cell(p, row, c, modw_note(note, (c + row) % 3 == 0 ? b : a, e.effect, e.param));
            }
        }
    }
    w.set_orders({0, 1, 2});
    return w.bytes();
}

struct Counts {
    long allocations;
    long locks;
};

// Loads the module through the front with a file output (the callback is then
// called here, on this thread, exactly as SDL's audio thread would call it),
// and counts what `callbacks` calls of one 2048-sample buffer do.
Counts count_callbacks(int32_t rate, int callbacks, void (*observer)() = nullptr) {
    const std::string wav = ::testing::TempDir() + "glim_alloc_" + std::to_string(getpid()) + ".wav";
    std::vector<uint8_t> image = busy_32_channel_module();
    EXPECT_EQ(snd_select_wav_output(wav.c_str(), rate), 1) << device_error;
    EXPECT_EQ(snd_load_module(image.data(), image.size()), 1);
    EXPECT_EQ(pt_channel_count.load(), PT_MAX_CHANNELS);
    snd_tick_observer = observer;
    snd_start(50);
    const size_t bytes = rate == 44100 ? 2 * WAV_OUTPUT_BUFFER_SAMPLES : WAV_OUTPUT_BUFFER_SAMPLES;
    std::vector<uint8_t> stream(bytes);
    snd_audio_callback(nullptr, stream.data(), static_cast<int>(bytes));  // warm-up, not counted

    allocations = 0;
    locks = 0;
    armed = true;
    for (int i = 0; i < callbacks; ++i) {
        snd_audio_callback(nullptr, stream.data(), static_cast<int>(bytes));
    }
    armed = false;
    snd_tick_observer = nullptr;
    const Counts counts{allocations.load(), locks.load()};

    // The song really moved on and really made sound: the test looked at the
    // path it means to.
    EXPECT_GT(snd_position(), 0);
    bool loud = false;
    for (uint8_t byte : stream) loud = loud || (rate == 44100 ? byte != 0 : byte != 0x80);
    EXPECT_TRUE(loud);
    snd_stop();
    std::remove(wav.c_str());
    return counts;
}

TEST(AudioPath, CallbacksOfA32ChannelModuleAllocateNothingAndTakeNoLock) {
    // A callback plays about 46 ms at 44100 Hz: 2000 of them are 93 s of song,
    // each of the three patterns many times over.
    for (int32_t rate : {44100, 22050}) {
        const Counts counts = count_callbacks(rate, 2000);
        EXPECT_EQ(counts.allocations, 0) << "allocations at " << rate << " Hz";
        EXPECT_EQ(counts.locks, 0) << "lock waits at " << rate << " Hz";
    }
}

// The counters themselves work, also for code the callback runs: without this
// the test above could pass with hooks that never fire.
TEST(AudioPath, TheCountersSeeAnAllocationInsideTheCallback) {
    // The tick observer runs inside every tick of the callback.
    const Counts counts = count_callbacks(44100, 10, [] {
        int* volatile p = new int(1);  // volatile: the pair may not be elided
        delete p;
    });
    EXPECT_GE(counts.allocations, 2 * 10 * 2);  // two or three ticks a callback, new and delete
}

TEST(AudioPath, TheCountersSeeAnAllocationAndALock) {
    allocations = 0;
    locks = 0;
    armed = true;
    auto* p = new std::vector<int>(100);
    delete p;
#if GLIM_INTERPOSE_LIBC
    void* raw = std::malloc(10);
    std::free(raw);
    pthread_mutex_t m = PTHREAD_MUTEX_INITIALIZER;
    pthread_mutex_lock(&m);
    pthread_mutex_unlock(&m);
#endif
    armed = false;
    EXPECT_GE(allocations.load(), 2);
#if GLIM_INTERPOSE_LIBC
    EXPECT_GE(allocations.load(), 6);
    EXPECT_EQ(locks.load(), 1);
#endif
}

}  // namespace
