/*
 * Exercises the on-disk cutscenes cache, a "cscache" folder with an index, database.json, and the
 * packet files it names. The tests write an index by hand with Item and Index, lay it out with
 * files, then open a CutscenesCacher and look at its items, the folder and the log. Opening
 * already loads the index and cleans the folder, so the index and its files must be in place
 * first, and a file for a new item may be written only afterwards. Later steps find, add and save
 * items, and adding can evict old ones.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "TempDir.h"
#include "editor2/preview2/cutscenes/CutscenesCacher.h"

namespace {

namespace fs = std::filesystem;
using vel::CacheItem;
using vel::CutscenesCacher;
using vel_testing::CaptureLog;
using vel_testing::Logged;

// Binary mode keeps the bytes as given on every platform. The stream closes on return, so the text
// is on disk before a cacher reads it.
void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// The content is filler; the tests care about the file's size and whether it exists.
void WriteBytes(const fs::path& path, size_t count) { WriteText(path, std::string(count, 'x')); }

// Builds one index entry. Each inner list of groups becomes a sample group, with one path per file
// of uris, and the groups are spaced 33 ms apart from start: 1000, 1033, 1066. Nothing here checks
// the values, so tests can also pass bad ones.
nlohmann::json Item(const std::vector<std::string>& uris, int64_t start, int64_t end,
                    const std::vector<std::vector<std::string>>& groups, int64_t lastAccess = 100,
                    int64_t totalBytes = 0) {
    nlohmann::json list = nlohmann::json::array();
    int64_t t = start;
    for (const auto& paths : groups) {
        list.push_back({{"pathList", paths}, {"rotate", 0.0}, {"srcTimeMs", t}});
        t += 33;
    }
    return {{"createTime", 1},         {"lastAccessTime", lastAccess}, {"sampleGroupList", list}, {"srcEndTimeMs", end},
            {"srcStartTimeMs", start}, {"totalBytes", totalBytes},     {"uriGroup", uris}};
}

// Version 5 is the one the cacher accepts; other values serve to provoke a refusal.
std::string Index(const std::vector<nlohmann::json>& items, int version = 5) {
    return nlohmann::json{{"items", items}, {"version", version}}.dump(2);
}

// Gives each test its own temporary root for the cache and a second folder outside it, used to
// show that cleaning never reaches beyond the cache.
class CutscenesCacherTest : public testing::Test {
protected:
    fs::path CacheDir() const { return root_.path() / "cscache"; }
    fs::path CacheFile(const std::string& name) const { return CacheDir() / name; }
    // A cache folder holding the index and a packet file for each name.
    void Lay(const std::string& index, const std::vector<std::string>& files, size_t bytes = 100) {
        fs::create_directories(CacheDir());
        WriteText(CacheFile("database.json"), index);
        for (const auto& name : files) WriteBytes(CacheFile(name), bytes);
    }
    std::unique_ptr<CutscenesCacher> Open(int64_t limit = CutscenesCacher::kDefaultSizeLimitBytes,
                                          Logged* log = nullptr) {
        std::unique_ptr<CutscenesCacher> cacher;
        // The cacher receives the root and appends "cscache" itself. Loading and cleaning run in
        // the constructor, so their messages can be captured only here.
        Logged logged = CaptureLog([&] { cacher = std::make_unique<CutscenesCacher>(root_.path().string(), limit); });
        if (log) *log = logged;
        return cacher;
    }

    vel_testing::TempDir root_;
    vel_testing::TempDir elsewhere_;
};

// Damage has two levels. An index that cannot be used as a whole (wrong version, broken JSON,
// wrong types) is deleted with its packet files and leaves an empty cache. A single bad item is
// dropped alone, together with those of its files that exist, and the good item stays.
TEST_F(CutscenesCacherTest, DamagedCachesAreReportedAndSkipped) {
    struct Case {
        std::string name;
        std::string index;
        std::vector<std::string> files;  // packet files laid in the folder
        size_t itemsLeft;
        // Needs to appear somewhere in the log; for parse errors only the fixed beginning is
        // given, as the rest comes from the JSON library.
        std::string logged;
        std::vector<std::string> gone;  // folder entries deleted
        std::vector<std::string> kept;  // folder entries that stay
    };
    const std::string outsideFile = (elsewhere_.path() / "keep.bin").string();
    const std::string dotdotName = "../" + elsewhere_.path().filename().string() + "/keep.bin";
    // A sound item from two source files, hence two paths in its group. In the rows with one bad
    // item it must survive with both of its files.
    const auto good = Item({"/m/a_0.mp4", "/m/a_1.mp4"}, 1000, 2000, {{"g0", "g1"}});
    const std::vector<Case> cases = {
        {"version 4",
         Index({good}, 4),
         {"g0", "g1"},
         0,
         "cache version not match, expect: 5, current: 4",
         {"g0", "g1", "database.json"},
         {}},
        {"version 6",
         Index({good}, 6),
         {"g0", "g1"},
         0,
         "cache version not match, expect: 5, current: 6",
         {"g0", "g1", "database.json"},
         {}},
        {"invalid JSON",
         "{\"items\": [",
         {"g0"},
         0,
         "load cache database, parse failed: ",
         {"g0", "database.json"},
         {}},
        {"wrong types",
         R"({"items": [{"createTime": "soon"}], "version": 5})",
         {"g0"},
         0,
         "load cache database, bad content: ",
         {"g0", "database.json"},
         {}},
        {"version as text",
         R"({"items": [], "version": "5"})",
         {},
         0,
         "load cache database, bad content: ",
         {"database.json"},
         {}},
        {"version beyond 64 bits",
         R"({"version": 1e19})",
         {"g0"},
         0,
         "load cache database, bad content: ",
         {"g0", "database.json"},
         {}},
        {"a name with ..",
         Index({good, Item({"/m/b.mp4"}, 0, 1000, {{dotdotName}})}),
         {"g0", "g1"},
         1,
         "bad cache path, item dropped: " + dotdotName,
         {},
         {"g0", "g1", "database.json"}},
        {"an absolute name",
         Index({good, Item({"/m/b.mp4"}, 0, 1000, {{outsideFile}})}),
         {"g0", "g1"},
         1,
         "bad cache path, item dropped: " + outsideFile,
         {},
         {"g0", "g1", "database.json"}},
        {"a name with a separator",
         Index({good, Item({"/m/b.mp4"}, 0, 1000, {{"sub\\x"}})}),
         {"g0", "g1"},
         1,
         "bad cache path, item dropped: sub\\x",
         {},
         {"g0", "g1", "database.json"}},
        {"an item missing its second lens file",
         Index({good, Item({"/m/c_0.mp4", "/m/c_1.mp4"}, 0, 1000, {{"c0", "c1"}})}),
         {"g0", "g1", "c0"},
         1,
         "bad cache file: " + CacheFile("c1").string(),
         {"c0"},
         {"g0", "g1", "database.json"}},
        {".temp and stray files",
         Index({good}),
         {"g0", "g1", "g2.temp", "database.json.temp", "stray"},
         1,
         "delete untracked cache file: " + CacheFile("stray").string(),
         {"g2.temp", "database.json.temp", "stray"},
         {"g0", "g1", "database.json"}},
        {"no items key", R"({"version": 5})", {"g0"}, 0, "delete untracked cache file: ", {"g0"}, {"database.json"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every row starts from a fresh folder and a fresh outside file, because the previous one
        // may have deleted entries.
        fs::remove_all(CacheDir());
        WriteBytes(outsideFile, 10);
        Lay(c.index, c.files);
        // A nested folder the index knows nothing about. In rows where the index is accepted it
        // must survive, since stray files are removed from the top level only.
        fs::create_directories(CacheDir() / "subdir");
        WriteBytes(CacheDir() / "subdir" / "inner", 10);
        Logged log;
        auto cacher = Open(CutscenesCacher::kDefaultSizeLimitBytes, &log);
        EXPECT_EQ(cacher->GetItems().size(), c.itemsLeft);
        EXPECT_TRUE(log.Has(c.logged)) << log.out << log.err;
        for (const auto& name : c.gone) EXPECT_FALSE(fs::exists(CacheFile(name))) << name;
        for (const auto& name : c.kept) EXPECT_TRUE(fs::exists(CacheFile(name))) << name;
        EXPECT_TRUE(fs::is_directory(CacheDir()));
        // Files outside the folder are never touched, whatever the index names.
        EXPECT_TRUE(fs::exists(outsideFile));
        if (!c.kept.empty()) {
            EXPECT_TRUE(fs::exists(CacheDir() / "subdir" / "inner"));
        }
        // Saving writes only what was accepted, as bare names.
        cacher->Save();
        std::ifstream in(CacheFile("database.json"));
        const auto saved = nlohmann::json::parse(in);
        EXPECT_EQ(saved["version"], 5);
        EXPECT_EQ(saved["items"].size(), c.itemsLeft);
        for (const auto& item : saved["items"]) {
            for (const auto& group : item["sampleGroupList"]) {
                // In memory the paths are full, but the index stores bare file names.
                for (const auto& path : group["pathList"]) EXPECT_TRUE(vel::IsBareCacheFileName(path)) << path;
            }
        }
        // No temporary index may be left beside the real one after a save.
        EXPECT_FALSE(fs::exists(CacheFile("database.json.temp")));
    }
}

// Every number of the index is checked for its kind and range before it is used: integers are
// signed 64-bit, "rotate" is any number. A field that fails refuses the whole index.
TEST(CutscenesIndexNumbersTest, BadNumericFieldsRefuseTheIndex) {
    const std::vector<std::string> integerFields = {"version",        "srcStartTimeMs", "srcEndTimeMs", "createTime",
                                                    "lastAccessTime", "totalBytes",     "srcTimeMs"};
    // Just past the int64 maximum, the uint64 maximum, numbers too large for any integer type, and
    // wrong kinds. 5.0 is refused although it is whole, because JSON with a decimal point is read
    // as a floating-point number.
    const std::vector<std::string> badIntegers = {
        "1e19", "-1e19", "9223372036854775808", "18446744073709551615", "5.0", "true", "\"5\"", "null", "[5]"};
    struct Case {
        std::string field;
        std::string value;
    };
    std::vector<Case> cases;
    // Pairs each of the 7 integer fields with each of the 9 bad values, 63 cases, and the 4 for
    // "rotate" below make 67.
    for (const auto& field : integerFields) {
        for (const auto& value : badIntegers) cases.push_back({field, value});
    }
    // Only values that are not numbers are bad here, since "rotate" takes integers and fractions
    // alike.
    for (const std::string value : {"true", "\"0\"", "null", "{}"}) cases.push_back({"rotate", value});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.field + " = " + c.value);
        // Begins with an index that is valid as it stands, so the one field changed below is the
        // sole reason for a refusal.
        nlohmann::json root = nlohmann::json::parse(Index({Item({"/m/a.mp4"}, 1000, 2000, {{"g0"}})}));
        nlohmann::json& group = root["items"][0]["sampleGroupList"][0];
        // Finds the object that holds the field: the root for "version", the sample group for
        // "srcTimeMs" and "rotate", otherwise the item. Writing to the wrong level would only add
        // an unknown key and leave the real field valid.
        nlohmann::json& target = c.field == "version" ? root : group.contains(c.field) ? group : root["items"][0];
        target[c.field] = nlohmann::json::parse(c.value);
        std::vector<std::shared_ptr<CacheItem>> items;
        // Starts as true, so the test cannot pass if the call fails to set it.
        bool accepted = true;
        const Logged log = CaptureLog([&] { accepted = CutscenesCacher::ParseIndex(root.dump(), "/cache", &items); });
        EXPECT_FALSE(accepted);
        // A refusal must not hand back items parsed before the bad field was met.
        EXPECT_TRUE(items.empty());
        EXPECT_TRUE(log.Has("load cache database, bad content: ")) << log.out << log.err;
    }
}

// Guards against reading integers through a double, which cannot hold the int64 maximum exactly
// and would round it up out of range.
TEST(CutscenesIndexNumbersTest, ExtremesWithinRangeReadExactly) {
    const int64_t lowest = std::numeric_limits<int64_t>::min(), highest = std::numeric_limits<int64_t>::max();
    nlohmann::json item = Item({"/m/a.mp4"}, lowest, highest, {{"g0"}}, highest, highest);
    item["createTime"] = lowest;
    item["sampleGroupList"][0]["srcTimeMs"] = highest;
    // An integer in the JSON is accepted for "rotate" and reads as 90.0.
    item["sampleGroupList"][0]["rotate"] = 90;
    std::vector<std::shared_ptr<CacheItem>> items;
    // No packet file was laid for "g0", so parsing looks at the index text alone; whether files
    // exist is checked when a cacher opens the folder.
    ASSERT_TRUE(CutscenesCacher::ParseIndex(Index({item}), "/cache", &items));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->srcStartTimeMs, lowest);
    EXPECT_EQ(items[0]->srcEndTimeMs, highest);
    EXPECT_EQ(items[0]->createTime, lowest);
    EXPECT_EQ(items[0]->lastAccessTime, highest);
    EXPECT_EQ(items[0]->totalBytes, highest);
    ASSERT_EQ(items[0]->sampleGroupList.size(), 1u);
    EXPECT_EQ(items[0]->sampleGroupList[0].srcTimeMs, highest);
    EXPECT_EQ(items[0]->sampleGroupList[0].rotate, 90.0);
}

// A symbolic link never counts as a packet file, even if its target exists and the index names it.
// Both the indexed link and the stray one are removed, and the file they point to stays.
TEST_F(CutscenesCacherTest, ALinkInTheFolderIsRemovedWithoutTouchingItsTarget) {
    const fs::path target = elsewhere_.path() / "target.bin";
    WriteBytes(target, 10);
    Lay(Index({Item({"/m/a.mp4"}, 0, 1000, {{"link"}})}), {});
    // Created after Lay, which makes the folder they go into.
    fs::create_symlink(target, CacheFile("link"));
    fs::create_symlink(target, CacheFile("stray-link"));
    Logged log;
    auto cacher = Open(CutscenesCacher::kDefaultSizeLimitBytes, &log);
    EXPECT_TRUE(cacher->GetItems().empty());
    EXPECT_TRUE(log.Has("bad cache file: " + CacheFile("link").string()));
    // is_symlink looks at the link itself, whereas exists follows it to the target and so could
    // not tell whether the link is gone.
    EXPECT_FALSE(fs::is_symlink(CacheFile("stray-link")));
    EXPECT_FALSE(fs::is_symlink(CacheFile("link")));
    EXPECT_TRUE(fs::exists(target));
}

// An empty root makes the cacher choose a folder under XDG_CACHE_HOME. The test changes the
// working directory and the environment, which belong to the whole process, so both are put back
// at the end.
TEST_F(CutscenesCacherTest, WithoutARootTheCacheLivesInTheUsersCacheFolder) {
    vel_testing::TempDir xdg;
    vel_testing::TempDir work;
    const fs::path before = fs::current_path();
    // Moves to an empty folder, so that a cache wrongly created relative to the working directory
    // would be seen there.
    fs::current_path(work.path());
    const char* old = std::getenv("XDG_CACHE_HOME");
    // Copied at once, because the pointer from getenv may no longer be valid after setenv.
    const std::string saved = old ? old : "";
    setenv("XDG_CACHE_HOME", xdg.path().c_str(), 1);
    std::unique_ptr<CutscenesCacher> cacher;
    CaptureLog([&] { cacher = std::make_unique<CutscenesCacher>(""); });
    const fs::path expected = xdg.path() / "Velmora" / "Velmora Studio for ARC X" / "cscache";
    EXPECT_EQ(cacher->GetCacheDir(), expected.string());
    EXPECT_TRUE(fs::is_directory(expected));
    EXPECT_FALSE(fs::exists(work.path() / "cscache"));
    // A variable that was unset before must be unset again; setting it to an empty string would
    // not be the same state.
    if (old) {
        setenv("XDG_CACHE_HOME", saved.c_str(), 1);
    } else {
        unsetenv("XDG_CACHE_HOME");
    }
    // Leaves the temporary folder before its TempDir goes out of scope.
    fs::current_path(before);
}

// A search matches the file names without their folders, in the same order and number, and the
// stored range must cover the one asked for.
TEST_F(CutscenesCacherTest, FindMatchesFileNamesAndCoveringRanges) {
    Lay(Index({Item({"/first/a_0.mp4", "/first/a_1.mp4"}, 1000, 2000, {{"p0", "q0"}, {"p1", "q1"}, {"p2", "q2"}})}),
        {"p0", "q0", "p1", "q1", "p2", "q2"});
    auto cacher = Open();
    // FindItem fills the query item itself, so on success the same object comes back carrying the
    // sample groups; a miss gives nullptr.
    auto query = [&](std::vector<std::string> uris, int64_t start, int64_t end) {
        auto item = std::make_shared<CacheItem>();
        item->uriGroup = uris;
        item->srcStartTimeMs = start;
        item->srcEndTimeMs = end;
        const bool found = cacher->FindItem(item);
        return found ? item : nullptr;
    };
    // Other folders, same names.
    auto same = query({"/other/a_0.mp4", "/other/a_1.mp4"}, 1000, 2000);
    ASSERT_NE(same, nullptr);
    ASSERT_EQ(same->sampleGroupList.size(), 3u);
    EXPECT_EQ(same->sampleGroupList[1].pathList[1], CacheFile("q1").string());
    // A hit also marks the stored item as in use, which later protects it from eviction.
    EXPECT_TRUE(cacher->GetItems()[0].inUse);
    // These four miss: the files swapped, one file of two, a start 1 ms too early, and an end 1 ms
    // too late.
    EXPECT_EQ(query({"/first/a_1.mp4", "/first/a_0.mp4"}, 1000, 2000), nullptr);
    EXPECT_EQ(query({"/first/a_0.mp4"}, 1000, 2000), nullptr);
    EXPECT_EQ(query({"/first/a_0.mp4", "/first/a_1.mp4"}, 999, 2000), nullptr);
    EXPECT_EQ(query({"/first/a_0.mp4", "/first/a_1.mp4"}, 1000, 2001), nullptr);
    // Groups up to the query's end; a query ending before the first group gets that group.
    auto part = query({"/first/a_0.mp4", "/first/a_1.mp4"}, 1500, 1040);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->sampleGroupList.size(), 2u);
    auto early = query({"/first/a_0.mp4", "/first/a_1.mp4"}, 1500, 900);
    ASSERT_NE(early, nullptr);
    ASSERT_EQ(early->sampleGroupList.size(), 1u);
    EXPECT_EQ(early->sampleGroupList[0].srcTimeMs, 1000);
}

TEST_F(CutscenesCacherTest, EvictionFreesTheOldestItemsNotInUse) {
    // Three items of 1000 bytes, last used at 300, 100 and 200, under a 3000-byte limit.
    Lay(Index({Item({"/m/c.mp4"}, 0, 1000, {{"c"}}, 300, 1000), Item({"/m/a.mp4"}, 0, 1000, {{"a"}}, 100, 1000),
               Item({"/m/b.mp4"}, 0, 1000, {{"b"}}, 200, 1000)}),
        {"a", "b", "c"}, 1000);
    auto cacher = Open(3000);
    // Written after opening, since the cleaning on open would delete a file that the index does
    // not name.
    WriteBytes(CacheFile("new"), 1500);
    auto added = std::make_shared<CacheItem>();
    added->uriGroup = {"/m/new.mp4"};
    added->srcStartTimeMs = 0;
    added->srcEndTimeMs = 1000;
    // Items added in code carry full paths, unlike the bare names in the index.
    added->sampleGroupList.push_back({0, 0, {CacheFile("new").string()}});
    Logged log = CaptureLog([&] { cacher->AddItem(added); });
    // 1500 bytes over: the two oldest go.
    EXPECT_FALSE(fs::exists(CacheFile("a")));
    EXPECT_FALSE(fs::exists(CacheFile("b")));
    EXPECT_TRUE(fs::exists(CacheFile("c")));
    EXPECT_TRUE(fs::exists(CacheFile("new")));
    EXPECT_EQ(vel_testing::Logged(log).Has("delete one item, free storage size: 1000"), true);
    const auto items = cacher->GetItems();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].uriGroup[0], "/m/c.mp4");  // ascending last access
    EXPECT_EQ(items[1].uriGroup[0], "/m/new.mp4");
    // The test never filled in a size; the item reports the 1500 bytes of its file.
    EXPECT_EQ(items[1].totalBytes, 1500);
    cacher->Save();
    std::ifstream in(CacheFile("database.json"));
    const auto saved = nlohmann::json::parse(in);
    // The saved index keeps the same order by last access.
    EXPECT_EQ(saved["items"][0]["uriGroup"][0], "/m/c.mp4");
}

TEST_F(CutscenesCacherTest, ItemsInUseAreNeverEvicted) {
    Lay(Index({Item({"/m/a.mp4"}, 0, 1000, {{"a"}}, 100, 1000), Item({"/m/b.mp4"}, 0, 1000, {{"b"}}, 200, 1000)}),
        {"a", "b"}, 1000);
    // The 2000 bytes laid already exceed this limit, yet opening evicts nothing: "a", the oldest
    // item, can still be found below.
    auto cacher = Open(1500);
    auto found = std::make_shared<CacheItem>();
    found->uriGroup = {"/m/a.mp4"};
    found->srcStartTimeMs = 0;
    found->srcEndTimeMs = 1000;
    // Marks "a" as in use. By age alone it would be the first to go.
    ASSERT_TRUE(cacher->FindItem(found));
    WriteBytes(CacheFile("new"), 800);
    auto added = std::make_shared<CacheItem>();
    added->uriGroup = {"/m/new.mp4"};
    added->sampleGroupList.push_back({0, 0, {CacheFile("new").string()}});
    Logged log = CaptureLog([&] { cacher->AddItem(added); });
    // 1300 over the limit: "b" (not in use) goes; "a" (found) and the new item stay, too much left.
    EXPECT_TRUE(fs::exists(CacheFile("a")));
    EXPECT_FALSE(fs::exists(CacheFile("b")));
    // After "b" is gone, 1000 + 800 = 1800 bytes remain, 300 over the limit. The cache stays too
    // large and logs this, as deleting a file in use is not allowed.
    EXPECT_TRUE(
        log.Has("can't clean cache now, all item are in use, clean hint size: 1500, current cache size: 1800, "
                "delta: 300"))
        << log.err;
    EXPECT_EQ(cacher->GetItems().size(), 2u);

    // An empty item is refused and changes nothing.
    auto empty = std::make_shared<CacheItem>();
    empty->uriGroup = {"/m/e.mp4"};
    Logged emptyLog = CaptureLog([&] { cacher->AddItem(empty); });
    EXPECT_TRUE(emptyLog.Has("add an empty cache item, uri: /m/e.mp4"));
    EXPECT_EQ(cacher->GetItems().size(), 2u);
}

}  // namespace
