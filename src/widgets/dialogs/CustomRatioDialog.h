// "Customize Aspect Ratio": a target width and height in pixels for the player view. The ratio
// changes only when the input is accepted.
#pragma once

#include <QDialog>

#include "models/PanoAspectRatio.h"

namespace Ui {
class aspectRatioDialog;
}

namespace studio {

class CustomRatioDialog : public QDialog {
    Q_OBJECT
public:
    explicit CustomRatioDialog(QWidget* parent);
    ~CustomRatioDialog() override;

    PanoAspectRatio ratio() const { return ratio_; }

private slots:
    void onOkClicked();

private:
    Ui::aspectRatioDialog* ui;
    PanoAspectRatio ratio_;
};

}  // namespace studio
