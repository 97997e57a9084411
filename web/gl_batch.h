// Triangles gathered from consecutive primitives and drawn as one: the
// emulation turns every glBegin/glEnd into a WebGL draw of its own, with all
// its uniforms sent again, and the meshes come a polygon at a time. The
// layer adds the triangles of each primitive here and flushes the batch
// before anything that changes how they would be drawn, so each triangle
// is drawn with the very state it was given under, in the same order.
#pragma once

#include <GL/gl.h>

#include <array>

// What every triangle of a batch shares: the attributes its vertices carry
// (the others are GL's current ones when drawn), and whether it is drawn
// with face culling turned off for it (wide lines, which culling must not
// touch, while culling is on).
struct GlBatchKind {
    bool normals = false;
    bool tex_coords = false;
    bool unculled = false;

    bool operator==(const GlBatchKind&) const = default;
};

struct GlBatchVertex {
    std::array<GLfloat, 4> position;  // object coordinates, w included
    std::array<GLfloat, 3> normal;
    std::array<GLfloat, 2> tex_coord;
};

// Starts a primitive of this kind: flushes first when the batch holds
// another kind, or has no room left for `vertices` more.
void gl_batch_begin(const GlBatchKind& kind, size_t vertices);
void gl_batch_add(const GlBatchVertex& vertex);  // three a triangle, in drawing order

// Draws what is gathered, as one GL_TRIANGLES primitive, and empties the batch.
void gl_batch_flush();
