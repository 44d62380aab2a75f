//------------------------------------------------------------------------------
//  qtInputMgr.cc
//------------------------------------------------------------------------------
#include "Input/private/qt/qtInputMgr.h"
#include "Core/AppContext.h"
#include "Core/Assertion.h"
#include "Core/Core.h"
#include "Core/private/qt/qtBridge.h"
#include "Gfx/Gfx.h"
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <cmath>
#include <map>
#include <mutex>

namespace Oryol {
namespace _priv {

namespace {

// shared by every manager; its content never changes once filled
std::map<int, int> qtKeyTable;
// Makes the fill happen once per process, however many managers are created and on whatever
// threads.
std::once_flag qtKeyTableOnce;

// Writes the table without a lock of its own, so it must be reached through call_once, as the
// constructor, mapKey and setup do.
void
fillKeyTable() {
    // Holds the keys that follow no numeric pattern. Letters, function keys and digits are added
    // by the loops further down.
    static const int pairs[][2] = {
        { Qt::Key_Space, Key::Space },
        { Qt::Key_Apostrophe, Key::Apostrophe },
        { Qt::Key_Comma, Key::Comma },
        { Qt::Key_Slash, Key::Slash },
        { Qt::Key_Semicolon, Key::Semicolon },
        { Qt::Key_BracketLeft, Key::LeftBracket },
        { Qt::Key_Backslash, Key::BackSlash },
        { Qt::Key_BracketRight, Key::RightBracket },
        { Qt::Key_QuoteLeft, Key::GraveAccent },
        { Qt::Key_Escape, Key::Escape },
        { Qt::Key_Return, Key::Enter },
        { Qt::Key_Tab, Key::Tab },
        { Qt::Key_Backspace, Key::BackSpace },
        { Qt::Key_Insert, Key::Insert },
        { Qt::Key_Delete, Key::Delete },
        { Qt::Key_Right, Key::Right },
        { Qt::Key_Left, Key::Left },
        { Qt::Key_Down, Key::Down },
        { Qt::Key_Up, Key::Up },
        { Qt::Key_PageUp, Key::PageUp },
        { Qt::Key_PageDown, Key::PageDown },
        { Qt::Key_Home, Key::Home },
        { Qt::Key_End, Key::End },
        { Qt::Key_CapsLock, Key::CapsLock },
        { Qt::Key_ScrollLock, Key::ScrollLock },
        { Qt::Key_NumLock, Key::NumLock },
        { Qt::Key_Print, Key::PrintScreen },
        { Qt::Key_Pause, Key::Pause },
        // the main-row digits, period, minus and equal arrive as keypad codes
        { Qt::Key_Period, Key::NumDecimal },
        { Qt::Key_division, Key::NumDivide },
        { Qt::Key_Asterisk, Key::NumMultiply },
        { Qt::Key_Multi_key, Key::NumMultiply },
        { Qt::Key_Minus, Key::NumSubtract },
        { Qt::Key_Plus, Key::NumAdd },
        { Qt::Key_Enter, Key::NumEnter },
        { Qt::Key_Equal, Key::NumEqual },
        // modifiers arrive as the right-hand codes
        { Qt::Key_Super_L, Key::LeftSuper },
        { Qt::Key_Shift, Key::RightShift },
        { Qt::Key_Control, Key::RightControl },
        { Qt::Key_Alt, Key::RightAlt },
        { Qt::Key_Super_R, Key::RightSuper },
        { Qt::Key_Menu, Key::Menu },
    };
    for (const auto& p : pairs) {
        qtKeyTable[p[0]] = p[1];
    }
    // Relies on consecutive letter codes in both enums: i = 25 pairs Qt::Key_Z with Key::A + 25.
    for (int i = 0; i < 26; i++) {
        qtKeyTable[Qt::Key_A + i] = Key::A + i;
    }
    // Twenty-five steps take in F1 to F25, again by adding the same offset on both sides.
    for (int i = 0; i < 25; i++) {
        qtKeyTable[Qt::Key_F1 + i] = Key::F1 + i;
    }
    // The ten digits land on Key::Num0 to Key::Num0 + 9; Qt::Key_3, for one, becomes Key::Num0 +
    // 3.
    for (int i = 0; i < 10; i++) {
        qtKeyTable[Qt::Key_0 + i] = Key::Num0 + i;
    }
}

} // anonymous namespace

//------------------------------------------------------------------------------
// the base's module accessors live here, with the rest that needs the AppContext
Gfx*
inputMgrBase::gfx() const {
    o_assert(this->appContext);
    return this->appContext->GetGfx();
}

//------------------------------------------------------------------------------
Core*
inputMgrBase::core() const {
    o_assert(this->appContext);
    return this->appContext->GetCore();
}

//------------------------------------------------------------------------------
qtInputMgr::qtInputMgr() :
alive(this, [](qtInputMgr*) { }) {
    // Filling the table here means it is complete before this manager can post its first key
    // closure. The token set up above has an empty deleter, so dropping its last reference frees
    // nothing.
    std::call_once(qtKeyTableOnce, fillKeyTable);
}

//------------------------------------------------------------------------------
qtInputMgr::~qtInputMgr() {
    // closures still queued for this manager find the token expired
    this->alive.reset();
}

//------------------------------------------------------------------------------
Key::Code
qtInputMgr::mapKey(int qtKey) {
    // Needed for callers that use this static method without having created a manager. Once the
    // table is filled, the call costs little more than a check.
    std::call_once(qtKeyTableOnce, fillKeyTable);
    auto it = qtKeyTable.find(qtKey);
    // A key without an entry gives InvalidKey. Using find and not operator[] matters, because
    // operator[] would insert the missing key and so write to a table that other threads read.
    return it != qtKeyTable.end() ? Key::Code(it->second) : Key::InvalidKey;
}

//------------------------------------------------------------------------------
MouseButton::Code
qtInputMgr::mapButton(int qtButton) {
    switch (qtButton) {
        case Qt::LeftButton: return MouseButton::Left;
        case Qt::MiddleButton: return MouseButton::Middle;
        case Qt::RightButton: return MouseButton::Right;
        // Side buttons and the "no button" of a move event share this result, which onMouseEvent
        // accepts for moves and rejects for the other kinds.
        default: return MouseButton::InvalidMouseButton;
    }
}

//------------------------------------------------------------------------------
glm::vec2
qtInputMgr::framebufferPosition(int x, int y, double devicePixelRatio) {
    // std::round rounds halves away from zero
    return glm::vec2(float(std::round(x * devicePixelRatio)), float(std::round(y * devicePixelRatio)));
}

//------------------------------------------------------------------------------
glm::vec2
qtInputMgr::wheelNotches(int angleX, int angleY) {
    // Dividing by 120.0 turns the angle into notches and keeps fractions: 240 gives 2.0 and 30
    // gives 0.25. The sign, and with it the direction, is kept.
    const double sx = angleX / 120.0;
    const double sy = angleY / 120.0;
    return glm::vec2(float(sx), float(sy));
}

//------------------------------------------------------------------------------
void
qtInputMgr::setup(const InputSetup& setup) {
    // Comes first so that the settings and the valid flag are in place before the bridge learns of
    // this manager.
    inputMgrBase::setup(setup);
    std::call_once(qtKeyTableOnce, fillKeyTable);
    // Marks the two devices this back end feeds. Without the flags, the per-frame reset would pass
    // them over.
    this->keyboard.attached = true;
    this->mouse.attached = true;

    // Both the platform data and its bridge may be missing. The manager is then set up all the
    // same but gets no events through a bridge. The context itself must be set by now.
    const Ptr<PlatformData>& platformData = this->appContext->GetPlatformData();
    if (platformData && platformData->bridge) {
        platformData->bridge->setInputMgr(this);
    }
    // The stored id is the handle for taking the callback out again. Since the lambda holds a bare
    // this pointer, discard must run while the manager still exists.
    this->resetCallbackId = this->core()->PostRunLoop()->Add([this]() {
        this->reset();
    });
}

//------------------------------------------------------------------------------
void
qtInputMgr::discard() {
    // An id of 0 means there is nothing to remove, so a manager that was not set up does not touch
    // the core here. Otherwise core() needs the context to be still set.
    if (this->resetCallbackId != 0) {
        this->core()->PostRunLoop()->Remove(this->resetCallbackId);
        this->resetCallbackId = 0;
    }
    // Unhooked before the base clears the valid flag, so the bridge no longer points at this
    // manager once it is invalid.
    this->unhookBridge();
    inputMgrBase::discard();
}

//------------------------------------------------------------------------------
void
qtInputMgr::unhookBridge() {
    // The context is tested and not asserted, which lets discard pass through here on a manager
    // that was not given one.
    if (this->appContext) {
        const Ptr<PlatformData>& platformData = this->appContext->GetPlatformData();
        if (platformData && platformData->bridge) {
            platformData->bridge->setInputMgr(nullptr);
        }
    }
}

//------------------------------------------------------------------------------
template<class FUNC> void
qtInputMgr::post(FUNC&& fn) {
    // A weak reference is captured in place of this, so a waiting closure neither prolongs the
    // token's life nor touches a manager that is gone.
    std::weak_ptr<qtInputMgr> token = this->alive;
    this->core()->PostClosure([token, fn]() {
        // lock gives null once the destructor has dropped the token, and fn is then skipped
        // without a trace.
        if (std::shared_ptr<qtInputMgr> mgr = token.lock()) {
            fn(*mgr);
        }
    }, 0);
}

//------------------------------------------------------------------------------
glm::vec2
qtInputMgr::toFramebuffer(int x, int y) const {
    // Called from inside the posted closures, so the ratio is the one in force when the closure
    // runs and not when the event came in. The context must have a graphics module by then.
    return framebufferPosition(x, y, this->gfx()->DisplayAttrs().DevicePixelRatio);
}

//------------------------------------------------------------------------------
void
qtInputMgr::onMouseEvent(int32_t kind, QInputEvent* event) {
    // Wheel events are a different Qt class from the other mouse events, so they are dealt with
    // and left behind before the cast to QMouseEvent.
    if (kind == MouseWheel) {
        const QPoint angle = static_cast<QWheelEvent*>(event)->angleDelta();
        // Both axes must be zero for the event to be dropped; a purely sideways scroll still goes
        // through.
        if (angle.x() == 0 && angle.y() == 0) {
            return;
        }
        const glm::vec2 notches = wheelNotches(angle.x(), angle.y());
        // The notches are captured by value, so the closure does not depend on the Qt event any
        // more.
        this->post([notches](qtInputMgr& mgr) {
            mgr.mouse.onScroll(notches);
        });
        return;
    }
    // Unknown kinds stop here, ahead of a cast that would be wrong for them.
    if (kind < MousePress || kind > MouseMoveKind) {
        return;
    }
    const QMouseEvent* mouseEvent = static_cast<QMouseEvent*>(event);
    const MouseButton::Code btn = mapButton(int(mouseEvent->button()));
    // Moves are exempt, because Qt reports no button for them even while one is held down.
    if (btn == MouseButton::InvalidMouseButton && kind != MouseMoveKind) {
        return;
    }
    // Still widget pixels at this point. The closures capture them as they are and scale them
    // through toFramebuffer.
    const int x = mouseEvent->pos().x();
    const int y = mouseEvent->pos().y();
    switch (kind) {
        case MousePress:
            this->post([x, y, btn](qtInputMgr& mgr) {
                // With a ratio of 2.0, a press at (10, 20) is passed on as (20, 40).
                mgr.mouse.onButtonDown(btn, mgr.toFramebuffer(x, y));
            });
            break;
        case MouseRelease:
            this->post([x, y, btn](qtInputMgr& mgr) {
                mgr.mouse.onButtonUp(btn, mgr.toFramebuffer(x, y));
            });
            break;
        case MouseDoubleClick:
            this->post([btn](qtInputMgr& mgr) {
                // Carries the button alone; a double click is reported without a position.
                mgr.mouse.onDoubleClick(btn);
            });
            break;
        case MouseMoveKind:
            this->post([x, y](qtInputMgr& mgr) {
                mgr.mouse.onPosMov(mgr.toFramebuffer(x, y));
            });
            break;
        default:
            break;
    }
}

//------------------------------------------------------------------------------
void
qtInputMgr::onKeyEvent(int32_t kind, QKeyEvent* event) {
    // Read now, because the closure runs later and the event object may be gone by then.
    const int qtKey = event->key();
    this->post([qtKey, kind](qtInputMgr& mgr) {
        const Key::Code key = mapKey(qtKey);
        // The kind is looked at inside the closure. A value that is neither press nor release is
        // still posted but then does nothing.
        if (kind == KeyPress) {
            mgr.keyboard.onKeyDown(key);
        } else if (kind == KeyRelease) {
            mgr.keyboard.onKeyUp(key);
        }
    });
}

} // namespace _priv
} // namespace Oryol
