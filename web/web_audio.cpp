#include "web/web_audio.h"

#include <SDL.h>
#include <emscripten/emscripten.h>
#include <emscripten/eventloop.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <utility>

#include "mixer/voice_bank.h"
#include "stream/audible.h"
#include "stream/front.h"
#include "stream/output.h"
#include "stream/output_modes.h"
#include "stream/schedule.h"
#include "stream/sdl/select.h"

namespace {

// clang-format off
// The page's side of the queue, on `Module.glimmerAudio`: the audio context
// (one for the page's life: browsers allow only a few), the sources queued,
// where the next buffer starts on the context's clock (0: nothing queued),
// and the latest answers to when the context's clock is heard.

// 1 when there is an audio context, made or resumed now (within the click
// that starts the demo, so that the browser lets it sound).
EM_JS(int, js_audio_open, (int rate), {
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return 0;
    let audio = Module.glimmerAudio;
    if (!audio) {
        // "playback": the browser's own output keeps a deeper buffer (about 70
        // ms against 30 in Chromium on PulseAudio), which a loaded machine
        // starves far less often; the heard-position record takes the
        // latency into account, as the context reports it.
        let context;
        try {
            context = new Context({sampleRate : rate, latencyHint : "playback"});
        } catch (error) {
            context = new Context({latencyHint : "playback"});  // a browser that refuses the rate resamples
        }
        // The engine, for what its clocks leave out (js_audio_heard_in_us).
        const agent = navigator.userAgent;
        const engine = agent.includes("Firefox/")                                ? "firefox"
                       : agent.includes("Chrome/") || agent.includes("Chromium/") ? "chromium"
                       : agent.includes("AppleWebKit/")                          ? "webkit"
                                                                                 : "other";
        audio = Module.glimmerAudio =
            {context : context, engine : engine, heard_zero : [], sources : [], next : 0, gaps : 0};
    }
    if (audio.context.state === "suspended") audio.context.resume();
    return 1;
});

// Seconds of sound queued beyond what the context plays now.
EM_JS(double, js_audio_ahead, (), {
    const audio = Module.glimmerAudio;
    return audio.next > 0 ? audio.next - audio.context.currentTime : 0;
});

// Where the next buffer starts, on the context's clock: where the last one
// ends, unless that has passed (the queue ran dry: counted), or nothing is
// queued; then a little after the present.
EM_JS(double, js_audio_next_start, (), {
    const audio = Module.glimmerAudio;
    const soonest = audio.context.currentTime + 0.02;
    if (audio.next < soonest) {
        if (audio.next > 0) ++audio.gaps;
        audio.next = soonest;
    }
    return audio.next;
});

// Microseconds from now until the sound at `start` on the context's clock is
// heard. Each engine's clocks tell it differently (docs/browsers.md):
// Chromium's output timestamp (getOutputTimestamp) gives the moment its
// output plays a sample of its clock; Firefox's stamp leaves out the output
// latency it reports, so it would have the sound heard as it is queued;
// WebKitGTK's stamp runs at about twice the speed of performance.now(), so
// it dates the sound seconds ahead. So a stamp counts only when it dates a
// moment of the last second, and never sooner than the latency.
//
// The latency is the context's own (outputLatency, or baseLatency where that
// is 0), but never less than the least its engine's sound takes to be heard,
// measured from outside on PulseAudio and PipeWire alike, since no clock of
// Firefox's or WebKitGTK's counts the whole of it. Firefox's outputLatency
// (24 to 46 ms from run to run, less on PipeWire) leaves out a share: its
// sound is heard 53 to 65 ms after it is due on both servers. WebKitGTK
// reports no output latency at all (0, and a baseLatency of 2.9 ms), while
// its sound is heard about 96 ms after it is due. Each figure is that less
// what the engine's frames take beyond the two refreshes the frame loop
// counts (web/live_loop.cpp: about 2 ms in Firefox, 8 in WebKitGTK), so that
// the picture meets the sound. An engine not named is taken at its word.
//
// Each answer also gives the moment the context's clock reads 0 as heard,
// which is the same for every call while the output runs; the clocks it comes
// from move in steps of the engine's output blocks (Chromium's answers spread
// over 30 ms within a second), so the median of the last answers is taken.
EM_JS(double, js_audio_heard_in_us, (double start), {
    const LEAST_HEARD_S = {firefox : 0.058, webkit : 0.088};
    const STAMP_AGE_MS = 1000;
    const KEPT_ANSWERS = 33;
    const audio = Module.glimmerAudio;
    const context = audio.context;
    const now = performance.now();
    const reported = context.outputLatency > 0 ? context.outputLatency : context.baseLatency || 0;
    const output = Math.max(reported, LEAST_HEARD_S[audio.engine] || 0);
    let heard_in_ms = (start - context.currentTime + output) * 1000;
    const stamp = context.getOutputTimestamp ? context.getOutputTimestamp() : null;
    if (stamp && stamp.contextTime > 0 && stamp.performanceTime > 0 && stamp.performanceTime <= now &&
        now - stamp.performanceTime < STAMP_AGE_MS) {
        const by_stamp_ms = stamp.performanceTime + (start - stamp.contextTime) * 1000 - now;
        heard_in_ms = Math.max(by_stamp_ms, heard_in_ms);
    }
    const answers = audio.heard_zero;
    answers.push(now + heard_in_ms - start * 1000);
    if (answers.length > KEPT_ANSWERS) answers.shift();
    const sorted = answers.slice().sort((a, b) => a - b);
    return (sorted[sorted.length >> 1] + start * 1000 - now) * 1000;
});

EM_JS(double, js_audio_current_time, (), { return Module.glimmerAudio.context.currentTime; });

// What the context's clocks say now, on the console, for measurement: its
// time, its output timestamp and its latencies against performance.now(),
// and when the page takes the sound of the clock's present to be heard.
EM_JS(void, js_audio_say_clocks, (double heard_in_ms), {
    const context = Module.glimmerAudio.context;
    const stamp = context.getOutputTimestamp ? context.getOutputTimestamp() : {};
    const ms = (seconds) => (seconds === undefined ? "none" : (seconds * 1000).toFixed(1));
    const at = (moment) => (moment === undefined ? "none" : moment.toFixed(1));
    console.log("glimmerfall: clocks at " + performance.now().toFixed(1) + " ms: currentTime " +
                ms(context.currentTime) + ", output stamp " + ms(stamp.contextTime) + " at " +
                at(stamp.performanceTime) + ", outputLatency " + ms(context.outputLatency) + ", baseLatency " +
                ms(context.baseLatency) + "; its present heard in " + heard_in_ms.toFixed(1) + " ms");
});

// Queues `samples` floats at `samples_at` (the heap) to start at `start`.
EM_JS(void, js_audio_queue, (const float* samples_at, int samples, int rate, double start), {
    const audio = Module.glimmerAudio;
    const buffer = audio.context.createBuffer(1, samples, rate);
    buffer.copyToChannel(HEAPF32.subarray(samples_at >> 2, (samples_at >> 2) + samples), 0);
    const source = audio.context.createBufferSource();
    source.buffer = buffer;
    source.connect(audio.context.destination);
    source.onended = () => {
        const at = audio.sources.indexOf(source);
        if (at >= 0) audio.sources.splice(at, 1);
    };
    source.start(start);
    audio.sources.push(source);
    audio.next = start + samples / rate;
});

// Stops at once whatever is queued; the context stays for another run.
EM_JS(void, js_audio_close, (), {
    const audio = Module.glimmerAudio;
    if (!audio) return;
    for (const source of audio.sources) {
        source.onended = null;
        try {
            source.stop();
        } catch (error) {
        }
        source.disconnect();
    }
    audio.sources = [];
    audio.next = 0;
    audio.heard_zero = [];  // the output may be suspended before another run
});

EM_JS(int, js_audio_gaps, (), { return Module.glimmerAudio ? Module.glimmerAudio.gaps : 0; });
EM_JS(void, js_audio_forget_gaps, (), {
    if (Module.glimmerAudio) Module.glimmerAudio.gaps = 0;
});
// clang-format on

constexpr int32_t BUFFER_BYTES = WEB_AUDIO_BUFFER_SAMPLES * SND_OUTPUT_MODES[SND_SDL_44100].bytes_per_sample;
constexpr double AHEAD_SECONDS = double{WEB_AUDIO_AHEAD_BUFFERS} * WEB_AUDIO_BUFFER_SAMPLES / WEB_AUDIO_RATE;
constexpr double FILL_INTERVAL_MS = 20.0;  // when animation frames are slow or stop
constexpr float S16_FULL_SCALE = 32768.0f;

std::array<uint8_t, BUFFER_BYTES> stream{};
std::array<float, WEB_AUDIO_BUFFER_SAMPLES> floats{};
std::array<uint8_t, WEB_AUDIO_LOG_BUFFERS * BUFFER_BYTES> played{};
int32_t played_bytes = 0;
int32_t callbacks = 0;
int32_t playing = 0;
bool feeding = false;
long fill_timer = 0;

void keep_played(const uint8_t* bytes, int length) {
    const int32_t room = static_cast<int32_t>(played.size()) - played_bytes;
    const int32_t kept = length < room ? length : room;
    if (kept <= 0) return;
    std::memcpy(played.data() + played_bytes, bytes, static_cast<size_t>(kept));
    played_bytes += kept;
}

// One buffer: mixed by the front (high byte first), kept low byte first as
// played, and queued as floats where the one before ends.
void queue_one() {
    const double start = js_audio_next_start();
    // The record dates this buffer's first sample from the callback's start.
    snd_audible_latency_us = static_cast<int64_t>(js_audio_heard_in_us(start));
    snd_audio_callback(nullptr, stream.data(), BUFFER_BYTES);
    for (int32_t i = 0; i + 1 < BUFFER_BYTES; i += 2) std::swap(stream[i], stream[i + 1]);
    keep_played(stream.data(), BUFFER_BYTES);
    for (int32_t i = 0; i < WEB_AUDIO_BUFFER_SAMPLES; ++i) {
        const auto sample = static_cast<int16_t>(stream[2 * i] | stream[2 * i + 1] << 8);
        floats[i] = static_cast<float>(sample) / S16_FULL_SCALE;
    }
    js_audio_queue(floats.data(), WEB_AUDIO_BUFFER_SAMPLES, WEB_AUDIO_RATE, start);
    ++callbacks;
}

void fill_from_timer(void* /*user_data*/) { web_audio_fill(); }

void web_audio_close() {
    feeding = false;
    if (fill_timer != 0) emscripten_clear_interval(fill_timer);
    fill_timer = 0;
    js_audio_close();
}
void web_audio_idle() {}
void web_audio_reset() { voice_bank_reset(WEB_AUDIO_RATE); }

// Stop and start have nothing to do, as with the native SDL output: the
// pacing starts the queue, and closing stops it.
constexpr OutputDriver web_audio_driver{
    .close = web_audio_close,
    .stop = web_audio_idle,
    .start = web_audio_idle,
    .spare = web_audio_idle,
    .reset = web_audio_reset,
};

uint32_t web_clock_ms() { return SDL_GetTicks(); }
void web_audio_begin(int32_t /*ms_per_tick*/) {
    feeding = true;
    fill_timer = emscripten_set_interval(fill_from_timer, FILL_INTERVAL_MS, nullptr);
    web_audio_fill();
}
constexpr SndPacing web_audio_pacing{web_clock_ms, web_audio_begin, nullptr};

}  // namespace

int32_t web_select_output() {
    if (js_audio_open(WEB_AUDIO_RATE) == 0) {
        std::fputs("glimmerfall: this browser has no Web Audio; playing without sound\n", stderr);
        return snd_select_silent_output();
    }
    // The front mixes the 44100 Hz mode, 16-bit high byte first.
    snd_output_mode = SND_SDL_44100;
    output_driver = web_audio_driver;
    voice_bank_install();
    device_name = "Web Audio";
    snd_use_installed_output(web_audio_pacing);
    playing = 1;
    return 1;
}

int32_t web_audio_playing() { return playing; }

void web_audio_fill() {
    while (feeding && js_audio_ahead() < AHEAD_SECONDS) queue_one();
}

void web_audio_forget() {
    played_bytes = 0;
    callbacks = 0;
    js_audio_forget_gaps();
}

const uint8_t* web_audio_log() { return played.data(); }
int32_t web_audio_log_bytes() { return played_bytes; }
int32_t web_audio_callbacks() { return callbacks; }
int32_t web_audio_gaps() { return js_audio_gaps(); }

void web_audio_say_clocks() {
    if (playing == 0) return;
    js_audio_say_clocks(js_audio_heard_in_us(js_audio_current_time()) / 1000);
}
