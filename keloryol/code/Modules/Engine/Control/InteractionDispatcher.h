#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::InteractionDispatcher
    @brief routes the input events of one AppContext to interaction areas

    Default areas get every event that no rectangle claims; rectangle areas
    claim the events that start inside their rectangle, searched from the
    highest order down. Gestures are routed by the point where they began.
    Areas may register or remove areas while they handle an event: the
    dispatcher walks a copy of its lists and skips areas removed meanwhile.
    The dispatcher does not own its areas: owners remove them before they
    destroy them. Render thread only.
*/
#include "Engine/Control/InteractionArea.h"
#include "Core/Containers/Array.h"
#include "Core/RunLoop.h"
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

namespace Oryol {
class AppContext;
class Input;

class InteractionDispatcher : public InteractionArea {
public:
    struct AreaInfo {
        InteractionArea* area = nullptr;
        /// x, y, width, height in framebuffer pixels
        glm::vec4 rect{0.0f};
        int order = 0;
    };

    /// activates at once when the context's input module is set up
    InteractionDispatcher(bool listenToInput, AppContext* context);
    InteractionDispatcher(InteractionDispatcher&& rhs);
    InteractionDispatcher& operator=(InteractionDispatcher&& rhs);
    InteractionDispatcher(const InteractionDispatcher&) = delete;
    InteractionDispatcher& operator=(const InteractionDispatcher&) = delete;
    ~InteractionDispatcher() override;

    /// add an area that gets the events no rectangle claims
    void AddDefaultInteractionArea(InteractionArea* area);
    /// add a rectangle area at its place by order
    void AddInteractionArea(InteractionArea* area, const glm::vec4& rect, int order);
    /// remove an area from whichever list holds it
    void RemoveInteractionArea(InteractionArea* area);
    /// change an area's rectangle and order (a default area becomes a rectangle area)
    void AdjustInteractionArea(InteractionArea* area, const glm::vec4& rect, int order);
    /// registered in either list?
    bool IsRepeatedArea(InteractionArea* area) const;

    void OnInputEvent(const InputEvent& event) override;
    void Activate() override;
    void DeActivate() override;
    bool IsActive() override;
    void ResetAreas() override;

private:
    void takeOver(InteractionDispatcher& rhs);
    void subscribe();
    Input* input() const;
    void snapshotAll(Array<InteractionArea*>& out) const;
    void deliver(const Array<InteractionArea*>& targets, const InputEvent* event);
    void broadcast(const InputEvent& event);
    void hitTest(const InputEvent& event, const glm::vec2& p);

    bool valid_ = true;
    bool active_ = false;
    bool listenToInput_ = false;
    int inputCallbackId_ = -1;
    RunLoop::Id runLoopId_ = 0;
    Array<InteractionArea*> defaultAreas_;
    Array<AreaInfo> areas_;
    AppContext* appContext = nullptr;
};

} // namespace Oryol
