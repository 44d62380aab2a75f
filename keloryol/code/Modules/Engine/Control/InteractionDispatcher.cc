//------------------------------------------------------------------------------
//  InteractionDispatcher.cc
//------------------------------------------------------------------------------
#include "Engine/Control/InteractionDispatcher.h"
#include "Core/AppContext.h"
#include "Core/Assertion.h"
#include "Core/Core.h"
#include "Core/Log.h"
#include "Input/Input.h"
#include <glm/gtx/string_cast.hpp>

namespace Oryol {

//------------------------------------------------------------------------------
InteractionDispatcher::InteractionDispatcher(bool listenToInput, AppContext* context) :
    listenToInput_(listenToInput),
    appContext(context) {
    // The input() helper and the run loop registration both go through this pointer, so it has to
    // be set before anything else happens.
    o_assert(this->appContext);
    this->defaultAreas_.SetAllocStrategy(16, 65536);
    this->areas_.SetAllocStrategy(16, 65536);
    // Without a valid input module the dispatcher stays inactive, and its owner has to call
    // Activate later. This holds even when listenToInput is false.
    if (this->input() && this->input()->IsValid()) {
        this->Activate();
    } else {
        Log::Info("InteractionDispatcher: input not setup yet, needs activate it after input setup\n");
    }
}

//------------------------------------------------------------------------------
InteractionDispatcher::InteractionDispatcher(InteractionDispatcher&& rhs) {
    // The member defaults describe an object without registrations, so there is nothing to release
    // before taking over.
    this->takeOver(rhs);
}

//------------------------------------------------------------------------------
InteractionDispatcher&
InteractionDispatcher::operator=(InteractionDispatcher&& rhs) {
    // Moving onto itself would end with takeOver clearing its own lists and marking it invalid.
    if (this != &rhs) {
        // a target that still holds registrations lets them go first
        if (this->valid_ && this->active_) {
            // takeOver overwrites both registration ids. Without this step the old callbacks could
            // no longer be removed and would keep calling this object.
            this->DeActivate();
        }
        this->takeOver(rhs);
    }
    return *this;
}

//------------------------------------------------------------------------------
InteractionDispatcher::~InteractionDispatcher() {
    // The registered callbacks capture this pointer and must not outlive it. A moved-from object
    // has valid_ false and skips the call, which would otherwise trip the assertion in DeActivate.
    if (this->valid_ && this->active_) {
        this->DeActivate();
    }
}

//------------------------------------------------------------------------------
void
InteractionDispatcher::takeOver(InteractionDispatcher& rhs) {
    this->valid_ = rhs.valid_;
    this->active_ = rhs.active_;
    this->listenToInput_ = rhs.listenToInput_;
    this->defaultAreas_ = std::move(rhs.defaultAreas_);
    this->areas_ = std::move(rhs.areas_);
    // Has to be copied before the rebinding below, because input() and the run loop are reached
    // through it.
    this->appContext = rhs.appContext;
    // Start from the "not registered" markers; they remain if the source was inactive or did not
    // listen to input.
    this->inputCallbackId_ = -1;
    this->runLoopId_ = 0;

    // the callbacks capture the object they call: rebind them to this one
    if (rhs.inputCallbackId_ != -1) {
        this->input()->UnsubscribeEvents(rhs.inputCallbackId_);
        rhs.inputCallbackId_ = -1;
        this->inputCallbackId_ = this->input()->SubscribeEvents([this](const InputEvent& event) { this->OnInputEvent(event); });
    }
    if (rhs.runLoopId_ != 0) {
        this->appContext->GetCore()->PreRunLoop()->Remove(rhs.runLoopId_);
        rhs.runLoopId_ = 0;
        this->runLoopId_ = this->appContext->GetCore()->PreRunLoop()->Add([this]() { this->ResetAreas(); });
    }
    // The source is left empty and invalid: its destructor does nothing, and methods that assert
    // valid_ reject further use until something is moved into it again.
    rhs.valid_ = false;
    rhs.active_ = false;
    rhs.listenToInput_ = false;
    rhs.defaultAreas_.Clear();
    rhs.areas_.Clear();
}

//------------------------------------------------------------------------------
Input*
InteractionDispatcher::input() const {
    // The result can be null, which the constructor and DeActivate check for before using it.
    o_assert(this->appContext);
    return this->appContext->GetInput();
}

//------------------------------------------------------------------------------
void
InteractionDispatcher::Activate() {
    o_assert(valid_);
    // A second activation would subscribe again and overwrite the first id, leaving a callback
    // that DeActivate could not remove.
    if (this->active_) {
        return;
    }
    this->active_ = true;
    // A dispatcher that does not listen only changes its flag. Since it is itself an
    // InteractionArea, it can be registered in another dispatcher and receive events and frame
    // hooks from there.
    if (!this->listenToInput_) {
        return;
    }
    this->inputCallbackId_ = this->input()->SubscribeEvents([this](const InputEvent& event) { this->OnInputEvent(event); });
    o_assert(this->appContext);
    // Runs the frame hook of the areas from the run loop until DeActivate removes this id.
    this->runLoopId_ = this->appContext->GetCore()->PreRunLoop()->Add([this]() { this->ResetAreas(); });
}

//------------------------------------------------------------------------------
void
InteractionDispatcher::DeActivate() {
    o_assert(valid_);
    if (!this->active_) {
        return;
    }
    this->active_ = false;
    if (!this->listenToInput_) {
        return;
    }
    Input* input = this->input();
    // At shutdown the input module or the core may be gone before this object. Each is checked
    // separately, so one missing module does not prevent unregistering from the other.
    if (input && input->IsValid()) {
        input->UnsubscribeEvents(this->inputCallbackId_);
    } else {
        Log::Warn("InteractionDispatcher: DeActivate after input discarded\n");
    }
    Core* core = this->appContext->GetCore();
    if (core && core->IsValid()) {
        core->PreRunLoop()->Remove(this->runLoopId_);
    } else {
        Log::Warn("InteractionDispatcher: DeActivate after core discarded\n");
    }
    // Cleared on the warning paths too, so that a later move does not try to rebind registrations
    // that no longer exist.
    this->inputCallbackId_ = -1;
    this->runLoopId_ = 0;
}

//------------------------------------------------------------------------------
bool
InteractionDispatcher::IsActive() {
    return this->active_;
}

//------------------------------------------------------------------------------
bool
InteractionDispatcher::IsRepeatedArea(InteractionArea* area) const {
    // Compares pointers without dereferencing them, so deliver can ask about an area that has been
    // destroyed since it was removed.
    if (this->defaultAreas_.FindIndexLinear(area) >= 0) {
        return true;
    }
    for (const AreaInfo& info : this->areas_) {
        if (info.area == area) {
            return true;
        }
    }
    return false;
}

//------------------------------------------------------------------------------
void
InteractionDispatcher::AddDefaultInteractionArea(InteractionArea* area) {
    o_assert(valid_);
    // An area is in at most one list and at most once. Removal relies on this, as it stops at the
    // first match.
    o_assert(!IsRepeatedArea(area));
    this->defaultAreas_.Add(area);
}

//------------------------------------------------------------------------------
void
InteractionDispatcher::AddInteractionArea(InteractionArea* area, const glm::vec4& rect, int order) {
    o_assert(valid_);
    o_assert(!IsRepeatedArea(area));
    // after every entry of smaller or equal order
    int index = 0;
    // With orders 0, 5, 5, 9 a new area of order 5 goes to index 3, before the 9. As hit tests
    // walk from the back, it wins over the older areas of equal order.
    while (index < this->areas_.Size() && this->areas_[index].order <= order) {
        index++;
    }
    AreaInfo info;
    info.area = area;
    info.rect = rect;
    info.order = order;
    this->areas_.Insert(index, info);
}

//------------------------------------------------------------------------------
void
InteractionDispatcher::RemoveInteractionArea(InteractionArea* area) {
    o_assert(valid_);
    // An area found in neither list is ignored without a message.
    const int defaultIndex = this->defaultAreas_.FindIndexLinear(area);
    if (defaultIndex >= 0) {
        this->defaultAreas_.Erase(defaultIndex);
        return;
    }
    for (int i = 0; i < this->areas_.Size(); i++) {
        if (this->areas_[i].area == area) {
            this->areas_.Erase(i);
            return;
        }
    }
}

//------------------------------------------------------------------------------
void
InteractionDispatcher::AdjustInteractionArea(InteractionArea* area, const glm::vec4& rect, int order) {
    o_assert(valid_);
    const int defaultIndex = this->defaultAreas_.FindIndexLinear(area);
    if (defaultIndex >= 0) {
        // Must come before the call below, which asserts that the area is not registered yet.
        this->defaultAreas_.Erase(defaultIndex);
        this->AddInteractionArea(area, rect, order);
        return;
    }
    for (AreaInfo& info : this->areas_) {
        if (info.area == area) {
            // keeps its place in the list
            info.rect = rect;
            info.order = order;
            return;
        }
    }
    Log::Warn("InteractionDispatcher no area: %p in dispatcher, adjust does nothing(%s, %d)\n", (void*) area,
              glm::to_string(rect).c_str(), order);
}

//------------------------------------------------------------------------------
void
InteractionDispatcher::snapshotAll(Array<InteractionArea*>& out) const {
    // rectangle areas from the highest order down, then default areas from the last registered
    for (int i = this->areas_.Size() - 1; i >= 0; i--) {
        // The list is sorted by rising order when areas are inserted, so walking it backwards
        // gives the highest first.
        out.Add(this->areas_[i].area);
    }
    for (int i = this->defaultAreas_.Size() - 1; i >= 0; i--) {
        out.Add(this->defaultAreas_[i]);
    }
}

//------------------------------------------------------------------------------
void
InteractionDispatcher::deliver(const Array<InteractionArea*>& targets, const InputEvent* event) {
    // an area may add or remove areas while it handles the call: the walk goes
    // over a copy, and an area removed meanwhile is skipped
    for (InteractionArea* area : targets) {
        // Checked again before each call, because an earlier target may have removed this one. An
        // area added during the walk is not in the copy and first takes part in the next event or
        // frame.
        if (!this->IsRepeatedArea(area)) {
            continue;
        }
        // A null event selects the frame hook, so events and hooks share the same protection
        // against list changes.
        if (event) {
            area->OnInputEvent(*event);
        } else {
            area->ResetAreas();
        }
    }
}

//------------------------------------------------------------------------------
void
InteractionDispatcher::broadcast(const InputEvent& event) {
    // No position is tested here: rectangle and default areas alike receive the event.
    Array<InteractionArea*> targets;
    this->snapshotAll(targets);
    this->deliver(targets, &event);
}

//------------------------------------------------------------------------------
void
InteractionDispatcher::hitTest(const InputEvent& event, const glm::vec2& p) {
    Array<InteractionArea*> targets;
    // The first hit from the back takes the event alone; overlapping rectangles further down do
    // not see it.
    for (int i = this->areas_.Size() - 1; i >= 0; i--) {
        const glm::vec4& r = this->areas_[i].rect;
        // The right and bottom edges are excluded: a rectangle (10, 20, 100, 50) takes x from 10
        // up to but not including 110, and y from 20 up to but not including 70. Rectangles that
        // touch therefore never both match a point.
        if (p.x >= r.x && p.y >= r.y && p.x < r.x + r.z && p.y < r.y + r.w) {
            targets.Add(this->areas_[i].area);
            break;
        }
    }
    // Reached by points outside every rectangle. Unlike rectangles, the default areas all get the
    // event, the last registered first.
    if (targets.Empty()) {
        for (int i = this->defaultAreas_.Size() - 1; i >= 0; i--) {
            targets.Add(this->defaultAreas_[i]);
        }
    }
    this->deliver(targets, &event);
}

//------------------------------------------------------------------------------
void
InteractionDispatcher::OnInputEvent(const InputEvent& event) {
    // Needed for direct calls, such as from a parent dispatcher, which can arrive while this one
    // is switched off.
    if (!this->active_) {
        return;
    }
    using T = InputEvent::TypeCode;
    switch (event.Type) {
        case T::KeyDown:
        case T::KeyUp:
        case T::KeyRepeat:
        case T::WChar:
        case T::PanningCancelled:
        case T::PinchingCancelled:
            this->broadcast(event);
            break;
        // A move by (10, 0) that ends at (105, 30) is tested at (95, 30), so a rectangle ending at
        // x = 100 still receives the move that leaves it.
        case T::MouseMove:
            // where the pointer was before the move
            this->hitTest(event, event.Position - event.Movement);
            break;
        case T::MouseButtonDown:
        case T::MouseButtonUp:
        case T::MouseScroll:
        case T::MouseDoubleClick:
            // The point is asked from the input module here, not taken from the event.
            this->hitTest(event, this->input()->MousePosition());
            break;
        case T::TouchBegan:
            // The first touch alone decides the target, also when several fingers are down.
            this->hitTest(event, event.TouchPosition[0]);
            break;
        // Each of these is tested at the same start point, so a pan that leaves its rectangle
        // keeps reaching that area as long as the rectangles stay as they are.
        case T::Tapped:
        case T::DoubleTapped:
        case T::PanningStarted:
        case T::Panning:
        case T::PanningEnded:
        case T::PinchingStarted:
        case T::Pinching:
        case T::PinchingEnded:
            // gestures go where they began
            this->hitTest(event, event.TouchStartPosition[0]);
            break;
        case T::Fling:
            this->hitTest(event, event.FlingStartPosition[0]);
            break;
        // Dropped silently, while unknown types below are logged.
        case T::InvalidType:
            break;
        default:
            Log::Info("InteractionDispatcher: unknown event type: %d\n", int(event.Type));
            break;
    }
}

//------------------------------------------------------------------------------
void
InteractionDispatcher::ResetAreas() {
    // Copied first for the same reason as with events: an area may change the registrations from
    // inside its hook.
    Array<InteractionArea*> targets;
    this->snapshotAll(targets);
    this->deliver(targets, nullptr);
}

} // namespace Oryol
