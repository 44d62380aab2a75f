// Busy indicator: a frameless, window-modal dialog that plays the loading animation from its
// construction on. Whoever shows it positions and deletes it.
#pragma once

#include <QDialog>

class QLabel;
class QMovie;

namespace studio {

class LoadingWidget : public QDialog {
    Q_OBJECT
public:
    explicit LoadingWidget(QWidget* parent = nullptr);

private:
    QLabel* label_ = nullptr;
    QMovie* movie_ = nullptr;  // a child, so it goes with the widget
};

}  // namespace studio
