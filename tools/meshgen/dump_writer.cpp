/*
 * Gathers a mesh in memory, then writes it out as one little-endian byte image. Calls must come in
 * file order, since a group joins the latest part, a face joins the latest group, and a group may
 * name only materials already given. Faces are kept as indices into two shared tables of rounded
 * triples, one for positions and one for normals. The building calls return nothing: the first
 * problem is remembered and encode reports it, so a caller checks once at the end.
 */
#include "tools/meshgen/dump_writer.h"

#include "mesh/mesh.h"
#include "mesh/mesh_format.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace meshgen {

namespace {

class Bytes {
public:
    explicit Bytes(std::vector<uint8_t>* out) : out_(out) {}
    // Writes the low `n` bytes, lowest first: le(0x1234, 2) appends 0x34, then 0x12. `n` may be at
    // most 4, the width of the value.
    void le(uint32_t value, int n) {
        for (int i = 0; i < n; ++i) {
            out_->push_back(static_cast<uint8_t>(value >> (8 * i)));
        }
    }
    void f32(float value) {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        le(bits, MESH_FLOAT_BYTES);
    }
    void text(const std::string& s) {
        out_->insert(out_->end(), s.begin(), s.end());
        out_->push_back(0);
    }
    void table(const std::vector<std::array<int16_t, 3>>& points) {
        le(static_cast<uint32_t>(points.size()), MESH_COUNT_BYTES);
        for (const auto& p : points) {
            for (int16_t c : p) {
                le(static_cast<uint16_t>(c), MESH_COORD_BYTES);
            }
        }
    }

private:
    std::vector<uint8_t>* out_;
};

}  // namespace

DumpWriter::DumpWriter(uint16_t scale) : scale_(scale) {}

void DumpWriter::fail(const std::string& problem) {
    // Later problems are dropped, as they may only follow from the first.
    if (error_.empty()) {
        error_ = problem;
    }
}

void DumpWriter::material(const DumpMaterial& material) {
    // The name and the zero that text() appends must fit in MESH_MATERIAL_NAME bytes together, and
    // a zero inside the name would end it early for a reader.
    if (material.name.size() >= MESH_MATERIAL_NAME || material.name.find('\0') != std::string::npos) {
        fail("material name \"" + material.name + "\" does not fit");
    }
    materials_.push_back(material);
}

void DumpWriter::part(const std::string& name) {
    if (name.size() >= MESH_NAME) {
        fail("part name \"" + name + "\" does not fit");
    }
    parts_.push_back(Part{name, {}});
}

void DumpWriter::group(const std::string& name, const std::string& material) {
    if (parts_.empty()) {
        fail("group \"" + name + "\" comes before any part");
        return;
    }
    if (name.size() >= MESH_NAME) {
        fail("group name \"" + name + "\" does not fit");
    }
    bool known = false;
    for (const DumpMaterial& m : materials_) {
        known = known || m.name == material;
    }
    if (!known) {
        fail("group \"" + name + "\" names material \"" + material + "\", which is not defined before it");
    }
    parts_.back().groups.push_back(Group{name, material, {}});
}

// Rounds to the stored grid first and looks for duplicates afterwards, so values that differ by
// less than the grid can share an entry. `seen` maps each triple in `table` to its position, so
// the two must be passed as a matching pair. At scale 16384, 0.5 becomes 8192, while 2.0 becomes
// 32768 and is refused.
uint16_t DumpWriter::index_of(Vec3 value, std::vector<Stored>& table, std::map<Stored, uint16_t>& seen) {
    Stored stored{};
    const double v[3] = {value.x, value.y, value.z};
    for (int i = 0; i < 3; ++i) {
        const double scaled = std::round(v[i] * scale_);
        // Written as a negated range test so that NaN, which fails both comparisons, is refused
        // too.
        if (!(scaled >= std::numeric_limits<int16_t>::min() &&
              scaled <= std::numeric_limits<int16_t>::max())) {
            fail("a coordinate does not fit int16 at this scale");
            // The 0 is only a placeholder: with an error recorded, encode produces nothing.
            return 0;
        }
        stored[static_cast<size_t>(i)] = static_cast<int16_t>(scaled);
    }
    const auto found = seen.find(stored);
    if (found != seen.end()) {
        return found->second;
    }
    // At 65536 entries the last index, 65535, is taken. The lookup comes first, so a triple
    // already stored still resolves in a full table.
    if (table.size() > std::numeric_limits<uint16_t>::max()) {
        fail("more entries than a uint16 index reaches");
        return 0;
    }
    const auto index = static_cast<uint16_t>(table.size());
    table.push_back(stored);
    seen.emplace(stored, index);
    return index;
}

void DumpWriter::face(const std::vector<Vec3>& corners, const std::vector<Vec3>& normals) {
    if (parts_.empty() || parts_.back().groups.empty()) {
        fail("a face comes before any group");
        return;
    }
    if (corners.size() != normals.size() || corners.size() > MESH_MAX_CORNERS) {
        fail("a face has more than 255 corners or unmatched normals");
        return;
    }
    std::vector<Face>& faces = parts_.back().groups.back().faces;
    if (faces.size() > std::numeric_limits<uint16_t>::max()) {
        fail("a group has more faces than a uint16 counts");
        return;
    }
    Face f;
    for (size_t i = 0; i < corners.size(); ++i) {
        f.vertices.push_back(index_of(corners[i], vertices_, vertex_seen_));
        f.normals.push_back(index_of(normals[i], normals_, normal_seen_));
    }
    faces.push_back(std::move(f));
}

bool DumpWriter::encode(std::vector<uint8_t>* out, std::string* error) const {
    if (!error_.empty()) {
        *error = error_;
        return false;
    }
    // Cleared only once the error check has passed, so a refused mesh leaves the caller's bytes
    // alone.
    out->clear();
    Bytes b(out);
    b.le(scale_, MESH_SCALE_BYTES);
    b.table(vertices_);
    b.table(normals_);
    // Materials first: a group finds only materials defined before it.
    for (const DumpMaterial& m : materials_) {
        b.le(MESH_TAG_MATERIAL, MESH_TAG_BYTES);
        b.text(m.name);
        for (const auto* colour : {&m.ambient, &m.diffuse, &m.specular}) {
            for (float c : *colour) {
                b.f32(c);
            }
        }
        b.f32(m.reserved);
        b.f32(m.shininess);
    }
    for (const Part& p : parts_) {
        b.le(MESH_TAG_PART, MESH_TAG_BYTES);
        b.text(p.name);
        for (const Group& g : p.groups) {
            b.le(MESH_TAG_GROUP, MESH_TAG_BYTES);
            b.text(g.name);
            b.text(g.material);
            b.le(static_cast<uint32_t>(g.faces.size()), MESH_FACE_COUNT_BYTES);
            for (const Face& f : g.faces) {
                // One count serves both index lists, which face() keeps equally long: all position
                // indices come first, then all normal indices in the same corner order.
                b.le(static_cast<uint32_t>(f.vertices.size()), MESH_CORNER_COUNT_BYTES);
                for (uint16_t i : f.vertices) {
                    b.le(i, MESH_INDEX_BYTES);
                }
                for (uint16_t i : f.normals) {
                    b.le(i, MESH_INDEX_BYTES);
                }
            }
        }
    }
    b.le(MESH_TAG_END, MESH_TAG_BYTES);
    return true;
}

}  // namespace meshgen
