// The strip above the player canvas: pano and capture mode, the projection menu, and for
// bullet-time files the field of view and distance of the project's fixed camera pose.
#pragma once

#include <QString>
#include <QWidget>

#include "widgets/player/PlayerModes.h"

class QDoubleSpinBox;
class QFrame;
class QLabel;
class QMenu;
class QPushButton;

namespace studio {

class CustomButton;
struct MediaMetadata;

// PlayerWidget connects these signals: projectionModeChanged goes straight to the canvas,
// fovChanged and distanceChanged become StitchingOptions, and previewerModeChanged makes it resize
// the canvas, update the tool bar and seek to the trim start.
class PlayerSwitcher : public QWidget {
    Q_OBJECT
public:
    explicit PlayerSwitcher(QWidget* parent = nullptr);

    // With enabled false the bullet-time fields are hidden and the capture button is disabled,
    // even when path is a bullet-time file.
    void setControlsEnabled(bool enabled, const QString& path);
    void updateForMetadata(const MediaMetadata& meta);
    void setPreviewerMode(int mode);
    void updateProjectionIcon(bool fromSettings);

    // The box shows degrees while the key frame holds radians: a stored 1.5 reads 85.94.
    QDoubleSpinBox* fovSpinBox() const { return fovSpin_; }
    QDoubleSpinBox* distanceSpinBox() const { return distanceSpin_; }
    QLabel* fovLabel() const { return fovLabel_; }
    QLabel* distanceLabel() const { return distanceLabel_; }
    QPushButton* panoModeButton() const { return panoModeButton_; }
    QPushButton* captureModeButton() const { return captureModeButton_; }
    CustomButton* projectionButton() const { return projectionButton_; }
    QMenu* projectionMenu() const { return projectionMenu_; }

signals:
    void projectionModeChanged(PanoViewMode mode);
    void viewModeChanged();
    void macStartExportClicked();
    void macShowTaskListClicked();
    void fovChanged(float fov);
    void distanceChanged(float dist);
    // A refused switch to capture mode does not emit this: a still, a bullet-time file or a
    // 180-degree file brings up a message box and leaves the application's mode as it was.
    void previewerModeChanged(PreviewerMode mode);

public slots:
    void onChooseViewMode();
    void onChooseProjectionMode();
    void onPanoModeClicked();
    // Does nothing when there is no current file, not even the message box.
    void onCaptureModeClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void onFovEdited(double degrees);
    void onDistanceEdited(double distance);
    void showBulletTimeControls(bool show);

    QDoubleSpinBox* fovSpin_ = nullptr;
    QLabel* fovLabel_ = nullptr;
    QDoubleSpinBox* distanceSpin_ = nullptr;
    QLabel* distanceLabel_ = nullptr;
    QPushButton* panoModeButton_ = nullptr;
    QPushButton* captureModeButton_ = nullptr;
    CustomButton* projectionButton_ = nullptr;
    QFrame* leftFrame_ = nullptr;
    QFrame* containerFrame_ = nullptr;
    QMenu* projectionMenu_ = nullptr;
};

}  // namespace studio
