/*
 * Keeps one progress value per key and averages the active ones over a count the caller gives.
 */
#include "utilities/ProgressManager.h"

namespace studio {

void ProgressManager::setProgress(const QString& key, float progress) {
    if (key.isEmpty()) return;
    // A new key starts active; a cleared one stays inactive.
    entries_[key].progress = progress;
}

void ProgressManager::restartProgress(const QString& key) {
    if (key.isEmpty()) return;
    entries_[key] = Entry();
}

void ProgressManager::clearProgress(const QString& key) {
    auto found = entries_.find(key);
    if (key.isEmpty() || found == entries_.end()) return;
    found->active = false;
}

// Active entries at 0.5 and 1.0 with a count of 3 give 0.5.
float ProgressManager::averageProgress(int count) const {
    if (count <= 0) return 0;
    float sum = 0;
    for (const Entry& entry : entries_) {
        if (entry.active) sum += entry.progress;
    }
    return sum / float(count);
}

}  // namespace studio
