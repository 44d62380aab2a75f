#include "project/model/ProjectSource.h"

#include <algorithm>

#include "editor2/preview2/RenderTrack.h"
#include "exporter/util/ExporterFileClip.h"

namespace studio {

ProjectSource::ProjectSource() {
    // Signals carry items across threads and into spies under both spellings.
    qRegisterMetaType<sp<ProjectItem>>();
    qRegisterMetaType<sp<ProjectItem>>("sp<ProjectItem>");
}

QVector<sp<ProjectItem>> ProjectSource::Items() {
    std::lock_guard<std::mutex> lock(mutex_);
    return items_;
}

bool ProjectSource::InsertItem(sp<ProjectItem> item, int index) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (items_.contains(item)) return true;
        if (index < 0 || index > items_.size()) return false;
        items_.insert(index, item);
    }
    emit ItemAdded(item);
    return true;
}

void ProjectSource::RemoveItem(sp<ProjectItem> item) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const int index = items_.indexOf(item);
        if (index < 0) return;
        items_.remove(index);
    }
    emit ItemRemoved(item);
}

void ProjectSource::RemoveAllItems() {
    for (const sp<ProjectItem>& item : Items()) RemoveItem(item);
}

bool ProjectSource::ContainsItem(const sp<ProjectItem>& item) {
    std::lock_guard<std::mutex> lock(mutex_);
    return items_.contains(item);
}

int ProjectSource::ItemCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    return items_.size();
}

int64_t ProjectSource::GetItemStartTime(const sp<ProjectItem>& item) {
    std::lock_guard<std::mutex> lock(mutex_);
    int64_t start = 0;
    for (const sp<ProjectItem>& each : items_) {
        if (each == item) break;
        start += each->GetDuration();
    }
    return start;
}

int64_t ProjectSource::GetStartTimeByIndex(int index) {
    if (index < 0) return 0;
    std::lock_guard<std::mutex> lock(mutex_);
    int64_t start = 0;
    for (int i = 0; i < items_.size() && i < index; ++i) start += items_[i]->GetDuration();
    return start;
}

int64_t ProjectSource::GetTotalDuration() { return GetStartTimeByIndex(ItemCount()); }

ItemLocation ProjectSource::LocateItem(int64_t time) {
    std::lock_guard<std::mutex> lock(mutex_);
    int64_t start = 0;
    for (int i = 0; i < items_.size(); ++i) {
        const int64_t end = start + items_[i]->GetDuration();
        if (end >= time) return ItemLocation{items_[i], time - start, i};
        start = end;
    }
    return {};
}

sp<ProjectItem> ProjectSource::FindItemAt(int64_t time) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<int64_t> starts;
    int64_t start = 0;
    for (const sp<ProjectItem>& item : items_) {
        starts.push_back(start);
        start += item->GetDuration();
    }
    for (int i = items_.size() - 1; i >= 0; --i) {
        if (starts[size_t(i)] <= time) return items_[i];
    }
    return nullptr;
}

std::shared_ptr<kelrender::Asset> ProjectSource::GetItemAssetAt(int64_t time) {
    const sp<ProjectItem> item = FindItemAt(time);
    return item ? item->GetAsset() : nullptr;
}

std::shared_ptr<kelrender::Asset> ProjectSource::GetAssetByIndex(int index) {
    sp<ProjectItem> item;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (unsigned(index) >= unsigned(items_.size())) return nullptr;
        item = items_[index];
    }
    return item->GetAsset();
}

std::shared_ptr<vel::RenderTrack> ProjectSource::BuildVideoTrack() {
    auto track = std::make_shared<vel::RenderTrack>(vel::TrackType::VIDEO);
    for (const sp<ProjectItem>& item : Items()) {
        std::shared_ptr<vel::Clip> clip = item->CreateMediaClip(0);
        if (!clip) return nullptr;
        track->AddClip(clip);
    }
    return track;
}

std::shared_ptr<vel::RenderTrack> ProjectSource::BuildAudioTrack() {
    auto track = std::make_shared<vel::RenderTrack>(vel::TrackType::AUDIO);
    for (const sp<ProjectItem>& item : Items()) {
        if (std::shared_ptr<vel::Clip> clip = item->CreateMediaClip(1)) track->AddClip(clip);
    }
    return track;
}

std::vector<std::shared_ptr<vel::ExporterFileClip>> ProjectSource::BuildExporterClips() {
    std::vector<std::shared_ptr<vel::ExporterFileClip>> clips;
    for (const sp<ProjectItem>& item : Items()) {
        const int64_t trimIn = item->GetTrimIn();
        const int64_t trimOut = item->GetTrimOut();
        std::vector<vel::SpeedSegment> segments;
        for (const vel::TimeScale& scale : item->GetTimeScales()) {
            if (double(trimIn) > scale.scaleEndTimeMs || scale.scaleStartTimeMs > double(trimOut)) continue;
            segments.push_back(vel::SpeedSegment{scale.scale,
                                                 std::max(trimIn, static_cast<int64_t>(scale.scaleStartTimeMs)),
                                                 std::min(static_cast<int64_t>(scale.scaleEndTimeMs), trimOut)});
        }
        clips.push_back(std::make_shared<vel::ExporterFileClip>(item->GetFiles(), trimIn, trimOut, segments));
    }
    return clips;
}

}  // namespace studio
