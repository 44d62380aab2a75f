// The export's counterpart of the preview render delegate: frame by frame, on the export job's
// render thread, it chooses or updates the offscreen render's root model for the frame's asset,
// sets the lens offset for the protective case, hands over stabiliser and direction lock, places
// the logo and poses the sphere camera from the keyframes. Its choices come from the task's
// parameters.
#pragma once

#include <QObject>
#include <cstdint>
#include <memory>

#include "Base/RenderModelType.h"
#include "Source/SequenceSource.h"

struct PersistentExportParam;

namespace kelrender {
class Asset;
class OffscreenRender;
class RenderModel;
class SphereRenderModel;
class Stabilizer;
}  // namespace kelrender

namespace studio {

class OffscreenRenderModelFactory;
class Project;

class ExporterRenderDelegate : public QObject, public kelrender::SequenceSource::UpdateListener {
    Q_OBJECT
public:
    ExporterRenderDelegate(std::shared_ptr<Project> project,
                           std::shared_ptr<kelrender::OffscreenRender> offscreenRender,
                           std::shared_ptr<PersistentExportParam> params);
    ~ExporterRenderDelegate() override;

    void SetUpdateEachFrame(bool on) { updateEachFrame_ = on; }
    void PreloadStabilizer();
    void OnSourceUpdated(kelrender::Source* source, const std::shared_ptr<vel::VideoSampleGroup>& previous,
                         const std::shared_ptr<kelrender::RenderFrameGroup>& group) override;
    void UpdateRenderModel();

    // 4: the flat panorama; 0: the sphere models.
    int panoMode = 4;

    std::shared_ptr<kelrender::RenderModel> GetRootModel() const { return rootModel_; }
    std::shared_ptr<kelrender::SphereRenderModel> GetSphereModel() const { return sphereModel_; }

private:
    void UpdatePlainModel(kelrender::RenderModelType& type);
    void Update360Model(kelrender::RenderModelType& type);
    void Update3DModel(kelrender::RenderModelType& type);
    bool ReuseModel(kelrender::RenderModelType& type);
    void SetRootModel(const std::shared_ptr<kelrender::RenderModel>& model);
    void ApplyLogo();
    bool IsBulletTime();

    std::shared_ptr<kelrender::OffscreenRender> offscreenRender_;
    std::shared_ptr<Project> project_;
    std::shared_ptr<kelrender::SphereRenderModel> sphereModel_;
    std::shared_ptr<kelrender::Asset> asset_;
    std::shared_ptr<PersistentExportParam> params_;
    std::shared_ptr<kelrender::RenderModel> rootModel_;
    std::shared_ptr<OffscreenRenderModelFactory> factory_;
    std::shared_ptr<kelrender::Stabilizer> stabilizer_;
    // The asset stabilizer_ was made for.
    std::shared_ptr<kelrender::Asset> stabilizerAsset_;
    int64_t frameTime_ = 0;
    bool updateEachFrame_ = false;
    bool updatePending_ = false;
    bool twoFileSource_ = false;
    bool logoApplied_ = false;
};

}  // namespace studio
