// Byte layout of a ".dump" mesh file: names for the header fields, the record
// tags and the sizes the reader checks counts against.
//
// A file is: uint16 scale, uint32 V, V x 3 int16 positions, uint32 N,
// N x 3 int16 normals, then tagged records up to the end tag 'q'. Every number
// is little-endian and nothing is aligned.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int MESH_SCALE_BYTES = 2;
inline constexpr int MESH_COUNT_BYTES = 4;  // vertex_count and normal_count
inline constexpr int MESH_COORD_BYTES = 2;  // one int16 component
inline constexpr int MESH_AXES = 3;
inline constexpr size_t MESH_POINT_BYTES = MESH_AXES * MESH_COORD_BYTES;  // 6 per vertex or normal

inline constexpr uint8_t MESH_TAG_MATERIAL = 'm';
inline constexpr uint8_t MESH_TAG_PART = 'o';
inline constexpr uint8_t MESH_TAG_GROUP = 'g';
inline constexpr uint8_t MESH_TAG_END = 'q';
inline constexpr int MESH_TAG_BYTES = 1;

// A material record carries eleven float32 values after its name: ambient,
// diffuse and specular (three each), a reserved value, then the shininess.
inline constexpr int MESH_COLOUR_FLOATS = 3;
inline constexpr int MESH_MATERIAL_FLOATS = 3 * MESH_COLOUR_FLOATS + 2;
inline constexpr int MESH_FLOAT_BYTES = 4;
static_assert(MESH_MATERIAL_FLOATS * MESH_FLOAT_BYTES == 44);

inline constexpr int MESH_FACE_COUNT_BYTES = 2;                    // uint16 F of a group
inline constexpr int MESH_CORNER_COUNT_BYTES = 1;                  // uint8 n of a face
inline constexpr int MESH_INDEX_BYTES = 2;                         // uint16 vertex or normal index
inline constexpr size_t MESH_CORNER_BYTES = 2 * MESH_INDEX_BYTES;  // one vertex and one normal index
inline constexpr size_t MESH_MAX_CORNERS = 255;

// A part's kind comes from the first bytes of its name, compared exactly.
inline constexpr char MESH_PIVOT_PREFIX[] = "pivot_";
inline constexpr char MESH_POINT_PREFIX[] = "point";

// Alpha is not in the file; all three colours get this one.
inline constexpr float MESH_ALPHA = 1.0f;
