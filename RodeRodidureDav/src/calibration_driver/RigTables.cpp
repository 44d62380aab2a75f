/*
 * Supplies fixed camera arrangements and per-lens records for rigs, chosen by a layout number or
 * built from parallel lists. The seam views and the lens angles of layout 9 share one ring with 60
 * degrees between cameras, so the two must change together. Each function first discards what its
 * output vector held.
 */
#include "calibration_driver/RigTables.h"

#include "calibration/LensModel.h"
#include "marker_stitcher/SphereGeometry.h"

namespace vel {

namespace {

template <class T>
T at(const std::vector<T>& list, size_t i) {
    // Reading past the end gives a zero value, so the optional lists may be shorter than the
    // centre x list.
    return i < list.size() ? list[i] : T();
}

}  // namespace

void buildSeamBandsSix(std::vector<MarkerView>& views, int layout) {
    views.clear();
    if (layout != 9) return;
    views.resize(12);
    for (int k = 0; k < 6; ++k)
        for (int half = 0; half < 2; ++half) {
            // The two views of a pair are neighbours in the list: pair 2 fills entries 4 and 5.
            MarkerView& v = views[static_cast<size_t>(2 * k + half)];
            v.lensA = k;
            // The modulo closes the ring by pairing camera 5 with camera 0.
            v.lensB = (k + 1) % 6;
            v.width = 240;
            v.height = 320;
            v.scale = 30;
            v.rotation = kIdentity3f;
            // Halfway between cameras k and k + 1 of getRigLensAngles: for k = 1, −90 lies between
            // yaws −60 and −120. The tilt up or down follows this turn, and the order matters.
            rotateMatZd(-30.0f - 60.0f * static_cast<float>(k), v.rotation.data());
            rotateMatYd(half == 0 ? 45.0f : -45.0f, v.rotation.data());
        }
}

void getRigLensAngles(std::vector<RigLensAngles>& angles, int layout) {
    angles.clear();
    switch (layout) {
        case 0: angles = {{0, 0, 0, 0}, {0, 0, 0, 1}}; break;
        case 6: angles = {{90, 0, 0, 0}, {90, -120, 0, 1}, {-240, 0, 0, 2}}; break;
        case 7:
            angles = {{180, 0, 0, 0}, {180, 0, -90, 1}, {180, 0, -180, 2}, {180, 0, -270, 3}, {0, -90, 180, 0}};
            break;
        case 9:
            for (int k = 0; k < 6; ++k) angles.push_back({180, 0, -60.0f * static_cast<float>(k), k});
            break;
        default: break;
    }
}

void buildLensRecords(std::vector<MarkerLensParams>& lenses, const std::vector<float>& centreX,
                      const std::vector<float>& centreY, const std::vector<float>& radius,
                      const std::vector<int>& width, const std::vector<int>& height, const std::vector<int>& lensType) {
    lenses.assign(centreX.size(), MarkerLensParams());
    for (size_t i = 0; i < lenses.size(); ++i) {
        MarkerLensParams& l = lenses[i];
        l.lensType = at(lensType, i);
        // Reads the type stored just above; a lens without a type gets the field of view of type
        // 0.
        l.fov = static_cast<float>(getLensFov(l.lensType));
        l.centreX = centreX[i];
        l.centreY = at(centreY, i);
        l.radius = at(radius, i);
        l.width = at(width, i);
        l.height = at(height, i);
        l.panoramaWidth = 2048;
        l.panoramaHeight = 1024;
    }
}

}  // namespace vel
