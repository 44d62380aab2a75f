/*
 * Runs a toast's whole life from one call: showMessage places it and starts the fade-in together
 * with a single-shot timer, the timeout starts the fade-out, and the end of that closes the toast.
 * One animation object serves both fades and is given its duration and end points anew for each.
 */
#include "widgets/common/ToastWidget.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QScreen>

#include "widgets/common/StyledBackground.h"

namespace studio {

ToastWidget::ToastWidget(QWidget* anchor) : QWidget(anchor), anchor_(anchor) {
    // A window first: Qt keeps an opacity for windows only, and the toast must start invisible.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint);
    setWindowOpacity(0.0);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose);
    setStyleSheet(QStringLiteral("background: rgb(47,47,47); color: white; border-radius: 2px;"));

    layout_ = new QHBoxLayout(this);
    layout_->setSpacing(5);
    layout_->setContentsMargins(5, 5, 5, 5);
    label_ = new QLabel(this);
    label_->setMargin(4);
    layout_->addWidget(label_, 0, Qt::AlignCenter);

    animation_ = new QPropertyAnimation(this, "windowOpacity");
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, &ToastWidget::onTimeout);
}

ToastWidget::~ToastWidget() { delete animation_; }

void ToastWidget::showMessage(const QString& text, int milliseconds) {
    if (text.isEmpty() || milliseconds < 100) {
        return;
    }
    label_->setText(text);
    const QFontMetrics metrics(font());
    const int textWidth = metrics.horizontalAdvance(text);
    const int fontHeight = metrics.height();
    setMinimumWidth(textWidth);

    QPoint at;
    if (anchor_) {
        const QPoint offset((anchor_->width() - textWidth) / 2, (anchor_->height() - fontHeight) / 2);
        at = mapToParent(offset) + anchor_->pos();
    } else {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // Centres the text rather than the padded widget: a text of 100 x 20 px starts 50 px left
        // of and 10 px above the screen's centre.
        at = screen.center() - QPoint(textWidth / 2, fontHeight / 2);
    }
    move(at);
    show();

    animation_->setDuration(300);
    animation_->setStartValue(0.0);
    animation_->setEndValue(0.8);
    animation_->start();

    // The time counts from the start of the fade-in, so 2000 ms means 300 ms of fading in and 1700
    // ms at opacity 0.8.
    timer_->start(milliseconds);
}

void ToastWidget::onTimeout() {
    // A fade-in still running (a time below 300 ms) gives way to the fade-out.
    animation_->stop();
    // Connected only now, since both fades share the animation: a connection made earlier would
    // let the end of the fade-in close the toast.
    fadeOutConnection_ =
        connect(animation_, &QPropertyAnimation::finished, this, &ToastWidget::onFadeOutAnimationFinished);
    animation_->setDuration(100);
    animation_->setStartValue(0.8);
    animation_->setEndValue(0.0);
    animation_->start();
}

void ToastWidget::onFadeOutAnimationFinished() {
    disconnect(fadeOutConnection_);
    // WA_DeleteOnClose makes this delete the toast as well, so a caller must not use a plain
    // pointer to it afterwards.
    close();
}

// Lets the style sheet paint the background.
void ToastWidget::paintEvent(QPaintEvent*) { paintStyledBackground(this); }

}  // namespace studio
