/*
 * Supplies only the names and the program; the texel step, the strength and their upload come from
 * NeighbourFilter, which SetSharpness feeds through SetStrength.
 */
#include "Filters/SharpenFilter.h"

#include "Filters/FilterPrograms.h"

namespace kelrender {
namespace {
const std::string kSharpenName = "SharpenFilter";
const std::string kSharpenShort = "Sharpen";
}  // namespace

const std::string& SharpenFilter::GetClassName() const { return kSharpenName; }
const std::string& SharpenFilter::GetShortName() const { return kSharpenShort; }
Oryol::ShaderSetup SharpenFilter::GetShaderSetup() { return SharpenProgram(); }

}  // namespace kelrender
