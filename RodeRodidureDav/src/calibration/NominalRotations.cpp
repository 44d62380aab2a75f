/*
 * Looks up ideal lens angles by rig code and moves a measured two-lens offset onto them. The
 * measured relation between the lenses is taken before the nominal angles overwrite the parsed
 * ones, and it then rebuilds whichever lens is not pinned. Balancing first runs the alignment with
 * lens 0 pinned, so that lens 1 carries the whole deviation, and then splits that deviation
 * between the two.
 */
#include "calibration/NominalRotations.h"

#include "calibration/LensOffset.h"
#include "calibration/LensRotation.h"

namespace vel {

namespace {

// An empty y stands for all-zero yaw. roll is set first because the other lists take their length
// from it.
void fill(std::vector<float>& roll, std::vector<float>& pitch, std::vector<float>& yaw, std::vector<float> r,
          std::vector<float> y) {
    roll = std::move(r);
    pitch.assign(roll.size(), 0.0f);
    yaw = y.empty() ? std::vector<float>(roll.size(), 0.0f) : std::move(y);
}

// parse() must succeed before the other methods are used: it fills the lists they index and the
// code that nominal() looks up. Changed angles reach the offset only through write().
struct TwoLenses {
    LensOffset offset;
    std::vector<float> roll, pitch, yaw;
    int code = 0;

    bool parse(const std::string& text) {
        offset.setOffset(text);
        int n = 0;
        offset.getLensCount(n);
        if (n != 2) return false;
        offset.getLensRotations(roll, pitch, yaw);
        offset.getOffsetCode(code);
        return true;
    }
    cv::Matx33f matrix(int lens) const {
        const size_t i = static_cast<size_t>(lens);
        return lensRotationMatrix(roll[i], pitch[i], yaw[i]);
    }
    // Lens 0 looks the other way: its full orientation carries a half turn about Z.
    cv::Matx33f frame(int lens) const { return lens == 0 ? turnedAboutZ(matrix(0), 180) : matrix(1); }
    void setAngles(int lens, const cv::Matx33f& m) {
        const size_t i = static_cast<size_t>(lens);
        lensAnglesFromMatrix(m, roll[i], pitch[i], yaw[i]);
    }
    // Code 6, for instance, gives six lenses, of which rolls {180, 180} and yaws {0, -60} remain.
    void nominal() {
        getNominalRotations(roll, pitch, yaw, code);
        // A rig of more lenses keeps its first two here.
        for (auto* list : {&roll, &pitch, &yaw}) list->resize(2, 0.0f);
    }
    void write(std::string& out) {
        offset.setLensRotations(roll, pitch, yaw);
        offset.toString(out);
    }
};

}  // namespace

void getNominalRotations(std::vector<float>& roll, std::vector<float>& pitch, std::vector<float>& yaw, int code) {
    switch (code) {
        case 2:
        case 3:
        case 9: fill(roll, pitch, yaw, {0, 180}, {}); break;
        case 4:
        case 5: fill(roll, pitch, yaw, {90, 90}, {}); break;
        case 11: fill(roll, pitch, yaw, {90, -90}, {0, 180}); break;
        case 6: fill(roll, pitch, yaw, std::vector<float>(6, 180.0f), {0, -60, -120, -180, -240, -300}); break;
        case 7: fill(roll, pitch, yaw, std::vector<float>(6, 0.0f), {0, 60, 120, 180, 240, 300}); break;
        case 10: fill(roll, pitch, yaw, std::vector<float>(8, 0.0f), {0, 45, 90, 135, 180, 225, 270, 315}); break;
        default: fill(roll, pitch, yaw, {0, 0}, {}); break;
    }
}

void getNominalRotationsPacked(std::vector<float>& roll, std::vector<float>& pitch, std::vector<float>& yaw, int code) {
    // A nonzero upper part wins over the whole value: 529 is 2 << 8 | 17 and selects 2, while a
    // plain 7 has no upper part and selects itself.
    const int selector = (code >> 8) != 0 ? (code >> 8) : code;
    switch (selector) {
        case 2:
        case 3: fill(roll, pitch, yaw, {0, 180}, {}); break;
        case 4:
        case 5: fill(roll, pitch, yaw, {90, 90}, {}); break;
        case 6:
        case 7: getNominalRotations(roll, pitch, yaw, selector); break;
        // Rolls are 90 here but 0 for code 10 in the unpacked table, so the two tables cannot
        // simply be merged.
        case 10: fill(roll, pitch, yaw, std::vector<float>(8, 90.0f), {0, 45, 90, 135, 180, 225, 270, 315}); break;
        default: fill(roll, pitch, yaw, {0, 0}, {}); break;
    }
}

void alignOffsetToNominal(const std::string& in, std::string& out, int anchor) {
    TwoLenses o;
    if (!o.parse(in)) {
        out = in;
        return;
    }
    // By this definition frame(1) = t·frame(0). It has to be computed before nominal() replaces
    // the measured angles.
    const cv::Matx33f t = o.frame(1) * o.frame(0).t();
    o.nominal();
    // With lens 1 pinned, frame(0) = tᵀ·frame(1). The half turn about Z is its own inverse, so
    // applying it again turns that frame back into lens 0's plain matrix.
    if (anchor == 1)
        o.setAngles(0, t.t() * turnedAboutZ(o.matrix(1), 180));
    else if (anchor == 0)
        o.setAngles(1, t * turnedAboutZ(o.matrix(0), 180));
    o.write(out);
}

void balanceOffsetToNominal(const std::string& in, std::string& out) {
    std::string anchored;
    alignOffsetToNominal(in, anchored, 0);
    TwoLenses o;
    if (!o.parse(anchored)) {
        out = in;
        return;
    }
    const cv::Matx33f f1 = o.frame(1);
    const cv::Matx33f q = f1 * o.frame(0).t();
    o.nominal();
    const cv::Matx33f n1 = o.matrix(1);
    // Halving a rotation vector halves the angle about the same axis: with lens 1 off nominal by 4
    // degrees, s turns by 2. Lens 0 is then rebuilt through q and takes up the other 2 degrees in
    // the opposite sense.
    const cv::Matx33f s = rotationVectorMatrix(matrixRotationVector(f1 * n1.t()) * 0.5f);
    const cv::Matx33f f = s * n1;
    o.setAngles(0, turnedAboutZ(q.t() * f, 180));
    o.setAngles(1, f);
    o.write(out);
}

}  // namespace vel
