/*
 * Holds the outputs in one list in the order they were put, matched by exact path and key.
 * Duplicates are allowed, and taking an output removes its item, so it goes to a single caller.
 * Nothing here locks, so calls from several threads need ordering outside.
 */
#include "editor2/reader/DecoderPool.h"

#include <algorithm>

#include "editor2/reader/MediaAssetReaderOutput.h"

namespace vel {
namespace {

using Items = std::vector<std::shared_ptr<DecoderPool::DecoderItem>>;

Items::iterator FindItem(Items& items, const std::string& path, const std::string& key) {
    return std::find_if(items.begin(), items.end(), [&](const std::shared_ptr<DecoderPool::DecoderItem>& item) {
        return item->path == path && item->key == key;
    });
}

}  // namespace

void DecoderPool::Put(const std::string& path, const std::string& key,
                      const std::shared_ptr<MediaAssetReaderFrameOutput>& output) {
    auto item = std::make_shared<DecoderItem>();
    item->path = path;
    item->key = key;
    item->output = output;
    items_.push_back(item);
}

std::shared_ptr<MediaAssetReaderFrameOutput> DecoderPool::Take(const std::string& path, const std::string& key) {
    auto it = FindItem(items_, path, key);
    if (it == items_.end()) return nullptr;
    std::shared_ptr<MediaAssetReaderFrameOutput> output = (*it)->output;
    items_.erase(it);
    return output;
}

void DecoderPool::Retain(const std::vector<std::pair<std::string, std::string>>& keep) {
    // Matches are removed from this copy, so a pair listed twice can keep two items. With items A,
    // A, B and the list B, A the result is B, A.
    Items rest = items_;
    Items result;
    for (const auto& [path, key] : keep) {
        auto it = FindItem(rest, path, key);
        if (it == rest.end()) continue;
        result.push_back(*it);
        rest.erase(it);
    }
    items_ = result;
}

}  // namespace vel
