// Small vector arithmetic for building meshes, and a sine and cosine that give
// the same bits on every build.
#pragma once

#include <cmath>
#include <vector>

namespace meshgen {

struct Vec3 {
    double x, y, z;
};

inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator-(Vec3 a) { return {-a.x, -a.y, -a.z}; }
inline Vec3 operator*(Vec3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline double dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double length(Vec3 a) { return std::sqrt(dot(a, a)); }  // sqrt is exactly rounded by IEEE
inline Vec3 normalised(Vec3 a) { return a * (1.0 / length(a)); }

// Mean of the corners.
Vec3 centroid(const std::vector<Vec3>& corners);

// Newell's normal of a polygon: its direction follows the winding
// (counter-clockwise seen from the side it points to), its length is twice the area.
Vec3 newell_normal(const std::vector<Vec3>& corners);

struct SinCos {
    double sin, cos;
};

// Sine and cosine of `turns` full turns, from a fixed series using only the
// four IEEE operations, so the mesh files do not depend on the C library's
// trigonometry or on what the compiler folds at build time.
SinCos turn_sin_cos(double turns);

// The point at `turns` on a circle of `radius` about the z axis, at height z.
Vec3 on_circle(double radius, double turns, double z);

}  // namespace meshgen
