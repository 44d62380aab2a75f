/*
 * Gives the interface's virtual destructor its one out-of-line definition.
 */
#include "Stabilization/Stabilizer.h"

namespace kelrender {

Stabilizer::~Stabilizer() = default;

}  // namespace kelrender
