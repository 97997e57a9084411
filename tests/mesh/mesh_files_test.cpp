// The four meshes meshgen writes at the top of the build folder: they load,
// carry several materials, and every face is wound and lit the right way.
#include "mesh/mesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <string>

namespace {

// Each generated mesh is loaded from disk and walked through its linked lists, from parts to
// groups to faces, while small vector helpers work out its geometry from the index tables. The
// fixture loads the file anew before each parameterised test and releases it afterwards. One
// separate test loads the cube by itself, to look for a part that the geometry check skips.
struct Vec {
    double x, y, z;
};
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

// The table is a flat run of x, y, z, so index 2 starts at float 6. The index is not checked
// against the table's size.
Vec entry(const float* table, int32_t index) {
    const float* p = table + 3 * index;
    return {p[0], p[1], p[2]};
}

class MeshFile : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        const std::string path = std::string(GLIM_BUILD_DIR) + "/" + GetParam();
        // A fatal failure here skips the test body, but googletest still calls TearDown, so mesh_
        // starts out zeroed rather than undefined.
        ASSERT_EQ(mesh_load(&mesh_, path.c_str()), 0) << path;
    }
    void TearDown() override { mesh_release(&mesh_); }
    MeshObject mesh_{};
};

TEST_P(MeshFile, HasSeveralDistinctlyColouredMaterialsAllFound) {
    std::set<std::string> names;
    std::set<std::array<float, 3>> colours;
    for (const MeshMaterial* m = mesh_.materials; m != nullptr; m = m->next) {
        names.insert(m->name);
        colours.insert({m->diffuse[0], m->diffuse[1], m->diffuse[2]});
    }
    EXPECT_GE(names.size(), 3u);
    // Sets drop duplicates, so two differently named materials with the same diffuse colour, say 3
    // names but 2 colours, fail here.
    EXPECT_EQ(colours.size(), names.size());
    EXPECT_EQ(mesh_.has_point_part, 0) << "a point part would leave the mesh unlit";
    for (const MeshPart* p = mesh_.parts; p != nullptr; p = p->next) {
        for (const FaceGroup* g = p->groups; g != nullptr; g = g->next) {
            EXPECT_NE(g->material, nullptr) << g->name;
        }
    }
}

// Outward means the normal points away from the centre (every face of these
// meshes sees the origin from behind), counter-clockwise means the winding's
// own normal agrees with the stored ones; normals are unit length, and the
// mesh fits the camera's radius of about 0.6.
TEST_P(MeshFile, FacesWindCounterClockwiseWithOutwardUnitNormals) {
    int faces = 0;
    double radius = 0.0;
    for (const MeshPart* p = mesh_.parts; p != nullptr; p = p->next) {
        if (p->kind != PART_PLAIN) {
            continue;
        }
        for (const FaceGroup* g = p->groups; g != nullptr; g = g->next) {
            for (const MeshFace* f = g->faces; f != nullptr; f = f->next, ++faces) {
                // Must stop the test at once: the count is a divisor and a modulus below.
                ASSERT_GE(f->count, 3);
                Vec centre{0, 0, 0}, winding{0, 0, 0}, normals{0, 0, 0};
                for (int i = 0; i < f->count; ++i) {
                    const Vec v = entry(mesh_.vertices, f->vertex_index[i]);
                    centre = centre + Vec{v.x / f->count, v.y / f->count, v.z / f->count};
                    // Summing the cross products of neighbouring corners gives a vector along the
                    // winding's normal, twice the face's area long, wherever the origin lies. A
                    // unit square in the xy plane, counter-clockwise from +z, gives (0, 0, 2). The
                    // modulo joins the last corner to the first.
                    winding = winding + cross(v, entry(mesh_.vertices, f->vertex_index[(i + 1) % f->count]));
                    const Vec n = entry(mesh_.normals, f->normal_index[i]);
                    EXPECT_NEAR(std::sqrt(dot(n, n)), 1.0, 1e-3);
                    normals = normals + n;
                    radius = std::max(radius, std::sqrt(dot(v, v)));
                }
                // A second pass is needed because the centre is complete only after all corners
                // have been added.
                for (int i = 0; i < f->count; ++i) {
                    EXPECT_GT(dot(entry(mesh_.normals, f->normal_index[i]), centre), 0.0)
                        << g->name << " face " << faces << " corner " << i;
                }
                // The corner normals are summed first, so a face whose corners have different
                // normals is judged by their average direction.
                EXPECT_GT(dot(winding, normals), 0.0) << g->name << " face " << faces;
            }
        }
    }
    // Seven faces or more, so a bare six-sided box does not pass.
    EXPECT_GT(faces, 6);
    EXPECT_GT(radius, 0.45);
    EXPECT_LT(radius, 0.62);
}

INSTANTIATE_TEST_SUITE_P(Generated, MeshFile,
                         testing::Values("kuutio.dump", "pallo.dump", "piikit.dump", "ratas.dump"),
                         [](const testing::TestParamInfo<const char*>& param) {
                             const std::string name = param.param;
                             // Test names may not contain a dot, so "kuutio.dump" becomes
                             // "kuutio".
                             return name.substr(0, name.find('.'));
                         });

TEST(MeshFiles, TheCubeCarriesAPivotPartAsModellingToolsWriteThem) {
    MeshObject cube{};
    ASSERT_EQ(mesh_load(&cube, GLIM_BUILD_DIR "/kuutio.dump"), 0);
    int pivots = 0;
    for (const MeshPart* p = cube.parts; p != nullptr; p = p->next) {
        pivots += p->kind == PART_PIVOT ? 1 : 0;
    }
    EXPECT_GE(pivots, 1);
    mesh_release(&cube);
}

}  // namespace
