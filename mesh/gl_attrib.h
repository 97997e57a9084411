// The attribute groups glPushAttrib saves for the renderer and the trail pass.
#pragma once

#include <GL/gl.h>

// Every group of OpenGL 1.1: the twenty low bits, GL_CURRENT_BIT (0x1) to
// GL_SCISSOR_BIT (0x80000). Mesa's header gives GL_ALL_ATTRIB_BITS as
// 0xFFFFFFFF, which also asks for the multisample group of later versions;
// this mask saves and restores the 1.1 groups only.
inline constexpr GLbitfield MESH_ALL_ATTRIB_BITS = 0x000fffff;
static_assert(MESH_ALL_ATTRIB_BITS == ((GL_SCISSOR_BIT << 1) - 1));
