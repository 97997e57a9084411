#include "platform/sound_server.h"

// No PulseAudio server to watch: SDL plays through the system's own audio.
PlatServerSocket plat_server_socket_now() { return {}; }

bool plat_server_socket_same(const PlatServerSocket& then) { return then.path.empty(); }
