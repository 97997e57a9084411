#include "tools/meshgen/shapes.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace meshgen {

namespace {

// Ambient equal to diffuse, so unlit sides keep their hue at the light
// model's 0.2; a soft white highlight.
DumpMaterial shade(const std::string& name, float r, float g, float b) {
    return DumpMaterial{name, {r, g, b}, {r, g, b}, {0.45f, 0.45f, 0.45f}, 0.0f, 32.0f};
}

// A planar face with one normal; the corners are turned round if needed so
// that they wind counter-clockwise seen from the `outward` side.
void flat_face(DumpWriter& w, std::vector<Vec3> corners, Vec3 outward) {
    Vec3 n = newell_normal(corners);
    if (dot(n, outward) < 0.0) {
        std::reverse(corners.begin(), corners.end());
        n = -n;
    }
    w.face(corners, std::vector<Vec3>(corners.size(), normalised(n)));
}

// A face with a normal per corner; wound to agree with those normals.
void smooth_face(DumpWriter& w, std::vector<Vec3> corners, std::vector<Vec3> normals) {
    Vec3 sum{0.0, 0.0, 0.0};
    for (const Vec3& n : normals) {
        sum = sum + n;
    }
    if (dot(newell_normal(corners), sum) < 0.0) {
        std::reverse(corners.begin(), corners.end());
        std::reverse(normals.begin(), normals.end());
    }
    for (Vec3& n : normals) {
        n = normalised(n);
    }
    w.face(corners, normals);
}

}  // namespace

// A cube of edge 0.64 (corners at radius 0.55), each side a 3 x 3 grid of
// squares in its own colour, and a pivot marker at the centre as modelling
// tools leave one.
void build_cube(DumpWriter& w) {
    constexpr double HALF = 0.32;
    constexpr int CELLS = 3;
    struct Side {
        const char* name;
        Vec3 normal, u, v;
    };
    const Side sides[] = {
        {"right", {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {"left", {-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {"top", {0, 1, 0}, {0, 0, 1}, {1, 0, 0}},   {"bottom", {0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
        {"front", {0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, {"back", {0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
    };
    w.material(shade("red", 0.92f, 0.22f, 0.2f));
    w.material(shade("orange", 1.0f, 0.58f, 0.12f));
    w.material(shade("yellow", 0.95f, 0.9f, 0.22f));
    w.material(shade("green", 0.25f, 0.82f, 0.32f));
    w.material(shade("blue", 0.28f, 0.5f, 1.0f));
    w.material(shade("violet", 0.75f, 0.35f, 0.95f));
    w.material(shade("pivot", 1.0f, 1.0f, 1.0f));
    const char* colours[] = {"red", "orange", "yellow", "green", "blue", "violet"};

    w.part("kuutio");
    for (int s = 0; s < 6; ++s) {
        const Side& side = sides[s];
        w.group(std::string("side_") + side.name, colours[s]);
        for (int i = 0; i < CELLS; ++i) {
            for (int j = 0; j < CELLS; ++j) {
                auto at = [&](int a, int b) {
                    const double du = -HALF + 2.0 * HALF * a / CELLS;
                    const double dv = -HALF + 2.0 * HALF * b / CELLS;
                    return side.normal * HALF + side.u * du + side.v * dv;
                };
                flat_face(w, {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)}, side.normal);
            }
        }
    }
    w.part("pivot_kuutio");
    w.group("marker", "pivot");
    flat_face(w, {{0.0, 0.0, 0.0}, {0.05, 0.0, 0.0}, {0.0, 0.05, 0.0}}, {0, 0, 1});
}

// A beach ball of radius 0.55: six coloured gores and white caps, smooth normals.
void build_ball(DumpWriter& w) {
    constexpr double RADIUS = 0.55;
    constexpr int SLICES = 24;  // around z
    constexpr int STACKS = 12;  // pole to pole
    constexpr int GORES = 6;
    const char* gores[GORES] = {"red", "yellow", "blue", "green", "orange", "cyan"};
    w.material(shade("red", 0.92f, 0.2f, 0.22f));
    w.material(shade("yellow", 0.96f, 0.88f, 0.2f));
    w.material(shade("blue", 0.25f, 0.45f, 1.0f));
    w.material(shade("green", 0.25f, 0.8f, 0.3f));
    w.material(shade("orange", 1.0f, 0.55f, 0.1f));
    w.material(shade("cyan", 0.2f, 0.85f, 0.9f));
    w.material(shade("white", 0.92f, 0.92f, 0.92f));

    auto direction = [&](int stack, int slice) {
        const SinCos polar = turn_sin_cos(0.5 * stack / STACKS);
        const SinCos around = turn_sin_cos(static_cast<double>(slice) / SLICES);
        return Vec3{polar.sin * around.cos, polar.sin * around.sin, polar.cos};
    };
    auto add_cell = [&](int k, int s) {
        std::vector<Vec3> dirs = {direction(k, s), direction(k + 1, s), direction(k + 1, s + 1),
                                  direction(k, s + 1)};
        if (k == 0) {
            dirs.erase(dirs.begin() + 3);  // the pole is one point
        } else if (k == STACKS - 1) {
            dirs.erase(dirs.begin() + 2);
        }
        std::vector<Vec3> corners;
        for (const Vec3& d : dirs) {
            corners.push_back(d * RADIUS);
        }
        smooth_face(w, corners, dirs);
    };

    w.part("pallo");
    for (int g = 0; g < GORES; ++g) {
        w.group(std::string("gore_") + gores[g], gores[g]);
        for (int k = 1; k < STACKS - 1; ++k) {
            for (int s = g * (SLICES / GORES); s < (g + 1) * (SLICES / GORES); ++s) {
                add_cell(k, s);
            }
        }
    }
    w.group("caps", "white");
    for (int k : {0, STACKS - 1}) {
        for (int s = 0; s < SLICES; ++s) {
            add_cell(k, s);
        }
    }
}

// A mace head: an icosahedral core of radius 0.3 with a slender three-sided
// spike rising from the middle of each of its 20 faces to radius 0.58. The
// spikes take three colours so that no two neighbours share one.
void build_spiked_ball(DumpWriter& w) {
    constexpr double CORE = 0.3;
    constexpr double TIP = 0.58;
    constexpr double BASE = 0.5;  // spike base: the face shrunk about its centre
    constexpr int COLOURS = 3;
    const double phi = (1.0 + std::sqrt(5.0)) / 2.0;

    std::vector<Vec3> v;
    for (double a : {-1.0, 1.0}) {
        for (double b : {-phi, phi}) {
            v.push_back({0.0, a, b});
            v.push_back({a, b, 0.0});
            v.push_back({b, 0.0, a});
        }
    }
    // Faces are the triples of mutually neighbouring vertices (edge length 2).
    std::vector<std::array<int, 3>> faces;
    auto near = [&](int i, int j) { return length(v[i] - v[j]) < 2.1; };
    const int count = static_cast<int>(v.size());
    for (int i = 0; i < count; ++i) {
        for (int j = i + 1; j < count; ++j) {
            for (int k = j + 1; k < count; ++k) {
                if (near(i, j) && near(j, k) && near(i, k)) {
                    faces.push_back({i, j, k});
                }
            }
        }
    }
    for (Vec3& p : v) {
        p = normalised(p) * CORE;
    }

    // Colour the faces by a depth-first search over the 20 faces; faces that
    // share an edge must differ. The order of the search fixes the result.
    auto shares_edge = [&](size_t a, size_t b) {
        int common = 0;
        for (int x : faces[a]) {
            common += static_cast<int>(std::count(faces[b].begin(), faces[b].end(), x));
        }
        return common == 2;
    };
    std::vector<int> colour(faces.size(), -1);
    auto fits = [&](size_t f, int c) {
        for (size_t g = 0; g < faces.size(); ++g) {
            if (colour[g] == c && shares_edge(f, g)) {
                return false;
            }
        }
        return true;
    };
    auto solve = [&](auto&& self, size_t f) -> bool {
        if (f == faces.size()) {
            return true;
        }
        for (int c = 0; c < COLOURS; ++c) {
            if (fits(f, c)) {
                colour[f] = c;
                if (self(self, f + 1)) {
                    return true;
                }
            }
        }
        colour[f] = -1;
        return false;
    };
    solve(solve, 0);

    w.material(shade("core", 0.55f, 0.58f, 0.66f));
    const char* spikes[COLOURS] = {"spike_red", "spike_yellow", "spike_cyan"};
    w.material(shade(spikes[0], 0.95f, 0.25f, 0.25f));
    w.material(shade(spikes[1], 0.98f, 0.85f, 0.2f));
    w.material(shade(spikes[2], 0.2f, 0.85f, 0.95f));

    auto base_of = [&](const std::array<int, 3>& f) {
        const Vec3 m = centroid({v[f[0]], v[f[1]], v[f[2]]});
        std::array<Vec3, 3> inner;
        for (int i = 0; i < 3; ++i) {
            inner[i] = m + (v[f[i]] - m) * BASE;
        }
        return inner;
    };

    w.part("piikit");
    w.group("core", "core");
    for (const auto& f : faces) {
        const std::array<Vec3, 3> inner = base_of(f);
        const Vec3 out = centroid({v[f[0]], v[f[1]], v[f[2]]});
        for (int i = 0; i < 3; ++i) {
            const int j = (i + 1) % 3;
            flat_face(w, {v[f[i]], v[f[j]], inner[j], inner[i]}, out);
        }
    }
    for (int c = 0; c < COLOURS; ++c) {
        w.group(spikes[c], spikes[c]);
        for (size_t n = 0; n < faces.size(); ++n) {
            if (colour[n] != c) {
                continue;
            }
            const std::array<Vec3, 3> inner = base_of(faces[n]);
            const Vec3 tip = normalised(centroid({inner[0], inner[1], inner[2]})) * TIP;
            for (int i = 0; i < 3; ++i) {
                const std::vector<Vec3> side = {inner[i], inner[(i + 1) % 3], tip};
                flat_face(w, side, centroid(side));
            }
        }
    }
}

// A spur gear: twelve tapered teeth around a disc 0.14 thick, with a raised
// hub and an axle cap on both faces. Tips reach radius 0.56.
void build_gear(DumpWriter& w) {
    constexpr int TEETH = 12;
    constexpr double TIP = 0.56;
    constexpr double ROOT = 0.44;
    constexpr double HUB = 0.15;
    constexpr double AXLE = 0.06;
    constexpr double DISC_Z = 0.07;  // half the disc's thickness
    constexpr double HUB_Z = 0.12;   // half the hub's length
    // Within one tooth's turn: the tooth rises over the first half, the
    // second half is the gap at the root. Fractions of a tooth's turn:
    constexpr double TIP_START = 0.1, TIP_END = 0.4, BASE_END = 0.5;
    constexpr int RING = 2 * TEETH;  // the disc's inner and root rings, 15 degrees apart

    w.material(shade("steel", 0.45f, 0.62f, 0.9f));
    w.material(shade("gold", 0.98f, 0.78f, 0.25f));
    w.material(shade("copper", 0.9f, 0.45f, 0.18f));
    w.material(shade("red", 0.9f, 0.22f, 0.28f));
    w.material(shade("silver", 0.8f, 0.8f, 0.84f));

    auto tooth_turns = [&](int t, double fraction) { return (t + fraction) / TEETH; };
    auto ring_turns = [&](int j) { return static_cast<double>(j) / RING; };

    w.part("ratas");
    w.group("disc", "steel");
    for (double z : {DISC_Z, -DISC_Z}) {
        for (int j = 0; j < RING; ++j) {
            const double a = ring_turns(j), b = ring_turns(j + 1);
            flat_face(
                w, {on_circle(HUB, a, z), on_circle(ROOT, a, z), on_circle(ROOT, b, z), on_circle(HUB, b, z)},
                {0, 0, z});
        }
    }
    w.group("teeth", "gold");
    for (double z : {DISC_Z, -DISC_Z}) {
        for (int t = 0; t < TEETH; ++t) {
            flat_face(
                w,
                {on_circle(ROOT, tooth_turns(t, 0.0), z), on_circle(TIP, tooth_turns(t, TIP_START), z),
                 on_circle(TIP, tooth_turns(t, TIP_END), z), on_circle(ROOT, tooth_turns(t, BASE_END), z)},
                {0, 0, z});
        }
    }
    w.group("rim", "copper");
    for (int t = 0; t < TEETH; ++t) {
        // The outline of one tooth and its gap, walked counter-clockwise.
        const Vec3 outline[] = {
            on_circle(ROOT, tooth_turns(t, 0.0), 0.0), on_circle(TIP, tooth_turns(t, TIP_START), 0.0),
            on_circle(TIP, tooth_turns(t, TIP_END), 0.0), on_circle(ROOT, tooth_turns(t, BASE_END), 0.0),
            on_circle(ROOT, tooth_turns(t, 1.0), 0.0)};
        for (int i = 0; i < 4; ++i) {
            const Vec3 p = outline[i], q = outline[i + 1];
            const Vec3 lift{0.0, 0.0, DISC_Z};
            // Outward is to the right of a counter-clockwise walk.
            flat_face(w, {p + lift, p - lift, q - lift, q + lift}, {q.y - p.y, p.x - q.x, 0.0});
        }
    }
    w.group("hub", "red");
    for (double sign : {1.0, -1.0}) {
        for (int j = 0; j < RING; ++j) {
            const double a = ring_turns(j), b = ring_turns(j + 1);
            const Vec3 na = on_circle(1.0, a, 0.0), nb = on_circle(1.0, b, 0.0);
            smooth_face(w,
                        {on_circle(HUB, a, sign * DISC_Z), on_circle(HUB, b, sign * DISC_Z),
                         on_circle(HUB, b, sign * HUB_Z), on_circle(HUB, a, sign * HUB_Z)},
                        {na, nb, nb, na});
            flat_face(w,
                      {on_circle(HUB, a, sign * HUB_Z), on_circle(HUB, b, sign * HUB_Z),
                       on_circle(AXLE, b, sign * HUB_Z), on_circle(AXLE, a, sign * HUB_Z)},
                      {0, 0, sign});
        }
    }
    w.group("axle", "silver");
    for (double sign : {1.0, -1.0}) {
        std::vector<Vec3> cap;
        for (int j = 0; j < RING; ++j) {
            cap.push_back(on_circle(AXLE, ring_turns(j), sign * HUB_Z));
        }
        flat_face(w, cap, {0, 0, sign});
    }
    w.part("pivot_ratas");
}

}  // namespace meshgen
