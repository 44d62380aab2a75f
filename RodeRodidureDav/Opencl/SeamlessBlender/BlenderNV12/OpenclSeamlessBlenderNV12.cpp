/*
 * Plugs the NV12 template blender into the inherited seam matching, which reaches it through
 * templateBlender.
 */
#include "SeamlessBlender/BlenderNV12/OpenclSeamlessBlenderNV12.h"

#include "TemplateBlender/BlenderNV12/OpenclTemplateBlenderNV12.h"

namespace vel {

void OpenclSeamlessBlenderNV12::createTemplateBlender() {
    templateBlender = std::make_shared<OpenclTemplateBlenderNV12>();
}

}  // namespace vel
