/*
 * Keeps the render model in step with the frame about to be drawn. OnSourceUpdated takes time and
 * asset from the first sample, renews the stabilizer when the asset changes and lets
 * UpdateRenderModel choose between the plain, 360 and 3D branches. A branch updates the current
 * model where it can and otherwise may install a new one. Asset, stabilizer and model carry over
 * between frames, so a frame that names no asset is handled with the last one.
 */
#include "project/rendering/ExporterRenderDelegate.h"

#include "CameraModel/FisheyeModel.h"
#include "Media/RenderFrameGroup.h"
#include "RenderModel/RenderModelFactory.h"
#include "RenderModel/RenderModelFeatures.h"
#include "RenderModel/SphereRenderModel.h"
#include "Renderer/OffscreenRender.h"
#include "Source/Asset.h"
#include "Source/ImageAsset.h"
#include "Stabilization/SequenceStabilizer.h"
#include "editor2/MediaSample.h"
#include "llog/llog.h"
#include "project/Project.h"
#include "project/StabilizerFactory.h"
#include "project/rendering/RenderDelegateSupport.h"
#include "project/rendering/RenderModelFactory.h"
#include "utilities/PersistentExportParam.h"
#include "utilities/metadata_cache.h"
#include "utilities/offset_utils.h"

namespace studio {

using kelrender::ImageLayout;
using kelrender::RenderModelType;

ExporterRenderDelegate::ExporterRenderDelegate(std::shared_ptr<Project> project,
                                               std::shared_ptr<kelrender::OffscreenRender> offscreenRender,
                                               std::shared_ptr<PersistentExportParam> params)
    : offscreenRender_(std::move(offscreenRender)),
      project_(std::move(project)),
      params_(std::move(params)),
      factory_(std::make_shared<OffscreenRenderModelFactory>()) {
    rootModel_ = offscreenRender_ ? offscreenRender_->GetRootRenderModel() : nullptr;
    // Gives null for a model that is not a sphere, which is how the posing step knows to skip it.
    sphereModel_ = std::dynamic_pointer_cast<kelrender::SphereRenderModel>(rootModel_);
}

ExporterRenderDelegate::~ExporterRenderDelegate() = default;

bool ExporterRenderDelegate::IsBulletTime() {
    return asset_ && MetadataCache::instance()->resolveMetadata(QString::fromStdString(asset_->GetUri())).isBulletTime;
}

// The returned stabilizer is not used here: the call leaves it in the factory's cache, so the
// first frame need not wait for it to be made.
void ExporterRenderDelegate::PreloadStabilizer() {
    const std::shared_ptr<kelrender::Asset> first = project_->GetSource()->GetAssetByIndex(0);
    if (first && MetadataCache::instance()->resolveMetadata(params_->sourceFile).hasGyro) {
        StabilizerFactory::instance()->Resolve(first);
    }
}

void ExporterRenderDelegate::OnSourceUpdated(kelrender::Source*, const std::shared_ptr<vel::VideoSampleGroup>&,
                                             const std::shared_ptr<kelrender::RenderFrameGroup>& group) {
    const std::shared_ptr<vel::VideoSampleGroup> samples = group ? group->GetSampleGroup() : nullptr;
    const std::vector<std::shared_ptr<vel::MediaSample>> list =
        samples ? samples->GetSamples() : std::vector<std::shared_ptr<vel::MediaSample>>{};
    frameTime_ = 0;
    // Only the first sample's meta counts. Without it the time stays 0 and the previous asset
    // remains in use.
    if (!list.empty() && list.front() && list.front()->GetMeta()) {
        const vel::MediaSampleMeta& meta = *list.front()->GetMeta();
        frameTime_ = meta.mediaTimeMs;
        twoFileSource_ = meta.fileCount == 2;
        std::shared_ptr<kelrender::Asset> frameAsset;
        if (!FrameAsset(meta, frameAsset)) return;
        // Frames without the key keep the previous asset.
        if (frameAsset) asset_ = frameAsset;
    }
    // Compared by pointer, so the lookup runs once per change of asset and not for every frame.
    if (asset_ != stabilizerAsset_) {
        // This export's own, drawn with its lock whatever the other renders of the file set.
        stabilizer_ = StabilizerFactory::ForRender(StabilizerFactory::instance()->Resolve(asset_));
        stabilizerAsset_ = asset_;
    }
    // Must come before the model update, which reads panoMode. Nothing in this class sets the mode
    // back, so it holds for the frames that follow.
    if (MetadataCache::instance()->resolveMetadata(params_->sourceFile).isBulletTime) panoMode = 0;
    if (updateEachFrame_) updatePending_ = true;
    if (updatePending_) UpdateRenderModel();
    if (!logoApplied_) ApplyLogo();
}

void ExporterRenderDelegate::UpdateRenderModel() {
    // Returns with updatePending_ still set, so the next frame tries again.
    if (!asset_) {
        LLOG(INFO) << "Rendering asset is empty!";
        return;
    }
    // Starting from the current model's type keeps the settings that the branches below do not
    // touch.
    RenderModelType type = rootModel_ ? rootModel_->GetRenderModelType() : RenderModelType(RenderModelType::AUTO);
    const MediaMetadata meta = MetadataCache::instance()->resolveMetadata(QString::fromStdString(asset_->GetUri()));
    if (meta.hasOffset) {
        // The offset as the export dialogs stored it, converted only for the protective case.
        type.SetOffset(OffsetHelper::protectionCaseOffset(params_->offset.toStdString(), params_->shellType, asset_));
        if (meta.captureMode == 1) {
            Update360Model(type);
        } else {
            Update3DModel(type);
        }
    } else {
        UpdatePlainModel(type);
    }
    // Runs after the branches, since they may replace sphereModel_. The keyframes are asked for
    // the frame time plus the trim: a frame at 500 ms with a trimStart of 2.5 s is posed for 3000
    // ms.
    if (sphereModel_ && updateEachFrame_) {
        const auto poseTime = static_cast<int64_t>(float(frameTime_) + params_->trimStart * 1000.0f);
        const RenderPose pose = project_->GetRender()->PoseAt(poseTime);
        PoseSphereCamera(*sphereModel_, pose.info);
    }
    updatePending_ = false;
}

// False means that the caller has to create a model itself. On success sphereModel_ is filled if
// it was empty, as this path does not go through SetRootModel.
bool ExporterRenderDelegate::ReuseModel(RenderModelType& type) {
    if (!ReuseRenderModel(*factory_, rootModel_, type, asset_)) return false;
    if (!sphereModel_) sphereModel_ = std::dynamic_pointer_cast<kelrender::SphereRenderModel>(rootModel_);
    return true;
}

// The three references must change together; a model that is not a sphere leaves sphereModel_
// null, which stops the posing.
void ExporterRenderDelegate::SetRootModel(const std::shared_ptr<kelrender::RenderModel>& model) {
    rootModel_ = model;
    offscreenRender_->SetRootRenderModel(model);
    sphereModel_ = std::dynamic_pointer_cast<kelrender::SphereRenderModel>(model);
}

// The type must be complete before ReuseModel, which decides from it whether the current model can
// serve.
void ExporterRenderDelegate::UpdatePlainModel(RenderModelType& type) {
    type.SetType(panoMode == 4 ? RenderModelType::PLANE : RenderModelType::SPHERE_EQUIRECTANGULAR);
    type.SetDynamicVertex(false);
    type.SetImageLayout(ImageLayout::HORIZONTAL_MERGED);
    if (ReuseModel(type)) return;
    SetRootModel(factory_->CreateRenderModel(type, asset_));
}

void ExporterRenderDelegate::Update360Model(RenderModelType& type) {
    type.SetType(panoMode == 4 ? RenderModelType::PLANE_AUTO : RenderModelType::SPHERE_AUTO);
    const bool bulletTime = IsBulletTime();
    SetUp360Type(type, *asset_, bulletTime, twoFileSource_);
    // Only a newly created model gets past this line; it receives its stabilizer and direction
    // lock before it is installed as the root.
    if (ReuseModel(type)) return;
    std::shared_ptr<kelrender::RenderModel> model = factory_->CreateRenderModel(type, asset_);
    if (auto* feature = dynamic_cast<kelrender::StabilizerFeature*>(model.get()); feature && stabilizer_) {
        feature->SetStabilizer(stabilizer_);
        feature->SetStabilizationEnabled(params_->stabilization);
        if (stabilizer_->AsSequence() && !bulletTime) {
            const int mode = StabilizerFactory::DirectionLockMode(*asset_, params_->directionLock);
            if (stabilizer_->GetMode() != mode) stabilizer_->SetMode(mode);
        }
    }
    SetRootModel(model);
}

void ExporterRenderDelegate::Update3DModel(RenderModelType& type) {
    type.SetImageLayout(ImageLayout::LEFT_RIGHT);
    type.SetDynamicVertex(true);
    // An existing model is updated or left as it is, never replaced by this branch.
    if (rootModel_) {
        type.SetType(ResolveForAsset(type, asset_).GetType());
        // The render core's 3D composite keeps its own set-up.
        if (rootModel_->SupportModel(type)) rootModel_->UpdateModel(type);
        return;
    }
    // A null panorama leaves the root model empty, so the next update tries again.
    if (auto panorama = CreateStereoPanorama(type, *asset_, twoFileSource_)) SetRootModel(panorama);
}

void ExporterRenderDelegate::ApplyLogo() {
    // Leaves logoApplied_ false, so the logo is tried again with the next frame.
    if (!asset_) return;
    if (auto* logo = dynamic_cast<kelrender::LogoFeature*>(rootModel_.get())) {
        if (params_->logoEnabled) {
            logo->SetLogoPosition(LogoDirection(*asset_));
            logo->SetLogoImage(std::make_shared<kelrender::ImageAsset>(params_->logoPath.toLocal8Bit().constData()));
            logo->SetLogoSize(params_->logoSize);
            logo->SetLogoEnabled(true);
        } else {
            logo->SetLogoEnabled(false);
        }
    }
    // Set even when the model takes no logo, so the attempt is not repeated for each frame.
    logoApplied_ = true;
}

}  // namespace studio
