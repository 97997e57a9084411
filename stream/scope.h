// The oscilloscope's view of the stream: the last mixed buffer, handed from
// the thread that mixes to the frame loop that draws it, without a lock.
//
// The view is a copy the sound system owns, published whole at the end of
// every audio callback. The copies are 4096 bytes each, so snd_scope_bytes is
// at most 4096 and any pointer/length pair a reader combines stays in bounds.
// A reader that draws the bytes holds the copy first: snd_scope_hold returns
// the copy published last (null for none) and keeps the audio thread from
// rewriting it, however long the frame takes, until snd_scope_let_go.
#pragma once

#include <atomic>
#include <cstdint>

extern std::atomic<const uint8_t*> snd_scope_buffer;
extern std::atomic<int32_t> snd_scope_bytes;

const uint8_t* snd_scope_hold();
void snd_scope_let_go();

// Copies `length` bytes of `stream` (at most one copy's 4096) into a copy that
// is neither published nor held, and publishes it. Only the audio thread of a
// live output calls this; a file output publishes nothing (a virtual run
// takes its frames' samples from the WAV output itself, stream/virtual_run.h).
void snd_scope_publish(const uint8_t* stream, int length);
