// The on-disk cache of transition tails: one folder ("cscache" under a root) holding one packet
// file per cached frame and a JSON index ("database.json") that later runs reuse. One cacher per
// root for the whole process; it checks and cleans its folder once, when it is created, and evicts
// the least recently used items once the cached files pass a size limit.
//
// Everything the cacher deletes lies directly in its folder: index entries are bare file names,
// and deleting follows no link.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "editor2/utils/Error.h"

namespace vel {

struct CacheItemSampleGroup {
    int64_t srcTimeMs = INT64_MIN;
    double rotate = 0;
    // Full paths of the group's packet files, one per lens file.
    std::vector<std::string> pathList;
};

// One cached transition tail of one clip.
struct CacheItem {
    std::vector<std::string> uriGroup;
    int64_t srcStartTimeMs = INT64_MIN;
    int64_t srcEndTimeMs = INT64_MIN;
    std::vector<CacheItemSampleGroup> sampleGroupList;
    int64_t totalBytes = 0;
    int64_t createTime = 0;      // seconds since 1970 UTC
    int64_t lastAccessTime = 0;  // seconds since 1970 UTC
    // Added or found during this run: never evicted.
    bool inUse = false;
};

// Packet file: a packed little-endian header of kPacketHeaderSize bytes, then one packet.
constexpr int32_t kPacketHeaderSize = 1045;
constexpr int32_t kPacketExtradataCapacity = 1024;
constexpr int32_t kPacketFileVersion = 1;
constexpr int32_t kCacheIndexVersion = 5;

struct PacketFileHeader {
    int32_t version = kPacketFileVersion;
    int32_t width = 0;
    int32_t height = 0;
    uint8_t fullRange = 0;
    int32_t fileSize = 0;
    std::vector<uint8_t> extradata;  // the meaningful bytes only (extradataSize of them)
};

// The 1045 header bytes; the extradata must fit (a larger one is a fatal check).
std::vector<uint8_t> SerializePacketHeader(const PacketFileHeader& header);
// Checks a whole packet file read from `path` and answers its header; error -5 when the file is
// too short, of another version, of another size than its header says, or its header holds an
// impossible extradata size or picture size.
std::shared_ptr<Error> ParsePacketFile(const std::vector<uint8_t>& bytes, const std::string& path,
                                       PacketFileHeader* header);

// The per-user cache location: $XDG_CACHE_HOME (absolute), else ~/.cache, then the
// organisation's and the application's folder.
std::string DefaultCutscenesCacheRoot();
// The text after the last "/" or "\".
std::string CacheFileName(const std::string& path);
// A name that stays inside the folder it is joined to: not empty, no separator, not "." or "..".
bool IsBareCacheFileName(const std::string& name);
// Deletes every entry directly in the folder that is not a directory and not named in the set;
// links are removed themselves, never followed.
void RemoveFilesInDirectoryNotInSet(const std::string& dir, const std::set<std::string>& names);

class CutscenesCacher {
public:
    static constexpr int64_t kDefaultSizeLimitBytes = 524288000;

    // The cacher of a root (exact text); created on first request and kept until the process ends.
    static CutscenesCacher* GetOrCreate(const std::string& root);

    // Loads and checks the index, cleans the folder. An empty root means the per-user cache
    // location. Tests make their own cachers over a folder; the product goes through GetOrCreate.
    explicit CutscenesCacher(const std::string& root, int64_t sizeLimitBytes = kDefaultSizeLimitBytes);
    CutscenesCacher(const CutscenesCacher&) = delete;
    CutscenesCacher& operator=(const CutscenesCacher&) = delete;

    std::string GetCacheDir() const { return cacheDir_; }
    std::string GetIndexPath() const { return indexPath_; }

    // Fills the query's groups from the first item of the same source file names whose range
    // covers the query's; marks that item in use.
    bool FindItem(const std::shared_ptr<CacheItem>& query);
    // Records a filled item (one without groups is refused) and evicts when over the limit.
    void AddItem(const std::shared_ptr<CacheItem>& item);
    // Writes the index ("database.json.temp", then renamed over the index).
    void Save();
    // Copies of the items, in list order.
    std::vector<CacheItem> GetItems();

    // Reads an index text; false when it is refused (not JSON, another version, keys missing or of
    // another type, integers beyond signed 64 bits). Items with a path that is not a bare file
    // name are dropped. Logs the reason.
    static bool ParseIndex(const std::string& text, const std::string& cacheDir,
                           std::vector<std::shared_ptr<CacheItem>>* items);

private:
    bool Deserialize();
    std::string Serialize();
    void ScanAndRemoveInvalidItems();
    void RemoveOutdatedItems();
    void DeleteItemFiles(const CacheItem& item);

    const std::string root_;
    const std::string cacheDir_;
    const std::string indexPath_;
    const int64_t sizeLimitBytes_;
    std::mutex mutex_;
    std::vector<std::shared_ptr<CacheItem>> items_;
};

}  // namespace vel
