// Frees a mesh and everything reachable from it. The demo keeps its meshes for
// the whole run; the parser frees what it built from a broken file, and tests
// and tools free what they load. Display lists belong to the GL context and
// are left to it.
#include "mesh/mesh.h"

namespace {

void release_faces(MeshFace* face) {
    while (face != nullptr) {
        MeshFace* next = face->next;
        delete[] face->vertex_index;
        delete[] face->normal_index;
        delete face;
        face = next;
    }
}

void release_groups(FaceGroup* group) {
    while (group != nullptr) {
        FaceGroup* next = group->next;
        release_faces(group->faces);
        delete group;
        group = next;
    }
}

}  // namespace

void mesh_release(MeshObject* mesh) {
    for (MeshPart* part = mesh->parts; part != nullptr;) {
        MeshPart* next = part->next;
        release_groups(part->groups);
        delete part;
        part = next;
    }
    for (MeshMaterial* material = mesh->materials; material != nullptr;) {
        MeshMaterial* next = material->next;
        delete material;
        material = next;
    }
    delete[] mesh->vertices;
    delete[] mesh->normals;
    *mesh = MeshObject{};
}
