// The preview player as the main window sees it: the switcher, the canvas and the tool bar wired
// to each other, the time-code timer, and the opening of each file the main window previews.
#pragma once

#include <QString>
#include <QTimer>
#include <QWidget>
#include <cstdint>

#include "widgets/player/PlayerModes.h"

namespace studio {

class PlayerCanvas;
class PlayerResizer;
class PlayerSwitcher;
class PlayerToolBar;

class PlayerWidget : public QWidget {
    Q_OBJECT
public:
    explicit PlayerWidget(QWidget* parent = nullptr);

    PlayerCanvas* canvas() const { return canvas_; }
    PlayerToolBar* toolBar() const { return toolBar_; }
    PlayerSwitcher* switcher() const { return switcher_; }
    PlayerResizer* resizer() const { return resizer_; }
    QTimer* timeCodeTimer() const { return timer_; }

    void setControlsEnabled(bool enabled, const QString& path);

signals:
    void timeCodeChanged(int64_t currentTimeMs);
    void fullScreenMode();
    void seekToTrimBegin();
    void seekToTrimEnd();
    void previewerModeChanged();
    void playerStatusChanged(bool playing);

public slots:
    void onPreviewFile(QString url);
    void onUpdateTimeCode();
    void onVolumeUp();
    void onVolumeDown();
    void onVolumeMute();
    void onFootageCleared();
    void onFovChanged(float fov);
    void onDistanceChanged(float dist);
    void onPreviewerModeChanged(PreviewerMode mode);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PlayerSwitcher* switcher_ = nullptr;
    PlayerToolBar* toolBar_ = nullptr;
    PlayerCanvas* canvas_ = nullptr;
    PlayerResizer* resizer_ = nullptr;
    QTimer* timer_ = nullptr;
};

}  // namespace studio
