// The read-only "File Properties" window of one media file: name, size, firmware, resolution,
// camera, frame rate, serial number, bit rate and modification time.
#pragma once

#include <QDialog>

namespace Ui {
class propertiesDialog;
}

namespace studio {

class PropertiesDialog : public QDialog {
    Q_OBJECT
public:
    PropertiesDialog(const QString& filePath, QWidget* parent);
    ~PropertiesDialog() override;

private:
    Ui::propertiesDialog* ui;
};

}  // namespace studio
