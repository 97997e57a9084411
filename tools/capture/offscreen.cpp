/*
 * Moves drawing in the current GL context from the window to a framebuffer object. offscreen_bind
 * has load_calls fill a table of entry points, checks the size against the context's limit, reads
 * the window's depth precision and then attaches colour and depth storage. The table lives for
 * that one call. Failures before the framebuffer is generated leave the GL bindings as they were.
 */
#include "tools/capture/offscreen.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL.h>

#include <cstdlib>
#include <cstring>

namespace {

// The framebuffer calls the capture makes. GL 3.0 and the EXT extension
// give them the same signatures and enum values; only the names differ.
struct FramebufferCalls {
    PFNGLGENFRAMEBUFFERSPROC gen_framebuffers;
    PFNGLBINDFRAMEBUFFERPROC bind_framebuffer;
    PFNGLGENRENDERBUFFERSPROC gen_renderbuffers;
    PFNGLBINDRENDERBUFFERPROC bind_renderbuffer;
    PFNGLRENDERBUFFERSTORAGEPROC renderbuffer_storage;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC framebuffer_renderbuffer;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC check_framebuffer_status;
};

template <typename Function>
bool look_up(const std::string& name, const char* suffix, Function* out) {
    *out = reinterpret_cast<Function>(SDL_GL_GetProcAddress((name + suffix).c_str()));
    return *out != nullptr;
}

// Mesa hands out an entry point for any name asked for, so what the context
// offers is decided from its version and extension list first.
bool load_calls(FramebufferCalls* gl, std::string* error) {
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const auto* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    // Searches the single string that lists the extensions; a null string counts as offering none.
    const auto has = [extensions](const char* name) {
        return extensions != nullptr && std::strstr(extensions, name) != nullptr;
    };
    // Null means no support, while an empty suffix means the unsuffixed names, so the two must
    // stay distinct. A version string starting "2.1" gives 2 and leaves the choice to the
    // extensions; "4.6" gives 4 and takes the unsuffixed names.
    const char* suffix = nullptr;
    if ((version != nullptr && std::atoi(version) >= 3) || has("GL_ARB_framebuffer_object"))
        suffix = "";
    else if (has("GL_EXT_framebuffer_object"))
        suffix = "EXT";
    if (suffix == nullptr) {
        *error = std::string("OpenGL ") + (version != nullptr ? version : "(no version)") +
                 " has no framebuffer objects";
        return false;
    }
    const bool found = look_up("glGenFramebuffers", suffix, &gl->gen_framebuffers) &&
                       look_up("glBindFramebuffer", suffix, &gl->bind_framebuffer) &&
                       look_up("glGenRenderbuffers", suffix, &gl->gen_renderbuffers) &&
                       look_up("glBindRenderbuffer", suffix, &gl->bind_renderbuffer) &&
                       look_up("glRenderbufferStorage", suffix, &gl->renderbuffer_storage) &&
                       look_up("glFramebufferRenderbuffer", suffix, &gl->framebuffer_renderbuffer) &&
                       look_up("glCheckFramebufferStatus", suffix, &gl->check_framebuffer_status);
    if (!found) *error = "SDL_GL_GetProcAddress found no framebuffer object calls";
    return found;
}

// The window's depth precision, so that polygon offsets and depth ties come
// out as they do there.
GLenum window_depth_format() {
    GLint bits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &bits);
    // Rounds up to the next format: 16 bits or fewer take 16, 17 to 24 take 24, more take 32.
    if (bits <= 16) return GL_DEPTH_COMPONENT16;
    if (bits <= 24) return GL_DEPTH_COMPONENT24;
    return GL_DEPTH_COMPONENT32;
}

// Works on whatever is bound to GL_FRAMEBUFFER, so the caller binds that first. The renderbuffer's
// name is not handed back; the attachment keeps it in use.
void attach(const FramebufferCalls& gl, GLenum attachment, GLenum format, GLsizei width, GLsizei height) {
    GLuint buffer = 0;
    gl.gen_renderbuffers(1, &buffer);
    gl.bind_renderbuffer(GL_RENDERBUFFER, buffer);
    gl.renderbuffer_storage(GL_RENDERBUFFER, format, width, height);
    gl.framebuffer_renderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, buffer);
}

}  // namespace

bool offscreen_bind(int32_t width, int32_t height, std::string* error) {
    FramebufferCalls gl{};
    if (!load_calls(&gl, error)) return false;
    GLint largest = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &largest);
    if (width > largest || height > largest) {
        *error = std::to_string(width) + " x " + std::to_string(height) +
                 " is larger than OpenGL's largest framebuffer, " + std::to_string(largest);
        return false;
    }
    // Has to be read before the new framebuffer is bound, because GL_DEPTH_BITS describes the
    // framebuffer bound at the time.
    const GLenum depth_format = window_depth_format();
    GLuint framebuffer = 0;
    gl.gen_framebuffers(1, &framebuffer);
    gl.bind_framebuffer(GL_FRAMEBUFFER, framebuffer);
    attach(gl, GL_COLOR_ATTACHMENT0, GL_RGBA8, width, height);
    attach(gl, GL_DEPTH_ATTACHMENT, depth_format, width, height);
    const GLenum status = gl.check_framebuffer_status(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        // Binding 0 sends drawing back to the window, so a failed call does not leave an
        // incomplete target bound.
        gl.bind_framebuffer(GL_FRAMEBUFFER, 0);
        *error = "a " + std::to_string(width) + " x " + std::to_string(height) +
                 " framebuffer is incomplete (status " + std::to_string(status) + ")";
        return false;
    }
    glViewport(0, 0, width, height);
    return true;
}
