//------------------------------------------------------------------------------
//  qtInputBackend.cc
//------------------------------------------------------------------------------
#include "Input/private/qt/qtInputBackend.h"
#include "Core/AppContext.h"
#include "Core/Assertion.h"
#include "Core/Core.h"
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

// shared by every manager of the process; filled once, only read afterwards,
// so the key closures of several render threads need no lock
std::map<int, int> qtKeyTable;
// Guards the one fill of the table. A thread that arrives while another is filling waits in
// call_once until the table is complete.
std::once_flag qtKeyTableOnce;

void
fillKeyTable() {
    // Several Qt keys may share one engine code, as Asterisk and Multi_key do. A Qt key listed
    // twice would keep its last entry, because the loop below assigns.
    static const int pairs[][2] = {
        {Qt::Key_Space, Key::Space},
        {Qt::Key_Apostrophe, Key::Apostrophe},
        {Qt::Key_Comma, Key::Comma},
        {Qt::Key_Slash, Key::Slash},
        {Qt::Key_Semicolon, Key::Semicolon},
        {Qt::Key_BracketLeft, Key::LeftBracket},
        {Qt::Key_Backslash, Key::BackSlash},
        {Qt::Key_BracketRight, Key::RightBracket},
        {Qt::Key_QuoteLeft, Key::GraveAccent},
        {Qt::Key_Escape, Key::Escape},
        {Qt::Key_Return, Key::Enter},
        {Qt::Key_Tab, Key::Tab},
        {Qt::Key_Backspace, Key::BackSpace},
        {Qt::Key_Insert, Key::Insert},
        {Qt::Key_Delete, Key::Delete},
        {Qt::Key_Right, Key::Right},
        {Qt::Key_Left, Key::Left},
        {Qt::Key_Down, Key::Down},
        {Qt::Key_Up, Key::Up},
        {Qt::Key_PageUp, Key::PageUp},
        {Qt::Key_PageDown, Key::PageDown},
        {Qt::Key_Home, Key::Home},
        {Qt::Key_End, Key::End},
        {Qt::Key_CapsLock, Key::CapsLock},
        {Qt::Key_ScrollLock, Key::ScrollLock},
        {Qt::Key_NumLock, Key::NumLock},
        {Qt::Key_Print, Key::PrintScreen},
        {Qt::Key_Pause, Key::Pause},
        // the main-row digits, period, minus and equal arrive as keypad codes
        {Qt::Key_Period, Key::NumDecimal},
        {Qt::Key_division, Key::NumDivide},
        {Qt::Key_Asterisk, Key::NumMultiply},
        {Qt::Key_Multi_key, Key::NumMultiply},
        {Qt::Key_Minus, Key::NumSubtract},
        {Qt::Key_Plus, Key::NumAdd},
        {Qt::Key_Enter, Key::NumEnter},
        {Qt::Key_Equal, Key::NumEqual},
        // modifiers arrive as the right-hand codes
        {Qt::Key_Super_L, Key::LeftSuper},
        {Qt::Key_Shift, Key::RightShift},
        {Qt::Key_Control, Key::RightControl},
        {Qt::Key_Alt, Key::RightAlt},
        {Qt::Key_Super_R, Key::RightSuper},
        {Qt::Key_Menu, Key::Menu},
    };
    for (const auto& p : pairs) {
        qtKeyTable[p[0]] = p[1];
    }
    // Letters are computed, which needs both enums to number A to Z without gaps: i = 2 maps
    // Qt::Key_C to Key::A + 2.
    for (int i = 0; i < 26; i++) {
        qtKeyTable[Qt::Key_A + i] = Key::A + i;
    }
    // Covers F1 to F25: the last step, i = 24, maps Qt::Key_F25 to Key::F1 + 24.
    for (int i = 0; i < 25; i++) {
        qtKeyTable[Qt::Key_F1 + i] = Key::F1 + i;
    }
    // Digits go to the keypad codes, so i = 7 maps Qt::Key_7 to Key::Num0 + 7.
    for (int i = 0; i < 10; i++) {
        qtKeyTable[Qt::Key_0 + i] = Key::Num0 + i;
    }
}

} // anonymous namespace

//------------------------------------------------------------------------------
qtInputBackend::qtInputBackend() : alive(this, [](qtInputBackend*) {}) {
    // The alive token points at this object with a deleter that does nothing. It serves to tell
    // queued closures whether the manager still exists and does not own or free it.
    std::call_once(qtKeyTableOnce, fillKeyTable);
}

//------------------------------------------------------------------------------
qtInputBackend::~qtInputBackend() {
    // closures still queued for this manager find the token expired
    this->alive.reset();
}

//------------------------------------------------------------------------------
Key::Code
qtInputBackend::mapKey(int qtKey) {
    // This method is static and can be called before any manager exists, so it makes sure of the
    // table itself.
    std::call_once(qtKeyTableOnce, fillKeyTable);
    auto it = qtKeyTable.find(qtKey);
    return it != qtKeyTable.end() ? Key::Code(it->second) : Key::InvalidKey;
}

//------------------------------------------------------------------------------
MouseButton::Code
qtInputBackend::mapButton(int qtButton) {
    switch (qtButton) {
        case Qt::LeftButton:
            return MouseButton::Left;
        case Qt::MiddleButton:
            return MouseButton::Middle;
        case Qt::RightButton:
            return MouseButton::Right;
        // Other buttons end up here, and so does the "no button" value that Qt gives for move
        // events. onMouseEvent tells the two apart by the event kind.
        default:
            return MouseButton::InvalidMouseButton;
    }
}

//------------------------------------------------------------------------------
glm::vec2
qtInputBackend::framebufferPosition(int x, int y, double devicePixelRatio) {
    // std::round rounds halves away from zero
    return glm::vec2(float(std::round(x * devicePixelRatio)), float(std::round(y * devicePixelRatio)));
}

//------------------------------------------------------------------------------
glm::vec2
qtInputBackend::wheelNotches(int angleX, int angleY) {
    // One notch is 120 angle units. Dividing as double keeps partial notches: 120 gives 1.0 and
    // -60 gives -0.5, where an integer division would give 0.
    const double sx = angleX / 120.0;
    const double sy = angleY / 120.0;
    return glm::vec2(float(sx), float(sy));
}

//------------------------------------------------------------------------------
qtBridge*
qtInputBackend::bridge() const {
    // Unlike core(), this tolerates a missing context, so discard can call it on a manager that
    // has none.
    if (!this->appContext) {
        return nullptr;
    }
    const Ptr<PlatformData>& platformData = this->appContext->GetPlatformData();
    return platformData ? platformData->bridge : nullptr;
}

//------------------------------------------------------------------------------
double
qtInputBackend::devicePixelRatio() const {
    // the display attributes of the current frame; without a set-up graphics
    // module there is no framebuffer to scale to
    const Gfx* g = this->gfx();
    // Read anew on each call, so a changed ratio applies from the next closure on. The gfx() call
    // above still asserts that a context is set.
    return (g && g->IsValid()) ? g->DisplayAttrs().DevicePixelRatio : 1.0;
}

//------------------------------------------------------------------------------
void
qtInputBackend::setup(const InputSetup& setup) {
    // The base goes first, so the manager is valid and holds its settings before the bridge can
    // send it events.
    inputMgrBase::setup(setup);
    std::call_once(qtKeyTableOnce, fillKeyTable);
    // reset skips devices that are not attached, so these flags also switch on the per-frame reset
    // for keyboard and mouse.
    this->keyboard.attached = true;
    this->mouse.attached = true;
    if (qtBridge* b = this->bridge()) {
        b->setInputMgr(this);
    }
    // The callback captures the bare this pointer, without the token that post uses. discard
    // therefore has to remove it before the manager is destroyed.
    this->resetCallbackId = this->core()->PostRunLoop()->Add([this]() { this->reset(); });
}

//------------------------------------------------------------------------------
void
qtInputBackend::discard() {
    // During shutdown the context or its core may already be gone, so both are tested here instead
    // of going through core(), which asserts.
    Core* c = this->appContext ? this->appContext->GetCore() : nullptr;
    if (this->resetCallbackId != 0 && c && c->IsValid()) {
        c->PostRunLoop()->Remove(this->resetCallbackId);
    }
    // Zero means no callback is registered, so a second discard does not remove it again.
    this->resetCallbackId = 0;
    if (qtBridge* b = this->bridge()) {
        // From here on the bridge has no receiver. Closures already queued are not withdrawn; they
        // still run as long as the manager is alive.
        b->setInputMgr(nullptr);
    }
    inputMgrBase::discard();
}

//------------------------------------------------------------------------------
template<class FUNC> void
qtInputBackend::post(FUNC&& fn) {
    // The closure holds a weak reference, since a strong one would keep the token from expiring in
    // the destructor.
    std::weak_ptr<qtInputBackend> token = this->alive;
    this->core()->PostClosure(
        [token, fn]() {
        // Locking and running fn happen on the render thread, where the manager is also destroyed,
        // so it cannot vanish between the two.
        if (std::shared_ptr<qtInputBackend> mgr = token.lock()) {
            fn(*mgr);
        }
        },
        0);
}

//------------------------------------------------------------------------------
void
qtInputBackend::onMouseEvent(int kind, QInputEvent* event) {
    // The kind decides which Qt class the event is cast to, so the wheel has to be handled before
    // the mouse cast below.
    if (kind == MouseWheel) {
        const QPoint angle = static_cast<QWheelEvent*>(event)->angleDelta();
        // An event without any angle would be a scroll by nothing, so no closure is posted for it.
        if (angle.x() == 0 && angle.y() == 0) {
            return;
        }
        const glm::vec2 notches = wheelNotches(angle.x(), angle.y());
        this->post([notches](qtInputBackend& mgr) { mgr.mouse.onScroll(notches); });
        return;
    }
    // Kinds 0 to 3 pass. A value such as -1 or 5 is dropped before the event is cast.
    if (kind < MousePress || kind > MouseMoveKind) {
        return;
    }
    const QMouseEvent* mouseEvent = static_cast<QMouseEvent*>(event);
    const MouseButton::Code btn = mapButton(int(mouseEvent->button()));
    // A press, release or double click needs a known button, while a move is passed on without
    // one.
    if (btn == MouseButton::InvalidMouseButton && kind != MouseMoveKind) {
        return;
    }
    // Plain values are copied out because Qt's event object need not outlive this call, while the
    // closure runs later.
    const int x = mouseEvent->pos().x();
    const int y = mouseEvent->pos().y();
    switch (kind) {
        case MousePress:
            this->post([x, y, btn](qtInputBackend& mgr) {
                // The scaling waits until the closure runs, because the pixel ratio belongs to the
                // render thread. At a ratio of 1.5, the widget position (101, 50) becomes (152,
                // 75), with 151.5 rounded up.
                mgr.mouse.onButtonDown(btn, framebufferPosition(x, y, mgr.devicePixelRatio()));
            });
            break;
        case MouseRelease:
            this->post([x, y, btn](qtInputBackend& mgr) {
                mgr.mouse.onButtonUp(btn, framebufferPosition(x, y, mgr.devicePixelRatio()));
            });
            break;
        case MouseDoubleClick:
            this->post([btn](qtInputBackend& mgr) { mgr.mouse.onDoubleClick(btn); });
            break;
        // The range check above leaves just MouseMoveKind for this branch.
        default:
            this->post([x, y](qtInputBackend& mgr) { mgr.mouse.onPosMov(framebufferPosition(x, y, mgr.devicePixelRatio())); });
            break;
    }
}

//------------------------------------------------------------------------------
void
qtInputBackend::onKeyEvent(int kind, QKeyEvent* event) {
    if (kind != KeyPress && kind != KeyRelease) {
        return;
    }
    const int qtKey = event->key();
    this->post([qtKey, kind](qtInputBackend& mgr) {
        // The table was filled by the constructor at the latest, so this lookup on the render
        // thread reads finished data. An unmapped key is still passed on, as InvalidKey.
        const Key::Code key = mapKey(qtKey);
        if (kind == KeyPress) {
            mgr.keyboard.onKeyDown(key);
        } else {
            mgr.keyboard.onKeyUp(key);
        }
    });
}

} // namespace _priv
} // namespace Oryol
