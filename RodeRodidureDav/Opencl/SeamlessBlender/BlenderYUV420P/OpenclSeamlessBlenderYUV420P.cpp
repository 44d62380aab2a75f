/*
 * Plugs the YUV420P template blender into the inherited seam matching, which reaches it through
 * templateBlender.
 */
#include "SeamlessBlender/BlenderYUV420P/OpenclSeamlessBlenderYUV420P.h"

#include "TemplateBlender/BlenderYUV420P/OpenclTemplateBlenderYUV420P.h"

namespace vel {

void OpenclSeamlessBlenderYUV420P::createTemplateBlender() {
    templateBlender = std::make_shared<OpenclTemplateBlenderYUV420P>();
}

}  // namespace vel
