// Decodes a whole ".dump" image into a MeshObject in one pass, front to back.
//
// The mesh is built aside and handed over only when the end tag is reached:
// a file that breaks the format (ends early, promises more than it holds,
// names longer than their room, a group before any part, an index outside its
// table) yields -1 and an empty mesh, and whatever was built is freed.
#include "mesh/mesh.h"
#include "mesh/mesh_format.h"
#include "mesh/mesh_reader.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <new>

namespace {

struct Parser {
    MeshCursor cursor;
    MeshObject built;
    MeshPart* current_part;
};

int16_t as_int16(uint32_t bits) { return static_cast<int16_t>(static_cast<uint16_t>(bits)); }

// Reads a count and its table of int16 triples, each divided by `scale`.
bool read_table(MeshCursor* cursor, float scale, float** table, int32_t* count) {
    const uint32_t points = mesh_read_le(cursor, MESH_COUNT_BYTES);
    // Checked before allocating: the count must fit the bytes that are left
    // (which also keeps 3 x count floats far from overflowing size_t).
    if (cursor->overrun || points > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()) ||
        points > mesh_remaining(cursor) / MESH_POINT_BYTES) {
        return false;
    }
    const size_t values = static_cast<size_t>(points) * MESH_AXES;
    float* out = nullptr;
    if (values > 0) {
        out = new (std::nothrow) float[values];
        if (out == nullptr) {
            return false;
        }
    }
    for (size_t i = 0; i < values; ++i) {
        out[i] = static_cast<float>(as_int16(mesh_read_le(cursor, MESH_COORD_BYTES))) / scale;
    }
    *table = out;
    *count = static_cast<int32_t>(points);
    return true;
}

// Copies a record's name into its fixed room, which keeps one byte for the zero.
bool read_name(MeshCursor* cursor, char* room, size_t room_size) {
    const char* text;
    size_t length;
    if (!mesh_read_string(cursor, &text, &length) || length >= room_size) {
        return false;
    }
    std::memcpy(room, text, length);
    room[length] = '\0';
    return true;
}

bool starts_with(const char* name, const char* prefix) {
    return std::strncmp(name, prefix, std::strlen(prefix)) == 0;
}

bool read_material(Parser& p) {
    MeshMaterial* material = new (std::nothrow) MeshMaterial{};
    if (material == nullptr) {
        return false;
    }
    material->next = p.built.materials;
    p.built.materials = material;
    if (!read_name(&p.cursor, material->name, sizeof material->name)) {
        return false;
    }
    float* colours[] = {material->ambient, material->diffuse, material->specular};
    for (float* colour : colours) {
        for (int i = 0; i < MESH_COLOUR_FLOATS; ++i) {
            colour[i] = mesh_read_float(&p.cursor);
        }
        colour[MESH_COLOUR_FLOATS] = MESH_ALPHA;
    }
    material->reserved = mesh_read_float(&p.cursor);
    material->shininess = mesh_read_float(&p.cursor);
    return !p.cursor.overrun;
}

bool read_part(Parser& p) {
    MeshPart* part = new (std::nothrow) MeshPart{};
    if (part == nullptr) {
        return false;
    }
    part->next = p.built.parts;
    p.built.parts = part;
    if (!read_name(&p.cursor, part->name, sizeof part->name)) {
        return false;
    }
    part->kind = PART_PLAIN;
    if (starts_with(part->name, MESH_PIVOT_PREFIX)) {
        part->kind = PART_PIVOT;
    } else if (starts_with(part->name, MESH_POINT_PREFIX)) {
        part->kind = PART_POINT;
        p.built.has_point_part = 1;
    }
    p.current_part = part;
    return true;
}

// Every earlier material with the name is visited and the last one in list
// order wins: the list is newest first, so that is the earliest in the file.
MeshMaterial* find_material(MeshMaterial* materials, const char* name, size_t length) {
    MeshMaterial* found = nullptr;
    if (length >= MESH_MATERIAL_NAME) {
        return nullptr;  // longer than any stored name
    }
    for (MeshMaterial* m = materials; m != nullptr; m = m->next) {
        if (std::memcmp(m->name, name, length) == 0 && m->name[length] == '\0') {
            found = m;
        }
    }
    return found;
}

bool read_indices(MeshCursor* cursor, int32_t* out, int32_t count, int32_t table_count) {
    for (int32_t i = 0; i < count; ++i) {
        out[i] = static_cast<int32_t>(mesh_read_le(cursor, MESH_INDEX_BYTES));
        if (out[i] >= table_count) {
            return false;
        }
    }
    return !cursor->overrun;
}

bool read_face(Parser& p, FaceGroup* group) {
    MeshFace* face = new (std::nothrow) MeshFace{};
    if (face == nullptr) {
        return false;
    }
    face->next = group->faces;
    group->faces = face;
    face->count = static_cast<int32_t>(mesh_read_le(&p.cursor, MESH_CORNER_COUNT_BYTES));
    if (p.cursor.overrun ||
        static_cast<size_t>(face->count) > mesh_remaining(&p.cursor) / MESH_CORNER_BYTES) {
        return false;
    }
    if (face->count == 0) {
        return true;
    }
    face->vertex_index = new (std::nothrow) int32_t[static_cast<size_t>(face->count)];
    face->normal_index = new (std::nothrow) int32_t[static_cast<size_t>(face->count)];
    if (face->vertex_index == nullptr || face->normal_index == nullptr) {
        return false;
    }
    return read_indices(&p.cursor, face->vertex_index, face->count, p.built.vertex_count) &&
           read_indices(&p.cursor, face->normal_index, face->count, p.built.normal_count);
}

bool read_group(Parser& p) {
    if (p.current_part == nullptr) {
        return false;  // a group belongs to the part before it; there is none
    }
    FaceGroup* group = new (std::nothrow) FaceGroup{};
    if (group == nullptr) {
        return false;
    }
    group->display_list = -1;
    group->next = p.current_part->groups;
    p.current_part->groups = group;
    if (!read_name(&p.cursor, group->name, sizeof group->name)) {
        return false;
    }
    const char* material_name;
    size_t material_length;
    if (!mesh_read_string(&p.cursor, &material_name, &material_length)) {
        return false;
    }
    group->material = find_material(p.built.materials, material_name, material_length);
    const uint32_t face_count = mesh_read_le(&p.cursor, MESH_FACE_COUNT_BYTES);
    // Every face takes at least its corner-count byte.
    if (p.cursor.overrun || face_count > mesh_remaining(&p.cursor)) {
        return false;
    }
    for (uint32_t i = 0; i < face_count; ++i) {
        if (!read_face(p, group)) {
            return false;
        }
    }
    return true;
}

// Reads records until the end tag; false when the stream breaks the format.
bool read_records(Parser& p) {
    for (;;) {
        const uint32_t tag = mesh_read_le(&p.cursor, MESH_TAG_BYTES);
        if (p.cursor.overrun) {
            return false;  // the data ended before 'q'
        }
        bool ok = true;
        switch (tag) {
            case MESH_TAG_END: return true;
            case MESH_TAG_MATERIAL: ok = read_material(p); break;
            case MESH_TAG_PART: ok = read_part(p); break;
            case MESH_TAG_GROUP: ok = read_group(p); break;
            default: break;  // any other byte between records is skipped
        }
        if (!ok) {
            return false;
        }
    }
}

bool read_mesh(Parser& p) {
    const float scale = static_cast<float>(mesh_read_le(&p.cursor, MESH_SCALE_BYTES));
    return !p.cursor.overrun && read_table(&p.cursor, scale, &p.built.vertices, &p.built.vertex_count) &&
           read_table(&p.cursor, scale, &p.built.normals, &p.built.normal_count) && read_records(p);
}

}  // namespace

int32_t mesh_parse(MeshObject* mesh, const uint8_t* image, size_t size) {
    Parser p{mesh_cursor(image, size), MeshObject{}, nullptr};
    if (!read_mesh(p)) {
        mesh_release(&p.built);
        *mesh = MeshObject{};
        return -1;
    }
    *mesh = p.built;
    return 0;
}
