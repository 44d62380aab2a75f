/*
 * Checks knife's path functions and its file operations. The PathTest cases are tables of strings
 * that need no files and mix slashes, backslashes, drive letters and share names. The
 * FileUtilsTest cases work on the real file system below a temporary directory that SetUp creates
 * and TearDown deletes. That cleanup goes through knife::RemovePath itself, so a change to
 * recursive removal touches every fixture test, not just those that name it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <thread>
#include <vector>

#include "knife/FileUtils.h"

namespace {

// Gives each test a directory of its own, so that names such as "file" can be reused between
// tests.
class FileUtilsTest : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/knifefilesXXXXXX";
        // mkdtemp replaces the X characters in place, so the pattern has to be a writable array
        // and dir_ is taken from it afterwards.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { knife::RemovePath(dir_, true); }
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    static void Touch(const std::string& path, const std::string& content = "x") {
        // The temporary stream is closed at the end of the statement, so the content is written
        // out before the caller goes on.
        std::ofstream(path, std::ios::binary) << content;
    }
    std::string dir_;
};

// The separator added follows the directory's own style: a backslash where it already has one,
// else a slash. An empty directory, or one that ends in a separator, gets none.
TEST(PathTest, JoinPath) {
    EXPECT_EQ(knife::JoinPath("", "name"), "name");
    EXPECT_EQ(knife::JoinPath("C:\\x", "name"), "C:\\x\\name");
    EXPECT_EQ(knife::JoinPath("/tmp", "name"), "/tmp/name");
    EXPECT_EQ(knife::JoinPath("/tmp/", "name"), "/tmp/name");
    EXPECT_EQ(knife::JoinPath("a", "name"), "a/name");
    EXPECT_EQ(knife::JoinPath("a\\", "name"), "a\\name");
}

// The root of a drive includes its separator, so "C:" and "C:a" have none. A share's root is
// server and share without the separator after them: \\srv\share is 2 + 3 + 1 + 5 = 11 characters.
TEST(PathTest, RootLength) {
    const std::pair<const char*, size_t> cases[] = {
        {"", 0},
        {"/a", 1},
        {"\\a", 1},
        {"C:\\a", 3},
        {"c:/a", 3},
        {"C:", 0},
        {"C:a", 0},
        {"a/b", 0},
        {"\\\\srv\\share\\x", 11},
        {"\\\\srv", 5},
        {"\\\\srv\\share", 11},
        {"1:/x", 0},
    };
    for (const auto& [path, length] : cases) EXPECT_EQ(knife::RootLength(path), length) << path;
}

// DirName never cuts into a root: "C:\a" gives "C:\" with its separator, and a root is its own
// directory. A bare name has the empty directory.
TEST(PathTest, DirNameAndBaseName) {
    const std::pair<const char*, const char*> dirs[] = {
        {"C:\\a\\b", "C:\\a"},
        {"C:\\a", "C:\\"},
        {"\\x", "\\"},
        {"/", "/"},
        {"C:\\", "C:\\"},
        {"file.txt", ""},
        {"/a/b/c", "/a/b"},
        {"a/b", "a"},
        {"\\\\srv\\share\\x", "\\\\srv\\share"},
        {"\\\\srv\\share", "\\\\srv\\share"},
    };
    for (const auto& [path, dir] : dirs) EXPECT_EQ(knife::DirName(path), dir) << path;
    EXPECT_EQ(knife::BaseName("/a/b.txt"), "b.txt");
    EXPECT_EQ(knife::BaseName("C:\\a\\b.txt"), "b.txt");
    EXPECT_EQ(knife::BaseName("b.txt"), "b.txt");
    EXPECT_EQ(knife::BaseName("/a/"), "");
}

// Separators become slashes, empty and "." parts vanish, and ".." takes away the part before it.
// In "a/../../b" the first ".." cancels a and the second has nothing left to cancel, so it stays;
// directly below a root it is dropped instead. "C:\" loses its slash while "/" keeps it, and "..."
// is an ordinary name.
TEST(PathTest, NormalizePath) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "."},
        {"..", ".."},
        {"C:/a/./b/../c/", "C:/a/c"},
        {"a/../../b", "../b"},
        {"\\../x", "/x"},
        {"./", "."},
        {"C:\\..", "C:"},
        {"C:\\", "C:"},
        {"a\\b\\..\\..", "."},
        {"/x/", "/x"},
        {"/", "/"},
        {"\\", "/"},
        {"\\\\srv\\share\\x\\..\\y", "//srv/share/y"},
        {"\\\\srv\\share", "//srv/share"},
        {"/tmp//a///b", "/tmp/a/b"},
        {"../../a", "../../a"},
        {"a/.../.hidden/..", "a/..."},
        {"/..", "/"},
    };
    for (const auto& [path, normal] : cases) EXPECT_EQ(knife::NormalizePath(path), normal) << path;
}

TEST_F(FileUtilsTest, WriteAndReadWholeFiles) {
    const std::string path = Path("data.bin");
    std::string content(200000, '\0');
    // The low byte of i * 7 runs through all 256 values, zero and line ends included, so any text
    // conversion or stop at a zero byte would show.
    for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7);
    ASSERT_TRUE(knife::WriteFile(path, content.data(), content.size()));
    std::string text;
    ASSERT_TRUE(knife::ReadFile(path, &text));
    EXPECT_EQ(text, content);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(knife::ReadFile(path, &bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), content);
    uint64_t size = 0;
    ASSERT_TRUE(knife::GetFileSize(path, &size));
    EXPECT_EQ(size, content.size());

    ASSERT_TRUE(knife::WriteFile(path, "", 0));  // truncates
    // text still holds the 200000 bytes read before, so an empty result also shows that ReadFile
    // replaces the string instead of appending.
    ASSERT_TRUE(knife::ReadFile(path, &text));
    EXPECT_EQ(text, "");

    text = "stale";
    EXPECT_FALSE(knife::ReadFile(Path("missing"), &text));
    // A failed read clears the output, so a caller cannot take old content for new.
    EXPECT_EQ(text, "");
    EXPECT_FALSE(knife::ReadFile(dir_, &text));  // a directory cannot be read
    EXPECT_FALSE(knife::WriteFile(Path("no/such/dir"), "x", 1));
    EXPECT_FALSE(knife::GetFileSize(Path("missing"), &size));
}

TEST_F(FileUtilsTest, ReadFileUpToStopsAtTheLimit) {
    const std::string path = Path("big.bin");
    const std::string content(3 * 65536 + 5, 'z');
    ASSERT_TRUE(knife::WriteFile(path, content.data(), content.size()));
    // Limits at, just past and between multiples of 65536, then the file's exact 196613 bytes and
    // more than it has.
    const size_t limits[] = {0, 1, 65536, 65537, 2 * 65536 + 3, content.size(), content.size() + 100};
    for (size_t limit : limits) {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(knife::ReadFileUpTo(path, limit, &bytes));
        // A limit beyond the end is no error: the whole file comes back.
        EXPECT_EQ(bytes.size(), std::min(limit, content.size())) << limit;
        std::string text;
        ASSERT_TRUE(knife::ReadFileUpTo(path, limit, &text));
        EXPECT_EQ(text, content.substr(0, limit));
    }
    std::string text;
    EXPECT_FALSE(knife::ReadFileUpTo(Path("missing"), 10, &text));
}

TEST_F(FileUtilsTest, SizeOfASparseFileAbove4GiB) {
    const std::string path = Path("sparse.bin");
    { std::ofstream out(path, std::ios::binary); }
    // 5368709123 bytes; a size cut to 32 bits would come out as 1073741827. truncate extends the
    // file without writing data, so it takes hardly any disk space.
    const off_t size = (5LL << 30) + 3;
    ASSERT_EQ(truncate(path.c_str(), size), 0);
    uint64_t got = 0;
    ASSERT_TRUE(knife::GetFileSize(path, &got));
    EXPECT_EQ(got, static_cast<uint64_t>(size));
}

TEST_F(FileUtilsTest, KindsOfPaths) {
    Touch(Path("f"));
    EXPECT_TRUE(knife::IsRegularFile(Path("f")));
    EXPECT_FALSE(knife::IsDirectory(Path("f")));
    EXPECT_TRUE(knife::IsDirectory(dir_));
    EXPECT_FALSE(knife::IsRegularFile(dir_));
    EXPECT_FALSE(knife::IsRegularFile(Path("missing")));
    EXPECT_FALSE(knife::IsDirectory(Path("missing")));

    const std::string cwd = knife::GetCurrentDir();
    ASSERT_FALSE(cwd.empty());
    // The result is normalized too, and the path need not exist.
    EXPECT_EQ(knife::AbsolutePath("x/./y/../z"), cwd + "/x/z");
    EXPECT_EQ(knife::AbsolutePath("/a/b/../c/"), "/a/c");
    EXPECT_EQ(knife::AbsolutePath(""), cwd);
}

TEST_F(FileUtilsTest, MakeDirsCreatesTheChain) {
    const std::string deep = Path("a/b/c");
    ASSERT_TRUE(knife::MakeDirs(deep));
    EXPECT_TRUE(knife::IsDirectory(deep));
    EXPECT_TRUE(knife::MakeDirs(deep));        // already there
    EXPECT_TRUE(knife::MakeDirs(deep + "/"));  // trailing separator
    struct stat info;
    ASSERT_EQ(stat(deep.c_str(), &info), 0);
    // The mask can be read this way only by setting it, so it is put back at once. It belongs to
    // the whole process. With a mask of 022 the expected mode is 0755.
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(info.st_mode & 0777, 0777 & ~mask);

    Touch(Path("file"));
    EXPECT_FALSE(knife::MakeDirs(Path("file/sub")));  // a file in the way
    EXPECT_FALSE(knife::MakeDirs(""));
}

TEST_F(FileUtilsTest, MakeDirsRacesWithItself) {
    std::vector<std::thread> threads;
    // int rather than bool, because the elements of a vector<bool> share bytes and the threads
    // write theirs at the same time.
    std::vector<int> results(8, 0);
    for (int i = 0; i < 8; ++i) {
        // Two different leaves for eight threads: four race for each leaf and all eight for the
        // parents. Finding a directory that another thread has just made must count as success.
        threads.emplace_back([&, i] { results[i] = knife::MakeDirs(Path("r/s/t/u/" + std::to_string(i % 2))); });
    }
    for (auto& thread : threads) thread.join();
    for (int result : results) EXPECT_TRUE(result);
}

TEST_F(FileUtilsTest, MakeDirsWithARelativePath) {
    const std::string old = knife::GetCurrentDir();
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    const bool made = knife::MakeDirs("rel/one");
    // The working directory is shared by the process, so it is restored before the result is
    // checked.
    ASSERT_EQ(chdir(old.c_str()), 0);
    EXPECT_TRUE(made);
    EXPECT_TRUE(knife::IsDirectory(Path("rel/one")));
}

TEST_F(FileUtilsTest, RemovePath) {
    EXPECT_FALSE(knife::RemovePath(Path("missing"), true));

    ASSERT_TRUE(knife::MakeDirs(Path("tree/x/y")));
    Touch(Path("tree/x/y/file"));
    Touch(Path("tree/top"));
    EXPECT_FALSE(knife::RemovePath(Path("tree"), false));  // not empty: nothing deleted
    EXPECT_TRUE(knife::IsRegularFile(Path("tree/x/y/file")));

    EXPECT_TRUE(knife::RemovePath(Path("tree/top"), false));
    EXPECT_FALSE(knife::IsRegularFile(Path("tree/top")));
    EXPECT_TRUE(knife::RemovePath(Path("tree/x/./y/../y/file"), false));
    // The line before took the last file out of y, so the directory is empty and goes without the
    // recursive flag.
    EXPECT_TRUE(knife::RemovePath(Path("tree/x/y"), false));
    EXPECT_TRUE(knife::RemovePath(Path("tree"), true));
    EXPECT_FALSE(knife::IsDirectory(Path("tree")));
}

TEST_F(FileUtilsTest, RecursiveRemoveNeverFollowsSymbolicLinks) {
    ASSERT_TRUE(knife::MakeDirs(Path("keep/inner")));
    Touch(Path("keep/inner/precious"));
    ASSERT_TRUE(knife::MakeDirs(Path("doomed")));
    // Both links point at keep: one is met inside a tree being removed, the other is itself the
    // path to remove.
    ASSERT_EQ(symlink(Path("keep").c_str(), Path("doomed/link").c_str()), 0);
    ASSERT_EQ(symlink(Path("keep").c_str(), Path("toplink").c_str()), 0);

    EXPECT_TRUE(knife::RemovePath(Path("doomed"), true));
    EXPECT_FALSE(knife::IsDirectory(Path("doomed")));
    EXPECT_TRUE(knife::RemovePath(Path("toplink"), true));  // the link itself goes
    struct stat info;
    // lstat looks at the link and not at its target, so its failure means that the link is gone.
    EXPECT_NE(lstat(Path("toplink").c_str(), &info), 0);
    EXPECT_TRUE(knife::IsRegularFile(Path("keep/inner/precious")));
}

TEST_F(FileUtilsTest, NamesWithShellCharactersAreOrdinaryNames) {
    // All of these characters are legal in a file name. A name that went through a command line
    // would be split at the blank and the semicolon, and $(x) would be expanded.
    const std::string odd = Path("a b;touch pwned$(x)'\"");
    ASSERT_TRUE(knife::MakeDirs(odd + "/in"));
    Touch(odd + "/in/f");
    EXPECT_TRUE(knife::RemovePath(odd, true));
    EXPECT_FALSE(knife::IsDirectory(odd));
    EXPECT_FALSE(knife::IsRegularFile(Path("pwned")));
}

}  // namespace
