// What a frame shows of the sound: the song position it draws, and the
// oscilloscope's samples. They come from one of three sources, and which
// source gives what is decided here and nowhere else; the background pass
// only draws the samples it is handed (demo/background.cpp).
//
//   LIVE     the last buffer mixed (the scope hand-over, stream/scope.h) and the
//            position the ticks have reached (snd_position): what the stream has
//            got to, ahead of what is heard by the buffers queued before it
//   HEARD    the position and samples heard when the frame is seen (now, plus
//            snd_frame_seen_after_us), from the heard-position record
//            (stream/audible.h); LIVE's until an audio buffer is published (no
//            sound, or not started yet)
//   VIRTUAL  a virtual run's (stream/virtual_run.h): the last buffer mixed by
//            the moment of the frame it last stepped to, and the position heard then
#pragma once

#include <cstdint>

enum class FrameSource { LIVE, HEARD, VIRTUAL };

// Microseconds from drawing a frame to its being seen, which HEARD looks
// ahead by: 0 natively, where the buffer swap shows the frame; a browser
// shows it only after its compositor has, and the page sets it to that.
extern int64_t snd_frame_seen_after_us;

struct FrameSound {
    int32_t position;      // order x 100 + row
    const uint8_t* scope;  // signed 16-bit samples, high byte first; null: none to draw
    int32_t scope_bytes;
};

// Takes the frame's sound from `source`, on the thread that draws. The
// samples stay as they are until snd_frame_sound_release, however long the
// frame takes: the audio thread does not rewrite a copy while it is held.
FrameSound snd_frame_sound_take(FrameSource source);
void snd_frame_sound_release();
