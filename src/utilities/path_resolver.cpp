/*
 * Builds folder and file names for the application from Qt's standard locations and the install
 * folder, and classifies media by suffix. The folder helpers feed the naming ones, and two of them
 * create their folder as a side effect of being asked for it. The stream helpers build on one
 * another: the lens rule applied to a file name gives the list of input files, and the checks for
 * a usable or complete recording read that list, turning to cached metadata when the name alone
 * settles nothing.
 */
#include "utilities/path_resolver.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

#include "knife/LensFileName.h"
#include "llog/llog.h"
#include "utilities/metadata_cache.h"

namespace studio {
namespace util {

namespace {

const QString kSep = QDir::separator();

// Qt lists the writable location first. With no location the result is empty, and callers that
// append to it get a path starting at the separator unless they test for that, as appDataFilePath
// does.
QString firstLocation(QStandardPaths::StandardLocation location) {
    const QStringList all = QStandardPaths::standardLocations(location);
    return all.isEmpty() ? QString() : all.first();
}

bool exists(const QString& path) { return QFileInfo::exists(path); }

}  // namespace

QString PathResolver::programDir() {
    const QString configured = qEnvironmentVariable("VELMORA_INSTALL_LOCATION");
    if (!configured.isEmpty()) return QDir::fromNativeSeparators(configured);
    return QCoreApplication::applicationDirPath();
}

QString PathResolver::appLocalDataDir() { return firstLocation(QStandardPaths::AppLocalDataLocation); }

QString PathResolver::appDataFilePath(const QString& subFolder, const QString& fileName) {
    QString base = appLocalDataDir();
    if (base.isEmpty()) base = programDir() + kSep + "data";
    return QDir::toNativeSeparators(base + kSep + subFolder + kSep + fileName);
}

// Creates the folder on each call and names the file by the current day, so a process running past
// midnight gets a new name at its next call.
QString PathResolver::logFilePath() {
    const QString folder = appLocalDataDir() + kSep + "log";
    QDir().mkpath(folder);
    return folder + kSep + QDate::currentDate().toString("yyyy_MM_dd") + ".log";
}

QString PathResolver::defaultProjectDir() {
    const QString folder = firstLocation(QStandardPaths::DocumentsLocation) + kSep + "Velmora/Studio/Project";
    QDir().mkpath(folder);
    return folder;
}

// The media suffix stays in the name, so clip.mp4 gives clip.mp4.velprj and does not collide with
// the project of clip.jpg.
QString PathResolver::projectFilePath(const QString& mediaPath) {
    if (mediaPath.isEmpty()) return QString();
    return defaultProjectDir() + kSep + QFileInfo(mediaPath).fileName() + ".velprj";
}

QString PathResolver::temporaryProjectPath(const QString& projectPath) {
    if (projectPath.isEmpty()) return QString();
    return projectPath + ".temp";
}

QString PathResolver::screenshotFileName(const QString& mediaPath, const QString& suffix) {
    if (mediaPath.isEmpty()) return QString();
    return removeSuffix(mediaPath) + QDateTime::currentDateTime().toString("_yyyy-MM-dd_HH-mm-ss") + tr("_screenshot") +
           suffix;
}

// Returns a bare file name, not a path. The number goes before the first dot: if a.b.jpg is taken,
// a(1).b.jpg is tried, then a(2).b.jpg, until one is free. Nothing is created, so the name is free
// only at the moment of the test.
QString PathResolver::uniqueFileName(const QString& folder, const QString& fileName) {
    if (folder.isEmpty() || fileName.isEmpty()) return fileName;
    if (!exists(folder + kSep + fileName)) return fileName;
    const QFileInfo info(fileName);
    const QString base = info.baseName();
    const QString suffix = info.completeSuffix();
    for (int n = 1;; ++n) {
        const QString candidate = base + QString("(%1).").arg(n) + suffix;
        if (!exists(folder + kSep + candidate)) return candidate;
    }
}

// Does not look at the disk, unlike uniqueFileName: the number is 1 even if that file exists.
// Separators come back as forward slashes.
QString PathResolver::duplicateFileName(const QString& path) {
    if (path.isEmpty()) return QString();
    const QFileInfo info(path);
    QString result = info.absolutePath() + kSep + info.baseName() + "(1)." + info.completeSuffix();
    return result.replace('\\', '/');
}

QString PathResolver::removeSuffix(const QString& path) {
    const int dot = path.lastIndexOf('.');
    return dot < 0 ? path : path.left(dot);
}

QString PathResolver::replaceSuffix(const QString& path, const QString& suffix) {
    if (path.endsWith(suffix)) return path;
    QStringList pieces = path.split('.');
    pieces.last() = suffix;
    return pieces.join('.');
}

int PathResolver::fileType(const QString& path) {
    const QString lower = path.toLower();
    for (const char* s : {".velp", ".jpg", ".dng"}) {
        if (lower.endsWith(s)) return Image;
    }
    for (const char* s : {".velv", ".mp4"}) {
        if (lower.endsWith(s)) return Video;
    }
    if (lower.endsWith(".velprj")) return Project;
    return Other;
}

bool PathResolver::isVideoFile(const QString& path) { return fileType(path) == Video; }

// Only the all-lower and all-upper spellings count here, whereas fileType ignores case altogether.
bool PathResolver::isDngFile(const QString& path) {
    return !path.isEmpty() && (path.endsWith(".dng") || path.endsWith(".DNG"));
}

bool PathResolver::isDngFile(const std::string& localPath) {
    return isDngFile(QString::fromLocal8Bit(localPath.c_str()));
}

bool PathResolver::isExistingNonJpeg(const QString& path) {
    if (path.isEmpty()) return false;
    return exists(path) && !path.toLower().endsWith(".jpg");
}

// The order of the result is fixed: the file of lens 0 comes first, whichever of the two was
// passed in.
std::vector<QString> PathResolver::resolveInputFileNames(const QString& path) {
    if (path.endsWith(".jpg") || path.endsWith(".mp4")) return {path};
    // The rule reads the file name only: a folder's "_" parts name no lens.
    const int slash = path.lastIndexOf('/');
    const QString folder = path.left(slash + 1);
    const knife::LensFileName name = knife::LensFileName::Of(path.mid(slash + 1).toStdString());
    if (name.lens < 0) return {path};
    const QString partner = folder + QString::fromStdString(name.otherLens);
    // Given the lens 1 file, the pair is returned even when the partner is missing, so the list
    // has two entries and inputFilesExist finds the gap. Given the other file, a missing partner
    // leaves a list of one.
    if (name.lens == 1) {
        if (!exists(partner)) LLOG(ERROR) << "Missing anther stream file for 5.7k";
        return {partner, path};
    }
    if (exists(partner)) return {path, partner};
    return {path};
}

bool PathResolver::isMultiStreamFile(const QString& path) { return resolveInputFileNames(path).size() >= 2; }

QString PathResolver::defaultLogoPath(const QString& language) {
    return programDir() + kSep + "resources" + kSep + (language == "zh" ? "zh_logo.png" : "en_logo.png");
}

bool PathResolver::isSingleStreamPanorama(const QString& path) {
    if (path.isEmpty() || !isVideoFile(path)) return true;
    if (resolveInputFileNames(path).size() >= 2) return false;
    // Reached only by a video whose name yielded no pair. A square frame that carries a lens
    // offset counts as one half of a recording, so it is reported as not usable alone.
    const MediaMetadata meta = MetadataCache::instance()->resolveMetadata(path);
    return !(meta.width == meta.height && meta.hasOffset);
}

bool PathResolver::inputFilesExist(const QString& path) {
    if (path.isEmpty()) return false;
    if (isSingleStreamPanorama(path)) return exists(path);
    const std::vector<QString> files = resolveInputFileNames(path);
    // A lone half, square and with an offset but without a found partner, ends here as incomplete
    // although the file itself exists.
    if (files.size() < 2) return false;
    for (const QString& file : files) {
        if (!exists(file)) return false;
    }
    return true;
}

}  // namespace util
}  // namespace studio
