// The module set: modules of every shape the loader accepts and players
// meet, made with ModWriter, for the player comparison (compare_players.sh)
// and for holding every mixer build to the scalar loop over whole songs.
//
// A module's name starts with its shape and a dash ("chip-16", "ch8-mixed"):
// long one-shot samples, short chip loops from byte 0, loops that start later,
// 6 and 8 channels, high and low notes, empty patterns. Every one plays about
// a minute at speed 6 before it loops back to its first order.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct SetModule {
    std::string name;  // the file's name without ".mod"
    std::vector<uint8_t> bytes;
};

// The whole set, in a fixed order; the same bytes on every run.
std::vector<SetModule> module_set();

// The shape of a module of the set: its name up to the first dash.
std::string module_set_shape(const std::string& name);
