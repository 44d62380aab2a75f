/*
 * Each call builds a new placeholder, which reports RGBA as its format.
 */
#include "Media/TextureFrame.h"

namespace kelrender {

std::shared_ptr<RgbTextureFrame> CreateEmptyTextureFrame() {
    return std::make_shared<OryolRgbTextureFrame>(Oryol::Id::InvalidId(), 0, 0, true);
}

}  // namespace kelrender
