/*
 * Paints a still panorama once from a colour function of direction, then answers colour queries
 * for any direction and time from it. The constructor fills picture_ through DirectionAt and
 * StillColour; Sample finds the place with PositionOf, the inverse mapping, and lays the moving
 * element on top. Render calls Sample for each pixel of a panorama of any size. Directions have to
 * be unit vectors, since angles are taken straight from their components and dot products.
 */
#include "footage/Scene.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace vel_testing {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180.0;

// Rises from 0 at e0 to 1 at e1 with flat ends; e0 must be below e1. SmoothStep(8, 10, 8.5) has t
// = 0.25 and gives 0.0625 * 2.5 = 0.156.
double SmoothStep(double e0, double e1, double x) {
    const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// Octant colours by (x > 0, y > 0, z > 0) as bits 0, 1, 2.
const float kOctant[8][3] = {
    {70, 90, 150},  {150, 80, 70},  {90, 160, 110},  {190, 170, 80},
    {120, 70, 140}, {80, 140, 160}, {170, 120, 150}, {200, 200, 190},
};

// `axis` and `towards` have to be perpendicular unit vectors, or the dot would not sit at its
// intended angle. Being off centre, the dot makes a turn about the axis visible.
struct Mark {
    Eigen::Vector3d axis;
    Eigen::Vector3d towards;  // where the small dot sits
    float colour[3];
    float dot[3];
};

const Mark kMarks[6] = {
    {{1, 0, 0}, {0, 1, 0}, {230, 40, 40}, {255, 255, 255}}, {{-1, 0, 0}, {0, 1, 0}, {40, 220, 220}, {0, 0, 0}},
    {{0, 1, 0}, {1, 0, 0}, {250, 250, 250}, {230, 40, 40}}, {{0, -1, 0}, {1, 0, 0}, {20, 20, 20}, {40, 220, 220}},
    {{0, 0, 1}, {0, 1, 0}, {40, 60, 230}, {250, 250, 60}},  {{0, 0, -1}, {0, 1, 0}, {250, 250, 60}, {40, 60, 230}},
};

void Blend(float out[3], const float colour[3], double alpha) {
    for (int c = 0; c < 3; ++c) out[c] = float(out[c] + (colour[c] - out[c]) * alpha);
}

// Soft disc of angular radius `radius` (degrees) around `centre`.
double Disc(const Eigen::Vector3d& d, const Eigen::Vector3d& centre, double radius, double edge) {
    // Rounding can push the dot product just past 1, where acos gives NaN, hence the clamp. The
    // result is 1 up to radius - edge, one half at the radius and 0 from radius + edge.
    const double angle = std::acos(std::clamp(d.dot(centre), -1.0, 1.0)) / kDeg;
    return 1.0 - SmoothStep(radius - edge, radius + edge, angle);
}

}  // namespace

Scene::Scene(const SceneOptions& options) : options_(options) {
    if (options.width < 16 || options.height < 8) throw std::invalid_argument("scene picture too small");
    // Eight pixels of this picture in degrees, but at least 0.75: a width of 1920 gives 1.5, and
    // from 3840 on it stays at 0.75. StillColour reads this, so it is set before the painting
    // starts.
    texturePeriod_ = std::max(0.75, 8.0 * 360.0 / options.width);
    picture_ = Image(options.width, options.height);
    const int w = options.width;
    const int h = options.height;
    ParallelRows(h, 0, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            for (int x = 0; x < w; ++x) {
                // Four samples per pixel keep the lines and edges free of stair steps.
                float sum[3] = {0, 0, 0};
                for (int s = 0; s < 4; ++s) {
                    // The two bits of s choose the offsets 0.25 and 0.75 across and down the
                    // pixel.
                    const double u = (x + 0.25 + 0.5 * (s & 1)) / w;
                    const double v = (y + 0.25 + 0.5 * (s >> 1)) / h;
                    float c[3];
                    StillColour(DirectionAt(u, v), c);
                    for (int k = 0; k < 3; ++k) sum[k] += c[k];
                }
                uint8_t* p = picture_.Pixel(x, y);
                // The texture can brighten a colour past the range, for instance 200 * 1.35 = 270,
                // so clamping is needed.
                for (int k = 0; k < 3; ++k) p[k] = uint8_t(std::clamp(std::lround(sum[k] / 4), 0L, 255L));
            }
        }
    });
}

// v runs from +Y at 0 to -Y at 1. At v = 0.5, u = 0.5 gives -Z, u = 0.75 gives +X, and the left
// and right edges meet at +Z.
Eigen::Vector3d Scene::DirectionAt(double u, double v) {
    const double phi = kPi * v;
    const double theta = 1.5 * kPi - 2 * kPi * u;
    return {std::sin(phi) * std::cos(theta), std::cos(phi), -std::sin(phi) * std::sin(theta)};
}

// atan2 leaves u between 0.25 and 1.25, and subtracting the floor wraps it below 1. At the poles
// any u would do.
Eigen::Vector2d Scene::PositionOf(const Eigen::Vector3d& d) {
    const double v = std::acos(std::clamp(d.y(), -1.0, 1.0)) / kPi;
    const double theta = std::atan2(-d.z(), d.x());
    double u = (1.5 * kPi - theta) / (2 * kPi);
    u -= std::floor(u);
    return {u, v};
}

// The layers go on in order, octants, texture, grid lines and marks, so the marks cover the lines.
void Scene::StillColour(const Eigen::Vector3d& d, float out[3]) const {
    // Octants, blended over a degree on each side of the planes.
    const double w = std::sin(1.0 * kDeg);
    // A component of a unit vector is the sine of its angle from that plane, so w is one degree.
    // The eight weights formed from these add up to 1.
    const double s[3] = {SmoothStep(-w, w, d.x()), SmoothStep(-w, w, d.y()), SmoothStep(-w, w, d.z())};
    for (int c = 0; c < 3; ++c) out[c] = 0;
    for (int o = 0; o < 8; ++o) {
        double weight = 1;
        for (int a = 0; a < 3; ++a) weight *= (o >> a & 1) ? s[a] : 1 - s[a];
        for (int c = 0; c < 3; ++c) out[c] += float(kOctant[o][c] * weight);
    }
    const double lat = std::asin(std::clamp(d.y(), -1.0, 1.0)) / kDeg;
    const double lon = std::atan2(d.x(), -d.z()) / kDeg;

    // Fine texture near the seam plane z = 0.
    const double seamDistance = std::asin(std::clamp(std::abs(d.z()), 0.0, 1.0)) / kDeg;
    const double band = 1.0 - SmoothStep(8.0, 10.0, seamDistance);
    if (band > 0) {
        // The pattern repeats every texturePeriod_ degrees in both directions and changes
        // brightness by up to 35 percent.
        const double f = std::sin(lon * kPi / (texturePeriod_ * 0.5)) * std::sin(lat * kPi / (texturePeriod_ * 0.5));
        for (int c = 0; c < 3; ++c) out[c] = float(out[c] * (1.0 + 0.35 * band * f));
    }

    // Grid lines every 15 degrees, about half a degree wide.
    const double sigma = 0.25;
    const double dLat = std::abs(lat - 15.0 * std::round(lat / 15.0));
    // Meridians draw together towards the poles; the cosine turns the longitude difference into a
    // true angle, so the lines keep their width.
    const double dLon = std::abs(lon - 15.0 * std::round(lon / 15.0)) * std::cos(lat * kDeg);
    // Taking the larger value keeps crossings as dark as a single line.
    const double line = std::max(std::exp(-dLat * dLat / (sigma * sigma)), std::exp(-dLon * dLon / (sigma * sigma)));
    for (int c = 0; c < 3; ++c) out[c] = float(out[c] * (1.0 - 0.75 * line));

    for (const Mark& m : kMarks) {
        const double a = Disc(d, m.axis, 8.0, 0.4);
        if (a <= 0) continue;
        Blend(out, m.colour, a);
        // The dot reaches 5 + 2 + 0.4 = 7.4 degrees from the axis, inside the 7.6 degrees where
        // the mark is still solid.
        const Eigen::Vector3d dotCentre =
            (m.axis * std::cos(5.0 * kDeg) + m.towards * std::sin(5.0 * kDeg)).normalized();
        Blend(out, m.dot, Disc(d, dotCentre, 2.0, 0.4));
    }
}

// The element circles at a constant latitude of 15 degrees: a speed of 10 at t = 3 puts it at
// longitude 30.
Eigen::Vector3d Scene::ElementCentre(double t) const {
    const double lon = options_.elementSpeed * t * kDeg;
    const double lat = 15.0 * kDeg;
    // Longitude 0 is the panorama's centre (-Z), growing towards +X.
    return {std::cos(lat) * std::sin(lon), std::sin(lat), -std::cos(lat) * std::cos(lon)};
}

void Scene::AddElement(const Eigen::Vector3d& d, double t, float out[3]) const {
    if (!options_.movingElement) return;
    static const float kMagenta[3] = {240, 30, 220};
    static const float kWhite[3] = {255, 255, 255};
    const Eigen::Vector3d centre = ElementCentre(t);
    // A cheap way out for most directions. The white disc ends at 6.4 degrees, so a limit of 8
    // cuts nothing off.
    if (d.dot(centre) < std::cos(8.0 * kDeg)) return;
    // White goes first and the smaller magenta disc over it, which leaves a white rim.
    Blend(out, kWhite, Disc(d, centre, 6.0, 0.4));
    Blend(out, kMagenta, Disc(d, centre, 5.0, 0.4));
}

// The element is added here and is not part of picture_, so one stored picture serves all times.
void Scene::Sample(const Eigen::Vector3d& direction, double t, float out[3]) const {
    const Eigen::Vector2d uv = PositionOf(direction);
    SampleBilinear(picture_, uv.x() * picture_.width, uv.y() * picture_.height, true, out);
    AddElement(direction, t, out);
}

Image Scene::Render(int width, int height, double t, int threads) const {
    Image out(width, height);
    ParallelRows(height, threads, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            for (int x = 0; x < width; ++x) {
                float c[3];
                // Half a pixel is added to look through pixel centres: a width of 4 gives u =
                // 0.125, 0.375, 0.625 and 0.875.
                Sample(DirectionAt((x + 0.5) / width, (y + 0.5) / height), t, c);
                uint8_t* p = out.Pixel(x, y);
                for (int k = 0; k < 3; ++k) p[k] = uint8_t(std::clamp(std::lround(c[k]), 0L, 255L));
            }
        }
    });
    return out;
}

}  // namespace vel_testing
