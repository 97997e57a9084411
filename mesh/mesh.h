// A polygon model read from a ".dump" file, and the three looks it is drawn in.
//
// Every list is singly linked through `next`, newest first. A MeshObject owns
// everything reachable from it; nothing is released while the program runs.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int32_t PART_PLAIN = 1;
inline constexpr int32_t PART_PIVOT = 2;  // never drawn
inline constexpr int32_t PART_POINT = 3;  // draws nothing; marks the whole mesh

inline constexpr uint32_t MESH_FILL = 1;               // lit filled polygons, back faces culled
inline constexpr uint32_t MESH_OUTLINE = 2;            // cartoon: flat fill and thick black outline
inline constexpr uint32_t MESH_LINES = 4;              // 2-pixel line loops
inline constexpr uint32_t MESH_PLAIN_COLOUR = 0x1000;  // diffuse colour instead of materials

inline constexpr size_t MESH_MATERIAL_NAME = 2000;
inline constexpr size_t MESH_NAME = 1000;

struct MeshMaterial {
    float ambient[4];
    float diffuse[4];
    float specular[4];
    float reserved;
    float shininess;
    char name[MESH_MATERIAL_NAME];
    MeshMaterial* next;
};

struct MeshFace {
    int32_t count;
    int32_t* vertex_index;
    int32_t* normal_index;
    MeshFace* next;
};

struct FaceGroup {
    MeshFace* faces;
    MeshMaterial* material;  // null when the name matched no earlier material
    int32_t display_list;    // -1 until the cartoon look builds it
    char name[MESH_NAME];
    FaceGroup* next;
};

struct MeshPart {
    int32_t kind;
    FaceGroup* groups;
    char name[MESH_NAME];
    MeshPart* next;
};

struct MeshObject {
    float* vertices;
    float* normals;
    int32_t vertex_count;
    int32_t normal_count;
    int32_t has_point_part;
    MeshPart* parts;
    MeshMaterial* materials;
};

// A bounded reader over a file image: it never passes `end`, and remembers
// that it was asked to.
struct MeshCursor {
    const uint8_t* at;
    const uint8_t* end;
    bool overrun;
};

int32_t mesh_load(MeshObject* mesh, const char* path);
int32_t mesh_parse(MeshObject* mesh, const uint8_t* image, size_t size);
// Frees everything the mesh owns and leaves it empty (the demo never calls it).
void mesh_release(MeshObject* mesh);
uint32_t mesh_read_le(MeshCursor* cursor, int n);
float mesh_read_float(MeshCursor* cursor);

// Line widths are pixels of a 640 x 480 frame, multiplied by this: a
// program drawing the frame K times larger in each direction sets K.
extern float mesh_pixel_scale;

void mesh_draw(MeshObject* mesh, uint32_t mode);
void mesh_draw_part(MeshObject* mesh, MeshPart* part, uint32_t mode);
