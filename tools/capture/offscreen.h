// An offscreen framebuffer for frames larger than the demo's window: colour
// and depth renderbuffers of the given size, bound for drawing and reading,
// with the viewport set to all of it. Everything the demo draws and the
// capture reads back (glCopyTexSubImage2D, glReadPixels) then goes there;
// the window stays 640 x 480 and shows nothing of interest.
//
// The entry points come from SDL_GL_GetProcAddress: those of GL 3.0 (or
// GL_ARB_framebuffer_object), or else of GL_EXT_framebuffer_object.
// Nothing is deleted: the framebuffer lives as long as the GL context.
#pragma once

#include <cstdint>
#include <string>

// Needs the demo's GL context current. False with `error` set to the reason
// when the context has no framebuffer objects or refuses the size.
bool offscreen_bind(int32_t width, int32_t height, std::string* error);
