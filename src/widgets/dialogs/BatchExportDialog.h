// "Batch Exporting Settings": one set of choices for the videos and one for the photos of a batch.
// The remembered choices are stored as they change; OK checks the custom entries, creates the
// folders and fills the record.
#pragma once

#include <QDialog>
#include <memory>

#include "widgets/dialogs/BatchExportParams.h"

class QAbstractButton;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QListWidgetItem;

namespace Ui {
class exportInBatch;
}

namespace studio {

class BatchExportDialog : public QDialog {
    Q_OBJECT
public:
    BatchExportDialog(bool hasImages, bool hasVideos, QWidget* parent);
    ~BatchExportDialog() override;

    // The record onOkClicked fills; read it once exec() returned Accepted.
    std::shared_ptr<BatchExportParams> params() const { return params_; }

public slots:
    void onOkClicked();
    void onRadioButtonChanged(QAbstractButton* button);
    void onPageChanged(QListWidgetItem* item);

private:
    void chooseLogo(QLabel* preview, void (*store)(const QString&));
    void showLogo(QLabel* preview, const QString& path);
    void chooseFolder(QLineEdit* field);

    Ui::exportInBatch* ui;
    std::shared_ptr<BatchExportParams> params_;
    QButtonGroup* imageResolutionGroup = nullptr;
};

}  // namespace studio
