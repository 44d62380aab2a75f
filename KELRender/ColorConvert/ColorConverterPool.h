// Keeps colour converters, with their programs and meshes, from one render cycle to the next: a
// cycle takes converters out with Acquire, and at its end the renderer clears the pool and puts
// back the ones it used, so a converter that a cycle did not need is released.
#pragma once

#include <list>
#include <memory>

#include "ColorConvert/ColorConverter.h"

namespace kelrender {

class TextureFrame;

class ColorConverterPool {
public:
    explicit ColorConverterPool(Oryol::AppContext* context) : appContext_(context) {}

    // A pooled converter for the frame's format, colour space and texture kind, else a new one
    // bound to the pool's context; empty for a frame that needs none.
    std::shared_ptr<ColorConverter> Acquire(TextureFrame& frame);
    void Clear() { converters_.clear(); }
    void Put(const std::shared_ptr<ColorConverter>& converter) { converters_.push_back(converter); }

    size_t Size() const { return converters_.size(); }

private:
    std::list<std::shared_ptr<ColorConverter>> converters_;
    Oryol::AppContext* appContext_;
};

}  // namespace kelrender
