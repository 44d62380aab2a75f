// The timeline band: owns the keyframe and tracks models, hosts the QML scene and stands between
// the scene, the player and the main window.
#pragma once

#include <QPoint>
#include <QWidget>
#include <cstdint>

namespace studio {

class KeyframeModel;
class TimelineTracksModel;
class TimelineQuickWidget;

// Owns the models and the scene widget through plain pointers, which its destructor deletes in a
// fixed order; the getters only lend them, so callers must not delete them or keep them past this
// widget.
class TimelineWidget : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int position READ position WRITE setPosition NOTIFY positionChanged)
    Q_PROPERTY(int currentTime READ currentTime)
    Q_PROPERTY(int currentTrack READ currentTrack WRITE setCurrentTrack NOTIFY currentTrackChanged)
    Q_PROPERTY(int selection READ selection WRITE setSelection NOTIFY selectionChanged)
    Q_PROPERTY(bool draggingPlayHead READ draggingPlayHead WRITE setDraggingPlayHead)
public:
    explicit TimelineWidget(QWidget* parent = nullptr);
    ~TimelineWidget() override;

    KeyframeModel* keyframeModel() const { return keyframeModel_; }
    TimelineTracksModel* tracksModel() const { return tracksModel_; }
    TimelineQuickWidget* quickWidget() const { return quickWidget_; }

    // Narrowed to int for the property; the field itself has 64 bits.
    int position() const { return int(position_); }
    void setPosition(int position);
    int currentTime() const { return int(currentTime_); }
    int currentTrack() const { return currentTrack_; }
    void setCurrentTrack(int track);
    int selection() const { return selection_; }
    void setSelection(int selection) { selection_ = selection; }
    bool draggingPlayHead() const { return draggingPlayHead_; }
    // While this is true, onTimeCodeChanged ignores the player, so it must be set back to false
    // when the drag ends.
    void setDraggingPlayHead(bool dragging) { draggingPlayHead_ = dragging; }

    // The first call loads the scene. Later calls reload the tracks model, and with reload true
    // the scene's source is set again too.
    void loadQml(bool reload);
    Q_INVOKABLE QString timecode(int frames) const;

signals:
    // Carries milliseconds, although the position property it notifies is in timeline units.
    void positionChanged(int64_t time);
    // Sent when playback runs past the trim end; start is the trim start in milliseconds.
    void loopPlayback(int64_t start);
    void currentTrackChanged();
    void selectionChanged();
    void clipClicked();
    // pos is in timeline units, converted from the player's time.
    void updateTimelineCursor(double pos);
    void shouldScaleTimeline(int angleDelta);
    void shouldScrollTimeline(int angleDelta, QPoint pixelDelta);

public slots:
    void onVisibilityChanged(bool visible);
    void addClip(int trackIndex, const QString& url);
    // A missing or negative index stands for the current track or the clip under the cursor.
    void copyClip(int trackIndex = -1);
    void cutClip(int trackIndex = -1, int clipIndex = -1);
    void splitClip(int trackIndex = -1, int clipIndex = -1);
    void removeClip(int trackIndex = -1, int clipIndex = -1);
    void removeAllClips();
    void onTimeCodeChanged(int64_t currentTimeMs);
    void onTimelineZoomed(int value);
    void onClipClicked();
    void onPreviewerModeChanged();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Does nothing while the scene has no root object, and may be called repeatedly.
    void connectRootObject();

    KeyframeModel* keyframeModel_;
    TimelineTracksModel* tracksModel_;
    TimelineQuickWidget* quickWidget_;
    // In timeline units; removeAllClips sets it back to 0.
    int64_t position_ = 0;
    int currentTrack_ = 0;
    int selection_ = 0;
    // The last player time in milliseconds that arrived outside a drag.
    int64_t currentTime_ = 0;
    bool draggingPlayHead_ = false;
};

}  // namespace studio
