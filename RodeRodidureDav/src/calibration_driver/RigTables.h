#pragma once

#include <vector>

#include "marker_stitcher/MarkerView.h"

namespace vel {

// Angles in degrees of one camera of a rig layout.
struct RigLensAngles {
    float roll = 0;
    float pitch = 0;
    float yaw = 0;
    int lens = 0;
};

// Layout 9 (six cameras in a ring): two seam views per neighbouring pair, 45 degrees above and
// below the ring. Other layouts give no views.
void buildSeamBandsSix(std::vector<MarkerView>& views, int layout);
// The cameras of layouts 0 (two), 6 (three), 7 (five) and 9 (six); other layouts give none.
void getRigLensAngles(std::vector<RigLensAngles>& angles, int layout);
// One record per centre x, from the per-lens lists (missing entries read as 0).
void buildLensRecords(std::vector<MarkerLensParams>& lenses, const std::vector<float>& centreX,
                      const std::vector<float>& centreY, const std::vector<float>& radius,
                      const std::vector<int>& width, const std::vector<int>& height, const std::vector<int>& lensType);

}  // namespace vel
