/*
 * Turns a still picture into a render group with a single frame. Prepare loads the asset, Update
 * uploads the texture and wraps it, and ReleaseResources drops the group. uploaded_ links them:
 * CheckUpdate asks for an update while it is false, and both Prepare and ReleaseResources clear it
 * so that the picture is uploaded again.
 */
#include "Source/ImageAssetSource.h"

#include "Gfx/Gfx.h"
#include "Media/RenderFrameGroup.h"
#include "Media/TextureUtils/TextureUtils.h"
#include "Source/ImageAsset.h"

namespace kelrender {
namespace {

// Everything Prepare loads of a still picture.
constexpr int kImageLoadFlags = 0x1031D;

}  // namespace

ImageAssetSource::ImageAssetSource(const std::string& path) : asset_(std::make_shared<ImageAsset>(path)) {}

ImageAssetSource::ImageAssetSource(const std::shared_ptr<Asset>& asset) : asset_(asset) {}

ImageAssetSource::~ImageAssetSource() = default;

void ImageAssetSource::Prepare() {
    asset_->Load(kImageLoadFlags);
    uploaded_ = false;
}

void ImageAssetSource::ReleaseResources() {
    frameGroup_.reset();
    uploaded_ = false;
}

void ImageAssetSource::Update() {
    Oryol::Gfx* g = gfx();
    const Oryol::ResourceLabel label = g->PushResourceLabel();
    // The 1 x 1 size is a placeholder; this setup carries the sampler settings, while the frame
    // takes its size from the other one.
    Oryol::TextureSetup hint = Oryol::TextureSetup::FromPixelData2D(1, 1, 1, Oryol::PixelFormat::RGB8);
    hint.Sampler.MinFilter = Oryol::TextureFilterMode::Linear;
    hint.Sampler.MagFilter = Oryol::TextureFilterMode::Linear;
    hint.Sampler.WrapU = Oryol::TextureWrapMode::ClampToEdge;
    hint.Sampler.WrapV = Oryol::TextureWrapMode::ClampToEdge;
    Oryol::TextureSetup setup;
    const Oryol::Id texture = CreateTexture(appContext, hint, *asset_, setup, KEEP);
    g->PopResourceLabel();
    // Without a texture the frame falls back to a default setup's size, not one left from the
    // failed attempt.
    if (!texture.IsValid()) setup = Oryol::TextureSetup();

    auto textureFrame = std::make_shared<OryolRgbTextureFrame>(texture, setup.Width, setup.Height, false);
    // Rows are top row first.
    textureFrame->SetFlipVertical(true);
    auto frame = std::make_shared<RenderFrame>(nullptr, textureFrame, appContext, int32_t(label.Value));
    frameGroup_ = std::make_shared<RenderFrameGroup>(nullptr, std::vector<std::shared_ptr<RenderFrame>>{frame});
    // Set even when the texture is invalid, so a broken picture is not decoded again on every
    // check.
    uploaded_ = true;
}

}  // namespace kelrender
