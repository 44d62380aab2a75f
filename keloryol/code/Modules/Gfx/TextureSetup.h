#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::TextureSetup
    @brief setup record of a texture resource

    Factories with a blueprint start from a copy of it, the others from the
    defaults. FromNativeTexture wraps existing GL texture names.
*/
#include <cstdint>
#include "Gfx/GfxTypes.h"
#include "Resource/Id.h"
#include "Resource/Locator.h"

namespace Oryol {

class TextureSetup {
public:
    /// load from a file
    static TextureSetup FromFile(const Oryol::Locator& loc, Id placeholder = Id::InvalidId());
    /// load from a file, with a blueprint
    static TextureSetup FromFile(const Oryol::Locator& loc, const TextureSetup& blueprint, Id placeholder = Id::InvalidId());
    /// 2D texture from pixel data
    static TextureSetup FromPixelData2D(int w, int h, int numMipMaps, PixelFormat::Code fmt);
    static TextureSetup FromPixelData2D(int w, int h, int numMipMaps, PixelFormat::Code fmt, const TextureSetup& blueprint);
    /// cube texture from pixel data (6 faces)
    static TextureSetup FromPixelDataCube(int w, int h, int numMipMaps, PixelFormat::Code fmt);
    static TextureSetup FromPixelDataCube(int w, int h, int numMipMaps, PixelFormat::Code fmt, const TextureSetup& blueprint);
    /// 3D texture from pixel data
    static TextureSetup FromPixelData3D(int w, int h, int d, int numMipMaps, PixelFormat::Code fmt);
    static TextureSetup FromPixelData3D(int w, int h, int d, int numMipMaps, PixelFormat::Code fmt,
                                        const TextureSetup& blueprint);
    /// array texture from pixel data
    static TextureSetup FromPixelDataArray(int w, int h, int layers, int numMipMaps, PixelFormat::Code fmt);
    static TextureSetup FromPixelDataArray(int w, int h, int layers, int numMipMaps, PixelFormat::Code fmt,
                                           const TextureSetup& blueprint);
    /// 2D texture without content
    static TextureSetup Empty2D(int w, int h, int numMipMaps, PixelFormat::Code fmt, Usage::Code usage);
    static TextureSetup Empty2D(int w, int h, int numMipMaps, PixelFormat::Code fmt, Usage::Code usage,
                                const TextureSetup& blueprint);
    /// cube texture without content
    static TextureSetup EmptyCube(int w, int h, int numMipMaps, PixelFormat::Code fmt, Usage::Code usage);
    static TextureSetup EmptyCube(int w, int h, int numMipMaps, PixelFormat::Code fmt, Usage::Code usage,
                                  const TextureSetup& blueprint);
    /// 3D texture without content
    static TextureSetup Empty3D(int w, int h, int d, int numMipMaps, PixelFormat::Code fmt, Usage::Code usage);
    static TextureSetup Empty3D(int w, int h, int d, int numMipMaps, PixelFormat::Code fmt, Usage::Code usage,
                                const TextureSetup& blueprint);
    /// array texture without content
    static TextureSetup EmptyArray(int w, int h, int layers, int numMipMaps, PixelFormat::Code fmt, Usage::Code usage);
    static TextureSetup EmptyArray(int w, int h, int layers, int numMipMaps, PixelFormat::Code fmt, Usage::Code usage,
                                   const TextureSetup& blueprint);
    /// 2D render target (U and V clamped)
    static TextureSetup RenderTarget2D(int w, int h, PixelFormat::Code colorFmt = PixelFormat::RGBA8,
                                       PixelFormat::Code depthFmt = PixelFormat::InvalidPixelFormat);
    /// cube render target
    static TextureSetup RenderTargetCube(int w, int h, PixelFormat::Code colorFmt = PixelFormat::RGBA8,
                                         PixelFormat::Code depthFmt = PixelFormat::InvalidPixelFormat);
    /// 3D render target
    static TextureSetup RenderTarget3D(int w, int h, int d, PixelFormat::Code colorFmt = PixelFormat::RGBA8,
                                       PixelFormat::Code depthFmt = PixelFormat::InvalidPixelFormat);
    /// array render target
    static TextureSetup RenderTargetArray(int w, int h, int layers, PixelFormat::Code colorFmt = PixelFormat::RGBA8,
                                          PixelFormat::Code depthFmt = PixelFormat::InvalidPixelFormat);
    /// wrap existing GL textures (mip count 1 to 11)
    static TextureSetup FromNativeTexture(int w, int h, int numMipMaps, TextureType::Code type, PixelFormat::Code fmt,
                                          Usage::Code usage, intptr_t h0, intptr_t h1 = 0);

    bool ShouldSetupFromFile() const { return this->setupFromFile; }
    bool ShouldSetupFromPixelData() const { return this->setupFromPixelData; }
    bool ShouldSetupFromNativeTexture() const { return this->setupFromNativeTexture; }
    bool ShouldSetupEmpty() const { return this->setupEmpty; }
    /// true when a depth buffer is asked for
    bool HasDepth() const { return PixelFormat::InvalidPixelFormat != this->DepthFormat; }

    Usage::Code TextureUsage = Usage::Immutable;
    TextureType::Code Type = TextureType::Texture2D;
    bool IsRenderTarget = false;
    int Width = 1;
    int Height = 1;
    /// depth of a 3D texture, layers of an array texture
    int Depth = 1;
    int NumMipMaps = 1;
    PixelFormat::Code ColorFormat = PixelFormat::RGBA8;
    PixelFormat::Code DepthFormat = PixelFormat::InvalidPixelFormat;
    int SampleCount = 1;
    SamplerState Sampler;
    Oryol::Locator Locator;
    Id Placeholder;
    /// GL texture names a native texture wraps (a Stream texture keeps two)
    intptr_t NativeHandle[2] = {0, 0};
    ImageDataAttrs ImageData;

private:
    /// a copy of blueprint with type, size, mip count and colour format
    static TextureSetup shaped(const TextureSetup& blueprint, TextureType::Code type, int w, int h, int d, int numMipMaps,
                               PixelFormat::Code fmt);
    static TextureSetup fromPixelData(TextureType::Code type, int w, int h, int d, int numMipMaps, int numFaces,
                                      PixelFormat::Code fmt, const TextureSetup& blueprint);
    static TextureSetup empty(TextureType::Code type, int w, int h, int d, int numMipMaps, PixelFormat::Code fmt,
                              Usage::Code usage, const TextureSetup& blueprint);
    static TextureSetup renderTarget(TextureType::Code type, int w, int h, int d, PixelFormat::Code colorFmt,
                                     PixelFormat::Code depthFmt);

    bool setupFromFile = false;
    bool setupFromPixelData = false;
    bool setupFromNativeTexture = false;
    bool setupEmpty = false;
};

} // namespace Oryol
