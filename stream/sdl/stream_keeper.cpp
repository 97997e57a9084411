#include "stream/sdl/stream_keeper.h"

#include <SDL.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <future>
#include <mutex>
#include <thread>

#include "platform/sound_server.h"
#include "stream/output_modes.h"
#include "stream/schedule.h"
#include "stream/sdl/sdl_output.h"
#include "stream/sdl/standin_stream.h"

const char* stream_keeper_program = "glimmerfall";

namespace {

constexpr auto LOOK_EVERY = std::chrono::milliseconds(500);
constexpr auto STOP_WAIT = std::chrono::milliseconds(300);
constexpr const char* WATCHED_DRIVER = "pulseaudio";

std::mutex keeper_mutex;
std::condition_variable keeper_wake;
bool stopping = false;           // under keeper_mutex
std::future<void> keeper_ended;  // valid while a keeper runs; the main thread's

void say(const char* what) { std::fprintf(stderr, "%s: %s\n", stream_keeper_program, what); }

// The device's callbacks stop (pausing waits for a running one), the
// stand-in takes over the stream, and the device is closed. False when the
// close was cut short: the device is then never touched again.
bool play_on_without_sound() {
    SDL_PauseAudio(1);
    const OutputMode* mode = snd_output_mode_row(snd_output_mode);
    standin_stream_start(mode->rate, SND_BUFFER_SAMPLES, mode->bytes_per_sample);
    sdl_audio_driver.close();
    if (sdl_audio_close_cut_short()) {
        say("the sound server has gone; the song plays on without sound, and will not rejoin a server "
            "(the old output would not close)");
        return false;
    }
    say("the sound server has gone; the song plays on without sound until a server answers again");
    return true;
}

// A new device, opened paused and then unpaused; the stand-in gives way to
// it once its stream flows, so one thread mixes at a time and the stream goes
// on from the same sample.
bool rejoin() {
    if (!sdl_audio_open(sdl_audio_rate)) return false;
    SDL_PauseAudio(0);
    say("a sound server answers again; the sound is back");
    return true;
}

void keep(PlatServerSocket server, std::promise<void> ended) {
    bool lost = false;
    std::unique_lock lock(keeper_mutex);
    while (!keeper_wake.wait_for(lock, LOOK_EVERY, [] { return stopping; })) {
        lock.unlock();
        bool go_on = true;
        if (!lost && !plat_server_socket_same(server)) {
            lost = true;
            go_on = play_on_without_sound();
        } else if (lost) {
            const PlatServerSocket now = plat_server_socket_now();
            if (!now.path.empty() && rejoin()) {
                server = now;
                lost = false;
            }
        }
        lock.lock();
        if (!go_on) break;
    }
    lock.unlock();
    ended.set_value();
}

}  // namespace

void stream_keeper_start(const char* driver) {
    if (driver == nullptr || std::strcmp(driver, WATCHED_DRIVER) != 0) return;
    const PlatServerSocket server = plat_server_socket_now();
    if (server.path.empty()) return;
    {
        std::lock_guard guard(keeper_mutex);
        stopping = false;
    }
    std::promise<void> ended;
    keeper_ended = ended.get_future();
    std::thread(keep, server, std::move(ended)).detach();
}

void stream_keeper_stop() {
    if (keeper_ended.valid()) {
        {
            std::lock_guard guard(keeper_mutex);
            stopping = true;
        }
        keeper_wake.notify_all();
        if (keeper_ended.wait_for(STOP_WAIT) != std::future_status::ready) {
            sdl_audio_leave_open();  // caught in opening a device: neither it nor SDL is touched again
            return;
        }
        keeper_ended = {};
    }
    standin_stream_stop();
}
