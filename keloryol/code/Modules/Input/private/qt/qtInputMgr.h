#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::_priv::qtInputMgr
    @brief input back end for Qt: translates the widget's mouse, wheel and key
           events into the manager's handlers on the render thread

    onMouseEvent/onKeyEvent run on the GUI thread (through the App's bridge,
    which holds its mutex around the call so the manager cannot go away
    meanwhile). They only copy the event data into a closure posted to the
    render thread. A closure that runs after the manager was destroyed finds
    its liveness token expired and does nothing.
*/
#include "Input/private/inputMgrBase.h"
#include <glm/vec2.hpp>
#include <memory>

class QInputEvent;
class QKeyEvent;

namespace Oryol {
namespace _priv {

class qtInputMgr : public inputMgrBase {
public:
    /// mouse event kinds the bridge passes
    enum MouseEventKind : int32_t {
        MousePress = 0,
        MouseRelease = 1,
        MouseDoubleClick = 2,
        MouseMoveKind = 3,
        MouseWheel = 4,
    };
    /// key event kinds the bridge passes
    enum KeyEventKind : int32_t {
        KeyPress = 0,
        KeyRelease = 1,
    };

    qtInputMgr();
    ~qtInputMgr();

    /// set up: manager, key table, devices, bridge, per-frame reset
    void setup(const InputSetup& setup);
    /// undo setup
    void discard();

    /// GUI thread: a QMouseEvent (kinds 0-3) or QWheelEvent (kind 4)
    virtual void onMouseEvent(int32_t kind, QInputEvent* event);
    /// GUI thread: a QKeyEvent (kinds 0-1)
    virtual void onKeyEvent(int32_t kind, QKeyEvent* event);

    /// unregister from the bridge (when the bridge is there)
    void unhookBridge();

    /// engine key code of a Qt key, 0 when unmapped
    static Key::Code mapKey(int qtKey);
    /// engine button of a Qt button, InvalidMouseButton when unmapped
    static MouseButton::Code mapButton(int qtButton);
    /// widget pixels to framebuffer pixels
    static glm::vec2 framebufferPosition(int x, int y, double devicePixelRatio);
    /// wheel angle delta to notches
    static glm::vec2 wheelNotches(int angleX, int angleY);

    int32_t resetCallbackId = 0;

private:
    /// post a closure that runs fn on this manager, if it is still alive then
    template<class FUNC> void post(FUNC&& fn);
    /// framebuffer position on the render thread
    glm::vec2 toFramebuffer(int x, int y) const;

    std::shared_ptr<qtInputMgr> alive;
};

} // namespace _priv
} // namespace Oryol
