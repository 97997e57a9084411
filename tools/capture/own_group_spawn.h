// The posix_spawn attributes of every child the capture starts (its ffmpeg,
// its segment processes, the join's ffmpeg): a process group of its own, so
// that Ctrl-C in the terminal reaches only the capture, which then stops its
// children itself once it has decided what to keep; and no signal blocked,
// since the thread that spawns has them blocked for the capture's own
// signal handling.
#pragma once

#include <signal.h>
#include <spawn.h>

class OwnGroupSpawn {
public:
    OwnGroupSpawn() {
        posix_spawnattr_init(&attributes_);
        posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK);
        posix_spawnattr_setpgroup(&attributes_, 0);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&attributes_, &none);
    }
    ~OwnGroupSpawn() { posix_spawnattr_destroy(&attributes_); }
    OwnGroupSpawn(const OwnGroupSpawn&) = delete;
    OwnGroupSpawn& operator=(const OwnGroupSpawn&) = delete;

    const posix_spawnattr_t* get() const { return &attributes_; }

private:
    posix_spawnattr_t attributes_;
};
