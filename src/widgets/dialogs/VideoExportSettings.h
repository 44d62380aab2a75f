// "Video Export Settings": size, bit rate, name and folder of one video export, with the expected
// size of the output while the user edits. OK completes the dialog's export record.
#pragma once

#include <QDialog>
#include <cstdint>
#include <memory>

#include "models/PanoAspectRatio.h"
#include "utilities/PersistentExportParam.h"

class QListWidget;
class QListWidgetItem;

namespace Ui {
class exportVideo;
}

namespace studio {

class VideoExportSettings : public QDialog {
    Q_OBJECT
public:
    // start and end: the range to export, in seconds.
    VideoExportSettings(const QString& file, float start, float end, QWidget* parent);
    ~VideoExportSettings() override;

    // Complete once exec() returned Accepted.
    std::shared_ptr<PersistentExportParam> exportParam() const { return param; }

public slots:
    void onCancelClicked();
    void onOkClicked();
    void onBitrateChanged(QListWidgetItem* pressedItem);
    // Declared for the meta-object table; there are no social-network presets.
    void onSocialNetworkChanged(QListWidgetItem* pressedItem);
    void onOutputWidthChanged();
    void onOutputHeightChanged();
    void onChangeDirectory();
    void needUpdateExpectSize();

private:
    PanoAspectRatio aspectRatio() const;
    // The output size of an export ratio; a pair outside the table is a size itself.
    QSize resolutionForRatio(PanoAspectRatio ratio) const;
    void resetSizeFromRatio();
    bool customBitrateShown() const;

    Ui::exportVideo* ui;
    std::shared_ptr<PersistentExportParam> param;
    QListWidget* bitrateList = nullptr;
    int64_t duration = 0;
    int64_t sourceBitrate = 0;
    float currentMbps = 0;
};

}  // namespace studio
