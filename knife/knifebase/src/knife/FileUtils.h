// Whole-file reads and writes and lexical path helpers. Both "/" and "\" count as separators;
// results that the helpers build themselves use "/". Failures come back as false or an empty
// text; nothing here logs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace knife {

bool WriteFile(const std::string& path, const void* bytes, size_t length);
bool ReadFile(const std::string& path, std::string* out);
bool ReadFile(const std::string& path, std::vector<uint8_t>* out);
// Reads at most `limit` bytes from the start of the file.
bool ReadFileUpTo(const std::string& path, size_t limit, std::string* out);
bool ReadFileUpTo(const std::string& path, size_t limit, std::vector<uint8_t>* out);

bool IsRegularFile(const std::string& path);
bool IsDirectory(const std::string& path);
bool GetFileSize(const std::string& path, uint64_t* size);
std::string GetCurrentDir();
// Absolute, lexically cleaned form of the path (symbolic links are not resolved).
std::string AbsolutePath(const std::string& path);

bool IsSeparator(char c);
// Length of the root: "/" or "\" -> 1, "C:\" -> 3, "\\server\share" -> up to the share's end.
size_t RootLength(const std::string& path);
std::string JoinPath(const std::string& dir, const std::string& name);
std::string DirName(const std::string& path);
std::string BaseName(const std::string& path);
// Drops "." and empty elements and resolves ".." lexically; "/" separators in the result.
std::string NormalizePath(const std::string& path);

// Creates every missing directory along the path (mode 0777 under the umask). True when the
// path ends up being a directory, also when another process made it meanwhile.
bool MakeDirs(const std::string& path);
// Deletes a file, an empty directory, or with `recursive` a whole tree. Symbolic links are
// removed themselves and never followed.
bool RemovePath(const std::string& path, bool recursive);

}  // namespace knife
