/*
 * Gives the shared CPU matching an NV12 template blender at each init.
 */
#include "BlenderNV12/SeamlessBlenderNV12.h"

#include "BlenderNV12/TemplateBlenderNV12.h"

namespace vel {

void SeamlessBlenderNV12::createTemplateBlender() { templateBlender = std::make_shared<TemplateBlenderNV12>(); }

}  // namespace vel
