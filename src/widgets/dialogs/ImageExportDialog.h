// "Image Export Settings": width (the height follows), name and folder of one still export, as a
// JPEG or, for a raw DNG source, as a DNG. OK completes the dialog's export record.
#pragma once

#include <QDialog>
#include <memory>

#include "utilities/PersistentExportParam.h"

namespace Ui {
class exportImage;
}

namespace studio {

class ImageExportDialog : public QDialog {
    Q_OBJECT
public:
    ImageExportDialog(const QString& file, QWidget* parent);
    ~ImageExportDialog() override;

    // Complete once exec() returned Accepted.
    std::shared_ptr<PersistentExportParam> exportParam() const { return param; }

public slots:
    void onOkClicked();
    void onCancelClicked();
    // Declared for the meta-object table; there are no social-network presets.
    void onSocialNetworkChanged(QString currentText);
    void onChangeDirectory();
    void onWidthChanged(QString text);

private:
    QString suffix() const;

    Ui::exportImage* ui;
    std::shared_ptr<PersistentExportParam> param;
};

}  // namespace studio
