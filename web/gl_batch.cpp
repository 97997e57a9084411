#include "web/gl_batch.h"

#include <vector>

namespace {

// The emulation keeps one primitive's vertices in a 2 MiB buffer, four
// floats for the position and as many again for each attribute at most.
constexpr size_t MOST_VERTICES = 32768;

GlBatchKind batch_kind;
std::vector<GlBatchVertex> batch;

void draw() {
    glBegin(GL_TRIANGLES);
    for (const GlBatchVertex& v : batch) {
        if (batch_kind.normals) glNormal3f(v.normal[0], v.normal[1], v.normal[2]);
        if (batch_kind.tex_coords) glTexCoord2f(v.tex_coord[0], v.tex_coord[1]);
        glVertex4f(v.position[0], v.position[1], v.position[2], v.position[3]);
    }
    glEnd();
}

}  // namespace

void gl_batch_begin(const GlBatchKind& kind, size_t vertices) {
    if (!batch.empty() && (!(kind == batch_kind) || batch.size() + vertices > MOST_VERTICES))
        gl_batch_flush();
    batch_kind = kind;
}

void gl_batch_add(const GlBatchVertex& vertex) { batch.push_back(vertex); }

void gl_batch_flush() {
    if (batch.empty()) return;
    // Face culling is on whenever an unculled batch is gathered: turning it
    // on or off flushes.
    if (batch_kind.unculled) glDisable(GL_CULL_FACE);
    draw();
    if (batch_kind.unculled) glEnable(GL_CULL_FACE);
    batch.clear();
}
