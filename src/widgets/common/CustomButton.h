// Picture button: draws one of four pictures (normal, pressed, hover, disabled) stretched over
// itself. The pictures share a base path; pressed, hover and disabled append "p", "h" and "d".
#pragma once

#include <QPushButton>
#include <QString>

namespace studio {

class CustomButton : public QPushButton {
    Q_OBJECT
public:
    enum IconState { Normal = 0, Pressed = 1, Hover = 2, Disabled = 3 };

    // Starts in the disabled look although the button is enabled: hover and press looks
    // begin with setDisabled(false). Clicks reach clicked() in every look.
    CustomButton(const QString& toolTip, const QString& iconBasePath, QWidget* parent = nullptr);

    // The only way between the disabled look and the normal one.
    void setDisabled(bool disabled);

    void setIconBasePath(const QString& path);
    QString iconBasePath() const { return iconBasePath_; }
    int iconState() const { return iconState_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int iconState_ = Disabled;
    bool pressed_ = false;  // a left-button press began on the button
    QString iconBasePath_;
};

}  // namespace studio
