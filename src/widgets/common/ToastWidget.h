// A short message that fades in over its anchor widget, stays for a while, fades out and
// deletes itself.
#pragma once

#include <QMetaObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QPropertyAnimation;

namespace studio {

class ToastWidget : public QWidget {
    Q_OBJECT
public:
    // The anchor (may be null) is also the parent until the toast deletes itself.
    explicit ToastWidget(QWidget* anchor);
    ~ToastWidget() override;

    // Shows the text for the given time; an empty text or less than 100 ms shows nothing.
    void showMessage(const QString& text, int milliseconds);

protected:
    void paintEvent(QPaintEvent* event) override;

private slots:
    void onTimeout();
    void onFadeOutAnimationFinished();

private:
    QPointer<QWidget> anchor_;
    QLabel* label_ = nullptr;
    QHBoxLayout* layout_ = nullptr;
    QTimer* timer_ = nullptr;
    // Not a child, so that it never outlives its target unnoticed; deleted with the toast.
    QPropertyAnimation* animation_ = nullptr;
    QMetaObject::Connection fadeOutConnection_;
};

}  // namespace studio
