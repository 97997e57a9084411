// WAV file output. The file is a plain 44-byte RIFF header followed by the
// samples. In a file the two length fields are written as 0 at first and
// filled in when the file is closed, so an interrupted render leaves a file
// that says it is empty rather than one that claims data it does not have. A
// stream is written strictly in order: its header holds the declared length
// from the start, and the samples stop there.
#include "stream/wav_output.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "mixer/mixer.h"
#include "mixer/voice_bank.h"
#include "platform/file_io.h"
#include "stream/front.h"
#include "stream/schedule.h"

namespace {

// RIFF/WAVE layout of the header this output writes (PCM, one channel).
constexpr long WAV_RIFF_SIZE_AT = 4;   // 36 + data bytes
constexpr long WAV_DATA_SIZE_AT = 40;  // data bytes
constexpr uint32_t WAV_HEADER_BYTES = 44;
constexpr uint32_t WAV_FMT_CHUNK_BYTES = 16;
constexpr uint16_t WAV_FORMAT_PCM = 1;
// The RIFF size field must hold 36 + data bytes in 32 bits.
constexpr uint32_t WAV_MAX_DATA_BYTES = 0xFFFFFFFFu - (WAV_HEADER_BYTES - 8);

constexpr int32_t WAV_MAX_BUFFER_BYTES = WAV_OUTPUT_BUFFER_SAMPLES * SND_MAX_BYTES_PER_SAMPLE;
constexpr const char* WAV_RATE_ERROR = "WAV output rate must be 22050 or 44100";

// The bytes waiting to be written. Each pump mixes straight into it, in the
// file's byte order, so a sample is written once and never copied; it goes
// to the file 64 KiB at a time (a minute of 44100 Hz in 82 write calls). Its
// 16 pages are faulted in once and stay in the cache, where the mixer writes
// them and the kernel copies them out; each 4 KiB more would cost a page
// fault (about 2.5 us in a virtual machine) to save a fraction of a write.
constexpr size_t WAV_WRITE_BYTES = 64 * 1024;

struct WavFile {
    int fd = -1;
    int32_t rate = 0;
    int32_t bytes_per_sample = 0;  // 1 (unsigned 8-bit) or 2 (signed 16-bit)
    uint32_t data_bytes = 0;
    int32_t good = 1;
    bool declared = false;                 // a stream: the header's lengths are final
    uint32_t declared_bytes = 0;           // then the data bytes it holds at the end
    size_t pending = 0;                    // bytes of `waiting` not yet written
    const uint8_t* last_buffer = nullptr;  // what the last pump mixed, in `waiting`
    int32_t last_buffer_bytes = 0;
};

WavFile wav;
std::array<char, 320> wav_error_text{};
// Room for the most one pump mixes past the point where it is written out.
std::array<uint8_t, WAV_WRITE_BYTES + WAV_OUTPUT_MOST_BUFFERS * WAV_MAX_BUFFER_BYTES> waiting;

void fail(const char* what, const char* detail) {
    std::snprintf(wav_error_text.data(), wav_error_text.size(), "%s: %s", what, detail);
    device_error = wav_error_text.data();
    wav.good = 0;
}

void put_u16(uint8_t* at, uint16_t value) {
    at[0] = static_cast<uint8_t>(value & 0xFF);
    at[1] = static_cast<uint8_t>(value >> 8);
}

void put_u32(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        at[i] = static_cast<uint8_t>((value >> (8 * i)) & 0xFF);
    }
}

std::array<uint8_t, WAV_HEADER_BYTES> make_header(int32_t rate, int32_t bytes_per_sample,
                                                  uint32_t data_bytes) {
    std::array<uint8_t, WAV_HEADER_BYTES> h{};
    const auto block = static_cast<uint16_t>(bytes_per_sample);
    std::memcpy(&h[0], "RIFF", 4);
    put_u32(&h[4], WAV_HEADER_BYTES - 8 + data_bytes);
    std::memcpy(&h[8], "WAVE", 4);
    std::memcpy(&h[12], "fmt ", 4);
    put_u32(&h[16], WAV_FMT_CHUNK_BYTES);
    put_u16(&h[20], WAV_FORMAT_PCM);
    put_u16(&h[22], 1);  // channels
    put_u32(&h[24], static_cast<uint32_t>(rate));
    put_u32(&h[28], static_cast<uint32_t>(rate) * block);  // bytes per second
    put_u16(&h[32], block);
    put_u16(&h[34], static_cast<uint16_t>(8 * block));  // bits per sample
    std::memcpy(&h[36], "data", 4);
    put_u32(&h[40], data_bytes);
    return h;
}

// Writes the waiting bytes out, in order, however many calls it takes.
bool flush() {
    size_t done = 0;
    while (done < wav.pending) {
        const int64_t wrote = plat_write(wav.fd, waiting.data() + done, wav.pending - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) {
            // The first failure is the one to tell.
            if (wav.good)
                fail("cannot write WAV file", wrote < 0 ? std::strerror(errno) : "nothing was written");
            return false;
        }
        done += static_cast<size_t>(wrote);
    }
    wav.pending = 0;
    return true;
}

bool write_u32_at(int64_t offset, uint32_t value) {
    std::array<uint8_t, 4> b{};
    put_u32(b.data(), value);
    return plat_write_at(wav.fd, b.data(), b.size(), offset) == static_cast<int64_t>(b.size());
}

void wav_close() {
    if (wav.fd < 0) {
        return;
    }
    // The last bytes (and every error of a full device) may surface only here.
    // They go out even after a failure: what was counted belongs to the stream.
    if (flush() && wav.good) {
        if (wav.declared) {
            if (wav.data_bytes != wav.declared_bytes) {
                fail("cannot finish WAV stream", "it ends before the length its header declares");
            }
        } else if (!(write_u32_at(WAV_RIFF_SIZE_AT, WAV_HEADER_BYTES - 8 + wav.data_bytes) &&
                     write_u32_at(WAV_DATA_SIZE_AT, wav.data_bytes))) {
            fail("cannot finish WAV file", std::strerror(errno));
        }
    }
    const bool closed = plat_close(wav.fd) == 0;
    wav.fd = -1;
    if (!closed && wav.good) {
        fail("cannot write WAV file", std::strerror(errno));
    }
}

// Swaps the bytes of each 16-bit sample: on x86 sixteen bytes at a time, as
// two shifts and an or of 16-bit words.
void swap_byte_pairs(const uint8_t* from, uint8_t* to, int32_t length) {
    int32_t i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= length; i += 16) {
        const __m128i words = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i),
                         _mm_or_si128(_mm_slli_epi16(words, 8), _mm_srli_epi16(words, 8)));
    }
#endif
    for (; i + 1 < length; i += 2) {
        to[i] = from[i + 1];
        to[i + 1] = from[i];
    }
}

void wav_idle() {}
void wav_reset() { voice_bank_reset(wav.rate); }

}  // namespace

const OutputDriver wav_output_driver{wav_close, wav_idle, wav_idle, wav_idle, wav_reset};

int32_t wav_output_install_fd(int fd, int32_t rate, int64_t samples) {
    const int32_t mode = snd_output_mode_at(rate);
    if (mode < 0) {
        device_error = WAV_RATE_ERROR;
        plat_close(fd);
        return 0;
    }
    wav_close();  // a file still open from an earlier install is finished first
    const int32_t bytes_per_sample = SND_OUTPUT_MODES[static_cast<size_t>(mode)].bytes_per_sample;
    const bool declared = samples != WAV_LENGTH_UNKNOWN;
    if (declared && (samples < 0 || samples > WAV_MAX_DATA_BYTES / bytes_per_sample)) {
        fail("cannot write WAV file", "longer than a WAV file can be");
        plat_close(fd);
        return 0;
    }
    const auto declared_bytes = declared ? static_cast<uint32_t>(samples * bytes_per_sample) : 0;
    wav = WavFile{};
    wav.fd = fd;
    wav.rate = rate;
    wav.bytes_per_sample = bytes_per_sample;
    wav.declared = declared;
    wav.declared_bytes = declared_bytes;
    const auto header = make_header(wav.rate, wav.bytes_per_sample, declared_bytes);
    std::memcpy(waiting.data(), header.data(), header.size());
    wav.pending = header.size();
    output_driver = wav_output_driver;
    voice_bank_install();
    device_name = "WAV file";
    return 1;
}

int32_t wav_output_install(const char* path, int32_t rate) {
    if (snd_output_mode_at(rate) < 0) {
        device_error = WAV_RATE_ERROR;
        return 0;
    }
    const int fd = plat_open_new(path);
    if (fd < 0) {
        fail("cannot create WAV file", std::strerror(errno));
        return 0;
    }
    if (!wav_output_install_fd(fd, rate, WAV_LENGTH_UNKNOWN)) {
        std::remove(path);
        return 0;
    }
    return 1;
}

namespace {

// Mode first, as with SDL audio, so the callback mixes the file's format.
template <typename Install>
int32_t select_wav(int32_t rate, Install install) {
    const int32_t mode = snd_output_mode_at(rate);
    if (mode < 0) {
        device_error = WAV_RATE_ERROR;
        return 0;
    }
    snd_output_mode = mode;
    if (!install()) {
        return 0;
    }
    snd_use_installed_output(SndPacing{});
    return 1;
}

}  // namespace

int32_t snd_select_wav_output(const char* path, int32_t rate) {
    return select_wav(rate, [&] { return wav_output_install(path, rate); });
}

int32_t snd_select_wav_fd(int fd, int32_t rate, int64_t samples) {
    return select_wav(rate, [&] { return wav_output_install_fd(fd, rate, samples); });
}

int32_t wav_output_pump() { return wav_output_pump_buffers(1); }

int32_t wav_output_pump_buffers(int32_t buffers) {
    if (wav.fd < 0 || !wav.good) {
        return 0;
    }
    buffers = std::clamp(buffers, 1, WAV_OUTPUT_MOST_BUFFERS);
    const int32_t buffer_bytes = WAV_OUTPUT_BUFFER_SAMPLES * wav.bytes_per_sample;
    const int32_t length = buffers * buffer_bytes;
    auto bytes = static_cast<uint32_t>(length);
    if (wav.declared) {
        bytes = std::min(bytes, wav.declared_bytes - wav.data_bytes);
    } else if (bytes > WAV_MAX_DATA_BYTES - wav.data_bytes) {
        fail("cannot write WAV file", "longer than a WAV file can be");
        return 0;
    }
    // As snd_audio_callback, but 16-bit samples are mixed low byte first,
    // WAV's order (U8 is already WAV's form), and nothing but the mixing and
    // the write is done per sample: no record of what is heard (nobody hears
    // a file as it is written) and no scope copy (wav_output_scope_copy makes
    // one for a frame that draws this buffer).
    if (wav.pending + static_cast<size_t>(length) > WAV_WRITE_BYTES && !flush()) {
        return 0;
    }
    uint8_t* const at = waiting.data() + wav.pending;
    snd_mix_stream(at, length, wav.bytes_per_sample == 2 ? MIX_S16LSB : MIX_U8, false);
    // What the last of that many pumps would have mixed.
    wav.last_buffer = at + (buffers - 1) * buffer_bytes;
    wav.last_buffer_bytes = buffer_bytes;
    wav.pending += bytes;
    wav.data_bytes += bytes;
    return 1;
}

int32_t wav_output_truncate(uint32_t samples) {
    if (wav.fd < 0 || !wav.good) {
        return 0;
    }
    const uint64_t keep = static_cast<uint64_t>(samples) * static_cast<uint32_t>(wav.bytes_per_sample);
    if (keep >= wav.data_bytes) {
        return 1;
    }
    if (wav.declared) {
        fail("cannot shorten WAV stream", "it is written in order and cannot seek");
        return 0;
    }
    const auto end = static_cast<int64_t>(WAV_HEADER_BYTES + keep);
    if (!flush()) {
        return 0;
    }
    if (plat_cut(wav.fd, end) != 0) {
        fail("cannot shorten WAV file", std::strerror(errno));
        return 0;
    }
    wav.data_bytes = static_cast<uint32_t>(keep);
    return 1;
}

int32_t wav_output_scope_copy(uint8_t* to) {
    // The bytes stay where the pump mixed them until the next pump, written
    // out or not.
    const int32_t bytes = wav.last_buffer_bytes;
    if (wav.bytes_per_sample == 2) {
        swap_byte_pairs(wav.last_buffer, to, bytes);
    } else if (bytes > 0) {
        std::memcpy(to, wav.last_buffer, static_cast<size_t>(bytes));
    }
    return bytes;
}

uint32_t wav_output_samples() {
    return wav.bytes_per_sample == 0 ? 0 : wav.data_bytes / static_cast<uint32_t>(wav.bytes_per_sample);
}

int32_t wav_output_good() { return wav.good; }
