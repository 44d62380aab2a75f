/*
 * Hands out a pooled converter that fits the frame, or has the frame make a new one and binds it.
 */
#include "ColorConvert/ColorConverterPool.h"

#include "Media/TextureFrame.h"

namespace kelrender {

std::shared_ptr<ColorConverter> ColorConverterPool::Acquire(TextureFrame& frame) {
    const int32_t format = frame.GetFormat();
    const int32_t colorSpace = frame.GetColorStandard();
    const int32_t rect = frame.IsTextureRectangle() ? 1 : 0;
    for (auto it = converters_.begin(); it != converters_.end(); ++it) {
        const ColorConverter& c = **it;
        // Only unflipped converters are reused.
        if (c.GetSrcFormat() == format && c.GetSrcColorSpace() == colorSpace && !c.IsFlipVertically() &&
            c.GetTextureRect() == rect) {
            std::shared_ptr<ColorConverter> found = *it;
            // The shared pointer is copied first, since erase destroys the list entry. Removing it
            // keeps a second frame in the same cycle from taking the same converter and replacing
            // its textures.
            converters_.erase(it);
            return found;
        }
    }
    std::shared_ptr<ColorConverter> made = frame.CreateConverter();
    if (made) made->SetAppContext(appContext_);
    return made;
}

}  // namespace kelrender
