/*
 * Keeps a finished and a total count, mirrors them in the caption and paints the matching share as
 * a fill beneath the normal button drawing.
 */
#include "widgets/common/ProgressButton.h"

#include <QPainter>

namespace studio {

ProgressButton::ProgressButton(unsigned total, unsigned current, QWidget* parent)
    : QPushButton(parent), current_(current), total_(total) {
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setFixedSize(width_, 20);
    setCursor(Qt::PointingHandCursor);
    setText(QStringLiteral("%1/%2").arg(current_).arg(total_));
}

void ProgressButton::setProgress(unsigned current, unsigned total) {
    // Called for every exported frame: each repaint recomposes the whole main window.
    if (current == current_ && total == total_) return;
    current_ = current;
    total_ = total;
    setText(QStringLiteral("%1/%2").arg(current_).arg(total_));
    update();
}

void ProgressButton::paintEvent(QPaintEvent* event) {
    if (total_ > 0) {
        const QRect area = rect();
        // Multiplying before dividing keeps the share in whole numbers: 64 px at 3 of 8 gives 192
        // / 8 = 24 px, while 3 / 8 alone would be 0.
        const unsigned fill = unsigned(area.width()) * current_ / total_;
        QPainter painter(this);
        painter.fillRect(QRect(area.left(), area.top(), int(fill), area.height()), QColor(0, 0, 0, 128));
    }
    // Drawn last so that the caption lies over the fill; the painter above has ended with its
    // block, as two may not paint one widget at once.
    QPushButton::paintEvent(event);
}

}  // namespace studio
