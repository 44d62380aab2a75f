#pragma once

#include <string>
#include <vector>

namespace vel {

// The nominal lens angles (degrees, lens order) of the rig an offset code stands for; unknown
// and negative codes give the two-lens zero rig. The lists are replaced.
void getNominalRotations(std::vector<float>& roll, std::vector<float>& pitch, std::vector<float>& yaw, int code);
// The same from a code that may carry a lens type in its low byte (code << 8 | lensType).
void getNominalRotationsPacked(std::vector<float>& roll, std::vector<float>& pitch, std::vector<float>& yaw, int code);

// Moves a two-lens offset onto its code's nominal rig, keeping the measured rotation of lens 1
// relative to lens 0: anchor 0 keeps lens 0 nominal, anchor 1 lens 1, any other anchor sets both
// nominal. A text that does not parse to two lenses is copied unchanged. `in` may be `out`.
void alignOffsetToNominal(const std::string& in, std::string& out, int anchor);
// As above, but each lens keeps half of lens 1's deviation from the nominal rig.
void balanceOffsetToNominal(const std::string& in, std::string& out);

}  // namespace vel
