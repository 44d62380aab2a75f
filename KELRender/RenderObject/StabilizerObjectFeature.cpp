#include "RenderObject/StabilizerObjectFeature.h"

namespace kelrender {

BaseStabilizerObjectFeature::~BaseStabilizerObjectFeature() = default;

}  // namespace kelrender
