// Small shared services of the application layer: media facts, a still frame of a file,
// replaying a recording onto a project's render state, showing a file in the file manager,
// the style sheet, text elision and version numbers.
#pragma once

#include <QString>
#include <QUrl>
#include <cstdint>
#include <memory>
#include <opencv2/core.hpp>

class QFont;

namespace studio {

class Project;
class RecordingModel;

namespace util {

// Where revealing a file ends up: the desktop's file manager over D-Bus, else the folder opened
// by the desktop services. Tests put their own in its place.
class DesktopLauncher {
public:
    virtual ~DesktopLauncher() = default;
    virtual bool hasFileManager();
    // org.freedesktop.FileManager1 ShowItems or ShowFolders with one URL.
    virtual void callFileManager(const QString& method, const QUrl& url);
    // False when the desktop found nothing to open the address with.
    virtual bool openUrl(const QUrl& url);
};

class Helpers {
public:
    static int64_t mediaDuration(const QString& path);
    static int64_t getBitRate(const QString& path);
    static float fileSizeMB(const QString& path);
    // One BGR frame of the file; the two lens images of a camera file side by side. Left as it
    // was on any failure.
    static void getSnapshot(const QString& path, cv::Mat& image, int64_t timeMs);
    static void applyRecording(const std::shared_ptr<Project>& project,
                               const std::shared_ptr<RecordingModel>& recording);
    // False when nothing could be asked to show the path.
    static bool revealInExplorer(const QString& path);
    // Why a file could not be written at the path, as the system says it; empty when it can. A
    // trial beside the path, which leaves a file standing there as it was.
    static QString writeFailure(const QString& path);
    static void loadStyleSheet(const QString& path);
    static QString elidedText(const QString& text, const QFont& font, int maxWidth);
    // "a.b.c" as a << 24 | b << 16 | c; 0 for an empty text or fewer than three parts.
    static int versionToInt(const QString& version);
    // The 40-digit revision of the checkout the build was made from.
    static QString buildCommit();
    // The start-up log block naming the build and the machine.
    static void logSystemInfo();
    // Crash reports into the "crashes" data folder: earlier reports made readable and, with a
    // submission address set, sent in the background; handlers installed for this run.
    static void installCrashHandler();

    // Replaces the launcher; returns the one that was in place.
    static std::shared_ptr<DesktopLauncher> setDesktopLauncher(std::shared_ptr<DesktopLauncher> launcher);
};

}  // namespace util
}  // namespace studio
