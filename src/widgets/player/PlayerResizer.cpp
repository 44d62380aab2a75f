/*
 * Derives the target's width from its height when a new ratio is set or a resize passes the
 * filter; a ratio with a zero side changes nothing.
 */
#include "widgets/player/PlayerResizer.h"

#include <QResizeEvent>
#include <QWidget>

namespace studio {

PlayerResizer::PlayerResizer(QObject* parent) : QObject(parent) {}

void PlayerResizer::setTarget(QWidget* target) { target_ = target; }

// Callers rule out a zero ratio height before this division. At 16:9 a height of 540 gives 960.
void PlayerResizer::fitWidth(int height) {
    const int width = height * ratio_.width / ratio_.height;
    // Setting the width causes another resize event; the comparison ends that loop.
    if (target_ && target_->width() != width) target_->setFixedWidth(width);
}

void PlayerResizer::setAspectRatio(const PanoAspectRatio& ratio, const QSize& size) {
    if (ratio == ratio_) return;
    ratio_ = ratio;
    if (ratio_.width == 0 || ratio_.height == 0) return;
    fitWidth(size.height());
}

bool PlayerResizer::eventFilter(QObject* watched, QEvent* event) {
    if (watched != target_ || event->type() != QEvent::Resize) return false;
    if (ratio_.width != 0 && ratio_.height != 0) fitWidth(static_cast<QResizeEvent*>(event)->size().height());
    return true;
}

}  // namespace studio
