// Hands a fisheye render object its stabiliser and whether to use it. The object only reads what
// is stored here while drawing; the render models set it on the render thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include <glm/glm.hpp>

#include "Stabilization/Stabilizer.h"

namespace kelrender {

class StabilizerObjectFeature {
public:
    virtual ~StabilizerObjectFeature() = default;
    virtual void SetStabilizationEnabled(int enabled) = 0;
    virtual void SetStabilizer(const std::shared_ptr<Stabilizer>& stabilizer) = 0;
    virtual int IsStabilizationEnabled() = 0;
    virtual std::shared_ptr<Stabilizer> GetStabilizer() = 0;
};

class BaseStabilizerObjectFeature : public StabilizerObjectFeature {
public:
    ~BaseStabilizerObjectFeature() override;
    void SetStabilizationEnabled(int enabled) override { enabled_ = enabled; }
    void SetStabilizer(const std::shared_ptr<Stabilizer>& stabilizer) override { stabilizer_ = stabilizer; }
    int IsStabilizationEnabled() override { return enabled_; }
    std::shared_ptr<Stabilizer> GetStabilizer() override { return stabilizer_; }

protected:
    // Only the low byte is meaningful to the drawing objects.
    bool StabilizationOn() const { return (enabled_ & 0xff) != 0; }
    // The sequence form of the stabiliser when stabilisation is on, for the row-time objects.
    SequenceStabilizer* ActiveSequence() const {
        return StabilizationOn() && stabilizer_ ? stabilizer_->AsSequence() : nullptr;
    }
    // The stabiliser's rotation at a frame's time; none while stabilisation is off.
    std::optional<glm::mat4> ActiveRotation(double frameTime) const;
    // The same, the identity while stabilisation is off.
    glm::mat4 StabilizerRotation(double frameTime) const { return ActiveRotation(frameTime).value_or(glm::mat4(1.0f)); }

private:
    int32_t enabled_ = 0;
    std::shared_ptr<Stabilizer> stabilizer_;
};

// The mix-in of the spheres that rewrite their vertices from the stabiliser: the vertices are
// stale once a frame has been bound, and again whenever the stabiliser or the flag changes. The
// engine takes one vertex update per mesh and frame, so they are rewritten only when stale.
class VertexStabilizerObjectFeature : public BaseStabilizerObjectFeature {
public:
    void SetStabilizationEnabled(int enabled) override {
        BaseStabilizerObjectFeature::SetStabilizationEnabled(enabled);
        stale_ = bound_;
    }
    void SetStabilizer(const std::shared_ptr<Stabilizer>& stabilizer) override {
        BaseStabilizerObjectFeature::SetStabilizer(stabilizer);
        stale_ = bound_;
    }

    // Rewrites the vertices for the stabiliser at a time; the sequence stabiliser is the one in use.
    virtual void UpdateDynamicVertices(SequenceStabilizer& stabilizer, double time) = 0;

protected:
    void FrameBound() { bound_ = stale_ = true; }
    // Rewrites the vertices for the frame's time when they are stale and a sequence stabiliser is on.
    void RefreshVertices(double frameTime);

private:
    bool bound_ = false;
    bool stale_ = false;
};

}  // namespace kelrender
