//------------------------------------------------------------------------------
//  displayMgrBase.cc
//------------------------------------------------------------------------------
#include "Gfx/private/displayMgrBase.h"
#include "Core/Assertion.h"

namespace Oryol {
namespace _priv {

//------------------------------------------------------------------------------
displayMgrBase::~displayMgrBase() {
    // DiscardDisplay must have run before destruction. The destructor only checks this and does
    // not discard by itself.
    o_assert(!this->displayValid);
}

//------------------------------------------------------------------------------
void
displayMgrBase::SetupDisplay(const GfxSetup& setup, const gfxPointers& ptrs) {
    // Set-up and discard strictly alternate: a second SetupDisplay without a DiscardDisplay
    // between them fails here.
    o_assert(!this->displayValid);
    this->displayValid = true;
    this->gfxSetup = setup;
    this->displayAttrs = setup.GetDisplayAttrs();
    this->pointers = ptrs;
    // Start from the size just set up, so that the first ProcessSystemEvents does not report the
    // initial size as a change.
    this->lastFramebufferWidth = this->displayAttrs.FramebufferWidth;
    this->lastFramebufferHeight = this->displayAttrs.FramebufferHeight;
}

//------------------------------------------------------------------------------
void
displayMgrBase::DiscardDisplay() {
    o_assert(this->displayValid);
    this->displayValid = false;
    // Only the pointers are dropped. Subscribers and display attributes stay, so handlers
    // subscribed earlier still get events after another SetupDisplay.
    this->pointers = gfxPointers();
}

//------------------------------------------------------------------------------
void
displayMgrBase::ModifyDisplay(const GfxSetup& setup) {
    o_assert(this->displayValid);
    this->displayAttrs = setup.GetDisplayAttrs();
    this->notifyEventHandlers(GfxEvent(GfxEvent::DisplayModified, this->displayAttrs));
}

//------------------------------------------------------------------------------
void
displayMgrBase::ProcessSystemEvents() {
    // Compares the current attributes with the size last announced. Going from 640x480 to 800x480
    // differs in width and sends one event; the next call finds both sizes equal and sends none.
    if ((this->displayAttrs.FramebufferWidth != this->lastFramebufferWidth) ||
        (this->displayAttrs.FramebufferHeight != this->lastFramebufferHeight)) {
        // Stored before the handlers run, so a nested call from a handler does not announce the
        // same size again.
        this->lastFramebufferWidth = this->displayAttrs.FramebufferWidth;
        this->lastFramebufferHeight = this->displayAttrs.FramebufferHeight;
        this->notifyEventHandlers(GfxEvent(GfxEvent::DisplayModified, this->displayAttrs));
    }
}

//------------------------------------------------------------------------------
displayMgrBase::eventHandlerId
displayMgrBase::Subscribe(eventHandler handler) {
    const eventHandlerId id = this->uniqueIdCounter++;
    this->handlers.Add(id, handler);
    return id;
}

//------------------------------------------------------------------------------
void
displayMgrBase::Unsubscribe(eventHandlerId id) {
    if (this->handlers.Contains(id)) {
        this->handlers.Erase(id);
    }
}

//------------------------------------------------------------------------------
void
displayMgrBase::notifyEventHandlers(const GfxEvent& event) {
    // a copy: a handler may subscribe or unsubscribe while it runs
    const Map<eventHandlerId, eventHandler> current = this->handlers;
    // Because the loop walks the copy, a handler removed during this event is still called once
    // more, and one added now first hears the next event.
    for (const auto& kvp : current) {
        kvp.value(event);
    }
}

} // namespace _priv
} // namespace Oryol
