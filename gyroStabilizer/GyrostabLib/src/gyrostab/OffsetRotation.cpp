#include "gyrostab/OffsetRotation.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace vel {
namespace Stabilizer {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kDegToRad = kPi / 180.0;
constexpr const char* kFormatError = "inproper offset format input, please check offset.";

Eigen::Quaterniond Xyzw(double x, double y, double z, double w) { return Eigen::Quaterniond(w, x, y, z); }

Eigen::Quaterniond AxisTurn(double angle, const Eigen::Vector3d& axis) {
    return Eigen::Quaterniond(Eigen::AngleAxisd(angle, axis));
}

// E(h): the lens orientation of its offset angles.
Eigen::Quaterniond LensOrientation(const std::vector<double>& values, int first) {
    return OffsetAnglesToQuaternion(Eigen::Vector3d(values[first + 3], values[first + 4], values[first + 5]),
                                    Eigen::Quaterniond::Identity());
}

void SetAngles(std::vector<double>& values, int first, const Eigen::Vector3d& angles) {
    values[first + 3] = angles.x();
    values[first + 4] = angles.y();
    values[first + 5] = angles.z();
}

void AppendValue(std::string& out, const char* format, double v) {
    char text[64];
    std::snprintf(text, sizeof(text), format, v);
    out += '_';
    out += text;
}

void AppendRounded(std::string& out, double v) {
    // Adding 0 turns a rounded -0 into 0.
    AppendValue(out, "%.0f", std::round(v) + 0.0);
}

// The lens parameters with 6 significant digits, then its angles with 12.
void AppendLensHead(std::string& out, const std::vector<double>& values, size_t first) {
    for (size_t k = 0; k < 3; ++k) AppendValue(out, "%.6g", values[first + k]);
    for (size_t k = 3; k < 6; ++k) AppendValue(out, "%.12g", values[first + k]);
}

// The lens count and the values after it, each value behind one separator character; the first
// value that does not parse ends the list.
bool ParseOffsetText(const std::string& text, int& count, std::vector<double>& values) {
    const char* p = text.c_str();
    char* end = nullptr;
    errno = 0;
    const long n = std::strtol(p, &end, 10);
    if (end == p || errno == ERANGE) return false;
    count = static_cast<int>(n);
    p = end;
    while (*p != '\0') {
        ++p;  // the separator
        const double v = std::strtod(p, &end);
        if (end == p) break;
        values.push_back(v);
        p = end;
    }
    return true;
}

}  // namespace

Eigen::Quaterniond OffsetAnglesToQuaternion(const Eigen::Vector3d& h, const Eigen::Quaterniond& p) {
    const double u = h.y() * kDegToRad + kPi / 2;
    const double v = h.x() * kDegToRad;
    const double t = h.z() * kDegToRad;
    return AxisTurn(u, Eigen::Vector3d::UnitY()) * AxisTurn(v, Eigen::Vector3d::UnitZ()) *
           AxisTurn(t, Eigen::Vector3d::UnitX()) * p;
}

Eigen::Vector3d OffsetAnglesOf(const Eigen::Quaterniond& a, const Eigen::Quaterniond& b) {
    const Eigen::Matrix3d r = (a * b.conjugate()).toRotationMatrix();
    double alpha = std::atan2(r(2, 0), r(0, 0));
    double n = std::sqrt(r(1, 1) * r(1, 1) + r(1, 2) * r(1, 2));
    if (alpha > 0) {
        alpha -= kPi;
        n = -n;
    }
    const double beta = std::atan2(-r(1, 0), n);
    const double sa = std::sin(alpha);
    const double ca = std::cos(alpha);
    const double gamma = std::atan2(sa * r(0, 1) - ca * r(2, 1), ca * r(2, 2) - sa * r(0, 2));
    return Eigen::Vector3d(beta, -alpha - kPi / 2, gamma) * (180.0 / kPi);
}

std::string FormatOffsetText(int lensCount, const std::vector<double>& values, int blockLength) {
    if (lensCount < 0 || blockLength < 6 ||
        values.size() < static_cast<size_t>(lensCount) * static_cast<size_t>(blockLength))
        throw std::runtime_error(kFormatError);
    std::string out = std::to_string(lensCount);
    const size_t blocks = static_cast<size_t>(lensCount) * static_cast<size_t>(blockLength);
    for (int lens = 0; lens < lensCount; ++lens) AppendLensHead(out, values, static_cast<size_t>(lens) * blockLength);
    for (size_t k = blocks; k < values.size(); ++k) AppendValue(out, "%.12g", values[k]);
    return out;
}

std::string RotateOffsetText(const std::string& text, int option, const Eigen::Quaterniond& q) {
    int count = 0;
    std::vector<double> values;
    if (!ParseOffsetText(text, count, values)) throw std::runtime_error(kFormatError);
    if (count != 1 && count != 2 && count != 6) throw std::runtime_error(kFormatError);

    int blockLength = 6;
    if (count == 6) {
        const size_t total = values.size() + 1;  // the count is one of the values
        blockLength = (total == 12u * count + 1 && total != 9u * count + 1) ? 12 : 9;
    }
    // A short list or an unknown reference lens would read past the blocks.
    if (values.size() < static_cast<size_t>(count) * blockLength) throw std::runtime_error(kFormatError);
    if (count == 6 && (option < 0 || option > 5)) throw std::runtime_error(kFormatError);

    const Eigen::Quaterniond turnBack = q.conjugate();
    const Eigen::Quaterniond halfTurnZ = Xyzw(0, 0, 1, 0);
    const Eigen::Quaterniond halfTurnZBack = Xyzw(0, 0, -1, 0);

    if (count == 1) {
        SetAngles(values, 0, OffsetAnglesOf(turnBack, Eigen::Quaterniond::Identity()));
        std::string out = std::to_string(count);
        AppendLensHead(out, values, 0);
        for (size_t k = 6; k < values.size(); ++k) AppendRounded(out, values[k]);
        return out;
    }

    if (count == 2) {
        const Eigen::Quaterniond q0 = LensOrientation(values, 0);
        const Eigen::Quaterniond q1 = LensOrientation(values, 6) * halfTurnZ;
        const Eigen::Quaterniond id = Eigen::Quaterniond::Identity();
        if (option != 0) {
            SetAngles(values, 0, OffsetAnglesOf(turnBack, id));
            SetAngles(values, 6, OffsetAnglesOf(q0 * q1.conjugate() * turnBack * halfTurnZ.conjugate(), id));
        } else {
            SetAngles(values, 6, OffsetAnglesOf(turnBack * halfTurnZBack, id));
            SetAngles(values, 0,
                      OffsetAnglesOf(q1 * q0.conjugate() * turnBack * halfTurnZBack * halfTurnZ.conjugate(), id));
        }
        return FormatOffsetText(count, values, 6);
    }

    // Six lenses: the reference lens k and a turn of k * 60 degrees about z.
    const double half = option * kPi / 6;
    const Eigen::Quaterniond qz = Xyzw(0, 0, std::sin(half), std::cos(half));
    std::vector<Eigen::Quaterniond> lenses;
    for (int i = 0; i < count; ++i) lenses.push_back(LensOrientation(values, i * blockLength));
    const Eigen::Quaterniond reference = lenses[option];
    for (int i = 0; i < count; ++i) {
        SetAngles(values, i * blockLength,
                  OffsetAnglesOf(lenses[i] * reference.conjugate() * turnBack * qz.conjugate(),
                                 Eigen::Quaterniond::Identity()));
    }
    std::string out = std::to_string(count);
    for (int i = 0; i < count; ++i) {
        const size_t first = static_cast<size_t>(i) * blockLength;
        AppendLensHead(out, values, first);
        for (size_t k = first + 6; k < first + blockLength; ++k) AppendRounded(out, values[k]);
    }
    for (size_t k = static_cast<size_t>(count) * blockLength; k < values.size(); ++k) AppendRounded(out, values[k]);
    return out;
}

}  // namespace Stabilizer
}  // namespace vel
