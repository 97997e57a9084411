// The sound server a PulseAudio stream goes to, watched from outside: SDL
// 1.2 does not say when its stream is lost (SDL_GetAudioStatus keeps saying
// "playing", and the callbacks keep coming from SDL's own clock), but a
// server that is gone, or restarted, shows on its socket.
//
// On Linux the socket is found as a PulseAudio client finds a local server:
// the first entry of PULSE_SERVER when that is a local path ("unix:/path" or
// "/path"), else $XDG_RUNTIME_DIR/pulse/native. A server elsewhere (a network
// address, or one named only in a client.conf) is not watched, and neither is
// any on Windows.
#pragma once

#include <cstdint>
#include <string>

struct PlatServerSocket {
    std::string path;  // empty: no local server to watch
    uint64_t device = 0;
    uint64_t inode = 0;
};

// The socket of the server a stream would go to now, when one answers on it;
// `path` empty when none does or it is not a local one.
PlatServerSocket plat_server_socket_now();

// Whether `then` is still the socket a server answers on: false once that
// server has gone, or another has taken its place (a new socket file).
bool plat_server_socket_same(const PlatServerSocket& then);
