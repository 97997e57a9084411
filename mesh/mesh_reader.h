// The bounded reader over a file image, beyond the two readers in mesh.h:
// strings, and how much of the image is left.
#pragma once

#include "mesh/mesh.h"

#include <cstddef>

MeshCursor mesh_cursor(const uint8_t* image, size_t size);

size_t mesh_remaining(const MeshCursor* cursor);

// Finds the zero-ended string at the cursor and moves past its zero byte.
// `text` points into the image and `length` excludes the zero. When no zero
// byte comes before the end, nothing moves, `overrun` is set and false returned.
bool mesh_read_string(MeshCursor* cursor, const char** text, size_t* length);
