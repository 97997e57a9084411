// The mesh half of the fuzz paths. See paths.h.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/paths.h"
#include "mesh/mesh.h"

namespace {

[[noreturn]] void broken(const char* what, long value) {
    std::fprintf(stderr, "fuzz_mesh_path: %s (%ld)\n", what, value);
    std::abort();
}

// Reading every float keeps the compiler from dropping the loads, so a table
// entry outside its allocation is an ASan report.
volatile float sink;

void touch_point(const float* table, int32_t index) {
    const float* p = table + 3 * static_cast<size_t>(index);
    sink = p[0] + p[1] + p[2];
}

void check_name(const char* name, size_t room, const char* what) {
    if (std::memchr(name, 0, room) == nullptr) broken(what, static_cast<long>(room));
}

// The renderer's walk: parts, their groups, the group's material, the faces
// and every corner's position and normal. Nothing is range-checked here on
// purpose: a loaded mesh must never hold an index its tables do not have.
void walk(const MeshObject& mesh) {
    if (mesh.vertex_count < 0 || mesh.normal_count < 0) broken("negative table size", 0);
    if ((mesh.vertex_count > 0) != (mesh.vertices != nullptr)) broken("vertex table", mesh.vertex_count);
    if ((mesh.normal_count > 0) != (mesh.normals != nullptr)) broken("normal table", mesh.normal_count);
    for (const MeshMaterial* m = mesh.materials; m != nullptr; m = m->next) {
        check_name(m->name, sizeof m->name, "material name without its zero byte");
        sink = m->ambient[3] + m->diffuse[3] + m->specular[3] + m->shininess;
    }
    bool point_seen = false;
    for (const MeshPart* part = mesh.parts; part != nullptr; part = part->next) {
        check_name(part->name, sizeof part->name, "part name without its zero byte");
        if (part->kind != PART_PLAIN && part->kind != PART_PIVOT && part->kind != PART_POINT) {
            broken("part kind", part->kind);
        }
        point_seen = point_seen || part->kind == PART_POINT;
        for (const FaceGroup* group = part->groups; group != nullptr; group = group->next) {
            check_name(group->name, sizeof group->name, "group name without its zero byte");
            if (group->display_list != -1) broken("display list before any draw", group->display_list);
            if (group->material != nullptr) sink = group->material->diffuse[0];
            for (const MeshFace* face = group->faces; face != nullptr; face = face->next) {
                if (face->count < 0 || face->count > 255) broken("corner count", face->count);
                for (int32_t i = 0; i < face->count; ++i) {
                    const int32_t v = face->vertex_index[i];
                    const int32_t n = face->normal_index[i];
                    if (v < 0 || n < 0) broken("negative index", v < 0 ? v : n);
                    touch_point(mesh.vertices, v);
                    touch_point(mesh.normals, n);
                }
            }
        }
    }
    if (point_seen != (mesh.has_point_part != 0)) broken("has_point_part disagrees with the parts", 0);
}

bool empty(const MeshObject& mesh) {
    return mesh.vertices == nullptr && mesh.normals == nullptr && mesh.parts == nullptr &&
           mesh.materials == nullptr && mesh.vertex_count == 0 && mesh.normal_count == 0;
}

}  // namespace

void fuzz_mesh_path(const uint8_t* data, size_t size) {
    // An exact-size copy: a read one byte past the input is an ASan report.
    const std::vector<uint8_t> image(data, data + size);
    MeshObject mesh{};
    const int32_t result = mesh_parse(&mesh, image.data(), image.size());
    if (result != 0 && result != -1) broken("mesh_parse result", result);
    // A refused file leaves an empty mesh, which draws nothing.
    if (result == -1 && !empty(mesh)) broken("refused file left a non-empty mesh", 0);
    walk(mesh);
    mesh_release(&mesh);
}
