#include "widgets/player/RenderingWidget.h"

#include <QEvent>

namespace studio {

RenderingWidget::~RenderingWidget() = default;

bool RenderingWidget::event(QEvent* event) {
    if (!interactive) {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseMove:
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::Wheel: event->accept(); return true;
            default: break;
        }
    }
    return Oryol::OryolWidget::event(event);
}

}  // namespace studio
