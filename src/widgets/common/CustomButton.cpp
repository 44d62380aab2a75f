/*
 * Keeps one look in iconState_, which the mouse handlers and setDisabled() change and paintEvent()
 * turns into a picture path. The Disabled look ignores the mouse, so only setDisabled(false)
 * leaves it. Press and release events are passed on to QPushButton whatever the look is.
 */
#include "widgets/common/CustomButton.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

namespace studio {

CustomButton::CustomButton(const QString& toolTip, const QString& iconBasePath, QWidget* parent)
    : QPushButton(parent), iconBasePath_(iconBasePath) {
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setCursor(Qt::PointingHandCursor);
    setToolTip(toolTip);
}

void CustomButton::setDisabled(bool disabled) {
    // Forgets a press under way; otherwise its release would switch the disabled look back to
    // Normal.
    pressed_ = false;
    // Qualified because this method hides the slot of the same name, and an unqualified call would
    // recurse.
    QWidget::setDisabled(disabled);
    iconState_ = disabled ? Disabled : Normal;
    update();
}

void CustomButton::setIconBasePath(const QString& path) {
    iconBasePath_ = path;
    update();
}

void CustomButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && iconState_ != Disabled) {
        pressed_ = true;
        iconState_ = Pressed;
        update();
    }
    QPushButton::mousePressEvent(event);
}

void CustomButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && pressed_) {
        pressed_ = false;
        iconState_ = Normal;
        update();
    }
    QPushButton::mouseReleaseEvent(event);
}

// Enter and leave only change the state; the picture follows with the next repaint.
void CustomButton::enterEvent(QEvent*) {
    if (iconState_ != Disabled) {
        pressed_ = false;
        iconState_ = Hover;
    }
}

void CustomButton::leaveEvent(QEvent*) {
    if (iconState_ != Disabled) {
        pressed_ = false;
        iconState_ = Normal;
    }
}

void CustomButton::paintEvent(QPaintEvent*) {
    // Indexed by IconState, so the order must follow the enum: base path ":/x/open" in Hover (2)
    // loads ":/x/openh".
    static const char* const suffixes[] = {"", "p", "h", "d"};
    if (iconBasePath_.isEmpty()) {
        return;
    }
    const QPixmap picture(iconBasePath_ + QLatin1String(suffixes[iconState_]));
    if (picture.isNull()) {
        return;
    }
    QPainter painter(this);
    painter.drawPixmap(rect(), picture);
}

}  // namespace studio
