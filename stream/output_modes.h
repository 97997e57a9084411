// The output modes: what each value of snd_output_mode means for the stream.
// Every output (SDL audio, no sound, the WAV file), the tick schedule and the
// tools read the rate and sample size from this one table, so which rate
// means which sample size is decided here and nowhere else.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

inline constexpr int32_t SND_NONE = 0;       // no sound, ticks from a timer
inline constexpr int32_t SND_SDL_22050 = 1;  // 8-bit unsigned
inline constexpr int32_t SND_SDL_44100 = 2;  // 16-bit signed, high byte first

struct OutputMode {
    int32_t rate;              // samples a second; 0: no stream
    int32_t bytes_per_sample;  // 1, 2; 0: no stream
    int32_t sixteen_bit;       // mix_mono's format flag
};

// Indexed by snd_output_mode.
inline constexpr std::array<OutputMode, 3> SND_OUTPUT_MODES = {{
    {0, 0, 0},      // SND_NONE
    {22050, 1, 0},  // SND_SDL_22050: AUDIO_U8
    {44100, 2, 1},  // SND_SDL_44100: AUDIO_S16MSB
}};
static_assert(SND_OUTPUT_MODES.size() == SND_SDL_44100 + 1);

// Every stream is mixed and handed over in buffers of this many samples.
inline constexpr int32_t SND_BUFFER_SAMPLES = 2048;
inline constexpr int32_t SND_MAX_BYTES_PER_SAMPLE = 2;
inline constexpr int32_t SND_MAX_BUFFER_BYTES = SND_BUFFER_SAMPLES * SND_MAX_BYTES_PER_SAMPLE;

// The row for `mode`, or null for a value outside the table.
constexpr const OutputMode* snd_output_mode_row(int32_t mode) {
    if (mode < 0 || mode >= static_cast<int32_t>(SND_OUTPUT_MODES.size())) return nullptr;
    return &SND_OUTPUT_MODES[static_cast<size_t>(mode)];
}

// The mode that streams at exactly `rate`, or -1 when none does.
constexpr int32_t snd_output_mode_at(int32_t rate) {
    for (int32_t mode = SND_SDL_22050; mode < static_cast<int32_t>(SND_OUTPUT_MODES.size()); ++mode) {
        if (SND_OUTPUT_MODES[static_cast<size_t>(mode)].rate == rate) return mode;
    }
    return -1;
}

// The sample size a device opened at any `rate` uses: 16-bit from the 16-bit
// mode's rate up, 8-bit below it.
constexpr const OutputMode& snd_output_mode_near(int32_t rate) {
    return rate >= SND_OUTPUT_MODES[SND_SDL_44100].rate ? SND_OUTPUT_MODES[SND_SDL_44100]
                                                        : SND_OUTPUT_MODES[SND_SDL_22050];
}
