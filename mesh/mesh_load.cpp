// Reads a mesh file whole into memory and hands the image to the parser.
#include "mesh/mesh.h"

#include <cstdio>
#include <memory>
#include <new>

int32_t mesh_load(MeshObject* mesh, const char* path) {
    *mesh = MeshObject{};
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        return -1;
    }
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        size = std::ftell(file);
    }
    if (size <= 0 || std::fseek(file, 0, SEEK_SET) != 0) {
        std::fclose(file);
        return -1;  // unreadable, or empty: not even a header
    }
    const size_t bytes = static_cast<size_t>(size);
    std::unique_ptr<uint8_t[]> image(new (std::nothrow) uint8_t[bytes]);
    const bool read_whole = image != nullptr && std::fread(image.get(), 1, bytes, file) == bytes;
    std::fclose(file);
    if (!read_whole) {
        return -1;
    }
    // Nothing refers to the image once parsing ends, so it goes here.
    return mesh_parse(mesh, image.get(), bytes);
}
