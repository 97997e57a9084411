// The renderer against real Mesa in a private X server: what each look puts
// on screen, the cartoon look's display-list cache, and that a draw leaves
// every piece of GL state it touches as it found it.
#include "mesh/mesh.h"
#include "tests/mesh/mesh_image.h"

#include <GL/gl.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

// The link wraps glGenLists (-Wl,--wrap=glGenLists) so a test can make GL
// run out of list names.
namespace {
// Small meshes are built in memory, parsed, drawn with mesh_draw into one SDL window and judged by
// what GL reports back: pixels, list names, errors or a snapshot of its state. A test finishes a
// MeshImage with end, wraps it in Mesh, sets up camera and, where it matters, lighting, then draws
// and reads. The GL context is shared by the whole run, so enables and lists outlive the test that
// made them. That is why tests switch off what they add and compare list counts with an earlier
// count rather than with zero.
bool lists_exhausted = false;
}
extern "C" GLuint __real_glGenLists(GLsizei range);
// The linker sends calls of glGenLists here and resolves the __real_ name to GL's own function;
// extern "C" keeps both names unmangled so that they match. Zero is GL's answer when it cannot
// supply list names.
extern "C" GLuint __wrap_glGenLists(GLsizei range) { return lists_exhausted ? 0 : __real_glGenLists(range); }

namespace {

constexpr int WIDTH = 640;
constexpr int HEIGHT = 480;
constexpr uint16_t SCALE = 16384;
// Turns a coordinate into 16-bit fixed point, truncating: unit(0.3) is 4915 and unit(1.0) is
// 16384. Values must stay below 2.0, since 2 x 16384 no longer fits an int16_t.
constexpr int16_t unit(double v) { return static_cast<int16_t>(v * SCALE); }

// Googletest runs this set-up once before the first test and the tear-down after the last, so all
// tests draw in the same context. A failed assertion here keeps the tests from running without a
// window.
class GlWindow : public testing::Environment {
public:
    void SetUp() override {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        ASSERT_NE(SDL_SetVideoMode(WIDTH, HEIGHT, 32, SDL_OPENGL), nullptr) << SDL_GetError();
    }
    void TearDown() override { SDL_Quit(); }
};
// Registering from a namespace-scope initialiser gets it done before the tests are run. Googletest
// owns the object and deletes it; the pointer is kept only to give the initialiser a name.
const testing::Environment* const window = testing::AddGlobalTestEnvironment(new GlWindow);

using Rgb = std::array<int, 3>;

struct Frame {
    std::vector<uint8_t> rgb = std::vector<uint8_t>(static_cast<size_t>(WIDTH) * HEIGHT * 3);
    // Rows are in glReadPixels order, so y 0 is the bottom row. There is no range check; x must be
    // below WIDTH and y below HEIGHT.
    Rgb at(int x, int y) const {
        const size_t i = (static_cast<size_t>(y) * WIDTH + static_cast<size_t>(x)) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
    int count_near(Rgb c) const {
        int n = 0;
        for (int y = 0; y < HEIGHT; ++y) {
            for (int x = 0; x < WIDTH; ++x) {
                n += near(at(x, y), c) ? 1 : 0;
            }
        }
        return n;
    }
    int count_not_black() const { return WIDTH * HEIGHT - count_near({0, 0, 0}); }
    // Two colours match when no channel differs by more than 2, which absorbs rounding in GL's
    // colour arithmetic. It also means that a pixel of (2, 2, 2) still counts as black in
    // count_not_black.
    static bool near(Rgb a, Rgb b) {
        for (int i = 0; i < 3; ++i) {
            if (std::abs(a[i] - b[i]) > 2) {
                return false;
            }
        }
        return true;
    }
};

Frame read_frame() {
    Frame f;
    // Waits for the drawing to complete before the pixels are fetched. No buffer swap is made, so
    // the read sees the buffer just drawn.
    glFinish();
    // Rows are packed with no padding, as Frame::at assumes when it steps WIDTH x 3 bytes per row.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGB, GL_UNSIGNED_BYTE, f.rgb.data());
    return f;
}

// The demo's camera with the mesh at z -1.3, on a cleared background.
void camera(float background = 0.0f) {
    glClearColor(background, background, background, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The half width of 0.2 at distance 0.3 gives 480 / distance pixels per unit. At distance 1.3
    // that is about 369, so the square's edge at x 0.3 lands 111 pixels right of the centre, near
    // column 431.
    glFrustum(-0.2, 0.2, -0.15, 0.15, 0.3, 100000);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0, 0, -1.3f);
}

// Light 0 is left with GL's defaults: white, shining along the view axis, so a surface with normal
// +z gets its full diffuse colour. Switching off touches only GL_LIGHTING; light 0 stays enabled.
void lighting(bool on) {
    if (on) {
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
    } else {
        glDisable(GL_LIGHTING);
    }
}

// Owns a parsed mesh for the length of a scope. Copying is forbidden because both copies would
// release the same parts.
struct Mesh {
    MeshObject m{};
    explicit Mesh(const MeshImage& image) {
        // A fatal ASSERT cannot be used in a constructor, so a parse failure is recorded and the
        // test goes on.
        EXPECT_EQ(mesh_parse(&m, image.bytes.data(), image.bytes.size()), 0);
    }
    ~Mesh() { mesh_release(&m); }
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;
};

// A 0.6 square facing the viewer (or away), normal +z. The material's
// diffuse is orange, ambient mid grey, no specular, so that lit by GL_LIGHT0
// straight on it shows 0.2 x 0.5 + diffuse.
MeshImage square(const std::string& material = "orange", bool facing = true,
                 const std::string& part = "square") {
    // The stream is left open, so that a caller can append parts before calling end itself.
    const int16_t h = unit(0.3);
    MeshImage image;
    image.header(SCALE,
                 {{static_cast<int16_t>(-h), static_cast<int16_t>(-h), 0},
                  {h, static_cast<int16_t>(-h), 0},
                  {h, h, 0},
                  {static_cast<int16_t>(-h), h, 0}},
                 {{0, 0, unit(1.0)}});
    image.material("orange", {0.5f, 0.5f, 0.5f}, {0.5f, 0.25f, 0.0f});
    image.part(part).group("g", material, 1);
    // Reversing the corner order makes the face clockwise to the viewer, hence a back face, while
    // its stored normal stays +z. Culling therefore has to go by the winding.
    return facing ? image.face({0, 1, 2, 3}, {0, 0, 0, 0}) : image.face({3, 2, 1, 0}, {0, 0, 0, 0});
}

// Channels are the GL result times 255, rounded: 0.6, 0.35 and 0.1 give 153, 89 and 26.
const Rgb LIT_ORANGE = {153, 89, 26};      // 0.1 + (0.5, 0.25, 0)
const Rgb FLAT_ORANGE = {128, 64, 0};      // the diffuse colour
const Rgb AMBIENT_ONLY = {26, 26, 26};     // light model 0.2 x ambient 0.5
const Rgb DEFAULT_GREY = {204, 204, 204};  // no material: 0.8 diffuse
const Rgb DEFAULT_LIT = {214, 214, 214};   // 0.2 x 0.2 + 0.8

// A cube of half size 0.2 (two parts: sides and caps) with outward,
// counter-clockwise faces, for the outline and state tests.
MeshImage cube(bool with_point_part = false, const std::string& cap_material = "blue",
               bool empty_part_first = false) {
    // Corners 0 to 3 lie on the far side and 4 to 7 in the same order on the near side, so corner
    // i + 4 is straight in front of corner i. The normals run +x, -x, +y, -y, +z, -z, and each
    // face repeats one of them for its four corners.
    const int16_t h = unit(0.2), l = static_cast<int16_t>(-h);
    MeshImage image;
    image.header(SCALE,
                 {{l, l, l}, {h, l, l}, {h, h, l}, {l, h, l}, {l, l, h}, {h, l, h}, {h, h, h}, {l, h, h}},
                 {{unit(1), 0, 0},
                  {static_cast<int16_t>(-unit(1)), 0, 0},
                  {0, unit(1), 0},
                  {0, static_cast<int16_t>(-unit(1)), 0},
                  {0, 0, unit(1)},
                  {0, 0, static_cast<int16_t>(-unit(1))}});
    image.material("green", {0.2f, 0.8f, 0.2f}, {0.2f, 0.8f, 0.2f}, {0.5f, 0.5f, 0.5f}, 0, 20);
    image.material("blue", {0.2f, 0.2f, 0.8f}, {0.2f, 0.2f, 0.8f});
    if (empty_part_first) {
        image.part("lead").group("empty", "green", 0);  // the oldest part: drawn last
    }
    image.part("sides").group("ring", "green", 4);
    image.face({1, 2, 6, 5}, {0, 0, 0, 0}).face({0, 4, 7, 3}, {1, 1, 1, 1});
    image.face({3, 7, 6, 2}, {2, 2, 2, 2}).face({0, 1, 5, 4}, {3, 3, 3, 3});
    image.part("caps").group("front", cap_material, 1).face({4, 5, 6, 7}, {4, 4, 4, 4});
    image.group("back", cap_material, 1).face({0, 3, 2, 1}, {5, 5, 5, 5});
    if (with_point_part) {
        image.part("point_light");
    }
    // Unlike square, this comes back already closed; a caller that wants more parts has to take
    // the end mark off first.
    return image.end();
}

// GL has no call that counts lists, so names 1 to 4095 are probed one by one. Callers use the
// difference between two counts, as lists from other tests may still exist.
int count_lists() {
    int n = 0;
    for (GLuint name = 1; name < 4096; ++name) {
        n += glIsList(name) ? 1 : 0;
    }
    return n;
}

TEST(MeshDraw, EachLookPutsItsColourWhereTheMeshIs) {
    struct Case {
        const char* what;
        MeshImage image;
        uint32_t mode;
        bool lit;
        Rgb centre;  // the middle of the square
        Rgb edge;    // its right-hand edge, 111 pixels out
    };
    const Rgb black = {0, 0, 0};
    const Case cases[] = {
        {"lit fill", square(), MESH_FILL, true, LIT_ORANGE, LIT_ORANGE},
        {"fill and lines fill", square(), MESH_FILL | MESH_LINES, true, LIT_ORANGE, LIT_ORANGE},
        {"cartoon fill in the diffuse colour", square(), MESH_OUTLINE, true, FLAT_ORANGE, FLAT_ORANGE},
        {"wireframe in the diffuse colour", square(), MESH_LINES | MESH_PLAIN_COLOUR, false, black,
         FLAT_ORANGE},
        {"plain-colour fill, unlit", square(), MESH_FILL | MESH_PLAIN_COLOUR, false, FLAT_ORANGE,
         FLAT_ORANGE},
        {"back face culled when filled", square("orange", false), MESH_FILL, true, black, black},
        {"back face kept as lines", square("orange", false), MESH_LINES | MESH_PLAIN_COLOUR, false, black,
         FLAT_ORANGE},
        {"mode 0 draws nothing", square(), 0, true, black, black},
        {"plain colour alone draws nothing", square(), MESH_PLAIN_COLOUR, false, black, black},
        {"unknown material: cartoon grey", square("nowhere"), MESH_OUTLINE, false, DEFAULT_GREY,
         DEFAULT_GREY},
        {"unknown material: wireframe grey", square("nowhere"), MESH_LINES | MESH_PLAIN_COLOUR, false, black,
         DEFAULT_GREY},
        {"unknown material: lit default", square("nowhere"), MESH_FILL, true, DEFAULT_LIT, DEFAULT_LIT},
        {"pivot part: nothing, filled", square("orange", true, "pivot_square"), MESH_FILL, true, black,
         black},
        {"pivot part: nothing, cartoon", square("orange", true, "pivot_square"), MESH_OUTLINE, false, black,
         black},
        {"point part: nothing, wireframe", square("orange", true, "point"), MESH_LINES | MESH_PLAIN_COLOUR,
         false, black, black},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The table is const and end changes the image, so each case closes its own copy.
        MeshImage image = c.image;
        Mesh mesh(image.end());
        camera();
        lighting(c.lit);
        mesh_draw(&mesh.m, c.mode);
        const Frame f = read_frame();
        EXPECT_TRUE(Frame::near(f.at(320, 240), c.centre)) << f.at(320, 240)[0] << "," << f.at(320, 240)[1];
        bool edge_seen = false;
        // Rasterisation may put the last fill column or the line a pixel either side of the
        // computed 430.8, so one match anywhere in columns 428 to 434 is enough.
        for (int x = 428; x <= 434; ++x) {
            edge_seen = edge_seen || Frame::near(f.at(x, 240), c.edge);
        }
        EXPECT_TRUE(edge_seen);
        // Two black samples could miss a stray line, so cases that should draw nothing are checked
        // over the whole frame. The background is black too, which means a black outline would not
        // show here.
        if (c.centre == black && c.edge == black) {
            EXPECT_EQ(f.count_not_black(), 0);
        }
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

// On grey, the cartoon look shows a black band just outside the fill,
// a few pixels wide, then the background.
TEST(MeshDraw, CartoonLookOutlinesTheSilhouetteInBlack) {
    Mesh mesh(cube());
    // A grey background is needed to tell the black outline from empty space.
    camera(0.5f);
    mesh_draw(&mesh.m, MESH_OUTLINE);
    const Frame f = read_frame();
    const Rgb blue = {51, 51, 204}, black = {0, 0, 0}, grey = {128, 128, 128};
    // The scan below starts on the near cap. If its colour were wrong, the fill would seem to end
    // at once and the measured band would mean nothing.
    ASSERT_TRUE(Frame::near(f.at(320, 240), blue));
    int x = 320;
    while (x < WIDTH && Frame::near(f.at(x, 240), blue)) {
        ++x;
    }
    const int fill_end = x;
    while (x < WIDTH && Frame::near(f.at(x, 240), black)) {
        ++x;
    }
    // The width is the number of black columns between the last blue one and the first other
    // colour: if blue ended before x 407 and black before 410, it would be 3.
    EXPECT_GE(x - fill_end, 1) << "no outline after the fill at x " << fill_end;
    EXPECT_LE(x - fill_end, 5);
    EXPECT_TRUE(Frame::near(f.at(x, 240), grey));
}

TEST(MeshDraw, CartoonLookBuildsOneListPerDrawableGroupOnce) {
    MeshImage image = cube();
    image.bytes.pop_back();  // reopen the stream after the 'q'
    image.part("pivot_cube").group("hidden", "blue", 0);
    image.part("point").group("marker", "blue", 0);
    image.part("empty").group("nothing", "blue", 0);
    Mesh mesh(image.end());
    std::vector<FaceGroup*> drawable, skipped;
    for (MeshPart* p = mesh.m.parts; p != nullptr; p = p->next) {
        for (FaceGroup* g = p->groups; g != nullptr; g = g->next) {
            (p->kind == PART_PLAIN ? drawable : skipped).push_back(g);
        }
    }
    // Ring, front, back and the faceless group of the part called empty. A group without faces
    // still counts as drawable; only the pivot and point parts put theirs in skipped.
    ASSERT_EQ(drawable.size(), 4u);

    const int before = count_lists();
    for (uint32_t mode : {MESH_FILL, MESH_LINES | MESH_PLAIN_COLOUR}) {
        camera();
        // The filled look is drawn lit and the wireframe unlit, so neither way of drawing may
        // create a list before the cartoon look is tried.
        lighting(mode == MESH_FILL);
        mesh_draw(&mesh.m, mode);
    }
    EXPECT_EQ(count_lists(), before) << "only the cartoon look makes lists";

    camera();
    mesh_draw(&mesh.m, MESH_OUTLINE);
    EXPECT_EQ(count_lists(), before + 4);
    std::vector<int32_t> names;
    for (const FaceGroup* g : drawable) {
        EXPECT_TRUE(glIsList(static_cast<GLuint>(g->display_list)));
        names.push_back(g->display_list);
    }
    for (const FaceGroup* g : skipped) {
        // A display_list of -1 means that no list has been made for the group.
        EXPECT_EQ(g->display_list, -1) << g->name;
    }

    camera();
    mesh_draw(&mesh.m, MESH_OUTLINE);
    EXPECT_EQ(count_lists(), before + 4);
    // An equal count alone would also hold if lists were deleted and made anew, so the names are
    // compared as well.
    for (size_t i = 0; i < drawable.size(); ++i) {
        EXPECT_EQ(drawable[i]->display_list, names[i]);
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // Emptying the lists shows who uses them: the cartoon look now draws
    // nothing, the other two looks still draw the cube.
    for (int32_t name : names) {
        // Compiling under an existing name replaces its contents. The names stay valid, so the
        // renderer has no reason to rebuild them and calls the now empty lists.
        glNewList(static_cast<GLuint>(name), GL_COMPILE);
        glEndList();
    }
    camera();
    mesh_draw(&mesh.m, MESH_OUTLINE);
    EXPECT_EQ(read_frame().count_not_black(), 0);
    camera();
    lighting(true);
    mesh_draw(&mesh.m, MESH_FILL);
    // The near cap is at distance 1.1, so it is about 175 pixels wide and covers some 30,000
    // pixels, well over the limit.
    EXPECT_GT(read_frame().count_not_black(), 10000);
    camera();
    lighting(false);
    mesh_draw(&mesh.m, MESH_LINES | MESH_PLAIN_COLOUR);
    // The outline of the near cap alone is about 4 x 175 = 700 pixels.
    EXPECT_GT(read_frame().count_not_black(), 500);
}

TEST(MeshDraw, CartoonLookDrawsDirectlyWhenGlHasNoListName) {
    Mesh mesh(square().end());
    // The switch is on only around the one draw, since it affects glGenLists for the whole
    // program.
    lists_exhausted = true;
    camera();
    mesh_draw(&mesh.m, MESH_OUTLINE);
    lists_exhausted = false;
    EXPECT_TRUE(Frame::near(read_frame().at(320, 240), FLAT_ORANGE));
    // The failure must not be remembered as a list name; with -1 still in place the next cartoon
    // draw tries again.
    EXPECT_EQ(mesh.m.parts->groups->display_list, -1);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    camera();
    mesh_draw(&mesh.m, MESH_OUTLINE);  // names are back: this call builds the list
    EXPECT_NE(mesh.m.parts->groups->display_list, -1);
    EXPECT_TRUE(Frame::near(read_frame().at(320, 240), FLAT_ORANGE));
}

TEST(MeshDraw, PointPartLeavesOnlyAmbientLight) {
    MeshImage marked = square();
    // The added part has no groups or faces. Its presence alone sets has_point_part and changes
    // how the rest of the mesh is lit.
    marked.part("point_0");
    Mesh plain(square().end()), point(marked.end());
    ASSERT_EQ(point.m.has_point_part, 1);

    camera();
    lighting(true);
    mesh_draw(&plain.m, MESH_FILL);
    EXPECT_TRUE(Frame::near(read_frame().at(320, 240), LIT_ORANGE));

    camera();
    lighting(true);
    // Light 3 has a black diffuse colour by default and adds nothing to the picture. It is on so
    // that the checks below can tell whether a light other than 0 is enabled again after the draw.
    glEnable(GL_LIGHT3);
    mesh_draw(&point.m, MESH_FILL);
    const Rgb centre = read_frame().at(320, 240);
    EXPECT_TRUE(Frame::near(centre, AMBIENT_ONLY)) << centre[0] << "," << centre[1] << "," << centre[2];
    EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
    EXPECT_TRUE(glIsEnabled(GL_LIGHT3));
    // Switched off by hand because later tests share the context.
    glDisable(GL_LIGHT3);
}

// A mesh put together by hand with indices outside its tables: the corners
// that point outside are left out rather than read (ASan watches).
TEST(MeshDraw, CornersOutsideTheTablesAreSkipped) {
    float vertex[3] = {0, 0, 0}, normal[3] = {0, 0, 1};
    // The tables hold one entry each. Corner 0 uses vertex 0 and normal 0 and is valid; corner 1
    // asks for vertex 7; corner 2 asks for vertex -1 and normal 9. One corner is left, too few to
    // make a polygon, so only memory access and GL errors are of interest.
    int32_t vi[3] = {0, 7, -1}, ni[3] = {0, 0, 9};
    MeshFace face{3, vi, ni, nullptr};
    FaceGroup group{&face, nullptr, -1, "g", nullptr};
    MeshPart part{PART_PLAIN, &group, "p", nullptr};
    // All of this lives on the stack, so it is not put in a Mesh, whose destructor would call
    // mesh_release on it.
    MeshObject mesh{vertex, normal, 1, 1, 0, &part, nullptr};
    for (uint32_t mode : {MESH_FILL, MESH_OUTLINE, MESH_LINES | MESH_PLAIN_COLOUR}) {
        camera();
        mesh_draw(&mesh, mode);
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

using Snapshot = std::map<std::string, std::vector<double>>;

// Collects the state under readable names, so that a failed comparison prints which entry differs.
// Values are compared exactly, without a tolerance, because restored state should be the same
// bits.
Snapshot snapshot() {
    Snapshot s;
    auto floats = [&](const std::string& name, GLenum what, int n) {
        // Sixteen floats hold the largest answer asked for, a matrix. GL writes as many values as
        // the query has, and n says how many are kept.
        GLfloat v[16] = {};
        glGetFloatv(what, v);
        s[name] = std::vector<double>(v, v + n);
    };
    const std::pair<const char*, GLenum> enables[] = {
        {"lighting", GL_LIGHTING},
        {"light0", GL_LIGHT0},
        {"light1", GL_LIGHT1},
        {"light2", GL_LIGHT2},
        {"light3", GL_LIGHT3},
        {"light4", GL_LIGHT4},
        {"light5", GL_LIGHT5},
        {"light6", GL_LIGHT6},
        {"light7", GL_LIGHT7},
        {"cull", GL_CULL_FACE},
        {"offset line", GL_POLYGON_OFFSET_LINE},
        {"offset fill", GL_POLYGON_OFFSET_FILL},
        {"depth test", GL_DEPTH_TEST},
        {"normalize", GL_NORMALIZE},
        {"colour material", GL_COLOR_MATERIAL},
        {"blend", GL_BLEND},
        {"texture", GL_TEXTURE_2D},
    };
    for (const auto& [name, cap] : enables) {
        s[name] = {glIsEnabled(cap) ? 1.0 : 0.0};
    }
    floats("colour", GL_CURRENT_COLOR, 4);
    floats("normal", GL_CURRENT_NORMAL, 3);
    floats("line width", GL_LINE_WIDTH, 1);
    // Front and back have a mode each, so two values come back.
    floats("polygon mode", GL_POLYGON_MODE, 2);
    floats("cull face", GL_CULL_FACE_MODE, 1);
    floats("front face", GL_FRONT_FACE, 1);
    floats("offset factor", GL_POLYGON_OFFSET_FACTOR, 1);
    floats("offset units", GL_POLYGON_OFFSET_UNITS, 1);
    floats("matrix mode", GL_MATRIX_MODE, 1);
    floats("modelview", GL_MODELVIEW_MATRIX, 16);
    floats("projection", GL_PROJECTION_MATRIX, 16);
    // The stack depths catch a push without its pop, which would leave the current values looking
    // right.
    floats("modelview depth", GL_MODELVIEW_STACK_DEPTH, 1);
    floats("projection depth", GL_PROJECTION_STACK_DEPTH, 1);
    floats("attrib depth", GL_ATTRIB_STACK_DEPTH, 1);
    for (GLenum face : {GL_FRONT, GL_BACK}) {
        const std::string side = face == GL_FRONT ? "front " : "back ";
        const std::pair<const char*, GLenum> parts[] = {{"ambient", GL_AMBIENT},
                                                        {"diffuse", GL_DIFFUSE},
                                                        {"specular", GL_SPECULAR},
                                                        {"emission", GL_EMISSION},
                                                        {"shininess", GL_SHININESS}};
        for (const auto& [name, what] : parts) {
            GLfloat v[4] = {};
            glGetMaterialfv(face, what, v);
            s[side + name] = std::vector<double>(v, v + (what == GL_SHININESS ? 1 : 4));
        }
    }
    return s;
}

// Two caller set-ups that differ in everything the renderer touches.
void caller_state(int variant) {
    camera();
    const GLfloat diffuse[] = {0.1f, 0.2f, 0.3f, 1.0f}, ambient[] = {0.3f, 0.1f, 0.2f, 1.0f};
    // Diffuse is set for the front only and ambient for the back only, so the two sides differ and
    // a restore that treats them as one shows up.
    glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
    glMaterialfv(GL_BACK, GL_AMBIENT, ambient);
    glMaterialf(GL_FRONT, GL_SHININESS, 7.0f);
    glColor4f(0.3f, 0.6f, 0.9f, 0.5f);
    glNormal3f(0.0f, 1.0f, 0.0f);
    if (variant == 0) {
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        glEnable(GL_LIGHT5);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glLineWidth(3.0f);
        glDisable(GL_POLYGON_OFFSET_LINE);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    } else {
        glDisable(GL_LIGHTING);
        glDisable(GL_LIGHT0);
        glEnable(GL_LIGHT7);
        glDisable(GL_CULL_FACE);
        glCullFace(GL_FRONT_AND_BACK);
        glLineWidth(1.5f);
        glEnable(GL_POLYGON_OFFSET_LINE);
        glPolygonOffset(0.5f, 2.0f);
        // Only the front changes to lines; the back keeps fill from the reset, giving two
        // different modes to restore.
        glPolygonMode(GL_FRONT, GL_LINE);
        glRotatef(30, 0, 1, 0);
        // Leaves the modelview stack one level deeper and then makes the projection matrix
        // current, so a draw that assumes modelview mode or an unused stack is noticed.
        glPushMatrix();
        glMatrixMode(GL_PROJECTION);
    }
}

void reset_caller_state(int variant) {
    if (variant == 1) {
        // The mode must go back first, or the pop would act on the projection stack. Without the
        // pop, 5 subjects x 9 modes would push 45 levels, while GL guarantees only 32.
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
    }
    glDisable(GL_LIGHT5);
    glDisable(GL_LIGHT7);
    glDisable(GL_POLYGON_OFFSET_LINE);
    glPolygonOffset(0.0f, 0.0f);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glCullFace(GL_BACK);
    glLineWidth(1.0f);
}

TEST(MeshDraw, LeavesGlStateAsItFoundIt) {
    struct Subject {
        const char* what;
        MeshImage image;
    };
    const Subject subjects[] = {
        {"cube", cube()},
        {"cube with a point part", cube(true)},
        {"cube without materials for its caps", cube(false, "missing")},
        {"cube whose last drawn group is empty", cube(false, "blue", true)},
        {"no parts", MeshImage{}.header(1, {}, {}).end()},
    };
    const uint32_t modes[] = {0,
                              MESH_FILL,
                              MESH_OUTLINE,
                              MESH_LINES,
                              MESH_FILL | MESH_LINES,
                              MESH_FILL | MESH_PLAIN_COLOUR,
                              MESH_LINES | MESH_PLAIN_COLOUR,
                              MESH_PLAIN_COLOUR,
                              0xFFFFFFFF};
    for (const Subject& subject : subjects) {
        // One mesh serves all 18 draws of a subject, so the cartoon look is checked both when it
        // builds its lists and when it reuses them.
        Mesh mesh(subject.image);
        for (int variant = 0; variant < 2; ++variant) {
            for (uint32_t mode : modes) {
                SCOPED_TRACE(std::string(subject.what) + ", caller set-up " + std::to_string(variant) +
                             ", mode " + std::to_string(mode));
                caller_state(variant);
                // Taken after the caller's set-up and directly before the draw, so that any
                // difference comes from mesh_draw. The reset has to wait until the second snapshot
                // has been compared.
                const Snapshot before = snapshot();
                mesh_draw(&mesh.m, mode);
                EXPECT_EQ(snapshot(), before);
                EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
                reset_caller_state(variant);
            }
        }
    }
}

}  // namespace
