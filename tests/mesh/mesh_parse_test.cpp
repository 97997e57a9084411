// The reader and parser: the worked triangle file byte for byte, the format's
// edge cases as a table of small images, and broken files, which must give -1
// and an empty mesh without touching memory outside the image.
#include "mesh/mesh.h"
#include "mesh/mesh_reader.h"
#include "tests/mesh/mesh_image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The one-triangle file, as its bytes are laid out: scale 256, three
// vertices, one normal, material "red", part "body", group "a", one face.
const std::vector<uint8_t> TRIANGLE = {
    0x00, 0x01,                                      // scale 256
    0x03, 0x00, 0x00, 0x00,                          // V = 3
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00,              // (0, 0, 0)
    0x00, 0x01, 0x00, 0x00, 0x00, 0x00,              // (1, 0, 0)
    0x00, 0x00, 0x00, 0x01, 0x00, 0x00,              // (0, 1, 0)
    0x01, 0x00, 0x00, 0x00,                          // N = 1
    0x00, 0x00, 0x00, 0x00, 0x00, 0x01,              // (0, 0, 1)
    0x6D, 0x72, 0x65, 0x64, 0x00,                    // 'm' "red"
    0x00, 0x00, 0x80, 0x3E, 0x00, 0x00, 0x00, 0x3F,  // ambient 0.25 0.5
    0x00, 0x00, 0x40, 0x3F, 0x00, 0x00, 0x80, 0x3F,  // 0.75, diffuse 1.0
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40,  // 0.0 2.0
    0x00, 0x00, 0x80, 0x3E, 0x00, 0x00, 0x80, 0x3E,  // specular 0.25 0.25
    0x00, 0x00, 0x80, 0x3E, 0x00, 0x00, 0x00, 0x3F,  // 0.25, reserved 0.5
    0x00, 0x00, 0x00, 0x42,                          // shininess 32
    0x6F, 0x62, 0x6F, 0x64, 0x79, 0x00,              // 'o' "body"
    0x67, 0x61, 0x00, 0x72, 0x65, 0x64, 0x00,        // 'g' "a", material "red"
    0x01, 0x00,                                      // F = 1
    0x03, 0x00, 0x00, 0x01, 0x00, 0x02, 0x00,        // n = 3, vertices 0 1 2
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00,              // normals 0 0 0
    0x71,                                            // 'q'
};

// A mesh filled with junk, so a test sees whether parsing really resets it.
MeshObject junk_mesh() {
    // Leaves the pointers non-null and the counts nonzero, so a field that parsing forgets to set
    // cannot pass for an empty one. Filling the object with memset needs MeshObject to stay a
    // plain struct.
    MeshObject m;
    std::memset(&m, 0x5A, sizeof m);
    return m;
}

// Overwrites *mesh without releasing it first, so the caller must pass a mesh that owns nothing
// yet, or its lists leak.
int32_t parse(MeshObject* mesh, const std::vector<uint8_t>& bytes) {
    // A copy of exactly the right size, so ASan catches a read one past the
    // end; no bytes at all come as a null image.
    std::unique_ptr<uint8_t[]> exact(bytes.empty() ? nullptr : new uint8_t[bytes.size()]);
    // memcpy should not be handed a null pointer, even for zero bytes.
    if (!bytes.empty()) {
        std::memcpy(exact.get(), bytes.data(), bytes.size());
    }
    *mesh = junk_mesh();
    // The copy is freed on return. A mesh that kept a pointer into the image would therefore show
    // up under ASan as soon as a test reads through it.
    return mesh_parse(mesh, exact.get(), bytes.size());
}

bool is_empty(const MeshObject& m) {
    // Compared field by field, because a memcmp against zeros could also trip over junk left in
    // padding bytes.
    return m.vertices == nullptr && m.normals == nullptr && m.vertex_count == 0 && m.normal_count == 0 &&
           m.has_point_part == 0 && m.parts == nullptr && m.materials == nullptr;
}

// Collects pointers to the nodes, not copies, in list order, so index 0 is the head. They are good
// only until the mesh is released. A null head gives an empty vector.
template <typename T>
std::vector<const T*> list(const T* head) {
    std::vector<const T*> out;
    for (; head != nullptr; head = head->next) {
        out.push_back(head);
    }
    return out;
}

// Releases the mesh at the end of the scope, also when a failed ASSERT leaves the test early. The
// zeroed start lets the destructor run even if nothing was parsed. Don't copy one: both copies
// would pass the same pointers to mesh_release.
struct Mesh {
    MeshObject m{};
    ~Mesh() { mesh_release(&m); }
};

TEST(MeshReader, AssemblesLittleEndianValuesAndStopsAtTheEnd) {
    // The first four reads take 1 + 2 + 4 + 4 = 11 of these 12 bytes, which leaves the 0xFF for
    // the failing reads.
    const uint8_t bytes[] = {0xAA, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0x00, 0x00, 0x80, 0x3F, 0xFF};
    MeshCursor c = mesh_cursor(bytes, sizeof bytes);
    EXPECT_EQ(mesh_read_le(&c, 1), 0xAAu);
    EXPECT_EQ(mesh_read_le(&c, 2), 0x1234u);  // from an odd offset
    EXPECT_EQ(mesh_read_le(&c, 4), 0x12345678u);
    EXPECT_EQ(mesh_read_float(&c), 1.0f);
    EXPECT_FALSE(c.overrun);

    // One byte is left: a 2-byte read fails, returns 0 and leaves the cursor
    // where the data ran out; later reads fail too, even ones that would fit.
    const uint8_t* last = c.at;
    EXPECT_EQ(mesh_read_le(&c, 2), 0u);
    EXPECT_TRUE(c.overrun);
    EXPECT_EQ(c.at, last);
    EXPECT_EQ(mesh_read_le(&c, 1), 0u);
    EXPECT_EQ(c.at, last);
}

TEST(MeshReader, StringsNeedTheirZeroByteInsideTheImage) {
    // The "cd" at the end has no zero byte after it, so the second read has to fail instead of
    // searching past the array.
    const uint8_t bytes[] = {'a', 'b', 0, 'c', 'd'};
    MeshCursor c = mesh_cursor(bytes, sizeof bytes);
    const char* text = nullptr;
    size_t length = 0;
    ASSERT_TRUE(mesh_read_string(&c, &text, &length));
    EXPECT_EQ(std::string(text, length), "ab");
    EXPECT_FALSE(mesh_read_string(&c, &text, &length));
    EXPECT_TRUE(c.overrun);
    // The first read took three bytes, zero included. The failed one must leave the cursor there,
    // on the 'c', not at the end of the image.
    EXPECT_EQ(c.at, bytes + 3);
}

TEST(MeshParse, WorkedTriangleFile) {
    Mesh mesh;
    ASSERT_EQ(parse(&mesh.m, TRIANGLE), 0);
    const MeshObject& m = mesh.m;
    ASSERT_EQ(m.vertex_count, 3);
    ASSERT_EQ(m.normal_count, 1);
    // The file stores 256 where these have 1, divided by the scale 256. Such quotients are exact
    // in a float, so plain equality will do.
    const float vertices[] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(m.vertices[i], vertices[i]) << i;
    }
    // Normals are divided by the same scale as vertices: the stored 0x0100 comes out as 1.
    EXPECT_EQ(m.normals[0], 0.0f);
    EXPECT_EQ(m.normals[2], 1.0f);
    EXPECT_EQ(m.has_point_part, 0);

    ASSERT_EQ(list(m.materials).size(), 1u);
    const MeshMaterial& red = *m.materials;
    EXPECT_STREQ(red.name, "red");
    // The file holds three floats for a colour; the fourth is not in the image and has to be
    // filled in as 1.
    const float ambient[] = {0.25f, 0.5f, 0.75f, 1.0f}, diffuse[] = {1.0f, 0.0f, 2.0f, 1.0f},
                specular[] = {0.25f, 0.25f, 0.25f, 1.0f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(red.ambient[i], ambient[i]) << i;
        EXPECT_EQ(red.diffuse[i], diffuse[i]) << i;
        EXPECT_EQ(red.specular[i], specular[i]) << i;
    }
    EXPECT_EQ(red.reserved, 0.5f);
    EXPECT_EQ(red.shininess, 32.0f);

    ASSERT_EQ(list(m.parts).size(), 1u);
    EXPECT_STREQ(m.parts->name, "body");
    EXPECT_EQ(m.parts->kind, PART_PLAIN);
    ASSERT_EQ(list(m.parts->groups).size(), 1u);
    const FaceGroup& a = *m.parts->groups;
    EXPECT_STREQ(a.name, "a");
    // The group points at the node in the mesh's own material list, so the two live and die
    // together.
    EXPECT_EQ(a.material, &red);
    EXPECT_EQ(a.display_list, -1);
    ASSERT_EQ(list(a.faces).size(), 1u);
    const MeshFace& f = *a.faces;
    ASSERT_EQ(f.count, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(f.vertex_index[i], i);
        EXPECT_EQ(f.normal_index[i], 0);
    }
}

TEST(MeshParse, LoadsTheSameFromAFile) {
    // TempDir ends in a path separator, so the file name can follow directly.
    const std::string path = testing::TempDir() + "mesh_parse_triangle.dump";
    // Binary mode, so that no platform translates line-end bytes in the image.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(TRIANGLE.data(), 1, TRIANGLE.size(), file);
    // Closing flushes the buffered bytes; before that, mesh_load could find a short file.
    std::fclose(file);
    Mesh mesh;
    EXPECT_EQ(mesh_load(&mesh.m, path.c_str()), 0);
    EXPECT_EQ(mesh.m.vertex_count, 3);
    std::remove(path.c_str());

    Mesh missing;
    // Junk first, to show that mesh_load resets the mesh even when there is no file to read. Were
    // it left alone, the destructor would hand garbage pointers to mesh_release.
    missing.m = junk_mesh();
    EXPECT_EQ(mesh_load(&missing.m, (testing::TempDir() + "no_such_mesh.dump").c_str()), -1);
    EXPECT_TRUE(is_empty(missing.m));
}

// Valid files at the edges of the format, each with what it must decode to.
struct ValidCase {
    const char* what;
    MeshImage image;
    std::function<void(const MeshObject&)> check;
};

// Ten bytes: a scale of 1 and two zero counts. With both tables empty no index is valid, so a face
// put after it can have no corners.
MeshImage empty_header() { return MeshImage{}.header(1, {}, {}); }
// One entry in each table makes 0 the only valid index for both.
MeshImage one_vertex() { return MeshImage{}.header(1, {{0, 0, 0}}, {{0, 0, 1}}); }

std::vector<ValidCase> valid_cases() {
    // The chains below end in a reference to a temporary image. The case holds its MeshImage by
    // value, so the bytes are copied before that temporary goes.
    std::vector<ValidCase> cases;
    cases.push_back({"smallest file: header, no tables, 'q'", empty_header().end(),
                     [](const MeshObject& m) { EXPECT_TRUE(is_empty(m)); }});
    // The filler stands both before the first record and after a name, and includes 0 and 0xFF,
    // the two ends of the byte range.
    cases.push_back({"bytes other than tags between records are skipped",
                     empty_header().u8('\n').u8(0).part("p").u8(' ').u8(0xFF).end(), [](const MeshObject& m) {
                         ASSERT_EQ(list(m.parts).size(), 1u);
                         EXPECT_STREQ(m.parts->name, "p");
                     }});
    cases.push_back(
        {"group with no faces still finds its material",
         empty_header().material("mat", {0, 0, 0}, {1, 0, 0}).part("p").group("g", "mat", 0).end(),
         [](const MeshObject& m) {
             const FaceGroup* g = m.parts->groups;
             EXPECT_EQ(g->material, m.materials);
             EXPECT_EQ(g->faces, nullptr);
             EXPECT_EQ(g->display_list, -1);
         }});
    // The two faces are the bytes 00 00. Taking anything more for one of them would swallow the
    // next face or the end tag.
    cases.push_back({"face with no corners takes one byte",
                     empty_header().part("p").group("g", "", 2).face({}, {}).face({}, {}).end(),
                     [](const MeshObject& m) {
                         ASSERT_EQ(list(m.parts->groups->faces).size(), 2u);
                         EXPECT_EQ(m.parts->groups->faces->count, 0);
                     }});
    cases.push_back({"of two materials with one name the earlier is used",
                     empty_header()
                         .material("twin", {0, 0, 0}, {1, 0, 0})
                         .material("twin", {0, 0, 0}, {0, 1, 0})
                         .part("p")
                         .group("g", "twin", 0)
                         .end(),
                     [](const MeshObject& m) {
                         ASSERT_NE(m.parts->groups->material, nullptr);
                         EXPECT_EQ(m.parts->groups->material->diffuse[0], 1.0f);
                         // Materials are listed newest first, so the earlier twin is the second
                         // node. A search that stopped at the first match from the head would
                         // return the wrong one.
                         EXPECT_EQ(m.parts->groups->material, m.materials->next);
                     }});
    cases.push_back({"a material defined after its group is not found",
                     empty_header()
                         .part("p")
                         .group("g", "late", 0)
                         .material("late", {0, 0, 0}, {1, 1, 1})
                         .material("lat", {0, 0, 0}, {1, 1, 1})
                         .group("h", "lat", 0)
                         .end(),
                     [](const MeshObject& m) {
                         // The head is "h" and "g" comes after it. The material records between
                         // them do not close the part, so both groups hang from "p". As the
                         // earlier of two matches wins, a prefix match for "lat" would have picked
                         // "late".
                         const FaceGroup* h = m.parts->groups;
                         EXPECT_EQ(h->next->material, nullptr);  // "late" came after it
                         EXPECT_EQ(h->material, m.materials);    // whole-name match: "lat" not "late"
                     }});
    cases.push_back({"-32768 over 32768 is -1; 0xFFFF is -1 before division",
                     MeshImage{}.header(32768, {{-32768, -1, 32767}}, {}).end(), [](const MeshObject& m) {
                         EXPECT_EQ(m.vertices[0], -1.0f);
                         EXPECT_EQ(m.vertices[1], -1.0f / 32768.0f);
                         EXPECT_EQ(m.vertices[2], 32767.0f / 32768.0f);
                     }});
    cases.push_back({"scale 0 gives infinities and NaN", MeshImage{}.header(0, {{1, 0, -1}}, {}).end(),
                     [](const MeshObject& m) {
                         // Float division gives 1/0, 0/0 and -1/0 here without an error. NaN is
                         // unequal even to itself, so it needs isnan rather than EXPECT_EQ.
                         EXPECT_TRUE(std::isinf(m.vertices[0]) && m.vertices[0] > 0);
                         EXPECT_TRUE(std::isnan(m.vertices[1]));
                         EXPECT_TRUE(std::isinf(m.vertices[2]) && m.vertices[2] < 0);
                     }});
    cases.push_back({"parts, groups, faces and materials come newest first",
                     one_vertex()
                         .material("m1", {0, 0, 0}, {0, 0, 0})
                         .material("m2", {0, 0, 0}, {0, 0, 0})
                         .part("first")
                         .group("g1", "m1", 0)
                         .group("g2", "m2", 2)
                         .face({0}, {0})
                         .face({0, 0}, {0, 0})
                         .part("second")
                         .part("third")
                         .end(),
                     [](const MeshObject& m) {
                         // Only "first" has groups: a group goes to the part opened last before
                         // it, and "second" and "third" come later.
                         const auto parts = list(m.parts);
                         ASSERT_EQ(parts.size(), 3u);
                         EXPECT_STREQ(parts[0]->name, "third");
                         EXPECT_STREQ(parts[2]->name, "first");
                         EXPECT_STREQ(m.materials->name, "m2");
                         const auto groups = list(parts[2]->groups);
                         ASSERT_EQ(groups.size(), 2u);
                         EXPECT_STREQ(groups[0]->name, "g2");
                         // The two faces differ in their number of corners, 1 and then 2 in the
                         // file, so the counts alone tell their order.
                         EXPECT_EQ(groups[0]->faces->count, 2);
                         EXPECT_EQ(groups[0]->faces->next->count, 1);
                     }});
    cases.push_back({"a 'q' inside a name is part of the name; bytes after the end tag are not read",
                     empty_header().part("aqua").end().u8('o').u8('x'), [](const MeshObject& m) {
                         // The trailing 'o' 'x' would be a part name without its zero byte, so a
                         // parser that read on past the end tag would fail here.
                         ASSERT_EQ(list(m.parts).size(), 1u);
                         EXPECT_STREQ(m.parts->name, "aqua");
                     }});
    // The room includes the closing zero, so the longest name has one character less. The broken
    // cases use one character more and must fail.
    cases.push_back({"names fill their room to the last byte",
                     empty_header()
                         .material(std::string(MESH_MATERIAL_NAME - 1, 'm'), {0, 0, 0}, {0, 0, 0})
                         .part(std::string(MESH_NAME - 1, 'p'))
                         .group(std::string(MESH_NAME - 1, 'g'), std::string(MESH_MATERIAL_NAME - 1, 'm'), 0)
                         .end(),
                     [](const MeshObject& m) {
                         EXPECT_EQ(std::strlen(m.materials->name), MESH_MATERIAL_NAME - 1);
                         EXPECT_EQ(std::strlen(m.parts->name), MESH_NAME - 1);
                         EXPECT_EQ(m.parts->groups->material, m.materials);
                     }});
    return cases;
}

TEST(MeshParse, ValidFilesAtTheEdges) {
    for (const ValidCase& c : valid_cases()) {
        SCOPED_TRACE(c.what);
        Mesh mesh;
        // Stops the whole test, not just this case: the checks follow list heads that are null in
        // an empty mesh.
        ASSERT_EQ(parse(&mesh.m, c.image.bytes), 0);
        c.check(mesh.m);
    }
}

TEST(MeshParse, PartKindFollowsTheExactFirstBytesOfItsName) {
    struct Kind {
        const char* name;
        int32_t kind;
    };
    // Two prefixes count, with case respected: "pivot_" with its underscore, and "point" with
    // anything or nothing after it. That is why "pivot" is plain while "pointer" is not.
    const Kind kinds[] = {
        {"pivot_", PART_PIVOT},  {"pivot_wheel", PART_PIVOT}, {"Pivot_wheel", PART_PLAIN},
        {"pivot", PART_PLAIN},   {"pivotwheel", PART_PLAIN},  {"point", PART_POINT},
        {"pointer", PART_POINT}, {"Point", PART_PLAIN},       {"poin", PART_PLAIN},
        {"", PART_PLAIN},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        Mesh mesh;
        // The marked part in the middle: has_point_part does not depend on where it stands.
        ASSERT_EQ(parse(&mesh.m, empty_header().part("a").part(k.name).part("b").end().bytes), 0);
        // The list runs "b", the marked part, "a", so the one after the head is the part under
        // test.
        EXPECT_EQ(mesh.m.parts->next->kind, k.kind);
        EXPECT_EQ(mesh.m.has_point_part, k.kind == PART_POINT ? 1 : 0);
    }
}

TEST(MeshParse, EveryTruncationOfTheTriangleFileFailsCleanly) {
    // Runs from no bytes at all up to the file without its final 'q'. The whole file is left out,
    // since it parses.
    for (size_t size = 0; size < TRIANGLE.size(); ++size) {
        SCOPED_TRACE("first " + std::to_string(size) + " bytes");
        // No Mesh wrapper, as a failed parse must leave nothing to release. The later cuts fail
        // with a material, a part and a group already read; is_empty sees only the cleared
        // pointers, so nodes left behind show up only in a build that checks for leaks.
        MeshObject m;
        EXPECT_EQ(
            parse(&m, std::vector<uint8_t>(TRIANGLE.begin(), TRIANGLE.begin() + static_cast<long>(size))),
            -1);
        EXPECT_TRUE(is_empty(m));
    }
}

// Broken files: each must give -1 and an empty mesh.
struct BrokenCase {
    const char* what;
    MeshImage image;
};

std::vector<BrokenCase> broken_cases() {
    // Three vertices and one normal, with the last corner left to the caller. Only v up to 2 and n
    // equal to 0 are valid, so a bad index is the single thing wrong with the image. The end tag
    // is added by the caller.
    auto triangle = [](uint16_t v, uint16_t n) {
        return MeshImage{}
            .header(1, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, 1}})
            .part("p")
            .group("g", "", 1)
            .face({0, 1, v}, {0, 0, n});
    };
    std::vector<BrokenCase> cases;
    // The image stops on a record boundary with every record whole, so only the missing 'q' can
    // make it fail.
    cases.push_back({"no end tag", empty_header().part("p")});
    cases.push_back({"vertex index equal to the vertex count", triangle(3, 0).end()});
    cases.push_back({"normal index equal to the normal count", triangle(2, 1).end()});
    // A group is stored in the list of the current part, and here there is none yet.
    cases.push_back({"group before any part", empty_header().group("g", "", 0).end()});
    // This many characters fit the room, but the closing zero no longer does.
    cases.push_back(
        {"material name longer than its room",
         empty_header().material(std::string(MESH_MATERIAL_NAME, 'm'), {0, 0, 0}, {0, 0, 0}).end()});
    cases.push_back(
        {"part name longer than its room", empty_header().part(std::string(MESH_NAME, 'p')).end()});
    cases.push_back({"group name longer than its room",
                     empty_header().part("p").group(std::string(MESH_NAME, 'g'), "", 0).end()});
    // Taken as a signed 32-bit number this count is -1, which would slip under an upper limit.
    cases.push_back({"vertex count past the image", MeshImage{}.u16(1).u32(0xFFFFFFFF).u32(0).end()});
    // Two vertices need 12 bytes, but only 6 + 4 + 1 = 11 follow the count, so the table runs one
    // byte past the end.
    cases.push_back({"vertex count one more than the image holds",
                     MeshImage{}.u16(1).u32(2).u16(0).u16(0).u16(0).u32(0).u8('q')});
    // At 6 bytes a normal the table takes 0x100000002 bytes. Cut to 32 bits that is 2, so a size
    // worked out in 32 bits would look tiny.
    cases.push_back({"normal count past the image", MeshImage{}.u16(1).u32(0).u32(0x2AAAAAAB).end()});
    // No face follows, so the 'q' stands where the first corner count belongs and would be read as
    // 0x71, or 113 corners.
    cases.push_back({"face count past the image", empty_header().part("p").group("g", "", 0xFFFF).end()});
    // 255 corners need 255 * 4 = 1020 bytes of indices, and 3 are left. The one index given is 0,
    // which is valid, so the size is what fails.
    cases.push_back(
        {"corner count past the image", one_vertex().part("p").group("g", "", 1).u8(255).u16(0).end()});
    return cases;
}

TEST(MeshParse, BrokenFilesGiveAnEmptyMesh) {
    for (const BrokenCase& c : broken_cases()) {
        SCOPED_TRACE(c.what);
        // A bare MeshObject, since an empty mesh owns nothing that a destructor would have to give
        // back.
        MeshObject m;
        EXPECT_EQ(parse(&m, c.image.bytes), -1);
        EXPECT_TRUE(is_empty(m));
    }
}

}  // namespace
