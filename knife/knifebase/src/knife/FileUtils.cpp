/*
 * Reads and writes whole files through stdio, asks the file system about paths, and takes paths
 * apart as plain text. The four read functions share one chunked loop. RootLength tells DirName
 * and NormalizePath where a path's root ends. The functions that change directories build on
 * these: MakeDirs climbs to the root with DirName, and RemovePath cleans its argument with
 * NormalizePath first. No state is kept between calls.
 */
#include "knife/FileUtils.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

namespace knife {

namespace {

constexpr size_t kReadChunk = 65536;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Grows the buffer chunk by chunk instead of asking for the size first, so it also works where no
// size is known in advance. On failure the buffer is left empty, whatever it held before.
template <typename Buffer>
bool ReadInto(const std::string& path, size_t limit, Buffer* out) {
    out->clear();
    FilePtr file(std::fopen(path.c_str(), "rb"));
    if (!file) return false;
    size_t total = 0;
    while (total < limit) {
        const size_t want = std::min(kReadChunk, limit - total);
        out->resize(total + want);
        const size_t got = std::fread(&(*out)[total], 1, want, file.get());
        total += got;
        // A short count means end of file or an error; ferror below tells them apart.
        if (got < want) break;
    }
    if (std::ferror(file.get())) {
        out->clear();
        return false;
    }
    out->resize(total);
    return true;
}

// Follows symbolic links, so a link to a directory counts as a directory for the callers.
bool StatPath(const std::string& path, struct stat* info) { return ::stat(path.c_str(), info) == 0; }

}  // namespace

bool WriteFile(const std::string& path, const void* bytes, size_t length) {
    // Opening truncates an existing file, so a write that fails later leaves it empty or partial.
    FilePtr file(std::fopen(path.c_str(), "wb"));
    if (!file) return false;
    if (length > 0 && std::fwrite(bytes, 1, length, file.get()) != length) return false;
    // Buffered bytes may reach the file only on closing, so the result of fclose counts. release()
    // keeps the deleter from closing the file a second time.
    return std::fclose(file.release()) == 0;
}

bool ReadFile(const std::string& path, std::string* out) { return ReadInto(path, SIZE_MAX, out); }
bool ReadFile(const std::string& path, std::vector<uint8_t>* out) { return ReadInto(path, SIZE_MAX, out); }
bool ReadFileUpTo(const std::string& path, size_t limit, std::string* out) { return ReadInto(path, limit, out); }
bool ReadFileUpTo(const std::string& path, size_t limit, std::vector<uint8_t>* out) {
    return ReadInto(path, limit, out);
}

bool IsRegularFile(const std::string& path) {
    struct stat info;
    return StatPath(path, &info) && S_ISREG(info.st_mode);
}

bool IsDirectory(const std::string& path) {
    struct stat info;
    return StatPath(path, &info) && S_ISDIR(info.st_mode);
}

bool GetFileSize(const std::string& path, uint64_t* size) {
    struct stat info;
    if (!StatPath(path, &info)) return false;
    *size = static_cast<uint64_t>(info.st_size);
    return true;
}

std::string GetCurrentDir() {
    char buffer[PATH_MAX];
    return ::getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

std::string AbsolutePath(const std::string& path) {
    std::error_code error;
    const auto absolute = std::filesystem::absolute(path.empty() ? "." : path, error);
    if (error) return std::string();
    std::string text = absolute.lexically_normal().string();
    // lexically_normal keeps a trailing "/"; it is cut here except when the text is the root
    // itself.
    if (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

size_t RootLength(const std::string& path) {
    if (path.empty()) return 0;
    if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\') {
        // \\server\share: the root ends before the separator that follows the share name.
        size_t serverEnd = 2;
        while (serverEnd < path.size() && !IsSeparator(path[serverEnd])) ++serverEnd;
        // A server without a share is all root.
        if (serverEnd >= path.size()) return path.size();
        size_t shareEnd = serverEnd + 1;
        while (shareEnd < path.size() && !IsSeparator(path[shareEnd])) ++shareEnd;
        return shareEnd;
    }
    if (IsSeparator(path[0])) return 1;
    const char c = path[0];
    if (path.size() >= 3 && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) && path[1] == ':' &&
        IsSeparator(path[2]))
        return 3;
    return 0;
}

std::string JoinPath(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    if (IsSeparator(dir.back())) return dir + name;
    // Follows the style of the folder: "C:\a" and "b" give "C:\a\b", while a folder without any
    // backslash gets "/".
    return dir + (dir.find('\\') != std::string::npos ? "\\" : "/") + name;
}

std::string DirName(const std::string& path) {
    const size_t lastSeparator = path.find_last_of("/\\");
    if (lastSeparator == std::string::npos) return std::string();
    // Never cuts into the root: for "C:\a" the last separator is at 2 but the root is 3 long,
    // giving "C:\". A bare root therefore returns itself, which ends the loop in MakeDirs.
    return path.substr(0, std::max(lastSeparator, RootLength(path)));
}

std::string BaseName(const std::string& path) {
    const size_t lastSeparator = path.find_last_of("/\\");
    return lastSeparator == std::string::npos ? path : path.substr(lastSeparator + 1);
}

std::string NormalizePath(const std::string& path) {
    if (path.empty()) return ".";
    const size_t rootLength = RootLength(path);
    std::string root = path.substr(0, rootLength);
    const bool network = rootLength >= 2 && path[0] == '\\' && path[1] == '\\';
    // The share's root stops before its separator, so one is added to part it from the first
    // element.
    if (network) root += '/';

    std::vector<std::string> kept;
    size_t start = rootLength;
    // With "<=" a trailing separator yields one last empty element, which is dropped; the step
    // past the end then stops the loop.
    while (start <= path.size()) {
        size_t end = start;
        while (end < path.size() && !IsSeparator(path[end])) ++end;
        const std::string element = path.substr(start, end - start);
        if (element.empty() || element == ".") {
            // dropped
        } else if (element == "..") {
            // A ".." removes the element before it. With none left it stays in a relative path and
            // vanishes at a root: "a/../../b" becomes "../b", "/../a" becomes "/a".
            if (!kept.empty() && kept.back() != "..") {
                kept.pop_back();
            } else if (root.empty()) {
                kept.push_back(element);
            }
        } else {
            kept.push_back(element);
        }
        start = end + 1;
    }

    std::string result = root;
    for (size_t i = 0; i < kept.size(); ++i) {
        if (i > 0) result += '/';
        result += kept[i];
    }
    // Takes back the "/" added to a network root when no element followed; the length test keeps a
    // lone "/".
    if (result.size() >= 2 && IsSeparator(result.back())) result.pop_back();
    for (char& c : result) {
        if (c == '\\') c = '/';
    }
    return result.empty() ? "." : result;
}

bool MakeDirs(const std::string& path) {
    std::vector<std::string> chain;
    std::string current = path;
    while (true) {
        // A relative path's chain ends in the empty text, which names no directory to make.
        if (!current.empty()) chain.push_back(current);
        const std::string parent = DirName(current);
        if (parent == current) break;
        current = parent;
    }
    if (chain.empty()) return false;
    // The chain was gathered from the deepest path upwards, so walking it backwards makes parents
    // before children. Directories already made stay when a later one fails.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (IsDirectory(*it)) continue;
        if (::mkdir(it->c_str(), 0777) != 0 && !IsDirectory(*it)) return false;
    }
    return true;
}

bool RemovePath(const std::string& path, bool recursive) {
    // Cleaning also drops a trailing separator, with which lstat would follow a link to a
    // directory instead of describing the link.
    const std::string clean = NormalizePath(path);
    struct stat info;
    if (::lstat(clean.c_str(), &info) != 0) return false;
    if (!S_ISDIR(info.st_mode)) return ::unlink(clean.c_str()) == 0;
    if (!recursive) return ::rmdir(clean.c_str()) == 0;
    std::error_code error;
    // On an error part of the tree may already be gone.
    std::filesystem::remove_all(clean, error);
    return !error;
}

}  // namespace knife
