// Ready frame outputs (each with its opened decoder) kept between two clips that read the same
// file and stream, so the next clip's reader takes over the chain instead of opening a new one.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vel {

class MediaAssetReaderFrameOutput;

class DecoderPool {
public:
    struct DecoderItem {
        std::string path;
        std::string key;  // "v:0" or "a:0"
        std::shared_ptr<MediaAssetReaderFrameOutput> output;
        ~DecoderItem() { output.reset(); }
    };

    void Put(const std::string& path, const std::string& key,
             const std::shared_ptr<MediaAssetReaderFrameOutput>& output);
    // The first output put under exactly this path and key, or null.
    std::shared_ptr<MediaAssetReaderFrameOutput> Take(const std::string& path, const std::string& key);
    // Keeps at most one item per pair, in the list's order; every other item is released.
    void Retain(const std::vector<std::pair<std::string, std::string>>& keep);

    size_t Size() const { return items_.size(); }

private:
    std::vector<std::shared_ptr<DecoderItem>> items_;
};

}  // namespace vel
