// The clips of the timeline's one video track, the current file's trim range and the zoom figures
// that turn media time into horizontal pixels and back.
#pragma once

#include <QAbstractItemModel>
#include <QList>
#include <QString>
#include <array>

namespace studio {

// One clip's record, held by value in the track's list; splitting and copying clips duplicates it
// whole.
struct ClipInfo {
    int trackIndex = 0;
    QString name;
    QString source;
    double duration = 0;  // seconds
    // Start in whole seconds: 0 for an appended clip, the split position for the second part of a
    // split one.
    int in = 0;
    // End in whole seconds, cut off from the duration when the clip is appended.
    int out = 0;
    // Frames per second from the file's metadata; appendClip lets only a positive rate change the
    // reference rate.
    double frameRate = 0;
};

// Item model for the QML timeline. The properties carry the scale and the trim, the roles carry
// the clips, and both change on the signals that views bind to.
class TimelineTracksModel : public QAbstractItemModel {
    Q_OBJECT
    Q_PROPERTY(int trackHeight READ trackHeight WRITE setTrackHeight NOTIFY trackHeightChanged)
    Q_PROPERTY(double tickTimeFactor READ tickTimeFactor WRITE setTickTimeFactor NOTIFY tickTimeFactorChanged)
    Q_PROPERTY(int tracksAreaLength READ tracksAreaLength NOTIFY tracksAreaLengthChanged)
    Q_PROPERTY(int tickInterval READ tickInterval WRITE setTickInterval NOTIFY tickIntervalChanged)
    Q_PROPERTY(double cursorStep READ cursorStep WRITE setCursorStep NOTIFY cursorStepChanged)
    Q_PROPERTY(
        double referenceFrameRate READ referenceFrameRate WRITE setReferenceFrameRate NOTIFY referenceFrameRateChanged)
    Q_PROPERTY(double trimIn READ trimIn WRITE setTrimIn NOTIFY trimInChanged)
    Q_PROPERTY(double trimOut READ trimOut WRITE setTrimOut NOTIFY trimOutChanged)
public:
    // Numbered from above Qt::UserRole, clear of Qt's own roles. A new role needs a name in
    // roleNames and a case in data.
    enum Roles {
        NameRole = Qt::UserRole + 1,
        SourceRole,
        DurationRole,
        InRole,
        OutRole,
        AudioRole,
        FpsRole,
        AudioLevelsRole,
        TrimInRole,
        TrimOutRole
    };

    explicit TimelineTracksModel(QObject* parent = nullptr);
    ~TimelineTracksModel() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QHash<int, QByteArray> roleNames() const override;

    int trackHeight() const { return trackHeight_; }
    void setTrackHeight(int height);
    double tickTimeFactor() const { return tickTimeFactor_; }
    void setTickTimeFactor(double factor);
    int tracksAreaLength() const;
    int tickInterval() const { return tickInterval_; }
    void setTickInterval(int interval);
    double cursorStep() const { return cursorStep_; }
    void setCursorStep(double step);
    double referenceFrameRate() const { return referenceFrameRate_; }
    void setReferenceFrameRate(double fps);
    double trimIn() const { return trimIn_; }
    // Clamped between 0 and the trim end, or the clips' length when no end is set.
    void setTrimIn(double seconds);
    double trimOut() const { return trimOut_; }
    // A positive value is clamped between the trim start and the clips' length, and the length
    // wins.
    void setTrimOut(double seconds);

    int clipIndexAt(int trackIndex, int position) const;
    // Seconds of all clips of the video track.
    double duration() const;
    void resetTrim();
    // The live list, not a copy: a loop over it must not call slots that add or remove clips.
    const QList<ClipInfo>& clips() const { return tracks_[0]; }

signals:
    // Declared for the view; nothing emits created, loaded, closed, modified and durationChanged.
    void created();
    void loaded();
    void closed();
    void modified();
    // Emitted when appendClip restores a trim start other than 0, in whole seconds: 2.5 is sent as
    // 2.
    void seeked(int position);
    void trackHeightChanged();
    void tickTimeFactorChanged();
    void durationChanged();
    void tracksAreaLengthChanged();
    void tickIntervalChanged(int stepSize);
    void cursorStepChanged(double stepSize);
    void referenceFrameRateChanged(double fps);
    void trimInChanged();
    void trimOutChanged();

public slots:
    int trimClipIn(int trackIndex, int clipIndex, int delta);
    void notifyClipIn(int trackIndex, int clipIndex);
    int trimClipOut(int trackIndex, int clipIndex, int delta);
    void notifyClipOut(int trackIndex, int clipIndex);
    bool moveClip(int clipIndex, int position);
    int appendClip(int trackIndex, const QString& url);
    void removeClip(int trackIndex, int clipIndex);
    void splitClip(int trackIndex, int clipIndex, int position);
    bool switchClip(int trackIndex, int clipIndex1, int clipIndex2);
    void copyClip(int trackIndex, int clipIndex);
    void removeAllClips();

public:
    Q_INVOKABLE void reload();
    Q_INVOKABLE qlonglong position2TimeMs(qlonglong position) const;
    Q_INVOKABLE qlonglong timeMs2Position(qlonglong time_ms) const;

private:
    // True for an existing clip of track 0; the slots that take a clip index return early without
    // it.
    bool validClip(int trackIndex, int clipIndex) const;
    double trimInUpper() const;

    // One list, for the video track, which is why the slots turn down other track numbers.
    std::array<QList<ClipInfo>, 1> tracks_;
    // The zoom: multiplies tickInterval_, so 2 doubles the width of a second.
    double tickTimeFactor_ = 1.0;
    int trackHeight_ = 36;
    // Pixels per second of media at factor 1.
    int tickInterval_ = 50;
    // Pixels per frame at the current zoom and reference rate.
    double cursorStep_ = 0;
    // A divisor of the cursor step, so it must not be zero.
    double referenceFrameRate_ = 30;
    // Seconds; the project stores the same value in milliseconds.
    double trimIn_ = 0;
    // Seconds; 0 stands for no end set.
    double trimOut_ = 0;
};

}  // namespace studio
