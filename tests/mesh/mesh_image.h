// Builds small ".dump" images byte by byte for the mesh tests.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Appends the fields of a mesh file to one growing byte vector and returns the object itself, so
// that a whole image can be written as a single chain of calls. Nothing is checked: counts,
// indices and order go in as the caller gives them, so broken images come from the same calls as
// valid ones. The wider writers all come down to u8, which makes the image little-endian on any
// host.
struct MeshImage {
    std::vector<uint8_t> bytes;

    MeshImage& u8(uint32_t v) {
        bytes.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    // The cast in u8 keeps only the low 8 bits, so no mask is needed: u16(0x1234) appends 0x34,
    // then 0x12.
    MeshImage& u16(uint32_t v) { return u8(v).u8(v >> 8); }
    MeshImage& u32(uint32_t v) { return u16(v).u16(v >> 16); }
    MeshImage& f32(float f) {
        // Copies out the float's bit pattern rather than its value: 1.0f is 0x3F800000 and goes
        // out as 00 00 80 3F.
        uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        return u32(bits);
    }
    MeshImage& str(const std::string& s) {
        bytes.insert(bytes.end(), s.begin(), s.end());
        return u8(0);
    }
    // scale, then both tables of int16 triples.
    MeshImage& header(uint16_t scale, const std::vector<std::array<int16_t, 3>>& vertices,
                      const std::vector<std::array<int16_t, 3>>& normals) {
        u16(scale);
        for (const auto* table : {&vertices, &normals}) {
            u32(static_cast<uint32_t>(table->size()));
            for (const auto& p : *table) {
                for (int16_t c : p) {
                    u16(static_cast<uint16_t>(c));
                }
            }
        }
        return *this;
    }
    // Eleven floats: ambient, diffuse, specular, reserved, shininess.
    MeshImage& material(const std::string& name, std::array<float, 3> ambient, std::array<float, 3> diffuse,
                        std::array<float, 3> specular = {0, 0, 0}, float reserved = 0, float shininess = 0) {
        u8('m').str(name);
        for (const auto& c : {ambient, diffuse, specular}) {
            for (float f : c) {
                f32(f);
            }
        }
        return f32(reserved).f32(shininess);
    }
    MeshImage& part(const std::string& name) { return u8('o').str(name); }
    MeshImage& group(const std::string& name, const std::string& material, uint16_t face_count) {
        return u8('g').str(name).str(material).u16(face_count);
    }
    MeshImage& face(const std::vector<uint16_t>& vertices, const std::vector<uint16_t>& normals) {
        // The count is cut to 8 bits, so 255 corners are the most it can state. The normals get no
        // count of their own and must match the vertices in number.
        u8(static_cast<uint32_t>(vertices.size()));
        for (uint16_t i : vertices) {
            u16(i);
        }
        for (uint16_t i : normals) {
            u16(i);
        }
        return *this;
    }
    MeshImage& end() { return u8('q'); }
};
