// The bottom band of the main window: the "Composition" header with the zoom control, the QML
// timeline in a scrolling area, and the keyframe settings beside it.
#pragma once

#include <QWidget>
#include <cstdint>

#include "widgets/keyframe/KeyFrameSettingsDock.h"

class QSplitter;

namespace studio {

class TimelineWidget;
class TimelineZoomer;

class TimelinePanel : public QWidget {
    Q_OBJECT
public:
    explicit TimelinePanel(QWidget* parent = nullptr);

    TimelineWidget* timelineWidget() const { return timelineWidget_; }
    KeyFrameSettingsDock* keyframeDock() const { return dock_; }
    TimelineZoomer* zoomer() const { return zoomer_; }
    QWidget* settingsContainer() const { return settingsContainer_; }

    void previewFile(const QString& path);
    void reset();
    void setTimelineEnabled(bool enabled, const QString& filePath);
    void updateForPreviewerMode();
    void clearKeyframeSelection();

signals:
    void keyframeModelChanged();
    void playerShouldSeek(int64_t current);
    void panoModeChanged(PanoViewMode mode);

public slots:
    void onKeyframeSelected(const QString& name, int64_t timeMs);
    void onSwitchFile(const QString& filePath);
    void onScaleTimeline(int angleDelta);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* header_;
    QWidget* settingsContainer_;
    TimelineZoomer* zoomer_;
    TimelineWidget* timelineWidget_;
    KeyFrameSettingsDock* dock_;
    QSplitter* splitter_;
};

}  // namespace studio
