/*
 * Gives the shared CPU matching a YUV420P template blender at each init.
 */
#include "BlenderYUV420P/SeamlessBlenderYUV420P.h"

#include "BlenderYUV420P/TemplateBlenderYUV420P.h"

namespace vel {

void SeamlessBlenderYUV420P::createTemplateBlender() { templateBlender = std::make_shared<TemplateBlenderYUV420P>(); }

}  // namespace vel
