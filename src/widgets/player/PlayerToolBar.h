// The strip below the player canvas: key-frame, trim, play, snapshot, aspect-ratio, volume and
// full-screen buttons and the time code. Its buttons only emit signals; the aspect-ratio menu is
// the one place where it writes the current project (its ratio).
#pragma once

#include <QString>
#include <QWidget>
#include <cstdint>

#include "models/PanoAspectRatio.h"

class QAction;
class QLabel;
class QMenu;

namespace studio {

class CustomButton;
class VolumeControl;

// The player is reached through signals and slots alone: PlayerWidget connects the play and volume
// signals to the canvas, passes the trim-position and full-screen ones on, and feeds status,
// length and time back in.
class PlayerToolBar : public QWidget {
    Q_OBJECT
public:
    explicit PlayerToolBar(QWidget* parent = nullptr);

    // Sets the same trim and play buttons as setStillImageMode, so the later of the two calls
    // decides their state.
    void setControlsEnabled(bool enabled, const QString& path);
    void setStillImageMode(bool still);
    // Changes just the icon; a click on the button asks for the switch through fullScreenMode.
    void setFullScreenIcon(bool fullScreen);
    // 0 mutes, 1 steps up, anything else steps down.
    void adjustVolumeControl(int step);
    // Takes the ratio from the current project and leaves aspectRatio() as it was.
    void updateAspectRatioIcon();

    // The ratio last chosen in the menu. Opening another file or changing the project elsewhere
    // does not update it.
    PanoAspectRatio aspectRatio() const { return aspectRatio_; }
    // The time of day of a millisecond count, "hh:mm:ss", wrapping at 24 hours.
    static QString timeOfDay(int64_t ms);

    CustomButton* keyFrameButton() const { return keyFrameButton_; }
    CustomButton* trimLeftButton() const { return trimLeftButton_; }
    CustomButton* trimBeginButton() const { return trimBeginButton_; }
    CustomButton* playButton() const { return playButton_; }
    CustomButton* trimEndButton() const { return trimEndButton_; }
    CustomButton* trimRightButton() const { return trimRightButton_; }
    CustomButton* snapshotButton() const { return snapshotButton_; }
    CustomButton* aspectRatioButton() const { return aspectRatioButton_; }
    CustomButton* volumeButton() const { return volumeButton_; }
    CustomButton* fullScreenButton() const { return fullScreenButton_; }
    QLabel* timeCodeLabel() const { return timeCode_; }
    QMenu* aspectRatioMenu() const { return aspectRatioMenu_; }
    QMenu* volumeMenu() const { return volumeMenu_; }
    VolumeControl* volumeControl() const { return volumeControl_; }

signals:
    void playClicked();
    void seekToBeginClicked();
    void seekToEndClicked();
    void trimLeftClicked();
    void trimRightClicked();
    void takeSnapshotClicked();
    // Follows the slider, so a step through adjustVolumeControl emits it as well, unless the
    // slider is already at that value.
    void volumeChanged(int vol);
    void fullScreenMode();
    void markAsKeyframe();
    // Sent after the project has been written, also when the same ratio is chosen again.
    void aspectRatioChanged(PanoAspectRatio ratio);

public slots:
    void onPlayerStatusChanged(bool isPlaying);
    void onPlayerPrepared(int64_t durationMs, bool isPlaying);
    void onPlayerSeekCompleted();
    void onPlayerPreviewerRecreated();
    // Both values are milliseconds, and each is cut to whole seconds by itself.
    void onSetTimeCode(int64_t currentMs, int64_t durationMs);
    void onResetStates();
    // Clicks the play button from code. It emits playClicked as a user's click would and does
    // nothing while the button is disabled.
    void onFakePlayClicked();
    // Takes no mode: store the new one in the application first.
    void onPreviewerModeChanged();
    void onChooseAspectRatio();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Appends a 24 by 24 button to the end of the layout.
    CustomButton* addButton(const QString& toolTip, const QString& icon);
    void applyAspectRatio(const PanoAspectRatio& ratio, const QString& icon);
    void chooseCustomRatio();

    CustomButton* keyFrameButton_ = nullptr;
    QLabel* timeCode_ = nullptr;
    CustomButton* trimLeftButton_ = nullptr;
    CustomButton* trimBeginButton_ = nullptr;
    CustomButton* playButton_ = nullptr;
    CustomButton* trimEndButton_ = nullptr;
    CustomButton* trimRightButton_ = nullptr;
    CustomButton* snapshotButton_ = nullptr;
    CustomButton* aspectRatioButton_ = nullptr;
    CustomButton* volumeButton_ = nullptr;
    CustomButton* fullScreenButton_ = nullptr;
    VolumeControl* volumeControl_ = nullptr;
    QMenu* volumeMenu_ = nullptr;
    QMenu* aspectRatioMenu_ = nullptr;
    PanoAspectRatio aspectRatio_;
};

}  // namespace studio
