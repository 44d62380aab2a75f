// The ordered items of a project's timeline, turned into the preview player's tracks and the
// export engine's clips. Changed on the GUI thread, read from the player, render and export
// threads: every operation holds the lock while it walks the list.
#pragma once

#include <QObject>
#include <QVector>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "models/KeyFrame.h"
#include "project/items/ProjectItem.h"

namespace kelrender {
class Asset;
}
namespace vel {
class ExporterFileClip;
class RenderTrack;
}  // namespace vel

namespace studio {

// An item and a time measured from its start; a miss is {empty, 0, 0}.
struct ItemLocation {
    sp<ProjectItem> item;
    int64_t offset = 0;
    int index = 0;
};

class ProjectSource : public QObject {
    Q_OBJECT
public:
    ProjectSource();

    // True for an item already listed (nothing changes); false for an index outside 0..count.
    bool InsertItem(sp<ProjectItem> item, int index);
    void RemoveItem(sp<ProjectItem> item);
    void RemoveAllItems();
    bool ContainsItem(const sp<ProjectItem>& item);
    int ItemCount();

    int64_t GetItemStartTime(const sp<ProjectItem>& item);
    int64_t GetStartTimeByIndex(int index);
    int64_t GetTotalDuration();
    // The first item whose end is at or after the time: an item's end belongs to it.
    ItemLocation LocateItem(int64_t time);
    // The last item that starts at or before the time: an item's start belongs to it.
    sp<ProjectItem> FindItemAt(int64_t time);
    std::shared_ptr<kelrender::Asset> GetItemAssetAt(int64_t time);
    std::shared_ptr<kelrender::Asset> GetAssetByIndex(int index);

    // Empty when an item gives no video clip.
    std::shared_ptr<vel::RenderTrack> BuildVideoTrack();
    // Items without sound are left out.
    std::shared_ptr<vel::RenderTrack> BuildAudioTrack();
    std::vector<std::shared_ptr<vel::ExporterFileClip>> BuildExporterClips();

signals:
    void ItemRemoved(sp<ProjectItem>);
    void ItemAdded(sp<ProjectItem>);
    void ItemMoved(sp<ProjectItem>, int from_index, int to_index);
    void ItemSplited(sp<ProjectItem>, QVector<sp<ProjectItem> >);

private:
    QVector<sp<ProjectItem>> Items();

    std::mutex mutex_;
    QVector<sp<ProjectItem>> items_;
};

}  // namespace studio

Q_DECLARE_METATYPE(studio::sp<studio::ProjectItem>)
