// The "Settings" dialog: hardware decoding and encoding, CUDA and the number of parallel exports.
// Every choice is stored the moment it is made; the dialog's result carries nothing.
#pragma once

#include <QDialog>

class QCheckBox;
class QListWidgetItem;

namespace Ui {
class codecSettingDialog;
}

namespace studio {

class CodecSettingDialog : public QDialog {
    Q_OBJECT
public:
    CodecSettingDialog(int page, QWidget* parent);
    ~CodecSettingDialog() override;

private slots:
    void onPageChanged(QListWidgetItem* item);
    // Declared for the meta-object table; there is nothing to detect.
    void onStartDetection();
    void onPlayerUseHwDec(bool toggled);
    void onExportUseHwDec(bool toggled);
    void onExportUseHwEnc(bool toggled);

private:
    // The shared pattern of the three hardware boxes: a confirmed warning before storing true.
    void confirmHardwareOption(bool toggled, const char* warning, QCheckBox* box, void (*store)(bool));

    Ui::codecSettingDialog* ui;
};

}  // namespace studio
