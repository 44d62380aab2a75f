/*
 * Stands between Qt and the engine's widget: while interactive is false it swallows mouse presses,
 * moves, keys and the wheel, and while there is no renderer it paints opaque black.
 */
#include "widgets/player/RenderingWidget.h"

#include <QEvent>
#include <QOpenGLContext>
#include <QOpenGLFunctions>

namespace studio {

RenderingWidget::~RenderingWidget() = default;

bool RenderingWidget::event(QEvent* event) {
    if (!interactive) {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseMove:
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            // Accepted and reported as handled, so the event does not travel on to the parent
            // widget.
            case QEvent::Wheel: event->accept(); return true;
            default: break;
        }
    }
    return Oryol::OryolWidget::event(event);
}

void RenderingWidget::paintGL() {
    if (GetRenderer()) {
        Oryol::OryolWidget::paintGL();
        return;
    }
    QOpenGLFunctions* gl = context()->functions();
    gl->glClearColor(0, 0, 0, 1);
    gl->glClear(GL_COLOR_BUFFER_BIT);
}

}  // namespace studio
