// Collects a mesh as materials, parts, groups and faces, in file order, and
// encodes it as a ".dump" image (the format mesh/mesh_format.h describes).
//
//   DumpWriter w(16384);
//   w.material({"red", {...}, {...}, {...}, 0.0f, 30.0f});
//   w.part("body");
//   w.group("front", "red");
//   w.face({a, b, c}, {n, n, n});   // counter-clockwise seen from outside
//   std::vector<uint8_t> bytes;
//   if (!w.encode(&bytes, &error)) ...
//
// Positions and normals are stored as int16 times 1/scale; equal stored
// triples share one table entry, so the image depends only on the input.
#pragma once

#include "tools/meshgen/geometry.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace meshgen {

struct DumpMaterial {
    std::string name;
    std::array<float, 3> ambient;
    std::array<float, 3> diffuse;
    std::array<float, 3> specular;
    float reserved;
    float shininess;
};

class DumpWriter {
public:
    explicit DumpWriter(uint16_t scale);

    void material(const DumpMaterial& material);
    void part(const std::string& name);
    // Faces that follow belong to this group, drawn with the named material.
    void group(const std::string& name, const std::string& material);
    // One polygon; each corner has its position and its normal.
    void face(const std::vector<Vec3>& corners, const std::vector<Vec3>& normals);

    // The whole image, or false with the first problem met while building.
    bool encode(std::vector<uint8_t>* out, std::string* error) const;

private:
    using Stored = std::array<int16_t, 3>;
    struct Face {
        std::vector<uint16_t> vertices;
        std::vector<uint16_t> normals;
    };
    struct Group {
        std::string name;
        std::string material;
        std::vector<Face> faces;
    };
    struct Part {
        std::string name;
        std::vector<Group> groups;
    };

    uint16_t index_of(Vec3 value, std::vector<Stored>& table, std::map<Stored, uint16_t>& seen);
    void fail(const std::string& problem);

    uint16_t scale_;
    std::vector<DumpMaterial> materials_;
    std::vector<Part> parts_;
    std::vector<Stored> vertices_;
    std::vector<Stored> normals_;
    std::map<Stored, uint16_t> vertex_seen_;
    std::map<Stored, uint16_t> normal_seen_;
    std::string error_;
};

}  // namespace meshgen
