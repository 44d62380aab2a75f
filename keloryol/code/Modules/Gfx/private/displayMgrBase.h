#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::_priv::displayMgrBase
    @brief what every display manager shares: display attributes, validity
           and the subscribers to display events

    A platform's display manager derives from this and replaces SetupDisplay,
    DiscardDisplay, ProcessSystemEvents, Present and glBindDefaultFramebuffer
    (no virtual functions: the graphics module holds the build's displayMgr
    by value). Render thread only.
*/
#include <cstdint>
#include <functional>
#include "Core/Containers/Map.h"
#include "Gfx/GfxEvent.h"
#include "Gfx/GfxSetup.h"
#include "Gfx/private/gfxPointers.h"

namespace Oryol {

class AppContext;

namespace _priv {

class displayMgrBase {
public:
    typedef std::function<void(const GfxEvent&)> eventHandler;
    typedef uint32_t eventHandlerId;

    displayMgrBase() {}
    ~displayMgrBase();
    displayMgrBase(const displayMgrBase&) = delete;
    displayMgrBase& operator=(const displayMgrBase&) = delete;

    void SetupDisplay(const GfxSetup& setup, const gfxPointers& ptrs);
    void DiscardDisplay();
    bool IsDisplayValid() const { return this->displayValid; }
    /// take the attributes of a new setup and tell the subscribers
    void ModifyDisplay(const GfxSetup& setup);
    /// announce a changed framebuffer size to the subscribers
    void ProcessSystemEvents();
    void Present() {}
    bool QuitRequested() const { return false; }
    void glBindDefaultFramebuffer() {}

    const DisplayAttrs& GetDisplayAttrs() const { return this->displayAttrs; }
    /// handlers are called in ascending id order
    eventHandlerId Subscribe(eventHandler handler);
    /// an id that is not subscribed is ignored
    void Unsubscribe(eventHandlerId id);

    GfxSetup gfxSetup;
    DisplayAttrs displayAttrs;
    eventHandlerId uniqueIdCounter = 0;
    Map<eventHandlerId, eventHandler> handlers;
    gfxPointers pointers;
    bool displayValid = false;
    int32_t lastFramebufferWidth = 0;
    int32_t lastFramebufferHeight = 0;
    /// the owning context (not owned), set by the graphics module before set-up
    AppContext* appContext = nullptr;

protected:
    void notifyEventHandlers(const GfxEvent& event);
};

} // namespace _priv
} // namespace Oryol
