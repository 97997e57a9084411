// The demo's four meshes. Each fits a ball of radius about 0.56 about the
// origin, winds its front faces counter-clockwise seen from outside and
// carries unit normals pointing outward.
#pragma once

#include "tools/meshgen/dump_writer.h"

namespace meshgen {

// Every mesh stores coordinates as int16 / 16384: up to +-2 with 0.00006 steps.
inline constexpr uint16_t MESHGEN_SCALE = 16384;

void build_cube(DumpWriter& w);         // kuutio.dump
void build_ball(DumpWriter& w);         // pallo.dump
void build_spiked_ball(DumpWriter& w);  // piikit.dump
void build_gear(DumpWriter& w);         // ratas.dump

}  // namespace meshgen
