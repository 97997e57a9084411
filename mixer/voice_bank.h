// The voice bank: the voices the replayer writes. Up to 32 voices,
// each playing signed 8-bit sample data straight out of the module image, the
// sample slots they are bound to, and the nine voice operations.
//
// The replayer drives it only through the installed VoiceOps operations
// (`voice_bank.ops`). Those write the control bank; the mixer (mixer/mixer.h)
// merges each control voice into its working copy at the start of every
// mixing call, and the working copy owns the running 32.32 play position and
// step.
#pragma once

#include <array>
#include <cstdint>

// How a voice loop puts its products into the sums: added to them (every voice
// but the first of a mixing call), or stored over them (the first, so that
// the sums need no clearing before it).
enum class SumMode { ADD, STORE };

// One voice. Fourteen 32-bit fields in this order.
struct Voice {
    const int8_t* data;    // first byte of the bound sample
    int32_t sample;        // bound SampleSlot index
    int32_t volume;        // last value given to set_volume, unlimited
    uint32_t frac;         // play position, fraction in units of 2^-32 byte
    uint32_t pos;          // play position, whole bytes from `data`
    uint32_t step_frac;    // advance per output sample, fraction
    int32_t step_int;      // advance per output sample, whole bytes
    uint32_t loop_start;   // byte offset from `data`
    uint32_t loop_end;     // byte offset from `data`: loop start + loop length
    int32_t loop;          // non-zero when the sample loops
    uint32_t length;       // bytes; 0 means no sample and the voice is not mixed
    int32_t pan;           // 0 left .. 255 right
    int32_t step_changed;  // set by set_period, taken by snapshot_voice
    int32_t pos_changed;   // set by set_position, taken by snapshot_voice
};

// One registered sample. Five 32-bit fields in this order.
struct SampleSlot {
    const int8_t* data;
    int32_t length;
    int32_t loop_start;
    int32_t loop_end;
    int32_t loop;
};

// The nine voice operations, in slot order. Interchangeable implementations
// are tables of this shape; callers always go through `voice_bank.ops`.
struct VoiceOps {
    void (*set_voice_count)(int32_t count);
    int32_t (*set_master_volume)(int32_t volume);
    void (*set_position)(uint32_t offset);
    void (*set_panning)(int32_t pan);
    void (*set_volume)(int32_t volume);
    void (*set_period)(int32_t period);
    void (*set_sample)(int32_t slot);
    void (*select_voice)(int32_t voice);
    int32_t (*define_sample)(int32_t slot, const int8_t* data, int32_t length, int32_t loop_start,
                             int32_t loop_end, int32_t looping);
};

inline constexpr int BANK_VOICES = 32;
inline constexpr int BANK_SAMPLE_SLOTS = 32;          // sample numbers 0..31
inline constexpr int BANK_MIX_BUFFER = 20480;         // sums; mono samples or 2 x stereo frames
inline constexpr int32_t BANK_AMIGA_CLOCK = 3546836;  // Amiga clock used for period to step
inline constexpr int32_t BANK_MAX_MASTER_VOLUME = 252;

struct VoiceBank {
    int32_t mix_rate = 44100;
    int32_t master_volume = 63;
    int32_t voice_count = 4;
    int32_t interpolate = 0;
    std::array<Voice, BANK_VOICES> control_voices{};
    std::array<Voice, BANK_VOICES> mix_voices{};
    Voice* current_voice = nullptr;
    std::array<SampleSlot, BANK_SAMPLE_SLOTS> sample_slots{};
    std::array<int32_t, BANK_MIX_BUFFER> mix_buffer{};
    VoiceOps ops{};  // installed operations; null until voice_bank_install
};

// The one bank. Touched by one thread at a time: the audio thread while
// sound plays, the timer thread without sound, the loading thread before.
extern VoiceBank voice_bank;

// The bank's own operation table, the one every output driver installs.
extern const VoiceOps voice_bank_ops;

// The nine operations of `voice_bank_ops`.
void set_voice_count(int32_t count);
int32_t set_master_volume(int32_t volume);
void set_position(uint32_t offset);
void set_panning(int32_t pan);
void set_volume(int32_t volume);
void set_period(int32_t period);
void set_sample(int32_t slot);
void select_voice(int32_t voice);
int32_t define_sample(int32_t slot, const int8_t* data, int32_t length, int32_t loop_start, int32_t loop_end,
                      int32_t looping);

void voice_bank_install();
void voice_bank_reset(int32_t rate);
