// Draws a MeshObject in one of three looks with fixed-function OpenGL:
// lit solid, cartoon (flat fill with a thick black outline) and wireframe.
// Every GL state change is undone by the attribute pop in mesh_draw; only the
// cartoon look's display lists, one per group, outlive a call.
#include "mesh/mesh.h"

#include <GL/gl.h>

#include "mesh/gl_attrib.h"

float mesh_pixel_scale = 1.0f;

namespace {

constexpr GLfloat MESH_OUTLINE_WIDTH = 5.0f;
constexpr GLfloat MESH_LINE_WIDTH = 2.0f;
constexpr GLfloat MESH_OUTLINE_OFFSET_FACTOR = 1.0f;
constexpr GLfloat MESH_OUTLINE_OFFSET_UNITS = 1.0f;
constexpr int MESH_LIGHT_COUNT = 8;
constexpr int32_t MESH_NO_LIST = -1;

// A group whose material name matched nothing is drawn with GL's own default
// front material: mid grey 0.8 diffuse, 0.2 ambient, no specular.
constexpr MeshMaterial MESH_DEFAULT_MATERIAL = {
    {0.2f, 0.2f, 0.2f, 1.0f}, {0.8f, 0.8f, 0.8f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, 0.0f, 0.0f, {}, nullptr};

// mend: a group's colour or material is set only when the group has faces
// to draw. Mesa holds a colour or material given outside glBegin/glEnd as a
// pending value and applies it at the next flush, which can come after
// glPopAttrib has restored the caller's one, so a value with no geometry
// after it would outlive the call. Skipping it changes no pixel.

const MeshMaterial& material_of(const FaceGroup* group) {
    return group->material != nullptr ? *group->material : MESH_DEFAULT_MATERIAL;
}

// Corner indices were range-checked when the file was read; the test here
// keeps a mesh put together by hand from reading outside its tables.
const float* table_entry(const float* table, int32_t count, int32_t index) {
    return index >= 0 && index < count ? table + 3 * static_cast<size_t>(index) : nullptr;
}

// Positions only: this is what the cartoon look's lists hold.
void emit_polygons(const MeshObject* mesh, const FaceGroup* group) {
    for (const MeshFace* face = group->faces; face != nullptr; face = face->next) {
        glBegin(GL_POLYGON);
        for (int32_t i = 0; i < face->count; ++i) {
            if (const float* v = table_entry(mesh->vertices, mesh->vertex_count, face->vertex_index[i])) {
                glVertex3f(v[0], v[1], v[2]);
            }
        }
        glEnd();
    }
}

// Builds the group's list on its first cartoon draw. When GL has no list
// name to give, the group stays without one and is drawn directly instead.
void ensure_list(const MeshObject* mesh, FaceGroup* group) {
    if (group->display_list != MESH_NO_LIST) {
        return;
    }
    const GLuint name = glGenLists(1);
    if (name == 0) {
        return;
    }
    group->display_list = static_cast<int32_t>(name);
    glNewList(name, GL_COMPILE);
    emit_polygons(mesh, group);
    glEndList();
}

void call_group(const MeshObject* mesh, const FaceGroup* group) {
    if (group->display_list != MESH_NO_LIST) {
        glCallList(static_cast<GLuint>(group->display_list));
    } else {
        emit_polygons(mesh, group);
    }
}

// Front faces culled and back faces drawn as offset lines leave thick edges
// of the far side showing around the silhouette; the fill then covers the rest.
void draw_cartoon(const MeshObject* mesh, MeshPart* part) {
    glLineWidth(MESH_OUTLINE_WIDTH * mesh_pixel_scale);
    glColor3f(0.0f, 0.0f, 0.0f);
    glDisable(GL_LIGHTING);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_FRONT);
    glPolygonMode(GL_BACK, GL_LINE);
    glEnable(GL_POLYGON_OFFSET_LINE);
    glPolygonOffset(MESH_OUTLINE_OFFSET_FACTOR, MESH_OUTLINE_OFFSET_UNITS);
    for (FaceGroup* group = part->groups; group != nullptr; group = group->next) {
        ensure_list(mesh, group);
        call_group(mesh, group);
    }

    glDisable(GL_POLYGON_OFFSET_LINE);
    glCullFace(GL_BACK);
    for (const FaceGroup* group = part->groups; group != nullptr; group = group->next) {
        if (group->faces == nullptr) {
            continue;  // nothing to draw: see the note on pending values
        }
        const float* diffuse = material_of(group).diffuse;
        glColor3f(diffuse[0], diffuse[1], diffuse[2]);
        call_group(mesh, group);
    }
}

void set_material(const MeshMaterial& material) {
    glMaterialfv(GL_FRONT, GL_DIFFUSE, material.diffuse);
    glMaterialfv(GL_FRONT, GL_AMBIENT, material.ambient);
    glMaterialfv(GL_FRONT, GL_SPECULAR, material.specular);
    glMaterialf(GL_FRONT, GL_SHININESS, material.shininess);
}

void emit_corners(const MeshObject* mesh, const MeshFace* face) {
    for (int32_t i = 0; i < face->count; ++i) {
        const float* n = table_entry(mesh->normals, mesh->normal_count, face->normal_index[i]);
        const float* v = table_entry(mesh->vertices, mesh->vertex_count, face->vertex_index[i]);
        if (n == nullptr || v == nullptr) {
            continue;
        }
        glNormal3f(n[0], n[1], n[2]);
        glVertex3f(v[0], v[1], v[2]);
    }
}

// Immediate mode on every call: normals and materials per group, or only the
// diffuse colour with MESH_PLAIN_COLOUR.
void draw_direct(const MeshObject* mesh, const MeshPart* part, uint32_t mode) {
    GLenum primitive;
    if (mode & MESH_FILL) {
        primitive = GL_POLYGON;
        glEnable(GL_CULL_FACE);
    } else {
        primitive = GL_LINE_LOOP;
        glDisable(GL_CULL_FACE);
    }
    const bool draws = (mode & (MESH_FILL | MESH_LINES)) != 0;
    glLineWidth(MESH_LINE_WIDTH * mesh_pixel_scale);
    for (const FaceGroup* group = part->groups; group != nullptr; group = group->next) {
        if (!draws || group->faces == nullptr) {
            continue;  // nothing to draw: see the note on pending values
        }
        const MeshMaterial& material = material_of(group);
        if (mode & MESH_PLAIN_COLOUR) {
            glColor3fv(material.diffuse);
        } else {
            set_material(material);
        }
        for (const MeshFace* face = group->faces; face != nullptr; face = face->next) {
            glBegin(primitive);
            emit_corners(mesh, face);
            glEnd();
        }
    }
}

}  // namespace

void mesh_draw(MeshObject* mesh, uint32_t mode) {
    glPushAttrib(MESH_ALL_ATTRIB_BITS);
    if (mesh->has_point_part) {
        // Such a mesh is lit only by the light model's ambient term.
        for (int i = 0; i < MESH_LIGHT_COUNT; ++i) {
            glDisable(static_cast<GLenum>(GL_LIGHT0 + i));
        }
    }
    for (MeshPart* part = mesh->parts; part != nullptr; part = part->next) {
        if (part->kind != PART_POINT) {
            mesh_draw_part(mesh, part, mode);
        }
    }
    glPopAttrib();
}

void mesh_draw_part(MeshObject* mesh, MeshPart* part, uint32_t mode) {
    if (part->kind == PART_PIVOT) {
        return;
    }
    if (mode & MESH_OUTLINE) {
        draw_cartoon(mesh, part);
    } else {
        draw_direct(mesh, part, mode);
    }
}
