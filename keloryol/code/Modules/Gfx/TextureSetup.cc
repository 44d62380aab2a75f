//------------------------------------------------------------------------------
//  TextureSetup.cc
//------------------------------------------------------------------------------
#include "Gfx/TextureSetup.h"
#include "Core/Assertion.h"

namespace Oryol {

//------------------------------------------------------------------------------
TextureSetup
TextureSetup::FromFile(const Oryol::Locator& loc, Id placeholder) {
    // A default-constructed setup serves as the blueprint, so both overloads share one path. The
    // temporary may die after the call because the result is returned by value.
    return FromFile(loc, TextureSetup(), placeholder);
}

TextureSetup
TextureSetup::FromFile(const Oryol::Locator& loc, const TextureSetup& blueprint, Id placeholder) {
    // The copy comes first so that the locator and placeholder given here win over those of the
    // blueprint, while its other fields, such as the sampler, carry over.
    TextureSetup setup(blueprint);
    setup.setupFromFile = true;
    setup.Locator = loc;
    setup.Placeholder = placeholder;
    return setup;
}

//------------------------------------------------------------------------------
TextureSetup
TextureSetup::shaped(const TextureSetup& blueprint, TextureType::Code type, int w, int h, int d, int numMipMaps,
                     PixelFormat::Code fmt) {
    // Shared base of the factories for pixel data, empty textures, render targets and native
    // textures. It overwrites the shape and colour format and takes the rest from the blueprint.
    // It raises no setup flag of its own, so each caller must mark the kind of setup afterwards.
    TextureSetup setup(blueprint);
    setup.Type = type;
    setup.Width = w;
    setup.Height = h;
    setup.Depth = d;
    setup.NumMipMaps = numMipMaps;
    setup.ColorFormat = fmt;
    return setup;
}

//------------------------------------------------------------------------------
TextureSetup
TextureSetup::fromPixelData(TextureType::Code type, int w, int h, int d, int numMipMaps, int numFaces, PixelFormat::Code fmt,
                            const TextureSetup& blueprint) {
    TextureSetup setup = shaped(blueprint, type, w, h, d, numMipMaps, fmt);
    setup.setupFromPixelData = true;
    // Only the face and mip counts of the image data are written here; whatever else ImageData
    // holds comes from the blueprint. The mip count is stored twice, in the setup and in
    // ImageData, and the two must agree.
    setup.ImageData.NumFaces = numFaces;
    setup.ImageData.NumMipMaps = numMipMaps;
    return setup;
}

// A 2D texture has no depth parameter, so the blueprint's Depth is passed through unchanged. The
// image data has one face.
TextureSetup
TextureSetup::FromPixelData2D(int w, int h, int numMipMaps, PixelFormat::Code fmt, const TextureSetup& blueprint) {
    return fromPixelData(TextureType::Texture2D, w, h, blueprint.Depth, numMipMaps, 1, fmt, blueprint);
}

// A cube has 6 faces, each with its own mip chain: with 3 mip levels the image data describes 6 *
// 3 = 18 images.
TextureSetup
TextureSetup::FromPixelDataCube(int w, int h, int numMipMaps, PixelFormat::Code fmt, const TextureSetup& blueprint) {
    return fromPixelData(TextureType::TextureCube, w, h, blueprint.Depth, numMipMaps, 6, fmt, blueprint);
}

TextureSetup
TextureSetup::FromPixelData3D(int w, int h, int d, int numMipMaps, PixelFormat::Code fmt, const TextureSetup& blueprint) {
    return fromPixelData(TextureType::Texture3D, w, h, d, numMipMaps, 1, fmt, blueprint);
}

// The layer count travels in the depth parameter and ends up in Depth. The layers do not count as
// faces, so NumFaces stays 1 even for an array of 4 layers.
TextureSetup
TextureSetup::FromPixelDataArray(int w, int h, int layers, int numMipMaps, PixelFormat::Code fmt, const TextureSetup& blueprint) {
    return fromPixelData(TextureType::TextureArray, w, h, layers, numMipMaps, 1, fmt, blueprint);
}

//------------------------------------------------------------------------------
TextureSetup
TextureSetup::empty(TextureType::Code type, int w, int h, int d, int numMipMaps, PixelFormat::Code fmt, Usage::Code usage,
                    const TextureSetup& blueprint) {
    TextureSetup setup = shaped(blueprint, type, w, h, d, numMipMaps, fmt);
    setup.setupEmpty = true;
    // The usage argument replaces that of the blueprint, unlike fromPixelData(), which keeps the
    // blueprint's usage. The image data is left as it is in the blueprint.
    setup.TextureUsage = usage;
    return setup;
}

TextureSetup
TextureSetup::Empty2D(int w, int h, int numMipMaps, PixelFormat::Code fmt, Usage::Code usage, const TextureSetup& blueprint) {
    return empty(TextureType::Texture2D, w, h, blueprint.Depth, numMipMaps, fmt, usage, blueprint);
}

// The six faces follow from the type alone; no face count is recorded, as there is no image data
// to describe.
TextureSetup
TextureSetup::EmptyCube(int w, int h, int numMipMaps, PixelFormat::Code fmt, Usage::Code usage, const TextureSetup& blueprint) {
    return empty(TextureType::TextureCube, w, h, blueprint.Depth, numMipMaps, fmt, usage, blueprint);
}

TextureSetup
TextureSetup::Empty3D(int w, int h, int d, int numMipMaps, PixelFormat::Code fmt, Usage::Code usage,
                      const TextureSetup& blueprint) {
    return empty(TextureType::Texture3D, w, h, d, numMipMaps, fmt, usage, blueprint);
}

// As with pixel data, the layer count is stored in Depth, so Depth has to be read together with
// Type.
TextureSetup
TextureSetup::EmptyArray(int w, int h, int layers, int numMipMaps, PixelFormat::Code fmt, Usage::Code usage,
                         const TextureSetup& blueprint) {
    return empty(TextureType::TextureArray, w, h, layers, numMipMaps, fmt, usage, blueprint);
}

//------------------------------------------------------------------------------
TextureSetup
TextureSetup::renderTarget(TextureType::Code type, int w, int h, int d, PixelFormat::Code colorFmt, PixelFormat::Code depthFmt) {
    // Render targets start from a default setup, not from a blueprint, and have a single mip
    // level. Neither setupEmpty nor setupFromPixelData is raised; IsRenderTarget marks them
    // instead.
    TextureSetup setup = shaped(TextureSetup(), type, w, h, d, 1, colorFmt);
    setup.IsRenderTarget = true;
    setup.DepthFormat = depthFmt;
    // Clamping keeps filtered samples at the border from picking up texels of the opposite edge. A
    // caller who wants another wrap mode has to set it after the factory.
    setup.Sampler.WrapU = TextureWrapMode::ClampToEdge;
    setup.Sampler.WrapV = TextureWrapMode::ClampToEdge;
    return setup;
}

TextureSetup
TextureSetup::RenderTarget2D(int w, int h, PixelFormat::Code colorFmt, PixelFormat::Code depthFmt) {
    return renderTarget(TextureType::Texture2D, w, h, 1, colorFmt, depthFmt);
}

// Width and height apply to each face, and Depth is 1 because the faces are not counted as layers.
TextureSetup
TextureSetup::RenderTargetCube(int w, int h, PixelFormat::Code colorFmt, PixelFormat::Code depthFmt) {
    return renderTarget(TextureType::TextureCube, w, h, 1, colorFmt, depthFmt);
}

TextureSetup
TextureSetup::RenderTarget3D(int w, int h, int d, PixelFormat::Code colorFmt, PixelFormat::Code depthFmt) {
    return renderTarget(TextureType::Texture3D, w, h, d, colorFmt, depthFmt);
}

// A target of 1024 x 1024 with 4 layers gets Width 1024, Height 1024 and Depth 4.
TextureSetup
TextureSetup::RenderTargetArray(int w, int h, int layers, PixelFormat::Code colorFmt, PixelFormat::Code depthFmt) {
    return renderTarget(TextureType::TextureArray, w, h, layers, colorFmt, depthFmt);
}

//------------------------------------------------------------------------------
TextureSetup
TextureSetup::FromNativeTexture(int w, int h, int numMipMaps, TextureType::Code type, PixelFormat::Code fmt, Usage::Code usage,
                                intptr_t h0, intptr_t h1) {
    // The mip count describes an existing texture and must be at least 1, for the base level.
    o_assert((numMipMaps > 0) && (numMipMaps < GfxConfig::MaxNumTextureMipMaps));
    TextureSetup setup = shaped(TextureSetup(), type, w, h, 1, numMipMaps, fmt);
    setup.setupFromNativeTexture = true;
    setup.TextureUsage = usage;
    // The handles are stored as plain integers and are neither checked nor resolved here.
    setup.NativeHandle[0] = h0;
    setup.NativeHandle[1] = h1;
    return setup;
}

//------------------------------------------------------------------------------
TextureSetup
TextureSetup::FromPixelData2D(int w, int h, int numMipMaps, PixelFormat::Code fmt) {
    // The extra blueprint argument selects the longer overload, so this does not call itself. The
    // same holds for the short overloads that follow.
    return FromPixelData2D(w, h, numMipMaps, fmt, TextureSetup());
}

TextureSetup
TextureSetup::FromPixelDataCube(int w, int h, int numMipMaps, PixelFormat::Code fmt) {
    return FromPixelDataCube(w, h, numMipMaps, fmt, TextureSetup());
}

// The depth given here replaces the default one, whereas the 2D and cube versions end up with the
// Depth of a default TextureSetup.
TextureSetup
TextureSetup::FromPixelData3D(int w, int h, int d, int numMipMaps, PixelFormat::Code fmt) {
    return FromPixelData3D(w, h, d, numMipMaps, fmt, TextureSetup());
}

TextureSetup
TextureSetup::FromPixelDataArray(int w, int h, int layers, int numMipMaps, PixelFormat::Code fmt) {
    return FromPixelDataArray(w, h, layers, numMipMaps, fmt, TextureSetup());
}

// With a default blueprint, the sampler and other fields not named in the parameters keep the
// defaults of TextureSetup; callers change them on the returned setup.
TextureSetup
TextureSetup::Empty2D(int w, int h, int numMipMaps, PixelFormat::Code fmt, Usage::Code usage) {
    return Empty2D(w, h, numMipMaps, fmt, usage, TextureSetup());
}

TextureSetup
TextureSetup::EmptyCube(int w, int h, int numMipMaps, PixelFormat::Code fmt, Usage::Code usage) {
    return EmptyCube(w, h, numMipMaps, fmt, usage, TextureSetup());
}

TextureSetup
TextureSetup::Empty3D(int w, int h, int d, int numMipMaps, PixelFormat::Code fmt, Usage::Code usage) {
    return Empty3D(w, h, d, numMipMaps, fmt, usage, TextureSetup());
}

// The layers are handed on in the position of the depth argument, before the mip count. Both are
// plain int, so swapped arguments would compile without an error.
TextureSetup
TextureSetup::EmptyArray(int w, int h, int layers, int numMipMaps, PixelFormat::Code fmt, Usage::Code usage) {
    return EmptyArray(w, h, layers, numMipMaps, fmt, usage, TextureSetup());
}

} // namespace Oryol
