/*
 * Decodes image files with stb_image and hands the pixels to the engine, either as a new texture
 * or as new content for an existing one. CreateTexture works on an asset's bytes in memory, while
 * UpdateTextureContent opens the asset's URI as a file path. Both can turn the picture upside down
 * in place with ReverseRgbImage between decoding and upload. Failures to read or decode are not
 * thrown: creation returns an invalid id, and an update returns early with the texture unchanged.
 */
#include "Media/TextureUtils/TextureUtils.h"

#include <stb/stb_image.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Core/AppContext.h"
#include "Gfx/Gfx.h"
#include "Gfx/private/gl/glCaps.h"
#include "Source/Asset.h"
#include "knife/Url.h"
#include "llog/llog.h"

namespace kelrender {
namespace {

using StbPixels = std::unique_ptr<stbi_uc, void (*)(void*)>;

// A URI as it may appear in the log: without user name and password.
std::string Shown(const std::string& uri) {
    const knife::Url url = knife::ParseUrl(uri);
    // Without user info there is nothing to hide, so plain file paths come back unchanged.
    if (url.userInfo.empty()) return uri;
    const size_t at = uri.find(url.userInfo + "@");
    if (at == std::string::npos) return uri;
    return uri.substr(0, at) + uri.substr(at + url.userInfo.size() + 1);
}

// The GPU's limit; 0 while unknown.
int MaxTextureSize() { return Oryol::_priv::glCaps::IntLimit(Oryol::_priv::glCaps::MaxTextureSize); }

}  // namespace

// The caller's outSetup is written only after decoding has succeeded; earlier failures leave it as
// it was.
Oryol::Id CreateTexture(Oryol::AppContext* appContext, const Oryol::TextureSetup& hint, Asset& asset,
                        Oryol::TextureSetup& outSetup, ReverseUpAndDown reverse) {
    if (!asset.LoadContent()) return Oryol::Id::InvalidId();
    LLOG_CHECK(hint.ColorFormat == Oryol::PixelFormat::RGB8 || hint.ColorFormat == Oryol::PixelFormat::RGBA8);
    // This count is passed to stb, which converts whatever the file holds, so the pixels match the
    // hint's format even for a grey or RGB file.
    const int components = hint.ColorFormat == Oryol::PixelFormat::RGBA8 ? 4 : 3;
    const std::vector<uint8_t>& content = asset.GetContent();
    // stb takes the length as an int, so a larger size would not survive the casts below.
    if (content.size() > size_t(INT32_MAX)) {
        LLOG(ERROR) << "failed to load image with error: file too large";
        return Oryol::Id::InvalidId();
    }

    // The header tells the size before anything is decoded: a picture the GPU cannot take is
    // refused without decoding it.
    int width = 0;
    int height = 0;
    int fileComponents = 0;
    // A header that cannot be read is no error yet: the decoder below fails on it and supplies the
    // reason.
    if (stbi_info_from_memory(content.data(), int(content.size()), &width, &height, &fileComponents)) {
        const int limit = MaxTextureSize();
        // While the limit is unknown the check is skipped, as comparing with 0 would refuse every
        // picture.
        if (limit > 0 && (width > limit || height > limit)) {
            LLOG(ERROR) << "image " << width << "x" << height << " exceeds the texture size limit " << limit;
            return Oryol::Id::InvalidId();
        }
    }

    StbPixels pixels(
        stbi_load_from_memory(content.data(), int(content.size()), &width, &height, &fileComponents, components),
        stbi_image_free);
    if (!pixels) {
        const char* reason = stbi_failure_reason();
        LLOG(ERROR) << "failed to load image with error: " << (reason ? reason : "unknown");
        return Oryol::Id::InvalidId();
    }
    if (reverse == REVERSE) ReverseRgbImage(pixels.get(), width, height, hint.ColorFormat);

    // The setup starts from defaults and takes just the format, the filters and the wrap modes
    // from the hint; its size comes from the file.
    outSetup = Oryol::TextureSetup::FromPixelData2D(width, height, 1, hint.ColorFormat, Oryol::TextureSetup());
    outSetup.Sampler.MinFilter = hint.Sampler.MinFilter;
    outSetup.Sampler.MagFilter = hint.Sampler.MagFilter;
    outSetup.Sampler.WrapU = hint.Sampler.WrapU;
    outSetup.Sampler.WrapV = hint.Sampler.WrapV;
    const int size = width * height * components;
    outSetup.ImageData.Sizes[0][0] = size;

    Oryol::Gfx* gfx = appContext->GetGfx();
    const Oryol::Id tex = gfx->CreateTexture(outSetup, pixels.get(), size);
    // A valid id alone is not enough, because the engine can hand one out for a resource whose
    // creation failed.
    if (!tex.IsValid() || gfx->QueryResourceInfo(tex).State != Oryol::ResourceState::Valid) {
        // The failed resource goes with the caller's label.
        LLOG(ERROR) << "the engine refused a texture of " << width << "x" << height;
        return Oryol::Id::InvalidId();
    }
    return tex;
}

void UpdateTextureContent(Oryol::AppContext* appContext, const Oryol::Id& texture,
                          const Oryol::TextureSetup& textureSetup, Asset& asset, ReverseUpAndDown reverse) {
    const std::string path = asset.GetUri();
    LLOG_CHECK(!path.empty());
    // The pointer closes the file on every way out and calls nothing if opening failed.
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) {
        // Saved at once, because building the log message can itself change errno.
        const int error = errno;
        LLOG(WARNING) << "Create Texture failed, can't open file " << Shown(path) << ": " << std::strerror(error);
        return;
    }
    int width = 0;
    int height = 0;
    int fileComponents = 0;
    // Three components are forced, so alpha in the file is dropped, and the flip and the size
    // below count on 3 bytes per pixel.
    StbPixels pixels(stbi_load_from_file(file.get(), &width, &height, &fileComponents, 3), stbi_image_free);
    if (!pixels) {
        const char* reason = stbi_failure_reason();
        LLOG(WARNING) << "Update Texuture Content, cannot decode " << Shown(path) << ": "
                      << (reason ? reason : "unknown");
        return;
    }
    if (width != textureSetup.Width || height != textureSetup.Height) {
        LLOG(WARNING) << "Update Texuture Content, the image size: " << width << "x" << height
                      << " is not the same with texture size: " << textureSetup.Width << "x" << textureSetup.Height;
        // The engine would read the texture's own size from this buffer.
        return;
    }
    if (reverse == REVERSE) ReverseRgbImage(pixels.get(), width, height, Oryol::PixelFormat::RGB8);
    Oryol::ImageDataAttrs attrs;
    attrs.NumFaces = 1;
    attrs.NumMipMaps = 1;
    attrs.Offsets[0][0] = 0;
    // One face and one level, tightly packed: a 640 x 480 picture gives 921600 bytes.
    attrs.Sizes[0][0] = width * height * 3;
    appContext->GetGfx()->UpdateTexture(texture, pixels.get(), attrs);
}

void ReverseRgbImage(uint8_t* pixels, int width, int height, Oryol::PixelFormat::Code format) {
    vel::PerformanceTrackingObj timer("Reverse rgb image");
    // The pitch has to equal the length of the decoded rows, which stb packs without padding.
    const size_t pitch = size_t(Oryol::PixelFormat::RowPitch(format, width));
    std::vector<uint8_t> row(pitch);
    // Rows are swapped in pairs from the outside in. With 5 rows, 0 swaps with 4 and 1 with 3,
    // while row 2 stays; heights 0 and 1 change nothing.
    for (int i = 0; i < height / 2; ++i) {
        uint8_t* top = pixels + size_t(i) * pitch;
        uint8_t* bottom = pixels + size_t(height - 1 - i) * pitch;
        std::memcpy(row.data(), top, pitch);
        std::memcpy(top, bottom, pitch);
        std::memcpy(bottom, row.data(), pitch);
    }
}

}  // namespace kelrender
