// "Updates Available": the current and latest version and the release notes. Accepted means
// "Download"; the caller opens the address. The start-up check box is stored at once.
#pragma once

#include <QDialog>

namespace Ui {
class updateNote;
}

namespace studio {

class UpdateDialog : public QDialog {
    Q_OBJECT
public:
    UpdateDialog(const QString& latestVersion, const QString& releaseNotes, QWidget* parent);
    ~UpdateDialog() override;

private:
    Ui::updateNote* ui;
};

}  // namespace studio
