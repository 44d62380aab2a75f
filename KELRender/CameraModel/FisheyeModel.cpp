#include "CameraModel/FisheyeModel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iomanip>
#include <sstream>
#include <stdexcept>

#include <glm/gtc/matrix_transform.hpp>

#include "llog/llog.h"

namespace kelrender {
namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;

bool Near(float a, float b) { return std::fabs(a - b) <= 1e-6f; }

// Truncates like a C cast, but only values an int can hold; anything else (NaN, 1e20) is refused
// instead of converted with undefined behaviour.
bool TruncateToInt(float value, int32_t* out) {
    const double d = value;
    if (!(d > -2147483649.0 && d < 2147483648.0)) return false;
    *out = static_cast<int32_t>(value);
    return true;
}

// The numbers after the lens count, as the text supplies them. Missing ones read as 0, so the
// count read from a file never sizes anything.
class OffsetNumbers {
public:
    // Reads at most `total` numbers; a separator other than '_' before `required` numbers were read
    // makes the text invalid, one after that ends the reading.
    bool Read(std::istringstream& in, int64_t total, int64_t required) {
        int state = ReadSeparator(in, 0, required);
        while (state == kGoOn && static_cast<int64_t>(values_.size()) < total) {
            in >> std::ws;
            if (in.peek() == std::char_traits<char>::eof()) return true;  // the text ended: the rest is 0
            float value = 0.0f;
            if (!(in >> value)) return false;
            values_.push_back(value);
            if (static_cast<int64_t>(values_.size()) == total) break;
            state = ReadSeparator(in, static_cast<int64_t>(values_.size()), required);
        }
        return state != kInvalid;
    }

    // v[k] of the text, k counted from 1 after the lens count.
    float At(int64_t k) const {
        return k >= 1 && k <= static_cast<int64_t>(values_.size()) ? values_[static_cast<size_t>(k - 1)] : 0.0f;
    }

private:
    static constexpr int kInvalid = -1;
    static constexpr int kStop = 0;
    static constexpr int kGoOn = 1;

    static int ReadSeparator(std::istringstream& in, int64_t numbersRead, int64_t required) {
        char c = 0;
        if (!(in >> c)) return kStop;
        if (c == '_') return kGoOn;
        return numbersRead < required ? kInvalid : kStop;
    }

    std::vector<float> values_;
};

// Larger than any picture a camera records or the render core's textures hold.
constexpr int32_t kLargestPictureSide = 65536;

std::string Number(double value) {
    std::ostringstream out;
    out << std::setprecision(9) << value;
    return out.str();
}

// An angle of the offset text: any reading of a turn, either way round.
bool WithinATurn(float degrees) { return std::isfinite(degrees) && std::fabs(degrees) <= 360.0f; }

// radius * P(theta) / P(fov / 2), so that the circle edge lies at exactly `radius`.
double RadiusAtDegrees(const FisheyeImageModel& l, double theta) {
    const auto poly = [&l](double t) { return (((double(l.c4) * t + l.c3) * t + l.c2) * t + l.c1) * t + l.c0; };
    return l.radius * poly(theta) / poly(l.fov * 0.5);
}

// What an offset text states before its lens code is looked up in the camera table.
struct OffsetReading {
    int64_t count = 0;
    OffsetNumbers numbers;
    int32_t code = 0;
    int32_t width = 0;
    int32_t height = 0;
};

bool ReadOffset(const std::string& text, bool log, OffsetReading* r) {
    std::istringstream in(text);
    int count = 0;
    const bool countRead = static_cast<bool>(in >> count);
    if (log) LLOG(INFO) << "lens count: " << count;
    if (!countRead || count < 1) return false;
    const int64_t n = count;
    r->count = n;
    if (!r->numbers.Read(in, 6 * n + 3, 6 * n + 2)) return false;
    if (!TruncateToInt(r->numbers.At(6 * n + 3), &r->code) || !TruncateToInt(r->numbers.At(6 * n + 1), &r->width) ||
        !TruncateToInt(r->numbers.At(6 * n + 2), &r->height)) {
        return false;
    }
    if (r->code == 0) r->code = FisheyeModel::kDefaultLensCode;
    return true;
}

// Lens j of the text, its record from the camera table.
FisheyeImageModel LensOf(const OffsetReading& r, int64_t j, const LensRecord& record) {
    FisheyeImageModel lens(record);
    lens.radius = r.numbers.At(6 * j + 1);
    lens.centerX = r.numbers.At(6 * j + 2);
    lens.centerY = r.numbers.At(6 * j + 3);
    lens.yaw = r.numbers.At(6 * j + 4);
    lens.pitch = r.numbers.At(6 * j + 5);
    lens.roll = r.numbers.At(6 * j + 6);
    lens.width = r.width;
    lens.height = r.height;
    return lens;
}

}  // namespace

FisheyeImageModel::FisheyeImageModel(const LensRecord& record) : LensRecord(record) {}

float FisheyeImageModel::RadiusAt(float theta) const { return static_cast<float>(RadiusAtDegrees(*this, theta)); }

void FisheyeImageModel::Project(const glm::vec3& direction, float& u, float& v) const {
    const double x = direction.x;
    const double y = direction.y;
    const double z = direction.z;
    const double theta = std::min(std::atan2(std::sqrt(x * x + y * y), z) * kDegreesPerRadian, fov * 0.5);
    const double phi = std::atan2(y, x);
    const double r = RadiusAtDegrees(*this, theta);
    u = static_cast<float>((std::cos(phi) * r + centerX) / static_cast<float>(width));
    v = static_cast<float>((std::sin(phi) * r + centerY) / static_cast<float>(height));
}

glm::mat4 FisheyeImageModel::RotateMatrix() const {
    LLOG(VERBOSE) << "pitch:" << pitch << ", yaw:" << yaw << ", rol:" << roll;
    glm::mat4 m(1.0f);
    m = glm::rotate(m, glm::radians(pitch + 90.0f), glm::vec3(0.0f, 1.0f, 0.0f));
    m = glm::rotate(m, glm::radians(yaw), glm::vec3(0.0f, 0.0f, 1.0f));
    m = glm::rotate(m, glm::radians(roll), glm::vec3(1.0f, 0.0f, 0.0f));
    return m;
}

std::string FisheyeImageModel::Fault() const {
    if (width <= 0 || height <= 0 || width > kLargestPictureSide || height > kLargestPictureSide) {
        return "picture size " + std::to_string(width) + "x" + std::to_string(height) + " is not a camera's";
    }
    const std::string picture = std::to_string(width) + "x" + std::to_string(height);
    // The circle at half the field of view: a fisheye's may be cut by the picture's edges, but it
    // is never wider than the whole picture.
    if (!(radius > 0.0f && radius <= float(std::max(width, height)))) {
        return "radius " + Number(radius) + " does not fit the " + picture + " picture";
    }
    // The centre may lie outside (a bullet-time band shows the lower halves of the circles), but
    // the circle meets the picture: the picture's nearest point lies within the radius.
    const double dx = std::max({0.0, -double(centerX), double(centerX) - width});
    const double dy = std::max({0.0, -double(centerY), double(centerY) - height});
    if (!(std::isfinite(centerX) && std::isfinite(centerY) && dx * dx + dy * dy <= double(radius) * radius)) {
        return "centre (" + Number(centerX) + ", " + Number(centerY) + ") puts the lens circle off the " + picture +
               " picture";
    }
    if (!(fov > 0.0f && fov <= 360.0f)) return "field of view " + Number(fov) + " is not a fisheye's";
    const struct {
        const char* name;
        float value;
    } angles[] = {{"yaw", yaw}, {"pitch", pitch}, {"roll", roll}};
    for (const auto& angle : angles) {
        if (!WithinATurn(angle.value)) return std::string(angle.name) + " " + Number(angle.value) + " is beyond a turn";
    }
    return {};
}

bool FisheyeImageModel::operator==(const FisheyeImageModel& o) const {
    return lensId == o.lensId && Near(centerX, o.centerX) && Near(centerY, o.centerY) && Near(radius, o.radius) &&
           Near(yaw, o.yaw) && Near(pitch, o.pitch) && Near(roll, o.roll) &&
           Near(static_cast<float>(width), static_cast<float>(o.width)) &&
           Near(static_cast<float>(height), static_cast<float>(o.height));
}

FisheyeModel::FisheyeModel(std::vector<FisheyeImageModel> lenses_, int32_t seamBlendAngle_)
    : lenses(std::move(lenses_)), seamBlendAngle(seamBlendAngle_) {}

FisheyeModel::FisheyeModel(std::vector<FisheyeImageModel> lenses_, int32_t seamBlendAngle_, int32_t lensCode)
    : lenses(std::move(lenses_)), lensId(lensCode & 0xff), cameraType(lensCode >> 8), seamBlendAngle(seamBlendAngle_) {}

bool FisheyeModel::ParseOffset(const std::string& text) {
    // Renders parse the same text for every frame: its lines once, while the text stays the same.
    thread_local std::string lastLogged;
    const bool log = text != lastLogged;
    if (log) {
        lastLogged = text;
        LLOG(VERBOSE) << "parse offset" << text;
    }
    OffsetReading r;
    if (!ReadOffset(text, log, &r)) return false;
    const int64_t n = r.count;
    const int32_t code = r.code;
    cameraType = code >> 8;
    lensId = code & 0xff;

    const LensGroup* group = VelmoCamera::LensGroupByLensType(code);
    if (group == nullptr || static_cast<int64_t>(group->lenses.size()) < n) {
        LLOG(WARNING) << "Unknown lens type " << lensId;
        return false;
    }

    std::vector<FisheyeImageModel> parsed;
    for (int64_t j = 0; j < n; ++j) {
        parsed.push_back(LensOf(r, j, group->lenses[static_cast<size_t>(j)]));
    }
    lenses = std::move(parsed);

    if (lenses.size() >= 2) {
        const int32_t first = lenses.front().lensId;
        const bool same = std::all_of(lenses.begin(), lenses.end(),
                                      [first](const FisheyeImageModel& l) { return l.lensId == first; });
        if (!same || first == -1) {
            LLOG(ERROR) << "lens have different type";
            return false;
        }
    }

    seamBlendAngle = static_cast<int32_t>(group->seamBlendAngle);
    blendTaper = group->blendTaper;
    mirror = group->mirror;
    return true;
}

std::string FisheyeModel::ToOffsetString() const {
    if (lenses.empty()) return {};
    char piece[256];
    std::string out;
    std::snprintf(piece, sizeof(piece), "%u_", static_cast<unsigned>(lenses.size()));
    out += piece;
    for (const FisheyeImageModel& l : lenses) {
        std::snprintf(piece, sizeof(piece), "%0.3f_%0.3f_%0.3f_%0.3f_%0.3f_%0.3f_", l.radius, l.centerX, l.centerY,
                      l.yaw, l.pitch, l.roll);
        out += piece;
    }
    std::snprintf(piece, sizeof(piece), "%d_%d_%d", lenses.front().width, lenses.front().height, LensCode());
    out += piece;
    return out;
}

std::shared_ptr<FisheyeModel> FisheyeModel::CreateFromOffset(const std::string& text) {
    if (text.empty()) return nullptr;
    auto model = std::make_shared<FisheyeModel>();
    if (!model->ParseOffset(text)) return nullptr;
    return model;
}

std::string FisheyeModel::Fault() const {
    if (lenses.empty()) return "no lenses";
    for (size_t i = 0; i < lenses.size(); ++i) {
        const std::string fault = lenses[i].Fault();
        if (!fault.empty()) return "lens " + std::to_string(i) + ": " + fault;
    }
    return {};
}

std::string FisheyeModel::OffsetFault(const std::string& text) {
    if (text.empty()) return "no lens offset";
    FisheyeModel model;
    if (!model.ParseOffset(text)) return "the lens offset does not read";
    return model.Fault();
}

int32_t FisheyeModel::UnknownLensCode(const std::string& text) {
    OffsetReading r;
    if (!ReadOffset(text, false, &r) || VelmoCamera::LensGroupByLensType(r.code) != nullptr) return 0;
    // Numbers a camera could have written: a wide lens of any maker stands in for the record.
    LensRecord standIn;
    standIn.lensId = r.code & 0xff;
    standIn.c1 = 1.0f;
    standIn.fov = 180.0f;
    for (int64_t j = 0; j < r.count; ++j) {
        if (!LensOf(r, j, standIn).Fault().empty()) return 0;
    }
    return r.code;
}

void FisheyeModel::ProjectLens0(const glm::vec3& direction, float& u, float& v) const {
    ProjectLens(0, direction, u, v);
}

void FisheyeModel::ProjectLens1(const glm::vec3& direction, float& u, float& v) const {
    ProjectLens(1, direction, u, v);
}

void FisheyeModel::ProjectLens(size_t index, const glm::vec3& direction, float& u, float& v) const {
    if (index >= lenses.size()) throw std::out_of_range("invalid vector<T> subscript");
    lenses[index].Project(direction, u, v);
}

}  // namespace kelrender
