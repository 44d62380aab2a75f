/*
 * Keeps decoded cutscene material in a cache folder, described by a JSON index, and limits its
 * total size. Construction loads the index, wipes the folder if the index can't be used, and then
 * makes files and items agree with each other. After that FindItem and AddItem work on the list in
 * memory under mutex_, and Save writes it back, so changes since the last Save are not in the
 * index. Items marked in use are passed over when old ones are deleted to get under the limit. The
 * packet header functions stand apart and define the byte layout of one cache file.
 */
#include "editor2/preview2/cutscenes/CutscenesCacher.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "editor2/preview2/PreviewError.h"
#include "knife/FileUtils.h"
#include "llog/llog.h"

namespace vel {

namespace {

const char kOrganisationName[] = "Velmora";
const char kApplicationName[] = "Velmora Studio for ARC X";

// Wall clock time, because the stamps are stored in the index and compared with those of later
// runs, which a steady clock does not allow.
int64_t NowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Writes the lowest byte first, one byte at a time, so the result does not depend on the machine's
// byte order and the offset need not be aligned (13 and 17 are not). The value 258 becomes 2, 1,
// 0, 0. The caller makes sure that four bytes fit.
void PutInt32(std::vector<uint8_t>& out, size_t offset, int32_t value) {
    const uint32_t bits = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) out[offset + i] = static_cast<uint8_t>(bits >> (8 * i));
}

// The reverse of PutInt32. Four bytes of 255 read as -1, which is why sizes taken from a file are
// checked for negative values too.
int32_t GetInt32(const std::vector<uint8_t>& in, size_t offset) {
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) bits |= static_cast<uint32_t>(in[offset + i]) << (8 * i);
    return static_cast<int32_t>(bits);
}

// Removes one entry of the cache folder without following a link.
void UnlinkQuietly(const std::string& path) { ::unlink(path.c_str()); }

std::string ResolveRoot(const std::string& root) { return root.empty() ? DefaultCutscenesCacheRoot() : root; }

// Logs on leaving the scope, so early returns are timed as well. The name is kept as a pointer and
// has to outlive the timer, as a string literal does.
struct ScopeTimer {
    explicit ScopeTimer(const char* name) : name_(name), start_(std::chrono::steady_clock::now()) {}
    ~ScopeTimer() {
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_).count();
        LLOG(INFO) << "[" << name_ << "]"
                   << " in [" << ms << " ms]";
    }
    const char* name_;
    std::chrono::steady_clock::time_point start_;
};

// The index is read from disk: a number of the wrong kind or beyond the field's range is damage.
// Converting it anyway would be undefined (a float beyond int64) or silently wrap (a large unsigned).
int64_t IndexInt64(const nlohmann::json& object, const char* key) {
    const nlohmann::json& value = object.at(key);
    // Unsigned is tested first because the library's is_number_integer is true for unsigned values
    // as well. 9223372036854775807 passes, one more is refused, and so is 1.0, which is a float. A
    // missing key throws from at, and ParseIndex catches both kinds of exception.
    if (value.is_number_unsigned()) {
        if (value.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
            return static_cast<int64_t>(value.get<uint64_t>());
        }
    } else if (value.is_number_integer()) {
        return value.get<int64_t>();
    }
    throw std::out_of_range(std::string("\"") + key + "\" is not a signed 64-bit integer: " + value.dump());
}

double IndexReal(const nlohmann::json& object, const char* key) {
    const nlohmann::json& value = object.at(key);
    // Whole numbers are accepted here, so a rotation written as 90 is as good as 90.0.
    if (value.is_number()) return value.get<double>();
    throw std::out_of_range(std::string("\"") + key + "\" is not a number: " + value.dump());
}

}  // namespace

// The layout is version at 0, width at 4, height at 8, a single byte for the range flag at 12,
// file size at 13, extradata from 17, and the used extradata length at 1041. Extradata has a fixed
// field of 1024 bytes (17 to 1040), whose unused part stays zero. ParsePacketFile reads the same
// offsets, so the two have to change together, along with the version.
std::vector<uint8_t> SerializePacketHeader(const PacketFileHeader& header) {
    std::vector<uint8_t> out(kPacketHeaderSize, 0);
    const int32_t extradataSize = static_cast<int32_t>(header.extradata.size());
    // Checked before the copy, since longer extradata would run into the length field at 1041.
    CHECK_OP(extradataSize, static_cast<int>(kPacketExtradataCapacity), <=);
    PutInt32(out, 0, header.version);
    PutInt32(out, 4, header.width);
    PutInt32(out, 8, header.height);
    out[12] = header.fullRange;
    // The caller supplies the size of the whole file, header included; ParsePacketFile compares it
    // with the number of bytes it was given.
    PutInt32(out, 13, header.fileSize);
    if (extradataSize > 0) std::memcpy(out.data() + 17, header.extradata.data(), header.extradata.size());
    PutInt32(out, 1041, extradataSize);
    return out;
}

// Each check protects the reads after it: the length comes first so that the fixed offsets exist,
// then the version, since another version may place the other fields differently. On an error the
// header may be partly filled and is not to be used.
std::shared_ptr<Error> ParsePacketFile(const std::vector<uint8_t>& bytes, const std::string& path,
                                       PacketFileHeader* header) {
    const int64_t got = static_cast<int64_t>(bytes.size());
    if (got < kPacketHeaderSize) {
        return NewError(-5, kPreviewErrorDomain,
                        "short cutscens cache file: " + path + " size: " + std::to_string(got));
    }
    header->version = GetInt32(bytes, 0);
    if (header->version != kPacketFileVersion) {
        return NewError(-5, kPreviewErrorDomain,
                        "bad version cutsenes cache file: " + path + " ver: " + std::to_string(header->version));
    }
    header->fileSize = GetInt32(bytes, 13);
    // Finds files that were cut short or have grown: a header that says 5000 with 4096 bytes
    // present is refused.
    if (header->fileSize < kPacketHeaderSize || header->fileSize != got) {
        return NewError(-5, kPreviewErrorDomain,
                        "bad cutscens cache size: " + path + " expect size: " + std::to_string(header->fileSize) +
                            ", got: " + std::to_string(got));
    }
    const int32_t extradataSize = GetInt32(bytes, 1041);
    // Has to come before the assign below, which would otherwise take a negative or oversized
    // length as its end position.
    if (extradataSize < 0 || extradataSize > kPacketExtradataCapacity) {
        return NewError(-5, kPreviewErrorDomain,
                        "bad cutscens cache extradata size: " + path + " size: " + std::to_string(extradataSize));
    }
    header->width = GetInt32(bytes, 4);
    header->height = GetInt32(bytes, 8);
    if (header->width <= 0 || header->height <= 0) {
        return NewError(-5, kPreviewErrorDomain,
                        "bad cutscens cache picture size: " + path + " " + std::to_string(header->width) + "x" +
                            std::to_string(header->height));
    }
    header->fullRange = bytes[12];
    header->extradata.assign(bytes.begin() + 17, bytes.begin() + 17 + extradataSize);
    return nullptr;
}

std::string DefaultCutscenesCacheRoot() {
    std::string dir;
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    // A relative XDG_CACHE_HOME is ignored, as the XDG convention asks, and HOME is used instead:
    // /home/u gives /home/u/.cache followed by the two names. With HOME unset the path starts at
    // /.cache.
    if (xdg && xdg[0] == '/') {
        dir = xdg;
    } else {
        const char* home = std::getenv("HOME");
        dir = std::string(home ? home : "") + "/.cache";
    }
    return dir + "/" + kOrganisationName + "/" + kApplicationName;
}

// Accepts both kinds of slash. A path ending in a slash gives an empty name, which
// IsBareCacheFileName refuses.
std::string CacheFileName(const std::string& path) {
    const size_t last = path.find_last_of("/\\");
    return last == std::string::npos ? path : path.substr(last + 1);
}

// A name that passes stays directly inside the folder it is joined to. An embedded zero byte is
// refused because C file calls stop there and would act on a shorter name than the one checked.
bool IsBareCacheFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos &&
           name.find('\0') == std::string::npos;
}

void RemoveFilesInDirectoryNotInSet(const std::string& dir, const std::set<std::string>& names) {
    DIR* handle = ::opendir(dir.c_str());
    if (!handle) return;
    // The names are collected before anything is deleted, because it is unspecified whether
    // readdir returns entries that change while the folder is being read.
    std::vector<std::string> entries;
    while (dirent* entry = ::readdir(handle)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        entries.push_back(name);
    }
    ::closedir(handle);
    for (const auto& name : entries) {
        if (names.count(name)) continue;
        const std::string path = knife::JoinPath(dir, name);
        struct stat info;
        // Directories are left alone; a link is an entry of its own (lstat).
        if (::lstat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) continue;
        LLOG(INFO) << "delete untracked cache file: " << path;
        UnlinkQuietly(path);
    }
}

// The key is the root as passed, before an empty one is resolved, so callers that want to share a
// cacher have to pass the same string. The lock is held during construction, which keeps two
// threads from building a cacher for one root and cleaning its folder at the same time.
CutscenesCacher* CutscenesCacher::GetOrCreate(const std::string& root) {
    static std::mutex registryMutex;
    static std::map<std::string, CutscenesCacher*>* registry = new std::map<std::string, CutscenesCacher*>();
    std::lock_guard<std::mutex> lock(registryMutex);
    auto found = registry->find(root);
    if (found != registry->end()) return found->second;
    // Lives until the process ends.
    auto* cacher = new CutscenesCacher(root);
    (*registry)[root] = cacher;
    return cacher;
}

// The paths build on each other, and members are initialised in the order the class declares them:
// root_, then cacheDir_, then indexPath_ has to be kept there. No lock is taken, as no other
// thread can have the object yet.
CutscenesCacher::CutscenesCacher(const std::string& root, int64_t sizeLimitBytes)
    : root_(ResolveRoot(root)),
      cacheDir_(knife::JoinPath(root_, "cscache")),
      indexPath_(knife::JoinPath(cacheDir_, "database.json")),
      sizeLimitBytes_(sizeLimitBytes) {
    LLOG(INFO) << "cache dir: " << cacheDir_ << ", database: " << indexPath_;
    // A missing index counts as a failure too, so a first run comes through here. Without the
    // index nothing ties the files in the folder to a source, so all of them go.
    if (!Deserialize()) {
        LLOG(INFO) << "clean all cache";
        if (!knife::RemovePath(cacheDir_, true)) {
            LLOG(VERBOSE) << "failed delete cache dir: " << cacheDir_;
            // If the folder can't be removed, the index at least should go, so that the next start
            // does not load it again.
            if (!knife::RemovePath(indexPath_, false)) {
                LLOG(VERBOSE) << "!!!!! failed delete uselesss cache database file!";
            }
        }
        items_.clear();
    }
    ScanAndRemoveInvalidItems();
    // Comes last because the clean-up above may have removed the folder.
    if (!knife::MakeDirs(cacheDir_)) {
        LLOG(VERBOSE) << "failed create cache directory: " << cacheDir_ << ", err: " << std::strerror(errno);
    }
}

// Damage or another version gives false and an empty list, which makes the constructor wipe the
// cache. A bad file name is milder: it drops just the item that holds it.
bool CutscenesCacher::ParseIndex(const std::string& text, const std::string& cacheDir,
                                 std::vector<std::shared_ptr<CacheItem>>* items) {
    items->clear();
    try {
        const nlohmann::json root = nlohmann::json::parse(text);
        const int64_t version = IndexInt64(root, "version");
        if (version != kCacheIndexVersion) {
            LLOG(INFO) << "cache version not match, expect: " << kCacheIndexVersion << ", current: " << version;
            return false;
        }
        const auto itemsIt = root.find("items");
        // An index without items is a valid empty cache, not damage.
        if (itemsIt == root.end() || itemsIt->is_null()) return true;
        // get_ref throws if the value is not an array. Looping over the json value directly would
        // accept an object, or treat a single number as a list of one.
        for (const auto& entry : itemsIt->get_ref<const nlohmann::json::array_t&>()) {
            auto item = std::make_shared<CacheItem>();
            item->uriGroup = entry.at("uriGroup").get<std::vector<std::string>>();
            item->srcStartTimeMs = IndexInt64(entry, "srcStartTimeMs");
            item->srcEndTimeMs = IndexInt64(entry, "srcEndTimeMs");
            item->createTime = IndexInt64(entry, "createTime");
            item->lastAccessTime = IndexInt64(entry, "lastAccessTime");
            item->totalBytes = IndexInt64(entry, "totalBytes");
            bool bad = false;
            for (const auto& groupJson : entry.at("sampleGroupList").get_ref<const nlohmann::json::array_t&>()) {
                CacheItemSampleGroup group;
                for (const auto& name : groupJson.at("pathList").get<std::vector<std::string>>()) {
                    if (!IsBareCacheFileName(name)) {
                        LLOG(WARNING) << "bad cache path, item dropped: " << name;
                        bad = true;
                        break;
                    }
                    // The index holds bare names; the folder is put back in front here, the
                    // counterpart of the stripping in Serialize.
                    group.pathList.push_back(knife::JoinPath(cacheDir, name));
                }
                if (bad) break;
                group.srcTimeMs = IndexInt64(groupJson, "srcTimeMs");
                group.rotate = IndexReal(groupJson, "rotate");
                item->sampleGroupList.push_back(std::move(group));
            }
            if (!bad) items->push_back(item);
        }
        return true;
    } catch (const nlohmann::json::parse_error& error) {
        LLOG(WARNING) << "load cache database, parse failed: " << error.id << ", desc: " << error.what();
    } catch (const std::exception& error) {
        LLOG(WARNING) << "load cache database, bad content: " << error.what();
    }
    // Drops the items read before the exception, so the caller does not get half an index.
    items->clear();
    return false;
}

bool CutscenesCacher::Deserialize() {
    ScopeTimer timer("Deserialize");
    std::string text;
    if (!knife::ReadFile(indexPath_, &text)) return false;
    return ParseIndex(text, cacheDir_, &items_);
}

// The caller holds mutex_. The inUse mark is not written, since it concerns the running process
// alone.
std::string CutscenesCacher::Serialize() {
    nlohmann::json root;
    root["version"] = kCacheIndexVersion;
    nlohmann::json itemsJson = nlohmann::json::array();
    for (const auto& item : items_) {
        nlohmann::json entry;
        entry["uriGroup"] = item->uriGroup;
        entry["srcStartTimeMs"] = item->srcStartTimeMs;
        entry["srcEndTimeMs"] = item->srcEndTimeMs;
        entry["createTime"] = item->createTime;
        entry["lastAccessTime"] = item->lastAccessTime;
        entry["totalBytes"] = item->totalBytes;
        nlohmann::json groups = nlohmann::json::array();
        for (const auto& group : item->sampleGroupList) {
            nlohmann::json paths = nlohmann::json::array();
            for (const auto& path : group.pathList) {
                std::string stored = path;
                // Strips the folder, so /c/cscache/a.bin is stored as a.bin and the index stays
                // valid if the cache root moves. A path from elsewhere is written whole, and its
                // slash makes ParseIndex drop the item on the next load.
                if (stored.compare(0, cacheDir_.size(), cacheDir_) == 0) {
                    size_t start = cacheDir_.size();
                    while (start < stored.size() && (stored[start] == '/' || stored[start] == '\\')) ++start;
                    stored = stored.substr(start);
                }
                paths.push_back(stored);
            }
            groups.push_back({{"pathList", paths}, {"rotate", group.rotate}, {"srcTimeMs", group.srcTimeMs}});
        }
        entry["sampleGroupList"] = groups;
        itemsJson.push_back(entry);
    }
    root["items"] = itemsJson;
    return root.dump(2);
}

// Makes folder and list agree in both directions: first files that no item names are deleted, then
// items that lack a file. One missing file costs the whole item, because a gap would leave its
// range incomplete.
void CutscenesCacher::ScanAndRemoveInvalidItems() {
    // The index itself lives in the same folder and has to be listed, or it would be deleted as
    // untracked. A leftover temporary index from Save is not listed and so goes here.
    std::set<std::string> names{"database.json"};
    for (const auto& item : items_) {
        for (const auto& group : item->sampleGroupList) {
            for (const auto& path : group.pathList) names.insert(CacheFileName(path));
        }
    }
    RemoveFilesInDirectoryNotInSet(cacheDir_, names);
    for (auto it = items_.begin(); it != items_.end();) {
        std::string badPath;
        for (const auto& group : (*it)->sampleGroupList) {
            for (const auto& path : group.pathList) {
                struct stat info;
                // A link is not a cache file, even when it points at one.
                if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
                    badPath = path;
                    break;
                }
            }
            if (!badPath.empty()) break;
        }
        if (badPath.empty()) {
            ++it;
            continue;
        }
        LLOG(VERBOSE) << "bad cache file: " << badPath;
        DeleteItemFiles(**it);
        it = items_.erase(it);
    }
}

// Looks for an item whose range contains the query's and appends its groups to the query. An item
// for 1000 to 4000 serves a query for 1500 to 3000 with its groups from 1000 up to, but not
// including, 3000. The query's group list should be empty on entry, as nothing here clears it.
bool CutscenesCacher::FindItem(const std::shared_ptr<CacheItem>& query) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& item : items_) {
        if (item->uriGroup.size() != query->uriGroup.size()) continue;
        bool sameNames = true;
        for (size_t i = 0; i < item->uriGroup.size() && sameNames; ++i) {
            // Only the file names are compared, position by position, so a source that moved to
            // another folder still matches while swapped lens files do not.
            sameNames = CacheFileName(item->uriGroup[i]) == CacheFileName(query->uriGroup[i]);
        }
        if (!sameNames) continue;
        if (item->srcStartTimeMs > query->srcStartTimeMs || query->srcEndTimeMs > item->srcEndTimeMs) continue;
        for (const auto& group : item->sampleGroupList) {
            // Relies on the groups being in ascending time order. The second condition lets at
            // least one group through, even if the item's first one lies at or past the end of the
            // query.
            if (group.srcTimeMs >= query->srcEndTimeMs && !query->sampleGroupList.empty()) break;
            query->sampleGroupList.push_back(group);
        }
        item->lastAccessTime = NowSeconds();
        // Keeps RemoveOutdatedItems from deleting files whose paths the caller has just been
        // given.
        item->inUse = true;
        return true;
    }
    return false;
}

// Takes shared ownership and fills in size, times and the in-use mark on the caller's own object.
// An item without groups is refused: FindItem would match it and deliver nothing.
void CutscenesCacher::AddItem(const std::shared_ptr<CacheItem>& item) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (item->sampleGroupList.empty()) {
        LLOG(VERBOSE) << "add an empty cache item, uri: " << (item->uriGroup.empty() ? "" : item->uriGroup[0]);
        return;
    }
    int64_t total = 0;
    for (const auto& group : item->sampleGroupList) {
        for (const auto& path : group.pathList) {
            uint64_t size = 0;
            // A file whose size can't be read counts as 0 bytes, and the item is still added.
            if (knife::GetFileSize(path, &size)) {
                total += static_cast<int64_t>(size);
            } else {
                LLOG(VERBOSE) << "failed get file size: " << path << ", resson: " << std::strerror(errno);
            }
        }
    }
    item->totalBytes = total;
    item->createTime = NowSeconds();
    item->lastAccessTime = item->createTime;
    // Set before the clean-up below, so a new item larger than the limit is not deleted by its own
    // arrival.
    item->inUse = true;
    items_.push_back(item);
    RemoveOutdatedItems();
}

// Deletes the least recently used items until the total is within the limit; the caller holds
// mutex_. With a limit of 100 and items of 60, 30 and 50, oldest first, the sum is 140 and the
// excess 40: deleting the 60 is enough and leaves 80.
void CutscenesCacher::RemoveOutdatedItems() {
    if (items_.empty()) return;
    int64_t sum = 0;
    for (const auto& item : items_) sum += item->totalBytes;
    if (sum <= sizeLimitBytes_) return;
    const int64_t excess = sum - sizeLimitBytes_;
    std::vector<std::shared_ptr<CacheItem>> sorted = items_;
    // Access times are whole seconds, so ties are common; a stable sort keeps tied items in list
    // order.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return a->lastAccessTime < b->lastAccessTime; });
    int64_t freed = 0;
    for (auto it = sorted.begin(); it != sorted.end() && freed < excess;) {
        // Items in use are skipped, not waited for, so the cache can stay above the limit until a
        // later AddItem tries again.
        if ((*it)->inUse) {
            ++it;
            continue;
        }
        DeleteItemFiles(**it);
        LLOG(INFO) << "delete one item, free storage size: " << (*it)->totalBytes;
        freed += (*it)->totalBytes;
        it = sorted.erase(it);
    }
    if (freed < excess) {
        LLOG(WARNING) << "can't clean cache now, all item are in use, clean hint size: " << sizeLimitBytes_
                      << ", current cache size: " << (sum - freed) << ", delta: " << (excess - freed);
    }
    // After a clean-up the list is in order of last access, which is also the order in which
    // FindItem then searches it.
    items_ = sorted;
}

void CutscenesCacher::DeleteItemFiles(const CacheItem& item) {
    LLOG(INFO) << "delete cache item files, src: " << (item.uriGroup.empty() ? "" : item.uriGroup[0])
               << ", src time range: " << item.srcStartTimeMs << "~" << item.srcEndTimeMs;
    for (const auto& group : item.sampleGroupList) {
        for (const auto& path : group.pathList) {
            // Only entries directly in the cache folder are ours to delete.
            const std::string name = CacheFileName(path);
            // The path must equal the folder joined with its own last part; anything else, such as
            // a file in a subfolder, is left on disk.
            if (!IsBareCacheFileName(name) || path != knife::JoinPath(cacheDir_, name)) continue;
            UnlinkQuietly(path);
        }
    }
}

void CutscenesCacher::Save() {
    std::lock_guard<std::mutex> lock(mutex_);
    LLOG(INFO) << "serialize to database";
    const std::string text = Serialize();
    const std::string temp = indexPath_ + ".temp";
    // The text goes to a temporary file in the same folder, and rename then replaces the index in
    // one step, so a failed or interrupted write leaves the previous index whole. Being in the
    // same folder keeps both names on one file system, which rename needs.
    if (!knife::WriteFile(temp, text.data(), text.size()) || std::rename(temp.c_str(), indexPath_.c_str()) != 0) {
        UnlinkQuietly(temp);
        LLOG(VERBOSE) << "failed write database file: " << indexPath_;
    }
}

// Answers copies of the items, so the caller can read them without mutex_ while the cache goes on
// changing its own.
std::vector<CacheItem> CutscenesCacher::GetItems() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<CacheItem> copies;
    for (const auto& item : items_) copies.push_back(*item);
    return copies;
}

}  // namespace vel
