// A clip's preferences block and the answer of the settings dialog, handed back through a file.
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "handlers.h"

namespace importer {

namespace {

// The dialog writes some forty bytes; anything much larger is not its answer.
constexpr off_t kMaxSettingsFileSize = 4096;

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') return home;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && found->pw_dir[0] != '\0') {
        return found->pw_dir;
    }
    return std::string();
}

enum class FileState { kMissing, kRefused, kRead };

// The whole file, when it is a regular file (not a link) of a plausible size.
FileState ReadSettingsFile(const std::string& path, std::string* text) {
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? FileState::kMissing : FileState::kRefused;
    struct stat info {};
    bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= kMaxSettingsFileSize;
    if (ok) {
        char buffer[kMaxSettingsFileSize + 1];
        size_t total = 0;
        for (;;) {
            const ssize_t n = read(fd, buffer + total, sizeof(buffer) - total);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) ok = false;
            if (n <= 0) break;
            total += size_t(n);
            if (total == sizeof(buffer)) break;
        }
        // A file that grew past the limit while being read is refused as well.
        if (total > size_t(kMaxSettingsFileSize)) ok = false;
        if (ok) text->assign(buffer, total);
    }
    close(fd);
    return ok ? FileState::kRead : FileState::kRefused;
}

int32_t MediaCaseFromWord(const std::string& word) {
    if (word == "water_proof") return 1;
    if (word == "dive_air") return 2;
    if (word == "dive_water") return 3;
    return 0;
}

}  // namespace

std::string SharedSettingsPath() {
    const std::string home = HomeFolder();
    if (home.empty()) {
        std::fputs("failed to retrieve the user's home directory!\n", stdout);
        return std::string();
    }
    return home + "/velmora/plugin.share";
}

void ReadSharedSettings(MediaOptions* options) {
    if (options == nullptr) return;
    const std::string path = SharedSettingsPath();
    if (path.empty()) return;
    std::string text;
    const FileState state = ReadSettingsFile(path, &text);
    if (state == FileState::kMissing) return;
    // Whatever it held, the answer is used once.
    unlink(path.c_str());
    if (state != FileState::kRead) return;
    const nlohmann::json answer = nlohmann::json::parse(text, nullptr, false);
    if (!answer.is_object()) return;
    const auto mediaCase = answer.find("media_case");
    const auto steadylock = answer.find("steadylock");
    if (mediaCase == answer.end() || !mediaCase->is_string()) return;
    if (steadylock == answer.end() || !(steadylock->is_boolean() || steadylock->is_number())) return;
    bool on = false;
    if (steadylock->is_boolean()) {
        on = steadylock->get<bool>();
    } else if (steadylock->is_number_float()) {
        on = std::fabs(steadylock->get<double>()) >= 1.0;  // truncated toward zero
    } else if (steadylock->is_number_unsigned()) {
        on = steadylock->get<uint64_t>() != 0;
    } else {
        on = steadylock->get<int64_t>() != 0;
    }
    options->stabilizationOn = on ? 1 : 0;
    options->mediaCase = MediaCaseFromWord(mediaCase->get<std::string>());
}

int32_t HandlePrefs(FileAccessRec* access, PrefsRec* prefs) {
    if (prefs == nullptr) return kNoError;
    if (prefs->length == 0) {
        prefs->length = int32_t(sizeof(MediaOptions));
        return kNoError;
    }
    // Only a whole options record is read or written.
    if (prefs->buffer == nullptr || prefs->length < int32_t(sizeof(MediaOptions))) return kNoError;
    auto* options = static_cast<MediaOptions*>(prefs->buffer);
    if (access == nullptr || access->fileRef == nullptr || access->fileRef == NoFileRef()) {
        options->stabilizationOn = 1;
        return kNoError;
    }
    auto* holder = static_cast<SourceHolder*>(access->fileRef);
    const std::shared_ptr<Source> source = holder->source;
    if (!source) return kNoError;
    std::memcpy(options, source->GetOptions(), sizeof(MediaOptions));
    // An answer left by an earlier dialog that outlived its wait belongs to another clip.
    const std::string path = SharedSettingsPath();
    if (!path.empty()) unlink(path.c_str());
    source->ShowSettingsDialog(options, source->GetUrl());
    options->changed = 1;
    ReadSharedSettings(options);
    return kNoError;
}

}  // namespace importer
