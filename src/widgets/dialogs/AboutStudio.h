// The about box: logo, product name, version, build time and source revision; closed only by the
// title bar or Escape.
#pragma once

#include <QDialog>

namespace Ui {
class aboutStudio;
}

namespace studio {

class AboutStudio : public QDialog {
    Q_OBJECT
public:
    explicit AboutStudio(QWidget* parent);
    ~AboutStudio() override;

private:
    Ui::aboutStudio* ui;
};

}  // namespace studio
