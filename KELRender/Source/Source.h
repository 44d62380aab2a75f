// The frame source of a render loop: prepared on the render thread, asked once per drawn frame
// whether a new frame group is ready, and then updated. The class also carries the static operations that turn a media asset into
// what the render models need: the concrete render model type, the lens offset text that suits
// the file (accessories, bullet time, crop windows, firmware) and its stabiliser.
#pragma once

#include <memory>
#include <string>

#include "Base/RenderModelType.h"
#include "CameraModel/VelmoCamera.h"
#include "Source/CameraData.h"
#include "Source/OffsetConverter.h"
#include "Stabilization/SequenceStabilizer.h"
#include "Stabilization/SingleGyroStabilizer.h"

namespace Oryol {
class AppContext;
class Gfx;
}  // namespace Oryol

namespace kelrender {

class Asset;
class RenderFrameGroup;

struct AccessoryOptions {
    bool waterproofCase = false;
    bool divingCaseInWater = false;
    bool divingCaseInAir = false;
};

class Source {
public:
    virtual ~Source();

    // Runs on the render thread with appContext set.
    virtual void Prepare() = 0;
    // Frees GPU and loader resources; a later Prepare starts over.
    virtual void ReleaseResources() = 0;
    virtual bool IsEnd() = 0;
    // Update would produce a new frame group.
    virtual bool CheckUpdate() = 0;
    virtual void Update() = 0;
    // May be empty.
    virtual std::shared_ptr<RenderFrameGroup> GetRenderFrameGroup() = 0;

    // The engine context of the render thread; set by the host before Prepare, not owned.
    Oryol::AppContext* appContext = nullptr;

    // AUTO types resolve from the asset; a lens-model type gets the asset's lens model, and one
    // that has none, or one that cannot serve the type, becomes PLANE.
    static RenderModelType ResolveRenderModelType(Asset& asset, const RenderModelType& requested);
    // What the camera data of the asset (its metadata loaded) gives to draw from.
    static CameraData ReadCameraData(Asset& asset);
    // The detail of damaged camera data, empty for any other.
    static std::string CameraDataFault(Asset& asset);
    // Empty when the asset is no camera file or its offset is not valid.
    static std::string ResolveRenderOffset(Asset& asset, OffsetConverter& converter, const AccessoryOptions& options);
    // The gyro delay and sensor sweep every stabilised render of the file takes: a video's by its
    // camera's rule (VelmoCamera::VideoTimingOf its frame rate and what the file states, 0 and 0
    // without a camera), a still's what it states, else 0 and 0. A file states its timing when its
    // metadata hold both "gyro_delay_time" and "sweep_time", each a double, even when 0.
    static VelmoCamera::VideoTiming FileTiming(Asset& asset);
    // Its sequence stabiliser, with the file's timing.
    static std::shared_ptr<Stabilizer> CreateSequenceStabilizer(Asset& asset, bool fileBacked);
    static std::shared_ptr<Stabilizer> BuildSequenceStabilizer(Asset& asset, const SequenceStabilizerOptions& options);
    static std::shared_ptr<Stabilizer> CreateSingleGyroStabilizer(Asset& asset,
                                                                  const SingleGyroStabilizerOptions& options);
    // The stabiliser a file is drawn with, in the studio and the plug-in alike (the one gate of
    // both): the sequence stabiliser of its samples, whatever the camera (the samples name their
    // sensor); for a photo without one, the level of its single reading when its camera is known.
    // A video without one (no samples, or samples refused as damaged) is drawn unstabilised: one
    // reading does not level a video, whose sensor sits otherwise than a photo's.
    static std::shared_ptr<Stabilizer> CreateStabilizer(Asset& asset);

protected:
    // Requires appContext.
    Oryol::Gfx* gfx() const;
};

}  // namespace kelrender
