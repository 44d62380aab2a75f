/*
 * Keeps the render host's root model in step with the frame being shown. Work enters on the render
 * thread at two points: OnSourceUpdated takes up a sample group and notices a change of asset, and
 * OnFrame, the host's pre-render callback, applies what the GUI has changed. Both go through
 * UpdateRenderModel, which takes the plain, 360 or 3D path by the asset's metadata and reuses the
 * model or builds another. The GUI's setters leave flags, or values under mutex_, and ask for a
 * redraw, so a change shows with a later frame. rootModel_, stabilizer_ and asset_ are used
 * without the lock and belong to the render thread; shownSphere_ and shownAsset_ are the locked
 * copies for the GUI.
 */
#include "project/rendering/ProjectRenderDelegate.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <cmath>
#include <cstdio>

extern "C" {
#include <libavutil/frame.h>
}

#include "CameraModel/CameraController.h"
#include "CameraModel/SphereViewMode.h"
#include "CameraModel/VelmoCamera.h"
#include "CameraModel/FisheyeModel.h"
#include "Renderer/HybridRenderCapturer.h"
#include "app/StudioApplication.h"
#include "models/ProjectSettings.h"
#include "Media/RenderFrameGroup.h"
#include "RenderModel/RenderModelFactory.h"
#include "RenderModel/RenderModelFeatures.h"
#include "RenderModel/SphereRenderModel.h"
#include "Renderer/HybridRender.h"
#include "Source/Asset.h"
#include "Source/ImageAsset.h"
#include "Source/VideoAsset.h"
#include "Stabilization/SequenceStabilizer.h"
#include "editor2/MediaSample.h"
#include "extra_info/serializer/metadata_value.h"
#include "llog/llog.h"
#include "project/Project.h"
#include "project/StabilizerFactory.h"
#include "project/rendering/RenderDelegateSupport.h"
#include "project/rendering/RenderModelFactory.h"
#include "utilities/metadata_cache.h"
#include "utilities/metadata_writer.h"
#include "utilities/offset_utils.h"

namespace studio {

using kelrender::ImageLayout;
using kelrender::RenderModelType;

ProjectRenderDelegate::ProjectRenderDelegate(std::shared_ptr<Project> project,
                                             std::shared_ptr<kelrender::HybridRender> renderHost)
    : renderHost_(std::move(renderHost)),
      factory_(std::make_shared<RenderModelFactory>()),
      project_(std::move(project)) {
    // The parameter was moved from in the initialiser list, so the body has to use the member
    // renderHost_.
    rootModel_ = renderHost_->GetRootRenderModel();
    SetSphereModel(std::dynamic_pointer_cast<kelrender::SphereRenderModel>(rootModel_));
    // Set last, since OnFrame uses the root and sphere models taken just above.
    renderHost_->SetPreRenderCallback([this] { OnFrame(); });
}

ProjectRenderDelegate::~ProjectRenderDelegate() = default;

// Returns a copy, so a caller works on one consistent set of settings while the GUI stores the
// next. mutex_ is not recursive: calling this with it held would deadlock.
ProjectRenderDelegate::ProjectState ProjectRenderDelegate::State() {
    std::lock_guard<std::mutex> lock(mutex_);
    return state_;
}

// Sets no updatePending: the new values are read by whichever step next calls State(), and storing
// them does not start a model update.
void ProjectRenderDelegate::SetProjectState(const ProjectState& state) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        state_ = state;
    }
    renderHost_->RequestRedraw();
}

// While the mode is on, OnSourceUpdated marks an update for the sample groups it takes up, which
// is how the camera follows the keyframes during playback.
void ProjectRenderDelegate::SetPreviewMode(bool on) {
    previewMode = on;
    renderHost_->RequestRedraw();
}

void ProjectRenderDelegate::RequestUpdate() {
    // The flag goes up before the redraw request, so the frame that the request brings already
    // sees it.
    updatePending = true;
    renderHost_->RequestRedraw();
}

// Reads asset_, so it is for the render thread; TakeScreenshot looks up the metadata of
// shownAsset_ instead. False while there is no asset.
bool ProjectRenderDelegate::IsBulletTime() {
    return asset_ && MetadataCache::instance()->resolveMetadata(QString::fromStdString(asset_->GetUri())).isBulletTime;
}

void ProjectRenderDelegate::OnSourceUpdated(kelrender::Source*, const std::shared_ptr<vel::VideoSampleGroup>&,
                                            const std::shared_ptr<kelrender::RenderFrameGroup>& group) {
    const std::shared_ptr<vel::VideoSampleGroup> samples = group ? group->GetSampleGroup() : nullptr;
    const std::vector<std::shared_ptr<vel::MediaSample>> list =
        samples ? samples->GetSamples() : std::vector<std::shared_ptr<vel::MediaSample>>{};
    // exchange takes the switch once. With asset_ cleared, even the same asset object compares as
    // different below, so the model and stabiliser are set up again when a file is reopened.
    if (sourceSwitched_.exchange(false)) {
        // Whatever frame comes next is handled as a new file's first frame.
        asset_.reset();
        stabilizer_.reset();
    }
    std::shared_ptr<kelrender::Asset> frameAsset;
    // An empty group leaves time 0 and no asset, so asset_ and shownAsset_ are cleared below and
    // the update finds nothing to build for.
    frameTime_ = 0;
    if (!list.empty() && list.front() && list.front()->GetMeta()) {
        const std::shared_ptr<vel::MediaSampleMeta> meta = list.front()->GetMeta();
        frameTime_ = meta->mediaTimeMs;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            shownFrameTime_ = frameTime_;
        }
        // The frames the group holds decide the layout: one picture per lens file or one for both.
        const bool twoFiles = list.size() == 2;
        // The layout can change without a change of asset, for instance from one sample in the
        // group to two; the model type depends on it, so an update is due.
        if (twoFiles != twoFileSource_) updatePending = true;
        twoFileSource_ = twoFiles;
        if (!FrameAsset(*meta, frameAsset)) return;  // the current model stays
    }
    bool assetChanged = false;
    if (frameAsset != asset_) {
        asset_ = frameAsset;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            shownAsset_ = asset_;
        }
        if (asset_) {
            assetChanged = true;
            // Makes BaseType start from AUTO and turns off the reuse paths until UpdateRenderModel
            // has finished for this asset.
            modelStale_ = true;
            // Has to come before UpdateRenderModel: the 360 path hands stabilizer_ to the model it
            // builds. rootModel_ is still the earlier file's here.
            ApplyStabilizerToModel();
            const MediaMetadata meta =
                MetadataCache::instance()->resolveMetadata(QString::fromStdString(asset_->GetUri()));
            // Bullet time wins over panorama: such a file opens as fisheye (0), another panorama
            // in the view last used, and anything else flat (4).
            panoMode = meta.isBulletTime ? 0 : meta.isPanorama ? State().lastPreviewPanoMode : 4;
            updatePending = true;
            viewModePending = true;
        }
    }
    if (previewMode) updatePending = true;
    if (updatePending) UpdateRenderModel();
    // Runs after the update, when the sphere model exists and its view preset has been applied, so
    // that the starting fov and distance are set on top of the preset. In keyframe preview the
    // keyframes decide the camera instead.
    if (assetChanged && sphereModel_ && !previewMode && IsBulletTime()) {
        const ProjectState state = State();
        if (state.hasProject) SetSphereFovDistance(*sphereModel_, state.point0Fov, state.point0Distance);
    }
}

void ProjectRenderDelegate::ApplyStabilizerToModel() {
    stabilizer_ = StabilizerFactory::ForRender(StabilizerFactory::instance()->Resolve(asset_));
    ApplyDirectionLock(State().directionLock);
    auto* feature = dynamic_cast<kelrender::StabilizerFeature*>(rootModel_.get());
    if (!feature) return;
    if (stabilizer_) {
        feature->SetStabilizer(stabilizer_);
        feature->SetStabilizationEnabled(State().stabilization);
    } else {
        // Without a stabiliser the feature is switched off, so one set earlier on this model no
        // longer acts on the new asset's frames.
        feature->SetStabilizationEnabled(false);
    }
}

// Render thread. The type is passed by reference through ApplyOffset and one of the three Update
// methods, each adding its part before a model is looked up or built from it. Without an asset it
// returns before the flag is cleared, so the request stays pending until one arrives.
void ProjectRenderDelegate::UpdateRenderModel() {
    if (!asset_) {
        LLOG(INFO) << "Rendering asset is empty!";
        return;
    }
    // Cleared before the work: a request that lands while this update runs is kept for the next.
    updatePending = false;
    const ProjectState state = State();
    RenderModelType type = BaseType();
    const MediaMetadata meta = MetadataCache::instance()->resolveMetadata(QString::fromStdString(asset_->GetUri()));
    if (meta.hasOffset) {
        ApplyOffset(type, meta.offset, state);
        // Offset data alone does not make a 360 picture: capture mode 1 takes the 360 path and any
        // other mode the 3D one.
        if (meta.captureMode == 1) {
            Update360Model(type, state);
        } else {
            Update3DModel(type);
        }
    } else {
        UpdatePlainModel(type);
    }
    // Cleared after the branches above, which read it to decide on reuse.
    modelStale_ = false;
    // The flat panorama samples every pixel of the picture; the views sample a fraction of its planes.
    if (auto source = std::dynamic_pointer_cast<kelrender::SequenceSource>(renderHost_->GetSource())) {
        source->SetCpuConversion(panoMode == 4);
    }
    if (sphereModel_) {
        // The preset first: in keyframe preview the keyframes' pose is what a paused frame shows.
        if (viewModePending) ApplyViewMode(true);
        if (previewMode) {
            const RenderPose pose = project_->GetRender()->PoseAt(frameTime_);
            PoseSphereCamera(*sphereModel_, pose.info);
        }
    }
}

// Converts the offset text for the asset, adjusts it for the shell type (0 without a project) and
// puts it into the type. offsetChanged is cleared here and not in OnFrame, so it stays set until
// an offset has been applied.
void ProjectRenderDelegate::ApplyOffset(RenderModelType& type, const std::string& offset, const ProjectState& state) {
    std::string text = OffsetHelper::convertAssetOffset(offset, asset_);
    text = OffsetHelper::protectionCaseOffset(text, state.hasProject ? state.shellType : 0, asset_);
    type.SetOffset(text);
    std::lock_guard<std::mutex> lock(mutex_);
    options_.offsetChanged = false;
}

// Starting from the current type carries over what the Update methods do not set themselves. A
// stale model's type would bring the last file's values along, hence the fresh one.
RenderModelType ProjectRenderDelegate::BaseType() const {
    if (rootModel_ && !modelStale_) return rootModel_->GetRenderModelType();
    return RenderModelType(RenderModelType::AUTO);
}

// The type must be complete before the call. On true the current root model goes on serving and
// the caller must not build another; on false nothing has been replaced.
bool ProjectRenderDelegate::ReuseModel(RenderModelType& type) {
    if (modelStale_ || !ReuseRenderModel(*factory_, rootModel_, type, asset_)) return false;
    if (!sphereModel_) SetSphereModel(std::dynamic_pointer_cast<kelrender::SphereRenderModel>(rootModel_));
    return true;
}

// The one place that hands the host a model. It changes rootModel_, the host's root and the sphere
// pointers together; a flat model clears the sphere pointers, since the cast gives null.
void ProjectRenderDelegate::SetRootModel(const std::shared_ptr<kelrender::RenderModel>& model) {
    rootModel_ = model;
    renderHost_->SetRootRenderModel(model);
    SetSphereModel(std::dynamic_pointer_cast<kelrender::SphereRenderModel>(model));
}

void ProjectRenderDelegate::ReleaseModels() {
    // Goes through the setter so that shownSphere_, the GUI's reference, is dropped as well.
    SetSphereModel(nullptr);
    rootModel_.reset();
    logoModel_.reset();
}

void ProjectRenderDelegate::SetSphereModel(const std::shared_ptr<kelrender::SphereRenderModel>& model) {
    sphereModel_ = model;
    // Guards shownSphere_ alone; sphereModel_ is the render thread's own and needs no lock.
    // Callers must not hold mutex_.
    std::lock_guard<std::mutex> lock(mutex_);
    shownSphere_ = model;
}

void ProjectRenderDelegate::UpdatePlainModel(RenderModelType& type) {
    // The four sphere views share one type, so moving between them is a matter of the camera
    // preset and not of the model type.
    type.SetType(panoMode == 4 ? RenderModelType::PLANE : RenderModelType::SPHERE_EQUIRECTANGULAR);
    type.SetDynamicVertex(false);
    type.SetImageLayout(ImageLayout::HORIZONTAL_MERGED);
    if (ReuseModel(type)) return;
    SetRootModel(factory_->CreateRenderModel(type, asset_));
}

void ProjectRenderDelegate::Update360Model(RenderModelType& type, const ProjectState& state) {
    type.SetType(panoMode == 4 ? RenderModelType::PLANE_AUTO : RenderModelType::SPHERE_AUTO);
    const bool bulletTime = IsBulletTime();
    SetUp360Type(type, *asset_, bulletTime, twoFileSource_);
    if (!modelStale_ && CanReuseRenderModel(*factory_, rootModel_, type, asset_)) {
        // A model kept from before may not have had the logo settings yet. ApplyLogo records the
        // model it served, so the comparison fails once and later updates skip this.
        if (logoModel_.lock() != rootModel_) ApplyLogo(state);
        ReuseModel(type);
        return;
    }
    std::shared_ptr<kelrender::RenderModel> model = factory_->CreateRenderModel(type, asset_);
    if (auto* feature = dynamic_cast<kelrender::StabilizerFeature*>(model.get()); feature && stabilizer_) {
        feature->SetStabilizer(stabilizer_);
        feature->SetStabilizationEnabled(state.stabilization);
        ApplyDirectionLock(state.directionLock);
    }
    // ApplyLogo works on rootModel_, so the new model is stored there first. The host gets it
    // last, with stabiliser and logo already set, and does not draw it half configured.
    rootModel_ = model;
    ApplyLogo(state);
    SetRootModel(model);
}

// Applies to videos with a sequence stabiliser and leaves bullet time alone. It is called for new
// stabilisers, new models and option changes alike, so it does nothing when the mode already
// matches.
void ProjectRenderDelegate::ApplyDirectionLock(bool lock) {
    if (!stabilizer_ || !stabilizer_->AsSequence() || !asset_ || !asset_->IsVideo() || IsBulletTime()) return;
    // The preview's own stabiliser: the exports of the file keep theirs.
    const int mode = StabilizerFactory::DirectionLockMode(*asset_, lock);
    if (stabilizer_->GetMode() != mode) stabilizer_->SetMode(mode);
}

// Takes neither logo nor stabiliser settings. A change between one picture per lens file and one
// for both makes composite2Files_ differ, and the composite is built again.
void ProjectRenderDelegate::Update3DModel(RenderModelType& type) {
    type.SetImageLayout(ImageLayout::LEFT_RIGHT);
    type.SetDynamicVertex(true);
    // The 3D panorama is the render core's composite; it stays once built for this file and layout.
    if (!modelStale_ && rootModel_ && rootModel_->GetComposite() && twoFileSource_ == composite2Files_) return;
    composite2Files_ = twoFileSource_;
    if (auto panorama = CreateStereoPanorama(type, *asset_, twoFileSource_)) SetRootModel(panorama);
}

// Puts the complete logo setup on rootModel_, reading path and switch under one lock so that they
// belong together. Models without a logo feature are left as they are.
void ProjectRenderDelegate::ApplyLogo(const ProjectState& state) {
    bool enabled = false;
    std::string path;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        options_.logoEnabledChanged = false;
        enabled = logoEnabled_;
        path = logoPath_;
    }
    auto* logo = dynamic_cast<kelrender::LogoFeature*>(rootModel_.get());
    if (!logo) return;
    // Recorded for a disabled logo too: off is also a setting that has been applied.
    logoModel_ = rootModel_;
    if (!enabled) {
        logo->SetLogoEnabled(false);
        return;
    }
    logo->SetLogoImage(std::make_shared<kelrender::ImageAsset>(path));
    if (!asset_) return;
    logo->SetLogoPosition(LogoDirection(*asset_));
    // The fraction is scaled by half of pi: the default 0.3 gives about 0.471. OnFrame uses the
    // same formula when the size alone changes, so the two must stay alike.
    logo->SetLogoSize(state.logoSize * 3.1415927f * 0.5f);
    logo->SetLogoEnabled(true);
}

// Runs before the host draws. It copies the options and works from the copy with the lock
// released, because the methods it calls take mutex_ themselves.
void ProjectRenderDelegate::OnFrame() {
    StitchingOptions options;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        options = options_;
        // Each flag is consumed once.
        options_.logoPathChanged = options_.logoSizeChanged = options_.stabilizationChanged = false;
        // offsetChanged and logoEnabledChanged are not cleared here; ApplyOffset and ApplyLogo do
        // that when they apply them.
        options_.fovChanged = options_.distanceChanged = options_.directionLockChanged = false;
    }
    if (options.offsetChanged) updatePending = true;
    if (updatePending) UpdateRenderModel();
    if (sphereModel_) {
        // Set anew on each frame, on the render thread where the controller reports.
        if (auto* controller = dynamic_cast<kelrender::CameraController*>(sphereModel_->GetCameraController().get())) {
            controller->SetTransformCallback(
                [this](const kelrender::TransformEvent& event) { OnCameraTransform(event); });
        }
    }
    const ProjectState state = State();
    auto* logo = dynamic_cast<kelrender::LogoFeature*>(rootModel_.get());
    std::string logoPath;
    bool stabilization = false;
    bool directionLock = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        logoPath = logoPath_;
        stabilization = stabilizationEnabled_;
        directionLock = directionLock_;
    }
    if (options.logoPathChanged && logo) logo->SetLogoImage(std::make_shared<kelrender::ImageAsset>(logoPath));
    // The flag only announces the change; the size itself comes from the project state, so
    // SetProjectState has to have delivered it by then.
    if (options.logoSizeChanged && logo) logo->SetLogoSize(state.logoSize * 3.1415927f * 0.5f);
    if (options.logoEnabledChanged) ApplyLogo(state);
    if (options.stabilizationChanged) {
        auto* feature = dynamic_cast<kelrender::StabilizerFeature*>(rootModel_.get());
        if (feature && stabilizer_) {
            feature->SetStabilizer(stabilizer_);
            // Uses the value from the stitching options, while a newly built model takes the one
            // in ProjectState. Both have to be kept up to date, or the next model starts with the
            // other setting.
            feature->SetStabilizationEnabled(stabilization);
            updatePending = true;
        }
    }
    if (options.directionLockChanged && state.hasProject) ApplyDirectionLock(directionLock);
    // The -1 stands in for the value that did not change, here the distance and in the next line
    // the fov.
    if (options.fovChanged) SetFovDistance(options.fov, -1);
    if (options.distanceChanged) SetFovDistance(-1, options.distance);
    // Left for the next frame, which has to be drawn then.
    if (updatePending) renderHost_->RequestRedraw();
}

void ProjectRenderDelegate::SetFovDistance(float fov, float distance) {
    if (!sphereModel_ || !IsBulletTime()) return;
    SetSphereFovDistance(*sphereModel_, fov, distance);
}

// Mode 1 (asteroid), for example, takes preset 2, and mode 3 (perspective) preset 1. The flat
// panorama has no preset: for mode 4 just the pending flag is cleared.
void ProjectRenderDelegate::ApplyViewMode(bool animated) {
    // Fisheye, asteroid, crystal ball and perspective are the sphere presets 0, 2, 3 and 1.
    static const int kPresets[] = {0, 2, 3, 1};
    // Read once into a local: panoMode is atomic and could change between the range check and the
    // array index.
    const int mode = panoMode;
    if (sphereModel_ && mode >= 0 && mode <= 3) {
        kelrender::ICameraController& controller = *sphereModel_->GetCameraController();
        controller.Lock();
        controller.SetViewMode(kelrender::SphereViewMode::OfType(kPresets[mode], animated));
        controller.Unlock();
    }
    viewModePending = false;
}

void ProjectRenderDelegate::OnCameraTransform(const kelrender::TransformEvent& event) {
    // Called with the controller's lock held: the values come with the event.
    std::tie(cameraPose_.pan, cameraPose_.tilt, cameraPose_.distance, cameraPose_.fov) = event.transform;
    emit cameraTransformChanged(cameraPose_);
}

// The option set is replaced as a whole, and a variant of another type counts as one with default
// values. Values whose flag is set are also kept in members of their own, because a model built
// much later still needs the logo path and switch after the flags are gone.
void ProjectRenderDelegate::UpdateStitchingOptions(const QVariant& value) {
    const StitchingOptions options =
        value.canConvert<StitchingOptions>() ? value.value<StitchingOptions>() : StitchingOptions();
    std::lock_guard<std::mutex> lock(mutex_);
    options_ = options;
    if (options.logoPathChanged) logoPath_ = options.logoPath;
    if (options.logoEnabledChanged) logoEnabled_ = options.logoEnabled;
    if (options.stabilizationChanged) stabilizationEnabled_ = options.stabilization;
    if (options.directionLockChanged) directionLock_ = options.directionLock;
    renderHost_->RequestRedraw();
}

// Looks at the project's first asset alone, and skips it when its metadata shows no gyro data. The
// result is dropped: stabilizer_ belongs to the render thread, which resolves its own with the
// first frame.
void ProjectRenderDelegate::PreloadStabilizer() {
    const std::shared_ptr<kelrender::Asset> first = project_->GetSource()->GetAssetByIndex(0);
    if (first && MetadataCache::instance()->resolveMetadata(QString::fromStdString(first->GetUri())).hasGyro) {
        StabilizerFactory::instance()->Resolve(first);
    }
}

void ProjectRenderDelegate::ResetStabilizer() {
    // Taken on the render thread with the next frame, where the stabiliser is used. A task posted
    // here could run after the new file's first frame and drop the stabiliser resolved for it.
    sourceSwitched_ = true;
    updatePending = true;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        shownFrameTime_ = -1;
    }
    renderHost_->RequestRedraw();
}

int64_t ProjectRenderDelegate::ShownFrameTime() {
    std::lock_guard<std::mutex> lock(mutex_);
    return shownFrameTime_;
}

// The pointer is copied under the lock and the camera read after it, so the model stays alive even
// if the render thread replaces it meanwhile. Without a sphere model the key frame keeps its
// default pose.
sp<KeyFrame> ProjectRenderDelegate::CurrentKeyFrame(int64_t time) {
    auto frame = std::make_shared<KeyFrame>();
    frame->time = time;
    std::shared_ptr<kelrender::SphereRenderModel> sphere;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        sphere = shownSphere_;
    }
    if (sphere) ReadSphereCamera(*sphere, frame->info);
    return frame;
}

// The pair is compared term by term, not as a ratio: 16 and 9 give 1920 by 1080, but 32 and 18 do
// not match that entry. 235 and 100 stand for 2.35 to 1.
QSize ProjectRenderDelegate::SnapshotSizeForAspect(int width, int height) {
    struct Size {
        int aspectWidth, aspectHeight, width, height;
    };
    static const Size kSizes[] = {
        {1, 1, 1440, 1440}, {4, 3, 1440, 1080}, {9, 16, 1008, 1792}, {16, 9, 1920, 1080}, {235, 100, 2544, 1080},
    };
    for (const Size& size : kSizes) {
        if (size.aspectWidth == width && size.aspectHeight == height) return QSize(size.width, size.height);
    }
    return QSize(width, height);
}

void ProjectRenderDelegate::TakeScreenshot(const QString& path) {
    std::shared_ptr<kelrender::Asset> asset;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        screenshotPath_ = path;
        asset = shownAsset_;
    }
    if (!renderHost_ || !asset) return;
    const MediaMetadata meta = MetadataCache::instance()->resolveMetadata(QString::fromStdString(asset->GetUri()));
    auto* app = qobject_cast<StudioApplication*>(QCoreApplication::instance());
    QSize size;
    // Videos in a non-zero previewer mode and bullet-time videos are captured at the project's
    // aspect ratio, or 16 to 9 without a project. Everything else uses the asset's own size.
    if (asset->IsVideo() && ((app && app->previewerMode() != 0) || meta.isBulletTime)) {
        const std::shared_ptr<ProjectSettings> settings = app ? app->currentProject() : nullptr;
        size = settings ? SnapshotSizeForAspect(settings->timeline().aspectWidth(), settings->timeline().aspectHeight())
                        : SnapshotSizeForAspect(16, 9);
    } else {
        size = QSize(asset->GetWidth(), asset->GetHeight());
        // A square 2880 video is captured as the 2 to 1 picture of 5760 by 2880, a shape that
        // OnScreenshot can tag as a panorama.
        if (asset->IsVideo() && size == QSize(2880, 2880)) size = QSize(5760, 2880);
        if (!asset->IsVideo() && meta.isRawDng && meta.hasOffset) size.transpose();
    }
    if (size.isEmpty()) return;
    const int width = size.width();
    const int height = size.height();
    kelrender::CaptureOptions options(width, height,
                                      [this, width, height, path](const std::shared_ptr<AVFrame>& frame) {
                                          OnScreenshot(frame, width, height, path);
                                      });
    renderHost_->SnapShot(options);
}

void ProjectRenderDelegate::OnScreenshot(const std::shared_ptr<AVFrame>& frame, int width, int height,
                                         const QString& path) {
    if (!frame) {
        emit screenshotFinished(path, false);
        return;
    }
    // Rows may be padded: the frame's own line size, still without a copy.
    const QImage image(frame->data[0], frame->width, frame->height, frame->linesize[0], QImage::Format_RGBA8888);
    // Written and tagged under a name of its own beside the target, then renamed onto it: a viewer
    // never meets a half-written or untagged picture, and a failure leaves an earlier file alone.
    const QFileInfo target(path);
    // For a target "shots/a.jpg" this is "shots/.a.jpg.part". Being in the same directory keeps
    // the rename within one file system.
    const QString temporary = target.path() + "/." + target.fileName() + ".part";
    // The format is passed explicitly because the temporary name ends in ".part", which names no
    // image format. A target without a suffix therefore fails to save.
    const QByteArray format = target.suffix().toLatin1();
    if (!image.isNull() && !format.isEmpty() && image.save(temporary, format.constData(), 100)) {
        // The panorama tag goes to 2 to 1 pictures in the flat view, such as 5760 by 2880; a
        // sphere view of the same shape gets none.
        if (height * 2 == width && panoMode == 4) ImageMetadata().addPanoXMPInfo(temporary.toLocal8Bit().constData());
        // rename(2) replaces an earlier file at once.
        if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) == 0) {
            emit screenshotFinished(path, true);
            return;
        }
    }
    // Reached when saving or renaming failed. Removing a file that was not created does no harm.
    QFile::remove(temporary);
    LLOG(VERBOSE) << "Failed to save screenshot: " << path.toLocal8Bit().constData();
    emit screenshotFinished(path, false);
}

}  // namespace studio
