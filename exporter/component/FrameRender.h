// The per-clip frame renderer through which an export renders: the caller supplies one for every
// clip, and the export calls it on its render thread only (Prepare runs on the job's event thread).
#pragma once

#include <cstdint>
#include <memory>

#include "editor2/MediaSample.h"
#include "editor2/utils/Error.h"
#include "exporter/video/MediaUnit.h"

namespace vel {

class FrameRender {
public:
    // Called once when the clip is set up; the result is not looked at.
    virtual int Prepare() = 0;
    // Called on the render thread after Prepare, before the clip's first unit: a renderer may set
    // up its drawing there while the first picture is still being decoded.
    virtual void PrepareOnRenderThread() {}
    // A unit that the frame step or the speed drops: the renderer may keep its state up to date.
    virtual bool UpdateDiscardUnit(std::shared_ptr<MediaUnit>& unit, double speed, double ratio) = 0;
    // A unit that will be rendered; its samples' metadata carries the clip index, the sample count,
    // the source time and the output time.
    virtual bool UpdateUnit(std::shared_ptr<MediaUnit>& unit) = 0;
    // Renders the unit last given to UpdateUnit into a new frame in the export's pixel format. A
    // renderer that draws in two steps is never asked: by default an error, drawing nothing.
    virtual std::shared_ptr<Error> RenderUnit(int64_t /*timeMs*/, std::shared_ptr<MediaSample>& frame) {
        frame.reset();
        return NewError(-1, "FrameRender", "renders in two steps");
    }
    // A renderer that draws in two steps lets the next unit load while the GPU still draws this one:
    // SubmitUnit starts drawing the unit last given to UpdateUnit, and TakeSubmitted, called after
    // the next unit's UpdateUnit (or when the clip ends), reads it into a new frame. The export then
    // hands its frames on one unit later, in the same order; others are called with RenderUnit.
    virtual bool RendersInTwoSteps() const { return false; }
    virtual std::shared_ptr<Error> SubmitUnit(int64_t /*timeMs*/) { return nullptr; }
    virtual std::shared_ptr<Error> TakeSubmitted(std::shared_ptr<MediaSample>& frame) {
        frame.reset();
        return nullptr;
    }
    // Frame insertion for stretched units; the export does not call these.
    virtual std::shared_ptr<Error> RenderInsertUnit(int64_t timeMs, std::shared_ptr<MediaSample>& frame) = 0;
    virtual std::shared_ptr<MediaSample> RenderInsertFrame(const std::shared_ptr<MediaSample>& entry) = 0;

protected:
    // Released through the shared pointer its maker created with the concrete type.
    ~FrameRender() = default;
};

}  // namespace vel
