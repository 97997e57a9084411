// meshshot: draws mesh files in the demo's three looks, through the demo's
// camera, and writes one PNG per mesh and look. Needs a display (run it under
// tests/with-display.sh on a machine without one).
//
//   meshshot OUTPUT_FOLDER a.dump b.dump ...   ->  a-fill.png a-outline.png a-lines.png ...
#include "mesh/mesh.h"

#include <GL/gl.h>
#include <SDL.h>
#include <png.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "demo/timeline.h"

namespace {

constexpr int WIDTH = 640;
constexpr int HEIGHT = 480;
constexpr GLfloat MESH_Z = -1.3f;  // where the demo puts its solo mesh

struct Look {
    const char* name;
    uint32_t mode;
    bool lit;
    bool on_flash;  // on the grey a beat flash starts at, else on black
};
// The cartoon look goes on the grey of a beat flash: on black its outline
// would not show.
constexpr Look LOOKS[] = {
    {"fill", MESH_FILL, true, false},
    {"outline", MESH_OUTLINE, false, true},
    {"lines", MESH_LINES | MESH_PLAIN_COLOUR, false, false},
};

bool write_png(const std::string& path, const std::vector<uint8_t>& rgb) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png == nullptr ? nullptr : png_create_info_struct(png);
    bool ok = info != nullptr && setjmp(png_jmpbuf(png)) == 0;
    if (ok) {
        png_init_io(png, file);
        png_set_IHDR(png, info, WIDTH, HEIGHT, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        // GL rows run bottom to top.
        for (int y = HEIGHT - 1; y >= 0; --y) {
            png_write_row(png, rgb.data() + static_cast<size_t>(y) * WIDTH * 3);
        }
        png_write_end(png, nullptr);
    }
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0 && ok;
}

void draw(MeshObject* mesh, const Look& look) {
    const GLfloat grey = look.on_flash ? static_cast<GLfloat>(demo_flash_level(0)) : 0.0f;
    glClearColor(grey, grey, grey, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-0.2, 0.2, -0.15, 0.15, 0.3, 100000);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0, 0, MESH_Z);
    glRotatef(28, 1, 0, 0);
    glRotatef(-35, 0, 1, 0);
    glRotatef(10, 0, 0, 1);
    if (look.lit) {
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
    } else {
        glDisable(GL_LIGHTING);
    }
    mesh_draw(mesh, look.mode);
    glFinish();
}

std::string stem_of(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(
            "usage: meshshot OUTPUT_FOLDER MESH.dump...\n"
            "Writes MESH-fill.png, MESH-outline.png and MESH-lines.png for each mesh.\n",
            stdout);
        return 0;
    }
    if (argc < 3) {
        std::fputs("meshshot: needs an output folder and at least one mesh file (try --help)\n", stderr);
        return 1;
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0 || SDL_SetVideoMode(WIDTH, HEIGHT, 32, SDL_OPENGL) == nullptr) {
        std::fprintf(stderr, "meshshot: no GL window: %s\n", SDL_GetError());
        return 1;
    }
    int status = 0;
    std::vector<uint8_t> rgb(static_cast<size_t>(WIDTH) * HEIGHT * 3);
    for (int i = 2; i < argc && status == 0; ++i) {
        MeshObject mesh;
        if (mesh_load(&mesh, argv[i]) != 0) {
            std::fprintf(stderr, "meshshot: %s: not a mesh file\n", argv[i]);
            status = 1;
            break;
        }
        for (const Look& look : LOOKS) {
            draw(&mesh, look);
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
            const std::string out = std::string(argv[1]) + "/" + stem_of(argv[i]) + "-" + look.name + ".png";
            if (!write_png(out, rgb)) {
                std::fprintf(stderr, "meshshot: %s: cannot write\n", out.c_str());
                status = 1;
                break;
            }
        }
        mesh_release(&mesh);
    }
    SDL_Quit();
    return status;
}
