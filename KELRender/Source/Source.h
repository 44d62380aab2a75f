// The frame source of a render loop carries the static operations that turn a media asset into
// what the render models need: the concrete render model type, the lens offset text that suits
// the file (accessories, bullet time, crop windows, firmware) and its stabiliser.
#pragma once

#include <memory>
#include <string>

#include "Base/RenderModelType.h"
#include "Source/OffsetConverter.h"
#include "Stabilization/SequenceStabilizer.h"
#include "Stabilization/SingleGyroStabilizer.h"

namespace kelrender {

class Asset;

struct AccessoryOptions {
    bool waterproofCase = false;
    bool divingCaseInWater = false;
    bool divingCaseInAir = false;
};

class Source {
public:
    virtual ~Source();

    // AUTO types resolve from the asset; a lens-model type gets the asset's lens model, and one
    // that has none, or one that cannot serve the type, becomes PLANE.
    static RenderModelType ResolveRenderModelType(Asset& asset, const RenderModelType& requested);
    // Empty when the asset is no camera file or its offset is not valid.
    static std::string ResolveRenderOffset(Asset& asset, OffsetConverter& converter, const AccessoryOptions& options);
    static std::shared_ptr<Stabilizer> CreateSequenceStabilizer(Asset& asset, bool fileBacked);
    static std::shared_ptr<Stabilizer> BuildSequenceStabilizer(Asset& asset, const SequenceStabilizerOptions& options);
    static std::shared_ptr<Stabilizer> CreateSingleGyroStabilizer(Asset& asset, const SingleGyroStabilizerOptions& options);
    // The sequence stabiliser, else the single-gyro one.
    static std::shared_ptr<Stabilizer> CreateStabilizer(Asset& asset);
};

}  // namespace kelrender
