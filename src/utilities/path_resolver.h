// The program's folders and file names, the kinds of media files by suffix, and the stream files
// of a two-stream camera recording. No state; callable from any thread.
#pragma once

#include <QObject>
#include <QString>
#include <string>
#include <vector>

namespace studio {
namespace util {

class PathResolver : public QObject {
    Q_OBJECT
public:
    enum FileType { Image = 0, Video = 1, Project = 2, Other = 3 };

    // The installation folder: $VELMORA_INSTALL_LOCATION, else the running binary's folder.
    static QString programDir();

    static QString appLocalDataDir();
    static QString appDataFilePath(const QString& subFolder, const QString& fileName);
    static QString logFilePath();
    static QString defaultProjectDir();
    static QString projectFilePath(const QString& mediaPath);
    static QString temporaryProjectPath(const QString& projectPath);
    static QString screenshotFileName(const QString& mediaPath, const QString& suffix);
    static QString uniqueFileName(const QString& folder, const QString& fileName);
    static QString duplicateFileName(const QString& path);
    static QString removeSuffix(const QString& path);
    static QString replaceSuffix(const QString& path, const QString& suffix);
    static int fileType(const QString& path);
    static bool isVideoFile(const QString& path);
    static bool isDngFile(const QString& path);
    static bool isDngFile(const std::string& localPath);
    static bool isExistingNonJpeg(const QString& path);
    static std::vector<QString> resolveInputFileNames(const QString& path);
    static bool isMultiStreamFile(const QString& path);
    static QString defaultLogoPath(const QString& language);
    // Whether the file can be used without a partner stream.
    static bool isSingleStreamPanorama(const QString& path);
    // Whether every file the recording needs exists.
    static bool inputFilesExist(const QString& path);
};

}  // namespace util
}  // namespace studio
