// Progress of each export task by key, and the overall progress the task list shows.
#pragma once

#include <QHash>
#include <QObject>
#include <QString>

namespace studio {

class ProgressManager : public QObject {
public:
    ProgressManager() = default;

    void setProgress(const QString& key, float progress);
    // Counts the entry again, from 0: a new task under the key of one removed earlier.
    void restartProgress(const QString& key);
    // Stops the entry counting; it keeps its progress.
    void clearProgress(const QString& key);
    // Sum of the active entries over the task count; 0 for a count of 0 or less.
    float averageProgress(int count) const;

private:
    struct Entry {
        bool active = true;
        float progress = 0;
    };
    QHash<QString, Entry> entries_;
};

}  // namespace studio
