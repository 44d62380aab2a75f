// Converts NV12 (Y + interleaved UV) or YUV420P (Y, U, V) frames held in 2D textures.
#pragma once

#include <memory>
#include <vector>

#include "ColorConvert/ColorConverter.h"

namespace kelrender {

class YuvToRgbConverter : public ColorConverter {
public:
    YuvToRgbConverter(int32_t format, int32_t colorSpace, bool flip);

    // Y, U, V for the YUV420P formats; Y, UV for NV12. Not owned.
    void SetInputTextures(const std::vector<Oryol::Id>& textures);

protected:
    void Setup() override;

private:
    bool IsYuv420p() const;
};

class YuvToRgbConverterFactory {
public:
    YuvToRgbConverterFactory(int32_t format, int32_t colorSpace) : format(format), colorSpace(colorSpace) {}
    virtual ~YuvToRgbConverterFactory() = default;
    // A new converter, not yet bound to a context.
    virtual std::shared_ptr<ColorConverter> Create();

    bool flip = false;
    int32_t format;
    int32_t colorSpace;
};

}  // namespace kelrender
