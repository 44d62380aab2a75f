#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::_priv::qtInputBackend
    @brief input back end for Qt: translates the widget's mouse, wheel and key
           events into the manager's handlers on the render thread

    The bridge knows its receiver through the qtInputMgr interface of the
    engine core (onMouseEvent, onKeyEvent); this class implements it on top
    of the platform-independent manager.

    onMouseEvent/onKeyEvent run on the GUI thread. They only copy the event
    data into a closure posted to the render thread. The manager is destroyed
    on the render thread, so a closure still queued then finds its liveness
    token expired and does nothing.
*/
#include "Input/private/inputMgrBase.h"
#include "Core/private/qt/qtBridge.h"
#include <glm/vec2.hpp>
#include <memory>

namespace Oryol {
namespace _priv {

class qtInputBackend : public inputMgrBase, public qtInputMgr {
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

    qtInputBackend();
    ~qtInputBackend() override;

    /// set up: manager, key table, devices, bridge, per-frame reset
    void setup(const InputSetup& setup);
    /// undo setup
    void discard();

    /// GUI thread: a QMouseEvent (kinds 0-3) or QWheelEvent (kind 4)
    void onMouseEvent(int kind, QInputEvent* event) override;
    /// GUI thread: a QKeyEvent (kinds 0-1)
    void onKeyEvent(int kind, QKeyEvent* event) override;

    /// engine key code of a Qt key, 0 when unmapped
    static Key::Code mapKey(int qtKey);
    /// engine button of a Qt button, InvalidMouseButton when unmapped
    static MouseButton::Code mapButton(int qtButton);
    /// widget pixels to framebuffer pixels (halves round away from zero)
    static glm::vec2 framebufferPosition(int x, int y, double devicePixelRatio);
    /// wheel angle delta to notches
    static glm::vec2 wheelNotches(int angleX, int angleY);

    /// the device pixel ratio of the graphics module's display attributes,
    /// 1 while no graphics module is set up (render thread)
    double devicePixelRatio() const;

    int32_t resetCallbackId = 0;

private:
    /// the App's bridge, null without one
    qtBridge* bridge() const;
    /// post a closure that runs fn on this manager, if it is still alive then
    template<class FUNC> void post(FUNC&& fn);

    std::shared_ptr<qtInputBackend> alive;
};

} // namespace _priv
} // namespace Oryol
