#include "platform/sound_server.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* UNIX_PREFIX = "unix:";
constexpr const char* DEFAULT_SOCKET = "/pulse/native";  // below $XDG_RUNTIME_DIR

std::string local_path() {
    if (const char* server = std::getenv("PULSE_SERVER"); server != nullptr && server[0] != '\0') {
        std::string first(server, std::strcspn(server, " \t"));
        if (first.rfind(UNIX_PREFIX, 0) == 0) first.erase(0, std::strlen(UNIX_PREFIX));
        return first.rfind('/', 0) == 0 ? first : "";
    }
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return runtime != nullptr && runtime[0] == '/' ? std::string(runtime) + DEFAULT_SOCKET : "";
}

// A connection taken and dropped at once: the server's accept is the answer.
bool answers(const std::string& path) {
    sockaddr_un address{};
    if (path.size() >= sizeof address.sun_path) return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    // Without waiting: a server too busy to take it does not hold the watch.
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // A full queue of connections (EAGAIN) is a server there, only busy;
    // ECONNREFUSED is a socket file that no server listens on any more.
    const bool connected =
        connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 || errno == EAGAIN;
    close(fd);
    return connected;
}

}  // namespace

PlatServerSocket plat_server_socket_now() {
    PlatServerSocket now;
    const std::string path = local_path();
    struct stat info {};
    if (path.empty() || stat(path.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode) || !answers(path)) return now;
    now.path = path;
    now.device = info.st_dev;
    now.inode = info.st_ino;
    return now;
}

bool plat_server_socket_same(const PlatServerSocket& then) {
    const PlatServerSocket now = plat_server_socket_now();
    return !now.path.empty() && now.path == then.path && now.device == then.device && now.inode == then.inode;
}
