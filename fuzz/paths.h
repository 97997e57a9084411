// The two paths the fuzz targets drive, shared by the libFuzzer entries and by
// the ctest that replays kept findings through the normal (and ASan) build.
//
// Each returns normally for any input, however damaged; a broken invariant
// aborts with a line on standard error, so a replay fails loudly even in a
// build without sanitizers.
#pragma once

#include <cstddef>
#include <cstdint>

// The module path as the demo plays it: the first 100000 bytes (all the demo
// ever reads) go through pt_takemod, then a few hundred ticks, each followed
// by the samples the sound front mixes for it, at 44100 Hz 16-bit and again
// at 22050 Hz 8-bit, each time on a fresh exact-size copy of the input. After
// every tick the frame loop's scene look-up runs on the position it would read.
void fuzz_module_path(const uint8_t* data, size_t size);

// The mesh path: mesh_parse, then a walk over every record the renderer
// touches, reading every table entry a face names, then mesh_release.
void fuzz_mesh_path(const uint8_t* data, size_t size);
