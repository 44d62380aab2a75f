// The keyframes and transitions of the current file as timeline rows: keyframe, transition,
// keyframe, ... in time order. Structural edits are written back into the project's recording.
#pragma once

#include <QAbstractItemModel>
#include <QString>
#include <QVector>
#include <cstdint>

#include "models/KeyframeGrid.h"

namespace studio {

class KeyframeModel : public QAbstractItemModel {
    Q_OBJECT
    Q_PROPERTY(QString selectedKeyframe READ selectedKeyframe WRITE setSelectedKeyframe NOTIFY selectedKeyframeChanged)
    Q_PROPERTY(double beginKeyframeTime READ beginKeyframeTime NOTIFY beginKeyframeTimeChanged)
    Q_PROPERTY(double endKeyframeTime READ endKeyframeTime NOTIFY endKeyframeTimeChanged)
public:
    enum Roles { NameRole = Qt::UserRole + 1, TypeRole, InTimeRole, OutTimeRole };

    struct Row {
        QString name;
        int32_t type = 0;  // 0 keyframe, 1 transition
        int64_t inTime = 0;
        int64_t outTime = 0;
        QString source;
        bool isValid() const { return !name.isEmpty() && ((type == 0) == (inTime == outTime)); }
    };

    explicit KeyframeModel(QObject* parent = nullptr);

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QHash<int, QByteArray> roleNames() const override;

    const QVector<Row>& rows() const { return rows_; }

    bool canAddKeyframeAt(int64_t timeMs) const;
    void addKeyframe(int64_t timeMs, const QString& source = QString());
    void restoreFromProject();
    // Writes the rows into the current project's recording, in row order.
    void syncToProject();

    QString selectedKeyframe() const;
    void setSelectedKeyframe(const QString& name);
    double beginKeyframeTime() const;
    double endKeyframeTime() const;

    Q_INVOKABLE unsigned int getPrecedingTimeForKeyframe(const QString& name) const;
    Q_INVOKABLE unsigned int getSuccessorTimeForKeyframe(const QString& name) const;
    // Where a drag of the keyframe to the time lands: the nearest frame time within the trims on a
    // frame of its own, at least neighbourRoomMs from each neighbour (the room the view's markers
    // need to stay apart); its own time when no frame fits, -1 for a name no keyframe row has.
    Q_INVOKABLE qint64 dragLandingTime(const QString& name, qint64 timeMs, qint64 neighbourRoomMs) const;

signals:
    void selectedKeyframeChanged(const QString& name);
    void keyframeSelected(const QString& name, int64_t timeMs);
    void keyframesChanged();
    void beginKeyframeTimeChanged();
    void endKeyframeTimeChanged();

public slots:
    void removeKeyframe(const QString& name);
    void copyKeyframe(const QString& name);
    void removeAllKeyframeNodes();
    void timelineScaled(int value);
    void onKeyframeMoved(const QString& keyframeName, int64_t newTimeMs);
    void onKeyframeDraged(const QString& keyframeName, unsigned int newTimeMs);

private:
    int indexOfRow(const QString& name) const;
    int lastIndexOfRow(const QString& name) const;
    void insertRow(int at, const Row& row);
    void removeRowAt(int at);
    Row transitionRow(const Row& earlier, const Row& later) const;
    void moveRows(int at, int64_t timeMs);
    // The frames of the current file.
    KeyframeGrid grid() const;
    // The frame time of the current file nearest the time within the trims: where a keyframe
    // added there lies.
    int64_t frameTimeNear(int64_t timeMs) const;
    // The time nearest `timeMs` that the keyframe row at `at` may move to, or its own time when
    // its neighbours leave no room.
    int64_t movableTime(int at, int64_t timeMs, int64_t neighbourRoomMs = 0) const;
    void emitTimesChanged();
    void selectAndAnnounce(const QString& name, int64_t timeMs);

    QVector<Row> rows_;
    int32_t nameCounter_ = 0;
};

}  // namespace studio
