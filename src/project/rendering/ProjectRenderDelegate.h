// Connects the preview player's frames to the render core: per frame it chooses or updates the
// hybrid render host's root model for the frame's asset, with lens offset, logo, stabiliser and
// direction lock, poses the sphere camera from the keyframes in keyframe preview mode, reports
// the user's camera moves and takes screenshots.
//
// Its work runs on the host's render thread. The GUI thread only uses the setters below; they
// touch atomics or state under the delegate's one lock, and the GUI hands over a copy of the
// project settings the render reads (SetProjectState), so the render thread reads no live
// project settings and no application state.
#pragma once

#include <QObject>
#include <QSize>
#include <QString>
#include <QVariant>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "Base/RenderModelType.h"
#include "Source/SequenceSource.h"
#include "models/KeyFrame.h"
#include "utilities/StitchingOptions.h"

struct AVFrame;

namespace kelrender {
class Asset;
class HybridRender;
class RenderModel;
class SphereRenderModel;
class Stabilizer;
struct TransformEvent;
}  // namespace kelrender

namespace studio {

class Project;
class RenderModelFactory;

class ProjectRenderDelegate : public QObject, public kelrender::SequenceSource::UpdateListener {
    Q_OBJECT
public:
    // What the render reads of the current project and workspace settings.
    struct ProjectState {
        bool hasProject = false;
        bool stabilization = false;
        bool directionLock = false;
        int shellType = 0;
        // The keyframe "point0", where bullet-time footage starts.
        float point0Fov = 1.3089969f;
        float point0Distance = 0.6f;
        int lastPreviewPanoMode = 4;
        // "logo/default_logo_size", a fraction of the frame.
        float logoSize = 0.3f;
    };

    ProjectRenderDelegate(std::shared_ptr<Project> project, std::shared_ptr<kelrender::HybridRender> renderHost);
    ~ProjectRenderDelegate() override;

    // Render thread, for each sample group that the source takes up.
    void OnSourceUpdated(kelrender::Source* source, const std::shared_ptr<vel::VideoSampleGroup>& previous,
                         const std::shared_ptr<kelrender::RenderFrameGroup>& group) override;
    void UpdateRenderModel();

    // GUI thread.
    void TakeScreenshot(const QString& path);
    // Each setter asks the host for a frame: the view draws only when something changed.
    void SetPreviewMode(bool on);
    void UpdateStitchingOptions(const QVariant& value);
    void PreloadStabilizer();
    void RequestUpdate();
    // The next frames come from another file: the stabiliser, the model and its type are built
    // anew for it, nothing is carried over from the last file.
    void ResetStabilizer();
    sp<KeyFrame> CurrentKeyFrame(int64_t time);
    // The media time of the frame the view draws: -1 until the current file's first frame.
    int64_t ShownFrameTime();
    void SetProjectState(const ProjectState& state);
    // The screenshot size of a capture-mode aspect ratio.
    static QSize SnapshotSizeForAspect(int width, int height);

    // 0 fisheye, 1 asteroid, 2 crystal ball, 3 perspective (views of the sphere), 4 the flat panorama.
    std::atomic<int> panoMode{4};
    // The sphere camera goes to the preset of panoMode on the next update.
    std::atomic<bool> viewModePending{false};

    // Render thread, before the host discards its graphics: lets go of the models, so that their
    // render objects free their resources while the graphics module is still set up.
    void ReleaseModels();

    // Render thread: the models in use.
    std::shared_ptr<kelrender::RenderModel> GetRootModel() const { return rootModel_; }
    std::shared_ptr<kelrender::SphereRenderModel> GetSphereModel() const { return sphereModel_; }

signals:
    void cameraTransformChanged(SphericalRenderInfo keyframe);
    // Render thread: a screenshot request ended, with the picture complete at `path` when saved.
    void screenshotFinished(const QString& path, bool saved);

private:
    void OnFrame();
    void ApplyStabilizerToModel();
    // Sets the preview's stabiliser to the direction lock, or to none.
    void ApplyDirectionLock(bool lock);
    void ApplyOffset(kelrender::RenderModelType& type, const std::string& offset, const ProjectState& state);
    // The type to build on: the root model's for the same file, a fresh one for a new file.
    kelrender::RenderModelType BaseType() const;
    void UpdatePlainModel(kelrender::RenderModelType& type);
    void Update360Model(kelrender::RenderModelType& type, const ProjectState& state);
    void Update3DModel(kelrender::RenderModelType& type);
    bool ReuseModel(kelrender::RenderModelType& type);
    void SetRootModel(const std::shared_ptr<kelrender::RenderModel>& model);
    void ApplyLogo(const ProjectState& state);
    void ApplyViewMode(bool animated);
    void SetFovDistance(float fov, float distance);
    void OnCameraTransform(const kelrender::TransformEvent& event);
    void OnScreenshot(const std::shared_ptr<AVFrame>& frame, int width, int height, const QString& path);
    void SetSphereModel(const std::shared_ptr<kelrender::SphereRenderModel>& model);
    ProjectState State();
    bool IsBulletTime();

    std::shared_ptr<kelrender::HybridRender> renderHost_;
    std::shared_ptr<kelrender::SphereRenderModel> sphereModel_;
    std::shared_ptr<kelrender::RenderModel> rootModel_;
    std::shared_ptr<RenderModelFactory> factory_;
    std::shared_ptr<kelrender::Stabilizer> stabilizer_;
    std::shared_ptr<kelrender::Asset> asset_;
    std::shared_ptr<Project> project_;
    int64_t frameTime_ = 0;
    std::atomic<bool> previewMode{false};
    std::atomic<bool> updatePending{false};
    bool twoFileSource_ = false;
    // Render thread: the root model was built for an earlier file and is not reused.
    bool modelStale_ = false;
    // The model the logo settings were last applied to: a model reused without them gets them once.
    std::weak_ptr<kelrender::RenderModel> logoModel_;
    // Whether the 3D composite was built for one picture per lens file.
    bool composite2Files_ = false;
    // Set by the GUI thread when the source is switched, taken by the render thread.
    std::atomic<bool> sourceSwitched_{false};

    // Written by the GUI thread, read by the render thread.
    std::mutex mutex_;
    StitchingOptions options_;
    std::string logoPath_;
    QString screenshotPath_;
    bool logoEnabled_ = false;
    bool stabilizationEnabled_ = false;
    bool directionLock_ = false;
    ProjectState state_;
    // The asset of the frame last seen and the sphere model, for the GUI thread.
    std::shared_ptr<kelrender::Asset> shownAsset_;
    int64_t shownFrameTime_ = -1;
    std::shared_ptr<kelrender::SphereRenderModel> shownSphere_;

    SphericalRenderInfo cameraPose_;
};

}  // namespace studio
