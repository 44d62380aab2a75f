/*
 * Fills lookup tables that tell, for each output pixel, where to read in the source image, for
 * cube and pyramid layouts made from an equirectangular panorama and the reverse. The two forward
 * fills place a point on the solid for a layout pixel, turn it and store its longitude and polar
 * angle. The two reverse fills turn the direction of a panorama cell, find the face it passes
 * through and store the position in the layout. Each reverse formula inverts the matching forward
 * one, so a change to a face's placement has to be made in both. The build functions allocate a
 * table and call the fill.
 */
#include "calibration_driver/RemapTables.h"

#include <cmath>
#include <cstddef>

#include "marker_stitcher/SphereGeometry.h"

namespace vel {

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kPi = 3.1415927f;

struct Vec {
    float x, y, z;
};

// A null matrix returns the vector as it is; otherwise the nine floats are read row by row.
Vec turn(const float* m, Vec p) {
    if (!m) return p;
    return {m[0] * p.x + m[1] * p.y + m[2] * p.z, m[3] * p.x + m[4] * p.y + m[5] * p.z,
            m[6] * p.x + m[7] * p.y + m[8] * p.z};
}

float* entry(float* table, int w, int row, int col) {
    // Widened to size_t before multiplying, so large tables don't overflow int. With w = 4, row 1
    // and column 2 start at float (4 + 2) * 2 = 12.
    return table + (static_cast<size_t>(row) * static_cast<size_t>(w) + static_cast<size_t>(col)) * 2;
}

// Equirectangular position of a direction: polar angle 0 (+Z) on the top row, longitude growing
// with the column from +X towards −Y.
void storeEquirect(float* out, Vec d, int srcW, int srcH, int flag) {
    // Points on the cube or pyramid are not unit vectors, and acos below needs z / l within −1 …
    // 1.
    const float l = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // −Y gives a quarter turn, u = 0.25; +Y gives −0.25, which the next line wraps to 0.75.
    float u = std::atan2(-d.y / l, d.x / l) / kTwoPi;
    if (u < 0) u += 1;
    const float v = std::acos(d.z / l) / kPi;
    if (flag == 1) {
        out[0] = u;
        out[1] = v;
    } else {
        // Scaled by size − 1 so that fraction 1 falls on the last pixel: with srcW = 101, u = 0.25
        // gives x = 25.
        out[0] = static_cast<float>(srcW - 1) * u;
        out[1] = static_cast<float>(srcH - 1) * v;
    }
}

// The flag test differs from storeEquirect's: a flag of 2 gives fractions here but pixels there.
void storeLayout(float* out, float u, float v, int srcW, int srcH, int flag) {
    if (flag == 0) {
        out[0] = static_cast<float>(srcW - 1) * u;
        out[1] = static_cast<float>(srcH - 1) * v;
    } else {
        out[0] = u;
        out[1] = v;
    }
}

// The unit direction of equirectangular cell (θ, φ), turned.
Vec sphereDirection(const float* m, float theta, float phi) {
    // θ runs down from +Z and φ turns from +X towards +Y; callers let φ fall with the column to
    // get the longitude direction of storeEquirect.
    Vec d = turn(m, {std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta)});
    // Normalised again after the turn, so a matrix that also scales does no harm to the direction.
    const float l = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    return {d.x / l, d.y / l, d.z / l};
}

// The pyramid: base corners P1 … P4 at x = −1/tan 45°, apex A.
struct Pyramid {
    // Must stay the first member: initialisers run in declaration order and the corners below use
    // c. Seen along x, the corners are the tips of the diamond |y| + |z| = 1.
    float c = -1.0f / std::tan(45.0f * kPi / 180.0f);
    float p1[3] = {c, 0, 1}, p2[3] = {c, -1, 0}, p3[3] = {c, 1, 0}, p4[3] = {c, 0, -1};
    float a[3] = {0.5f, 0, 0};
};

std::unique_ptr<float[]> allocate(int w, int h) {
    // The trailing () zeroes the table, so entries that a fill skips read as 0, 0.
    return std::unique_ptr<float[]>(new float[static_cast<size_t>(w) * static_cast<size_t>(h) * 2]());
}

}  // namespace

void fillCubeFromEquirectMap(float* table, int srcW, int srcH, int w, int h, const float* rotation, int flag) {
    // Faces are n pixels wide, so columns from 3n on are not written: w = 100 gives n = 33 and
    // leaves column 99 alone.
    const int n = w / 3;
    if (n <= 0) return;
    struct Face {
        int column, row;
        Vec (*point)(float s, float t);
    };
    // Each function places (s, t) on its face of the cube from −1 to 1, with s growing to the
    // right and t growing upwards. The signs fix how a face is turned in the layout, and
    // fillEquirectFromCubeMap repeats them.
    static const Face faces[6] = {
        {0, 0, [](float s, float t) { return Vec{s, 1, t}; }},  {1, 0, [](float s, float t) { return Vec{-s, -1, t}; }},
        {2, 0, [](float s, float t) { return Vec{t, s, 1}; }},  {0, 1, [](float s, float t) { return Vec{-t, s, -1}; }},
        {1, 1, [](float s, float t) { return Vec{-1, s, t}; }}, {2, 1, [](float s, float t) { return Vec{1, -s, t}; }}};
    const float fn = static_cast<float>(n);
    for (const Face& face : faces)
        for (int b = 0; b < n && face.row * n + b < h; ++b) {
            // Samples sit on the top and left edge of each cell: for n = 4, t takes 1, 0.5, 0,
            // −0.5 and s takes −1, −0.5, 0, 0.5.
            const float t = static_cast<float>(n - 2 * b) / fn;
            for (int a = 0; a < n; ++a) {
                const float s = static_cast<float>(2 * a - n) / fn;
                storeEquirect(entry(table, w, face.row * n + b, face.column * n + a), turn(rotation, face.point(s, t)),
                              srcW, srcH, flag);
            }
        }
}

void fillEquirectFromCubeMap(float* table, int srcW, int srcH, int w, int h, const float* rotation, int flag) {
    for (int i = 0; i < h; ++i) {
        const float theta = static_cast<float>((i + 0.5) * kPi / (h - 1));
        for (int j = 0; j < w; ++j) {
            // φ falls as the column grows, because storeEquirect's longitude grows towards −Y.
            const float phi = static_cast<float>(kTwoPi - (j + 0.5) * kTwoPi / (w - 1));
            const Vec d = sphereDirection(rotation, theta, phi);
            const float ax = std::fabs(d.x), ay = std::fabs(d.y), az = std::fabs(d.z);
            float u, v;
            // The largest component names the face, and dividing by it puts the other two in −1 …
            // 1. Ties go to Y first, then Z, then X, so a direction on an edge gets just one face.
            if (ay >= ax && ay >= az) {
                if (d.y > 0) {
                    // Three faces of width 2 span u, hence the 6, and two span v, hence the 4.
                    // Direction (0.5, 1, 0) gives u = 1.5 / 6 = 0.25 and v = 0.25, inside the top
                    // left face.
                    u = (d.x / d.y + 1) / 6;
                    v = (1 - d.z / d.y) / 4;
                } else {
                    // d.y is negative here, so d.x / d.y already carries the sign flip of this
                    // face's s = −x. The other negative faces use the same trick.
                    u = (d.x / d.y + 3) / 6;
                    v = (d.z / d.y + 1) / 4;
                }
            } else if (az >= ax && az >= ay) {
                if (d.z > 0) {
                    u = (d.y / d.z + 5) / 6;
                    v = (1 - d.x / d.z) / 4;
                } else {
                    u = (1 - d.y / d.z) / 6;
                    v = (3 - d.x / d.z) / 4;
                }
            } else if (d.x >= 0) {
                u = (5 - d.y / d.x) / 6;
                v = (3 - d.z / d.x) / 4;
            } else {
                u = (3 - d.y / d.x) / 6;
                v = (3 + d.z / d.x) / 4;
            }
            storeLayout(entry(table, w, i, j), u, v, srcW, srcH, flag);
        }
    }
}

void fillPyramidFromEquirectMap(float* table, int srcW, int srcH, int w, int h, const float* rotation, int flag) {
    const Pyramid p;
    float f12[4], f13[4], f24[4], f34[4];
    planeFromPoints(p.p1, p.p2, p.a, f12);
    planeFromPoints(p.p1, p.p3, p.a, f13);
    planeFromPoints(p.p2, p.p4, p.a, f24);
    planeFromPoints(p.p3, p.p4, p.a, f34);
    // The layout is a square of side w; rows from w on are left unwritten when h is larger.
    const int n = w / 2;
    const float g = static_cast<float>(w - 1);
    for (int i = 0; i < w && i < h; ++i)
        for (int j = 0; j < w; ++j) {
            const float fi = static_cast<float>(i), fj = static_cast<float>(j);
            // Taken as a base pixel first: y runs from −1 to 1 across and z from 1 to −1 down. The
            // corner tests below override this outside the diamond.
            Vec q{p.c, 2 * fj / g - 1, 1 - 2 * fi / g};
            const float* side = nullptr;
            // In each corner of the image lies the apex, with y = z = 0, and the fold to the base
            // is the diagonal. With w = 101, pixel i = 10, j = 20 gets y = −0.2 and z = 0.4, and
            // the side's plane then gives x = 0.5 − 1.5 * 0.6 = −0.4.
            if (i < n && j < n && i + j < n) {
                side = f12;
                q.y = -2 * fi / g;
                q.z = 2 * fj / g;
            } else if (i < n && j >= n && i < j - n) {
                side = f13;
                q.y = 2 * fi / g;
                q.z = 2 - 2 * fj / g;
            } else if (i >= n && j < n && i > n + j) {
                side = f24;
                q.y = 2 * fi / g - 2;
                q.z = -2 * fj / g;
            } else if (i >= n && j >= n && i + j > (3 * w) / 2) {
                side = f34;
                q.y = 2 - 2 * fi / g;
                q.z = 2 * fj / g - 2;
            }
            // Needs y and z already set, as x is solved from them; base pixels have no side and
            // keep x = c.
            if (side) planeSolveX(q.x, q.y, q.z, side);
            storeEquirect(entry(table, w, i, j), turn(rotation, q), srcW, srcH, flag);
        }
}

void fillEquirectFromPyramidMap(float* table, int srcW, int srcH, int w, int h, const float* rotation, int flag) {
    const Pyramid p;
    const float o[3] = {0, 0, 0};
    float e12[4], e24[4], e34[4], e13[4], s1[4], s2[4], s3[4], s4[4], f12[4], f13[4], f24[4], f34[4];
    // Planes through the centre o cut space into wedges: the e planes hold the base edges and the
    // s planes run through a corner and the apex. The f planes are the sides themselves. The signs
    // tested below belong to these point orders, so change neither alone.
    planeFromPoints(o, p.p1, p.p2, e12);
    planeFromPoints(o, p.p2, p.p4, e24);
    planeFromPoints(o, p.p3, p.p4, e34);
    planeFromPoints(o, p.p1, p.p3, e13);
    planeFromPoints(o, p.p1, p.a, s1);
    planeFromPoints(o, p.p2, p.a, s2);
    planeFromPoints(o, p.p3, p.a, s3);
    planeFromPoints(o, p.p4, p.a, s4);
    planeFromPoints(p.p1, p.p2, p.a, f12);
    planeFromPoints(p.p1, p.p3, p.a, f13);
    planeFromPoints(p.p2, p.p4, p.a, f24);
    planeFromPoints(p.p3, p.p4, p.a, f34);
    for (int i = 0; i < h; ++i) {
        const float theta = static_cast<float>(i * static_cast<double>(kPi) / h);
        for (int j = 0; j < w; ++j) {
            const float phi = kTwoPi - static_cast<float>(j) * kTwoPi / static_cast<float>(w);
            const Vec d = sphereDirection(rotation, theta, phi);
            auto value = [&d](const float* plane) { return planeValue(d.x, d.y, d.z, plane); };
            // Stretches a copy of the direction until it meets the side's plane; the h inside is
            // that point, not the table height.
            auto hit = [&d](const float* plane) {
                Vec h = d;
                scaleOntoPlane(h.x, h.y, h.z, plane);
                return h;
            };
            float u, v;
            if (value(e12) <= 0 && value(e24) <= 0 && value(e34) >= 0 && value(e13) >= 0) {
                // The direction is scaled to the base plane x = c, which also cancels its length:
                // y / x = −0.5 with c = −1 gives u = 0.75.
                u = (d.y * p.c / d.x + 1) / 2;
                v = (1 - d.z * p.c / d.x) / 2;
            } else if (value(e12) >= 0 && value(s1) <= 0 && value(s2) >= 0) {
                const Vec q = hit(f12);
                // Inverts the corner formulas of fillPyramidFromEquirectMap, where z = 2j / g and
                // y = −2i / g; the next three branches do the same for their corners.
                u = q.z / 2;
                v = -q.y / 2;
            } else if (value(e13) <= 0 && value(s1) >= 0 && value(s3) <= 0) {
                const Vec q = hit(f13);
                u = (2 - q.z) / 2;
                v = q.y / 2;
            } else if (value(e24) >= 0 && value(s2) <= 0 && value(s4) >= 0) {
                const Vec q = hit(f24);
                u = -q.z / 2;
                v = (q.y + 2) / 2;
            } else if (value(e34) <= 0 && value(s3) >= 0 && value(s4) <= 0) {
                const Vec q = hit(f34);
                u = (q.z + 2) / 2;
                v = (2 - q.y) / 2;
            } else {
                // The entry keeps what it held: 0, 0 in a table from the build function, the
                // caller's values otherwise.
                continue;
            }
            storeLayout(entry(table, w, i, j), u, v, srcW, srcH, flag);
        }
    }
}

// The caller owns the table, w * h * 2 floats. Cells outside the six faces stay 0.
std::unique_ptr<float[]> buildCubeFromEquirectMap(int srcW, int srcH, int w, int h, const float* rotation, int flag) {
    auto table = allocate(w, h);
    fillCubeFromEquirectMap(table.get(), srcW, srcH, w, h, rotation, flag);
    return table;
}

std::unique_ptr<float[]> buildEquirectFromCubeMap(int srcW, int srcH, int w, int h, const float* rotation, int flag) {
    auto table = allocate(w, h);
    fillEquirectFromCubeMap(table.get(), srcW, srcH, w, h, rotation, flag);
    return table;
}

std::unique_ptr<float[]> buildPyramidFromEquirectMap(int srcW, int srcH, int w, int h, const float* rotation,
                                                     int flag) {
    auto table = allocate(w, h);
    fillPyramidFromEquirectMap(table.get(), srcW, srcH, w, h, rotation, flag);
    return table;
}

std::unique_ptr<float[]> buildEquirectFromPyramidMap(int srcW, int srcH, int w, int h, const float* rotation,
                                                     int flag) {
    auto table = allocate(w, h);
    fillEquirectFromPyramidMap(table.get(), srcW, srcH, w, h, rotation, flag);
    return table;
}

}  // namespace vel
