// The tick schedule: replayer ticks interleaved with mixing so that every tick
// owns exactly rate / ticks-per-second samples of the stream, an unfinished
// tick carried into the next buffer; the per-sample trigger ages that every
// tick updates; and the observer that renderers hang on the ticks.
//
// Whoever runs the stream calls snd_audio_callback once per buffer: SDL's
// audio thread, or a file output's pump. Without a stream a timer calls
// snd_timer_callback instead. Nothing here knows which.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "mixer/voice_bank.h"
#include "stream/output_modes.h"

inline constexpr int32_t SND_TRIGGER_AGE_NEVER = 999999;

extern int32_t snd_output_mode;       // a row of SND_OUTPUT_MODES: what the callback mixes
extern int32_t snd_ticks_per_second;  // 0 until the first start
extern int32_t snd_ms_per_tick;       // 1000 / snd_ticks_per_second, truncated
extern int32_t snd_carry;             // samples of the running tick still to mix

// Ticks since a row last named each sample number.
extern std::array<std::atomic<int32_t>, BANK_SAMPLE_SLOTS> snd_trigger_age;

// Called after every tick (pt_playtick and the age update) on the thread that
// runs the ticks; null for none. Renderers watch the song with it. Set it
// before snd_start.
extern std::atomic<void (*)()> snd_tick_observer;

// Sets the tick rate and hands everything set up before playback (the loaded
// song, the rate) to the threads that run the callbacks. snd_start calls it
// before the first callback can run.
void snd_schedule_start(int32_t ticks_per_second);

// A live output's callback (SDL audio, the page's Web Audio): snd_mix_stream
// in the mode's own format, recording what is heard, then the buffer
// published for the scope.
void snd_audio_callback(void* user_data, uint8_t* stream, int length);

// The schedule of one buffer of `length` bytes at the installed mode's rate
// and sample size: ticks, each followed by its samples, mixed by mix_mono in
// `sixteen_bit`'s format. The WAV output runs it low byte first.
// `record_heard`: also hand each tick's first sample and the mixed buffer to
// the heard-position record (stream/audible.h). Only a live output, whose
// buffers are heard while the frames are drawn, has a use for it; a file
// render does nothing per sample but mix.
void snd_mix_stream(uint8_t* stream, int length, int32_t sixteen_bit, bool record_heard);
uint32_t snd_timer_callback(uint32_t interval);
void snd_tick();
void snd_update_trigger_ages();
