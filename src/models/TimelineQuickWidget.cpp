/*
 * Turns a wheel event into whole degrees and emits one of two signals, chosen by the modifier
 * held.
 */
#include "models/TimelineQuickWidget.h"

#include <QWheelEvent>
#include <cmath>

#include "utilities/QmlUtilities.h"

namespace studio {

TimelineQuickWidget::TimelineQuickWidget(QWidget* parent) : QQuickWidget(QmlUtilities::sharedEngine(), parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void TimelineQuickWidget::wheelEvent(QWheelEvent* event) {
    const QPoint angle = event->angleDelta();
    // angleDelta counts eighths of a degree: 120 becomes 15, 4 rounds up to 1, and 3 becomes 0.
    const QPoint degrees(int(std::floor(angle.x() / 8.0 + 0.5)), int(std::floor(angle.y() / 8.0 + 0.5)));
    event->ignore();
    if (degrees.isNull()) return;
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    // An exact match: Ctrl with Shift sends neither signal.
    if (modifiers == Qt::ControlModifier) {
        emit shouldScaleTimeline(degrees.y());
    } else if (modifiers == Qt::NoModifier) {
        emit shouldScrollTimeline(degrees.y(), event->pixelDelta());
    }
}

}  // namespace studio
