// WAV file output. The file is a plain 44-byte RIFF header followed by the
// samples; the two length fields are written as 0 at first and filled in when
// the file is closed, so an interrupted render leaves a file that says it is
// empty rather than one that claims data it does not have.
#include "stream/wav_output.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <unistd.h>

#include "mixer/mixer.h"
#include "mixer/voice_bank.h"
#include "stream/front.h"
#include "stream/schedule.h"
#include "stream/scope.h"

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

// stdio's buffer for the file. glibc takes the size given to setvbuf only
// along with a buffer (without one it keeps its 4 KiB, one write call per
// 16-bit buffer pumped); 256 KiB writes a minute of 44100 Hz in 21 calls.
constexpr size_t WAV_WRITE_BUFFER_BYTES = 256 * 1024;

struct WavFile {
    std::FILE* file = nullptr;
    int32_t rate = 0;
    int32_t bytes_per_sample = 0;  // 1 (unsigned 8-bit) or 2 (signed 16-bit)
    uint32_t data_bytes = 0;
    int32_t good = 1;
};

WavFile wav;
std::array<uint8_t, WAV_MAX_BUFFER_BYTES> wav_stream{};  // mixed in the file's byte order
std::array<char, 320> wav_error_text{};
std::array<char, WAV_WRITE_BUFFER_BYTES> wav_write_buffer;  // only for the one open file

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

bool write_u32_at(long offset, uint32_t value) {
    std::array<uint8_t, 4> b{};
    put_u32(b.data(), value);
    return std::fseek(wav.file, offset, SEEK_SET) == 0 &&
           std::fwrite(b.data(), 1, b.size(), wav.file) == b.size();
}

void wav_close() {
    if (wav.file == nullptr) {
        return;
    }
    const bool lengths_ok = wav.good &&
                            write_u32_at(WAV_RIFF_SIZE_AT, WAV_HEADER_BYTES - 8 + wav.data_bytes) &&
                            write_u32_at(WAV_DATA_SIZE_AT, wav.data_bytes);
    const int saved_errno = errno;
    const bool closed = std::fclose(wav.file) == 0;
    wav.file = nullptr;
    if (!lengths_ok && wav.good) {
        fail("cannot finish WAV file", std::strerror(saved_errno));
    } else if (!closed && wav.good) {
        fail("cannot close WAV file", std::strerror(errno));
    }
}

void wav_idle() {}
void wav_reset() { voice_bank_reset(wav.rate); }

}  // namespace

const OutputDriver wav_output_driver{wav_close, wav_idle, wav_idle, wav_idle, wav_reset};

int32_t wav_output_install(const char* path, int32_t rate) {
    const int32_t mode = snd_output_mode_at(rate);
    if (mode < 0) {
        device_error = WAV_RATE_ERROR;
        return 0;
    }
    wav_close();  // a file still open from an earlier install is finished first
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) {
        fail("cannot create WAV file", std::strerror(errno));
        return 0;
    }
    std::setvbuf(file, wav_write_buffer.data(), _IOFBF, wav_write_buffer.size());
    wav = WavFile{file, rate, SND_OUTPUT_MODES[static_cast<size_t>(mode)].bytes_per_sample, 0, 1};
    const auto header = make_header(wav.rate, wav.bytes_per_sample, 0);
    if (std::fwrite(header.data(), 1, header.size(), file) != header.size()) {
        fail("cannot write WAV file", std::strerror(errno));
        std::fclose(file);
        wav.file = nullptr;
        std::remove(path);
        return 0;
    }
    output_driver = wav_output_driver;
    voice_bank_install();
    device_name = "WAV file";
    return 1;
}

int32_t snd_select_wav_output(const char* path, int32_t rate) {
    const int32_t mode = snd_output_mode_at(rate);
    if (mode < 0) {
        device_error = WAV_RATE_ERROR;
        return 0;
    }
    // Mode first, as with SDL audio, so the callback mixes the file's format.
    snd_output_mode = mode;
    if (!wav_output_install(path, rate)) {
        return 0;
    }
    snd_use_installed_output(SndPacing{});
    return 1;
}

int32_t wav_output_pump() {
    if (wav.file == nullptr || !wav.good) {
        return 0;
    }
    const int32_t length = WAV_OUTPUT_BUFFER_SAMPLES * wav.bytes_per_sample;
    const auto bytes = static_cast<uint32_t>(length);
    if (bytes > WAV_MAX_DATA_BYTES - wav.data_bytes) {
        fail("cannot write WAV file", "longer than a WAV file can be");
        return 0;
    }
    // As snd_audio_callback, but 16-bit samples are mixed low byte first,
    // WAV's order; the scope still gets them high byte first. U8 is already
    // WAV's form.
    if (wav.bytes_per_sample == 2) {
        snd_mix_stream(wav_stream.data(), length, MIX_S16LSB);
        snd_scope_publish_s16lsb(wav_stream.data(), length);
    } else {
        snd_mix_stream(wav_stream.data(), length, MIX_U8);
        snd_scope_publish(wav_stream.data(), length);
    }
    if (std::fwrite(wav_stream.data(), 1, bytes, wav.file) != bytes) {
        fail("cannot write WAV file", std::strerror(errno));
        return 0;
    }
    wav.data_bytes += bytes;
    return 1;
}

int32_t wav_output_truncate(uint32_t samples) {
    if (wav.file == nullptr || !wav.good) {
        return 0;
    }
    const uint64_t keep = static_cast<uint64_t>(samples) * static_cast<uint32_t>(wav.bytes_per_sample);
    if (keep >= wav.data_bytes) {
        return 1;
    }
    const auto end = static_cast<off_t>(WAV_HEADER_BYTES + keep);
    if (std::fflush(wav.file) != 0 || ftruncate(fileno(wav.file), end) != 0 ||
        std::fseek(wav.file, static_cast<long>(end), SEEK_SET) != 0) {
        fail("cannot shorten WAV file", std::strerror(errno));
        return 0;
    }
    wav.data_bytes = static_cast<uint32_t>(keep);
    return 1;
}

uint32_t wav_output_samples() {
    return wav.bytes_per_sample == 0 ? 0 : wav.data_bytes / static_cast<uint32_t>(wav.bytes_per_sample);
}

int32_t wav_output_good() { return wav.good; }
