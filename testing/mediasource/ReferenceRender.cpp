/*
 * Decodes one moment from one or more files and draws it offscreen into an AVFrame that tests can
 * compare against. DecodeGroup gathers one DecodeFrameAt sample per file, SetModel picks how the
 * pictures are drawn, and Render passes the group, or a photo, through a temporary source to the
 * renderer. SetModel must come before Render, which otherwise returns null. The context, renderer
 * and model live as long as the ReferenceRender, while a source lives for one Render call.
 */
#include "ReferenceRender.h"

extern "C" {
#include <libavutil/mathematics.h>
}

#include "CameraModel/VelmoCamera.h"
#include "Gfx/OffscreenEnv.h"
#include "RenderModel/PlaneRenderModel.h"
#include "RenderModel/PlaneStitchingRenderModel.h"
#include "Renderer/OffscreenRender.h"
#include "Source/Asset.h"
#include "Source/ImageAssetSource.h"
#include "Source/SequenceSource.h"
#include "av_toolbox/frame_util.h"
#include "editor2/MediaAsset.h"
#include "editor2/MediaSample.h"
#include "editor2/reader/MediaAssetReader.h"
#include "editor2/reader/MediaAssetReaderOutput.h"

namespace vel_testing {

std::shared_ptr<vel::MediaSample> DecodeFrameAt(const std::string& path, int64_t timeMs, std::string* error) {
    std::string ignored;
    // Binds to a dummy when the caller wants no reason, so later lines can write it unchecked.
    std::string& why = error ? *error : ignored;
    auto asset = std::make_shared<vel::MediaAsset>(path);
    // Open, StartReading and NextSampleToTime report success with null.
    if (asset->Open() != nullptr) {
        why = "cannot open " + path;
        return nullptr;
    }
    const auto tracks = asset->GetTracksOfType(AVMEDIA_TYPE_VIDEO);
    if (tracks.empty()) {
        why = "no video stream or picture in " + path;
        return nullptr;
    }
    auto reader = std::make_shared<vel::MediaAssetReader>(asset);
    auto output = std::make_shared<vel::MediaAssetReaderFrameOutput>(tracks.front(), vel::OutputSettings{});
    reader->AddOutput(output);
    const vel::MediaAssetTrack& track = *tracks.front();
    std::shared_ptr<vel::MediaSample> found;
    if (reader->StartReading() == nullptr) {
        // The reader seeks in track units: 1000 ms becomes 90000 in a 1/90000 time base.
        const int64_t target = av_rescale_q(timeMs, AVRational{1, 1000}, track.timeBase);
        if (output->NextSampleToTime(found, target, vel::kNextOrPrevious) != nullptr) found.reset();
    }
    if (found && found->GetFrame()) {
        // The stabiliser reads the frame's own time.
        const AVFrame& frame = *found->GetFrame();
        const int64_t pts = frame.best_effort_timestamp != AV_NOPTS_VALUE ? frame.best_effort_timestamp : frame.pts;
        // Existing metadata is kept and only its times are replaced. A sample returned from here
        // has metadata in every case, which DecodeGroup relies on.
        auto meta = found->GetMeta() ? found->GetMeta() : std::make_shared<vel::MediaSampleMeta>();
        // For example, pts 3003 in 1/90000 gives 33 ms; a frame without a timestamp counts as 0.
        meta->sourceTimeMs = pts == AV_NOPTS_VALUE ? 0 : av_rescale_q(pts, track.timeBase, AVRational{1, 1000});
        meta->mediaTimeMs = meta->sourceTimeMs;
        found->SetMeta(meta);
    } else {
        found.reset();
    }
    // Failed reads come through here too, since nothing returns between AddOutput and this line.
    reader->RemoveOutput(output);
    if (!found) why = "no decodable picture in " + path;
    return found;
}

// All or nothing: one file without a picture drops the whole group, and its reason is not passed
// on.
std::shared_ptr<vel::VideoSampleGroup> DecodeGroup(const std::vector<std::string>& paths, int64_t timeMs) {
    std::vector<std::shared_ptr<vel::MediaSample>> samples;
    for (size_t i = 0; i < paths.size(); ++i) {
        auto sample = DecodeFrameAt(paths[i], timeMs);
        if (!sample) return nullptr;
        sample->GetMeta()->clipIndex = 0;
        // The position in paths becomes the lens number, so the order of the paths matters.
        sample->GetMeta()->fileIndex = static_cast<int32_t>(i);
        sample->GetMeta()->fileCount = static_cast<int32_t>(paths.size());
        samples.push_back(sample);
    }
    return std::make_shared<vel::VideoSampleGroup>(samples);
}

kelrender::RenderModelType StitchingModelType(const kelrender::Asset& asset, const std::string& offset, bool twoFiles) {
    kelrender::RenderModelType type(kelrender::RenderModelType::PLANE_STITCHING);
    type.SetOffset(offset);
    // A single file holds both lens pictures side by side in one image.
    type.SetImageLayout(twoFiles ? kelrender::ImageLayout::RESPECTIVE_2_IMAGES
                                 : kelrender::ImageLayout::HORIZONTAL_MERGED);
    // Photos get fixed vertices whatever their camera.
    type.SetDynamicVertex(asset.IsVideo() && kelrender::VelmoCamera::DrawnRowByRow(asset.GetCamera()));
    return type;
}

ReferenceRender::ReferenceRender(int width, int height)
    : width_(width), height_(height), env_(std::make_unique<Oryol::OffscreenEnv>()) {
    // Leaves renderer_ null, which makes IsValid false and Render return null.
    if (!env_->IsValid()) return;
    renderer_ = std::make_unique<kelrender::OffscreenRender>(width, height, true);
    renderer_->Init(env_->appContext, nullptr);
}

ReferenceRender::~ReferenceRender() {
    // The context goes last, so that the renderer and the model are destroyed while it still
    // exists.
    renderer_.reset();
    model_.reset();
    env_.reset();
}

bool ReferenceRender::IsValid() const { return renderer_ != nullptr; }

// May be called again to switch models between renders. The flat model ignores both stabiliser
// arguments, and without a stabiliser the stabilize flag has no effect.
void ReferenceRender::SetModel(const kelrender::RenderModelType& type,
                               const std::shared_ptr<kelrender::Stabilizer>& stabilizer, bool stabilize) {
    if (type.GetType() == kelrender::RenderModelType::PLANE) {
        model_ = std::make_shared<kelrender::PlaneRenderModel>(type);
    } else {
        auto stitching = std::make_shared<kelrender::PlaneStitchingRenderModel>(type);
        if (stabilizer) {
            stitching->SetStabilizer(stabilizer);
            stitching->SetStabilizationEnabled(stabilize);
        }
        model_ = stitching;
    }
    if (renderer_) renderer_->SetRootRenderModel(model_);
}

std::shared_ptr<AVFrame> ReferenceRender::Render(const std::shared_ptr<vel::VideoSampleGroup>& group,
                                                 const std::shared_ptr<kelrender::Asset>& photo, int pixelFormat) {
    if (!renderer_ || !model_) return nullptr;
    std::unique_ptr<kelrender::Source> source;
    // A group wins over a photo when both are given.
    if (group) {
        source = std::make_unique<kelrender::SequenceSource>(0);
    } else {
        source = std::make_unique<kelrender::ImageAssetSource>(photo);
    }
    // The source needs the context before Prepare, and the group is queued only after Prepare so
    // that CheckUpdate can find it.
    source->appContext = env_->appContext;
    source->Prepare();
    if (group) static_cast<kelrender::SequenceSource*>(source.get())->QueueSampleGroup(group);
    if (source->CheckUpdate()) source->Update();
    std::shared_ptr<AVFrame> frame;
    if (source->GetRenderFrameGroup()) {
        renderer_->UpdateFrameGroup(source->GetRenderFrameGroup());
        frame = vel::NewVideoAVFrame(width_, height_, pixelFormat, 32);
        // The sample wraps the same frame that is returned; a failed draw drops it, so no unfilled
        // picture gets out.
        if (!renderer_->RenderToSample(std::make_shared<vel::MediaSample>(frame))) frame.reset();
    }
    // Runs after drawing, because the renderer uses the source's frames until then, and also when
    // nothing was drawn.
    source->ReleaseResources();
    return frame;
}

}  // namespace vel_testing
