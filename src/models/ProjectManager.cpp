/*
 * Keeps ProjectSettings objects by media path and moves them between memory and disk. Loading
 * picks a project file, reads it and sorts the outcome: applied, left untouched, belonging to
 * another clip, or set aside as damaged. Files to be left untouched are noted in keptFiles_, which
 * saving consults before it writes. One non-recursive mutex guards this state, and the functions
 * named Locked expect it to be held already. Open marks are a separate matter: lock files beside
 * the project files, owned through an open descriptor until they are released.
 */
#include "models/ProjectManager.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "llog/llog.h"
#include "utilities/FileLock.h"
#include "utilities/path_resolver.h"

namespace studio {

using util::PathResolver;

namespace {

// Used for the keys of keptFiles_ and for comparing sources, so that different spellings such as
// clips/../a.mp4 and a.mp4 meet. Symbolic links are not resolved.
QString absolutePath(const QString& path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); }

// False also when the path cannot be looked at (a folder on the way that cannot be searched): a
// project may lie there unseen.
bool isSurelyAbsent(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

QString ProjectManager::projectFileOf(const QString& mediaPath) {
    if (mediaPath.isEmpty()) return QString();
    const QFileInfo info(mediaPath);
    // The newline keeps path and size apart: without it a path ending in 1 with size 2 would hash
    // like the same path without the 1 and size 12. A clip that is moved or changes size gets
    // another project name; a missing file counts as size 0.
    const QByteArray identity = (absolutePath(mediaPath) + '\n' + QString::number(info.size())).toUtf8();
    const QString digest =
        QString::fromLatin1(QCryptographicHash::hash(identity, QCryptographicHash::Sha1).toHex().left(16));
    return PathResolver::defaultProjectDir() + "/" + info.fileName() + "." + digest + ".velprj";
}

QString ProjectManager::temporaryProjectOf(const QString& mediaPath) {
    return PathResolver::temporaryProjectPath(projectFileOf(mediaPath));
}

namespace {

// "<copy>", "<copy>.2", … : a few sessions' worth beside copies they could not read.
constexpr int kAutosaveNames = 8;

QString autosaveName(const QString& mediaPath, int n) {
    const QString copy = ProjectManager::temporaryProjectOf(mediaPath);
    return n == 1 ? copy : copy + "." + QString::number(n);
}

}  // namespace

QStringList ProjectManager::autosaveCopiesOf(const QString& mediaPath) {
    QStringList copies;
    if (mediaPath.isEmpty()) return copies;
    // Runs through all the names without stopping at a gap, so the first and third copies are both
    // found when the second is gone.
    for (int n = 1; n <= kAutosaveNames; ++n) {
        const QString name = autosaveName(mediaPath, n);
        if (QFileInfo::exists(name)) copies << name;
    }
    return copies;
}

QString ProjectManager::autosaveCopyFor(const QString& mediaPath) {
    if (mediaPath.isEmpty()) return QString();
    std::lock_guard<std::mutex> lock(mutex_);
    for (int n = 1; n <= kAutosaveNames; ++n) {
        const QString name = autosaveName(mediaPath, n);
        // Only kept files are passed over; an existing copy that is not kept is offered again for
        // writing. With the first name kept, the answer is that name followed by .2.
        if (!keptFiles_.contains(absolutePath(name))) return name;
    }
    return QString();
}

bool ProjectManager::loadProject(const QString& mediaPath) {
    std::lock_guard<std::mutex> lock(mutex_);
    return loadLocked(mediaPath);
}

bool ProjectManager::loadLocked(const QString& mediaPath) {
    if (mediaPath.isEmpty()) return false;
    if (projects_.contains(mediaPath) || !PathResolver::isExistingNonJpeg(mediaPath)) return true;
    auto settings = std::make_shared<ProjectSettings>();
    settings->setSource(mediaPath);
    const QString projectPath = projectFileOf(mediaPath);
    // Files saved before projects were keyed by identity carry the name alone; such a file still
    // opens for the file it was saved from, which it records, and for no other.
    const QString namedOnly = PathResolver::projectFilePath(mediaPath);
    // A file known to exist wins over one that merely cannot be ruled out, and within each pair
    // the digest name comes first. A path that cannot be inspected is still preferred to none, so
    // that a load is tried there instead of the project being taken as new.
    const QString found = QFileInfo::exists(projectPath)  ? projectPath
                          : QFileInfo::exists(namedOnly)  ? namedOnly
                          : !isSurelyAbsent(projectPath) ? projectPath
                          : !isSurelyAbsent(namedOnly)   ? namedOnly
                                                         : QString();
    QString openError;
    const int result = found.isEmpty() ? int(ProjectSettings::Read) : settings->load(found, &openError);
    if (result != ProjectSettings::Read) {
        LLOG(ERROR) << "Failed to deserialize projct: " << found.toStdString();
    }
    const bool otherVersion = openError.isEmpty() && (result == ProjectSettings::OlderVersion ||
                                                      result == ProjectSettings::NewerVersion);
    if (!openError.isEmpty() || otherVersion) {
        // Nothing was read: the file may be whole (one of another version is). It stays, and this
        // run writes nothing over it.
        LLOG(ERROR) << "Project " << found.toStdString()
                    << (otherVersion ? " is of another version"
                                     : " could not be opened (" + openError.toStdString() + ")")
                    << ", left as it is";
        DamagedProject note;
        note.projectPath = found;
        note.unreadable = !otherVersion;
        note.otherVersion = otherVersion;
        note.openError = openError;
        damaged_.append(note);
        // From here on saveLocked refuses this path, and withoutProject_ lets autosave copies
        // record that the project was not read. The settings are stored all the same, so the clip
        // can be used and is not loaded again.
        keptFiles_.insert(absolutePath(found), mediaPath);
        withoutProject_.insert(mediaPath);
        projects_.insert(mediaPath, settings);
        return true;
    }
    // The digest ties the other name to this clip's path, so only the plain name is checked for a
    // foreign owner. The check comes before the damage handling, which would otherwise move or
    // copy another clip's file. The loaded settings hold that clip's values and are replaced by
    // new ones; a file that yields no source is accepted.
    if (found == namedOnly && !settings->source().isEmpty() &&
        absolutePath(settings->source()) != absolutePath(mediaPath)) {
        LLOG(INFO) << "Project " << found.toStdString() << " belongs to " << settings->source().toStdString()
                   << ", not applied to " << mediaPath.toStdString();
        settings = std::make_shared<ProjectSettings>();
        settings->setSource(mediaPath);
        projects_.insert(mediaPath, settings);
        return true;
    }
    // Files of another version are whole; what cannot be read, or read only with replaced
    // values, would be lost at the next save.
    const bool unreadable = result == ProjectSettings::Unreadable || result == ProjectSettings::BadPart;
    if (!found.isEmpty() && (unreadable || (result == ProjectSettings::Read && settings->replacedValues() > 0))) {
        DamagedProject damage;
        damage.projectPath = found;
        damage.unreadable = unreadable;
        damage.setAsidePath = setAside(found, !unreadable);
        damage.keyframesMoved = settings->timeline().recording().movedKeyframes();
        damage.keyframesOutside = settings->timeline().recording().keyframesOutside();
        LLOG(ERROR) << "Damaged project " << found.toStdString() << " set aside as "
                    << damage.setAsidePath.toStdString();
        damaged_.append(damage);
    }
    projects_.insert(mediaPath, settings);
    return true;
}

std::shared_ptr<ProjectSettings> ProjectManager::getProject(const QString& mediaPath) {
    if (mediaPath.isEmpty()) return nullptr;
    std::lock_guard<std::mutex> lock(mutex_);
    if (!projects_.contains(mediaPath)) loadLocked(mediaPath);
    // For a path without settings, operator[] inserts a null pointer. That entry is how the answer
    // is remembered: contains is true from then on, until the entry is removed or replaced.
    return projects_[mediaPath];
}

std::shared_ptr<ProjectSettings> ProjectManager::createProject(const QString& mediaPath, const QString& projectPath,
                                                               int* result, QString* openError) {
    // On this early return result and openError are not written, so a caller that reads them has
    // to initialise them. The load below runs without the mutex, since the new settings are not
    // shared yet; only noting a kept file takes it.
    if (mediaPath.isEmpty() || projectPath.isEmpty() || !QFileInfo::exists(projectPath)) return nullptr;
    auto settings = std::make_shared<ProjectSettings>();
    settings->setSource(mediaPath);
    QString error;
    const int read = settings->load(projectPath, &error);
    if (result) *result = read;
    if (openError) *openError = error;
    if (!error.isEmpty() || read == ProjectSettings::OlderVersion || read == ProjectSettings::NewerVersion) {
        std::lock_guard<std::mutex> lock(mutex_);
        keptFiles_.insert(absolutePath(projectPath), mediaPath);
    }
    return read == ProjectSettings::Read ? settings : nullptr;
}

bool ProjectManager::isKept(const QString& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    return keptFiles_.contains(absolutePath(path));
}

void ProjectManager::setProject(const QString& mediaPath, const std::shared_ptr<ProjectSettings>& settings) {
    if (mediaPath.isEmpty() || !settings) return;
    std::lock_guard<std::mutex> lock(mutex_);
    projects_.insert(mediaPath, settings);
}

// Expects mutex_ to be held. No entry for the media path means nothing to save and counts as
// success; a null entry left by getProject is a failure that leaves error untouched.
bool ProjectManager::saveLocked(const QString& mediaPath, const QString& filePath, QString* error) {
    const auto found = projects_.constFind(mediaPath);
    if (found == projects_.constEnd()) return true;
    if (!found.value()) return false;
    QString reason;
    if (keptFiles_.contains(absolutePath(filePath))) {
        reason = QObject::tr("it could not be read when the file was opened, and is kept as it is");
    } else if (QFileInfo(filePath).isFile()) {
        // One that cannot be opened now was not read either: the edits it holds are not known.
        QFile probe(filePath);
        if (!probe.open(QIODevice::ReadOnly)) reason = probe.errorString();
    }
    // Can be true only for a target other than the project file, such as an autosave copy. It is
    // passed on to save, which is not reached once a reason to refuse is found.
    const bool withoutProject = withoutProject_.contains(mediaPath) && filePath != projectFileOf(mediaPath);
    if (reason.isEmpty() && found.value()->save(filePath, &reason, withoutProject)) return true;
    if (error) *error = reason;
    return false;
}

bool ProjectManager::saveProject(const QString& mediaPath, QString* error) {
    if (mediaPath.isEmpty()) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    // The target is the digest name even when the settings came from a plain-named file; the next
    // load then finds the digest name first, and the old file stays behind unchanged.
    const QString projectPath = projectFileOf(mediaPath);
    if (saveLocked(mediaPath, projectPath, error)) return true;
    LLOG(ERROR) << "Failed to save project settings: " << projectPath.toStdString();
    return false;
}

bool ProjectManager::saveTemporaryProject(const QString& mediaPath, const QString& filePath, QString* error) {
    if (mediaPath.isEmpty() || filePath.isEmpty()) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    if (saveLocked(mediaPath, filePath, error)) return true;
    LLOG(ERROR) << "Failed to save temporary project settings: " << filePath.toStdString();
    return false;
}

void ProjectManager::removeProject(const QString& mediaPath) {
    if (mediaPath.isEmpty()) return;
    std::lock_guard<std::mutex> lock(mutex_);
    projects_.remove(mediaPath);
    withoutProject_.remove(mediaPath);
    // Loaded again, the files are tried again.
    for (auto it = keptFiles_.begin(); it != keptFiles_.end();)
        it = it.value() == mediaPath ? keptFiles_.erase(it) : ++it;
}

void ProjectManager::removeAllProjects() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Damage reports not yet taken and open marks survive this.
    projects_.clear();
    keptFiles_.clear();
    withoutProject_.clear();
}

QList<ProjectManager::DamagedProject> ProjectManager::takeDamagedProjects() {
    std::lock_guard<std::mutex> lock(mutex_);
    QList<DamagedProject> taken;
    taken.swap(damaged_);
    return taken;
}

ProjectManager::~ProjectManager() {
    for (const OpenMark& mark : openMarks_) releaseMark(mark);
}

QString ProjectManager::openMarkOf(const QString& mediaPath) { return projectFileOf(mediaPath) + ".lock"; }

namespace {

// Whether the path names the file open at `fd`: a mark removed by its holder while another
// instance opened it is no longer the path's.
bool namesFile(const QString& path, int fd) {
    // Device and inode together identify a file. lstat does not follow links, so a symbolic link
    // put in the mark's place does not count as the mark.
    struct stat held {};
    struct stat named {};
    return ::fstat(fd, &held) == 0 && ::lstat(QFile::encodeName(path).constData(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

constexpr int kMarkAttempts = 8;

}  // namespace

// Unlinks before closing, because closing gives up the lock: in the other order another instance
// could lock the file in between and then have its name removed.
void ProjectManager::releaseMark(const OpenMark& mark) {
    // Held under its lock, which every instance takes before it removes a mark: the path is still
    // ours unless someone else replaced the file.
    if (namesFile(mark.path, mark.fd)) ::unlink(QFile::encodeName(mark.path).constData());
    ::close(mark.fd);
}

void ProjectManager::removeEarlierMarks() {
    const QDir dir(PathResolver::appLocalDataDir() + "/open");
    for (const QString& name : dir.entryList({"*.velprj.lock"}, QDir::Files | QDir::Hidden)) {
        const QString path = dir.filePath(name);
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) continue;
        // One still locked is held by an instance of an earlier build that runs.
        if (util::FileLock::tryLock(fd, true) == util::FileLock::Locked) {
            releaseMark(OpenMark{path, fd});
        } else {
            ::close(fd);
        }
    }
}

QStringList ProjectManager::keepOpen(const QStringList& mediaPaths) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Marks no longer wanted are released first; those still wanted keep their descriptor, so
    // their lock is not let go in between.
    for (auto it = openMarks_.begin(); it != openMarks_.end();) {
        if (mediaPaths.contains(it.key())) {
            ++it;
            continue;
        }
        releaseMark(it.value());
        it = openMarks_.erase(it);
    }
    QStringList elsewhere;
    for (const QString& media : mediaPaths) {
        if (media.isEmpty() || openMarks_.contains(media)) continue;
        const QString path = openMarkOf(media);
        const QByteArray mark = QFile::encodeName(path);
        for (int attempt = 0; attempt < kMarkAttempts; ++attempt) {
            // Creating without O_EXCL reuses a mark left by a process that ended abruptly: the
            // lock decides, not the file's existence. With O_NOFOLLOW a symbolic link at this name
            // fails to open.
            const int fd = ::open(mark.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
            if (fd < 0) {
                // Another account's mark: it can be looked at, not held.
                const int probe = errno == EACCES ? ::open(mark.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW) : -1;
                if (probe >= 0 && util::FileLock::tryLock(probe, false) == util::FileLock::Held) elsewhere << media;
                if (probe >= 0) ::close(probe);
                break;
            }
            const util::FileLock::Result locked = util::FileLock::tryLock(fd, true);
            // The lock may be won on a file that its former holder unlinked between the open and
            // the lock here. The path then names nothing or a newer file, so the descriptor is
            // closed and the next round opens the path afresh. After kMarkAttempts such rounds the
            // media file is neither marked nor listed.
            if (locked == util::FileLock::Locked && namesFile(path, fd)) {
                openMarks_.insert(media, OpenMark{path, fd});
                break;
            }
            ::close(fd);
            if (locked == util::FileLock::Held) elsewhere << media;
            // A file system without locks tells nothing either way.
            if (locked != util::FileLock::Locked) break;
        }
    }
    return elsewhere;
}

QString ProjectManager::setAside(const QString& path, bool keep, const QString& suffix) {
    if (path.isEmpty() || !QFileInfo(path).isFile()) return QString();
    const QByteArray content = keep ? contentOf(path) : QByteArray();
    // Names run from the bare suffix through .2 up to .999. Only the first free one is tried: if
    // the copy or rename fails there, the result is empty.
    for (int n = 1; n < 1000; ++n) {
        const QString candidate = path + suffix + (n == 1 ? QString() : "." + QString::number(n));
        if (QFileInfo::exists(candidate)) {
            if (keep && contentOf(candidate) == content) return candidate;
            continue;
        }
        // QFile's copy and rename both refuse an existing target, so a name taken since the check
        // above makes the call fail.
        if (keep ? QFile::copy(path, candidate) : QFile::rename(path, candidate)) return candidate;
        return QString();
    }
    return QString();
}

}  // namespace studio
