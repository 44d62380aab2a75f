/*
 * Builds one table of camera models and accessory lens groups and answers lookups by lens code or
 * by name with pointers into it. A code is split into a lens id and a type byte; the cameras' own
 * groups are tried first, then the accessory groups, then the pairings of lens id 13 with type 4
 * or 11. Camera lookup and group lookup take these steps separately, so a change to one usually
 * has to be weighed in the other. The record found also settles a video's gyro delay and sweep.
 */
#include "CameraModel/VelmoCamera.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "llog/llog.h"

namespace kelrender {
namespace {

constexpr int32_t kArcLensId = 13;
constexpr int32_t kKiteTypeByte = 11;
constexpr int32_t kLegacyKiteTypeByte = 4;

// Calibration values written as m x 10^e are m times 10^e, both in single precision.
float Sci(float mantissa, int exponent) { return mantissa * std::pow(10.0f, static_cast<float>(exponent)); }

// Both lenses of a group get the same record, which is why matching the first lens is enough to
// identify a group.
LensGroup Group(int32_t cameraType, bool mirror, bool taper, double seam, const LensRecord& lens) {
    return LensGroup{cameraType, mirror, taper, seam, {lens, lens}};
}

// The matrix whose rows are given, so that M * (a, b, c) has the components row_i . (a, b, c).
glm::mat3 FromRows(const glm::vec3& r0, const glm::vec3& r1, const glm::vec3& r2) {
    // glm::mat3 takes its three vectors as columns, so the rows go in as columns and are then
    // transposed; without that, each matrix below would act as its transpose.
    return glm::transpose(glm::mat3(r0, r1, r2));
}

// Lookups hand out addresses of the elements, so neither vector may grow or shrink once the table
// is in use.
struct Table {
    std::vector<VelmoCamera> cameras;  // lookup order
    std::vector<LensGroup> extraGroups;

    const VelmoCamera& Named(const std::string& name) const {
        for (const VelmoCamera& c : cameras) {
            if (c.GetName() == name) return c;
        }
        LLOG_CHECK(false) << "camera table lacks " << name;
        return cameras.front();
    }
};

Table BuildTable() {
    const glm::mat3 identity(1.0f);
    // For a raw sample (1, 2, 3) this gives (-3, 1, 2), and cMinusAB gives (3, -1, 2).
    const glm::mat3 minusCAB = FromRows({0, 0, -1}, {1, 0, 0}, {0, 1, 0});        // (-c, a, b)
    const glm::mat3 cMinusAB = FromRows({0, 0, 1}, {-1, 0, 0}, {0, 1, 0});        // (c, -a, b)
    const glm::mat3 minusAMinusBC = FromRows({-1, 0, 0}, {0, -1, 0}, {0, 0, 1});  // (-a, -b, c)
    const glm::mat3 allMinus = FromRows({-1, 0, 0}, {0, -1, 0}, {0, 0, -1});      // (-a, -b, -c)

    // Sci(-2.8074f, -3) is about -0.0028074. The product is taken in float, so a plain decimal
    // literal in its place may differ in the last bit.
    const LensRecord arc{
        kArcLensId, Sci(-2.8074f, -3), Sci(2.4317f, -2), Sci(-5.045f, -5), Sci(1.1095f, -6), Sci(-8.8568f, -9), 210.0f};
    LensRecord kite = arc;
    kite.lensId = 32;

    // The Arc2 states its timing in its files and has these values by frame rate for files that do
    // not; the ARC has fixed ones; the others' frames sit on the gyro clock.
    const VideoTimingRule arc2Timing{true,
                                     {{97, 14.0f, 7.27f}, {57, 7.0f, 16.33f}, {48, 23.0f, 16.88f}, {0, 34.0f, 23.51f}}};
    const VideoTimingRule arcTiming{false, {{40, 3.0f, 15.5f}, {0, 3.0f, 31.0f}}};
    const VideoTimingRule none;
    // The Mica, the Mica S and the Wisp are drawn as whole pictures.
    const bool rowByRow = true;
    const bool wholePicture = false;

    Table t;
    // The cameras' lens ids all differ, so a code with type byte 0 finds one camera whatever the
    // order; if two shared an id, the earlier would win.
    t.cameras.emplace_back(
        "Velmora Arc2", Group(9, false, true, 18, {19, 0.0f, 0.024134f, -7.4557e-5f, 2.0846e-6f, -1.4576e-8f, 200.0f}),
        16, minusCAB, 1, arc2Timing, rowByRow);
    t.cameras.emplace_back("Velmora ARC", Group(5, true, true, 20, arc), 0, cMinusAB, 1, arcTiming, rowByRow);
    t.cameras.emplace_back(
        "Velmora Mica",
        Group(4, false, false, 25, {2, 0.0004f, 0.0192f, Sci(-7.897f, -6), Sci(-1.045f, -7), Sci(-2.494f, -9), 210.0f}),
        1, minusAMinusBC, 1, none, wholePicture);
    t.cameras.emplace_back("Velmora KITE", Group(4, false, true, 20, kite), 9, allMinus, 1, none, rowByRow);
    t.cameras.emplace_back(
        "Velmora Mica S",
        Group(4, false, false, 20, {16, 0.0f, 0.018393f, -2.1462e-5f, 4.0165e-7f, -3.7618e-9f, 210.0f}), 1,
        minusAMinusBC, 1, none, wholePicture);
    t.cameras.emplace_back(
        "Velmora Dot", Group(4, false, false, 10, {15, 0.0f, 0.018777f, 1.3379e-5f, -1.7029e-7f, -3.38e-9f, 197.0f}),
        129, identity, 1, none, rowByRow);
    t.cameras.emplace_back(
        "Velmora Wisp", Group(4, false, false, 10, {11, 0.0f, 0.0169f, -1.8189e-5f, 2.4828e-7f, -2.6403e-9f, 214.0f}),
        2, minusAMinusBC, 1, none, wholePicture);
    t.cameras.emplace_back(
        "Velmora 4K",
        Group(4, false, false, 30, {4, 0.0007f, 0.0183f, Sci(8.474f, -6), Sci(-5.955f, -7), Sci(1.014f, -9), 236.0f}),
        0, identity, 1, none, rowByRow);

    // Groups 0 to 3 are the protective cases, in the order the resolution code relies on: the
    // waterproof case of the ARC, that of the Arc2, the diving case in water, the diving case in air.
    t.extraGroups.push_back(
        Group(5, true, true, 20, {17, -0.0028074f, 0.024317f, -5.045e-5f, 1.1095e-6f, -8.8568e-9f, 210.0f}));
    t.extraGroups.push_back(
        Group(9, false, true, 5, {27, 0.0f, 0.023693f, -5.9584e-5f, 1.8402e-6f, -1.4809e-8f, 190.0f}));
    t.extraGroups.push_back(
        Group(9, false, false, 10, {24, 0.0f, 0.0256f, -7.0571e-5f, 2.2326e-6f, -1.7215e-8f, 196.0f}));
    t.extraGroups.push_back(
        Group(9, false, true, 10, {29, 0.0f, 0.024029f, -6.86e-5f, 2.0052e-6f, -1.4266e-8f, 196.0f}));
    t.extraGroups.push_back(
        Group(4, false, false, 15, {23, 0.0f, 0.020237f, 1.2379e-5f, -6.4541e-7f, -4.954e-10f, 205.0f}));
    // Copies the KITE's lens, so it must follow the camera entries. It keeps id 32 but has type 11
    // and no blend taper, and the lookups below refer to it by its index 5.
    t.extraGroups.push_back(Group(kKiteTypeByte, false, false, 20, t.Named("Velmora KITE").GetLenses().front()));
    return t;
}

const Table& TheTable() {
    static const Table table = BuildTable();
    return table;
}

// Built during static initialisation, so that lookups from any thread only ever read it.
const bool kTableBuiltBeforeMain = (TheTable(), true);

// Code 2323 is 9 * 256 + 19: lens id 19 and type 9, the Arc2. Bits above the low sixteen are
// ignored.
int32_t LensIdOf(int32_t code) { return code & 0xff; }
int32_t TypeByteOf(int32_t code) { return (code >> 8) & 0xff; }

bool TypeMatches(int32_t cameraType, int32_t typeByte) { return typeByte == 0 || cameraType == typeByte; }

bool GroupMatches(const LensGroup& group, int32_t lensId, int32_t typeByte) {
    return !group.lenses.empty() && group.lenses.front().lensId == lensId && TypeMatches(group.cameraType, typeByte);
}

const VelmoCamera* CameraOfTable(int32_t lensId, int32_t typeByte) {
    for (const VelmoCamera& c : TheTable().cameras) {
        if (GroupMatches(c.GetLensGroup(), lensId, typeByte)) return &c;
    }
    return nullptr;
}

int32_t ExtraLensId(size_t group) { return TheTable().extraGroups[group].lenses.front().lensId; }

void WarnDeprecatedKite() {
    LLOG(WARNING) << "THIS VERSION OF KITE OFFSET IS DEPRECATED!!! UPDATE YOUR FIRMWARE RIGHT NOW!!!";
}

}  // namespace

VelmoCamera::VelmoCamera(std::string name, LensGroup lensGroup, int32_t gyroCode, const glm::mat3& gyroMatrix,
                         int32_t orientationKind, VideoTimingRule timing, bool rowByRow)
    : name_(std::move(name)),
      lensGroup_(std::move(lensGroup)),
      gyroCode_(gyroCode),
      gyroMatrix_(gyroMatrix),
      orientationKind_(orientationKind),
      timing_(std::move(timing)),
      rowByRow_(rowByRow) {}

// Accessory ids 17, 27, 24, 29 and 23 are mapped to a camera by id alone, whatever the type byte,
// while the group lookups also require the type to fit.
const VelmoCamera* VelmoCamera::CameraByLensType(int32_t lensCode) {
    const int32_t lensId = LensIdOf(lensCode);
    const int32_t typeByte = TypeByteOf(lensCode);
    if (const VelmoCamera* camera = CameraOfTable(lensId, typeByte)) return camera;
    const Table& t = TheTable();
    if (lensId == ExtraLensId(0)) return &t.Named("Velmora ARC");
    if (lensId == ExtraLensId(1) || lensId == ExtraLensId(2) || lensId == ExtraLensId(3)) {
        return &t.Named("Velmora Arc2");
    }
    if (lensId == ExtraLensId(4)) return &t.Named("Velmora Dot");
    // Id 13 gets here only with a type other than 0 and 5, since the ARC took those above. Type 11
    // (code 2829) gives the KITE silently, type 4 (code 1037) gives it with a warning.
    if (lensId == kArcLensId && typeByte == t.extraGroups[5].cameraType) return &t.Named("Velmora KITE");
    if (lensId == kArcLensId && typeByte == kLegacyKiteTypeByte) {
        WarnDeprecatedKite();
        return &t.Named("Velmora KITE");
    }
    return nullptr;
}

const LensGroup* VelmoCamera::LensGroupByLensType(int32_t lensCode) {
    const int32_t lensId = LensIdOf(lensCode);
    const int32_t typeByte = TypeByteOf(lensCode);
    if (const VelmoCamera* camera = CameraOfTable(lensId, typeByte)) return &camera->GetLensGroup();
    if (const LensGroup* group = ExtraLensGroupByLensType(lensCode)) return group;
    const Table& t = TheTable();
    if (lensId == kArcLensId && typeByte == kLegacyKiteTypeByte) {
        WarnDeprecatedKite();
        return &t.Named("Velmora KITE").GetLensGroup();
    }
    // Unlike type 4, this yields the accessory group, whose camera type is 11 and which has no
    // blend taper, not the KITE's own group.
    if (lensId == kArcLensId && typeByte == kKiteTypeByte) {
        WarnDeprecatedKite();
        return &t.extraGroups[5];
    }
    return nullptr;
}

const LensGroup* VelmoCamera::ExtraLensGroupByLensType(int32_t lensCode) {
    for (const LensGroup& g : TheTable().extraGroups) {
        if (GroupMatches(g, LensIdOf(lensCode), TypeByteOf(lensCode))) return &g;
    }
    return nullptr;
}

int VelmoCamera::ExtraLensGroupIndex(int32_t lensCode) {
    const LensGroup* group = ExtraLensGroupByLensType(lensCode);
    if (group == nullptr) return -1;
    // Subtracting the pointers is valid because the group is an element of that same vector. Code
    // 2331 (9 * 256 + 27) gives 1.
    return static_cast<int>(group - TheTable().extraGroups.data());
}

bool VelmoCamera::FixedVideoTiming(double fps, float& gyroDelay, float& sweepTime) const {
    if (timing_.bands.empty()) return false;
    // Strictly above a band's rate; a rate no band takes (the slowest, or not a number) the last.
    const VideoTimingRule::Band* band = &timing_.bands.back();
    // Bands run fastest first, so the first hit is the right one. The Arc2 at 50 fps fails 97 and
    // 57, passes 48 and gets 23 and 16.88 ms; exactly 57 fps lands in that band too.
    for (const VideoTimingRule::Band& b : timing_.bands) {
        if (fps > b.aboveFps) {
            band = &b;
            break;
        }
    }
    gyroDelay = band->gyroDelay;
    sweepTime = band->sweepTime;
    return true;
}

// For a camera that does not state its timing, a value passed in `stated` is ignored.
VelmoCamera::VideoTiming VelmoCamera::VideoTimingOf(double fps, const std::optional<VideoTiming>& stated) const {
    if (StatesVideoTiming()) {
        if (stated) return *stated;
        LLOG(INFO) << "Use fixed delay time";
    }
    VideoTiming timing;
    // The result can be dropped: when there are no bands, the zeros from VideoTiming's defaults
    // stay.
    FixedVideoTiming(fps, timing.gyroDelay, timing.sweepTime);
    return timing;
}

bool VelmoCamera::DrawnRowByRow(const VelmoCamera* camera) { return camera == nullptr || camera->rowByRow_; }

const VelmoCamera* VelmoCamera::CameraByName(const std::string& name) {
    const Table& t = TheTable();
    for (const VelmoCamera& c : t.cameras) {
        if (c.GetName() == name) return &c;
    }
    std::string lower = name;
    // The unsigned char parameter matters: std::tolower is undefined for negative values other
    // than EOF, which bytes of a non-ASCII name can be where char is signed.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    if (lower.find("wisp") != std::string::npos) return &t.Named("Velmora Wisp");
    return nullptr;
}

}  // namespace kelrender
