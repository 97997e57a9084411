// The frame's sound by its source: the scope hand-over's held copy, the
// heard-position record's answer, or a virtual run's.
#include "stream/frame_sound.h"

#include "stream/audible.h"
#include "stream/query.h"
#include "stream/scope.h"
#include "stream/virtual_run.h"

int64_t snd_frame_seen_after_us = 0;

namespace {

// A buffer's worth of what is heard; kept off the drawing thread's stack.
SndAudible heard;

// The copy published last is held until the release, so the audio thread
// never rewrites it under the trace.
FrameSound last_mixed(int32_t position) {
    const uint8_t* scope = snd_scope_hold();
    return FrameSound{position, scope, scope != nullptr ? snd_scope_bytes.load() : 0};
}

}  // namespace

FrameSound snd_frame_sound_take(FrameSource source) {
    switch (source) {
        case FrameSource::HEARD:
            // mend: the frame shows the sound that is heard as it is drawn,
            // not the buffer mixed last, which plays only after the ones
            // queued before it.
            if (snd_audible(snd_now_us() + snd_frame_seen_after_us, &heard) != 0)
                return FrameSound{heard.position, heard.scope, heard.scope_bytes};
            return last_mixed(snd_position());
        case FrameSource::VIRTUAL: {
            int32_t bytes = 0;
            const uint8_t* scope = virtual_run_scope(&bytes);
            return FrameSound{virtual_run_heard().position, scope, bytes};
        }
        case FrameSource::LIVE: break;
    }
    return last_mixed(snd_position());
}

void snd_frame_sound_release() { snd_scope_let_go(); }
