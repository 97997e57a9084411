// The song's instruments, synthesized from nothing but arithmetic (see
// synth_math.h), each tuned for the note the score plays it at:
//
//   drums (played at one fixed note each)   melodic (tracker note -> pitch)
//   kick, snare, kicksnare, crash: C-3      bass:  A-1 = 55 Hz, pluck attack, looped
//   hat, openhat:                  A-3      lead:  A-2 = 440 Hz, looped
//                                           pluck: A-2 = 440 Hz, decays, one-shot
//                                           padminor, padmajor: A-2 = a chord on
//                                             A3 (root, fifth, octave, tenth),
//                                             chorused, looped
//
// Looped samples hold one byte more of the waveform after the loop's end and
// one spare byte, because the mixer plays the byte at the loop's end too.
// One-shot samples start with two zero bytes, since a voice that ran off
// the end keeps playing byte 0.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tools/modwriter/mod_writer.h"

// The sample named `name` (one of instrument_names()), volume 64; throws
// std::invalid_argument for an unknown name.
ModSample make_instrument(std::string_view name);

std::vector<std::string> instrument_names();
