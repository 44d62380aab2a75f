#include "utilities/ExportRecord.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "llog/llog.h"
#include "utilities/path_resolver.h"

namespace studio {

namespace {

constexpr char kSuffix[] = ".export";

// A lock of the open file description: the kernel drops it when the description's last descriptor
// closes, the process's end included, and every process sees it, whatever its id namespace, as do
// other machines where the file system passes locks on.
// Where the system has no such locks, no note is known to be released and nothing is removed.
bool lockNote(int fd, short type) {
#ifdef F_OFD_SETLK
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
#else
    (void)fd;
    (void)type;
    errno = ENOLCK;
    return false;
#endif
}

enum class NoteState { Held, Released, Unknown };

// Held while its export runs. A note that cannot be opened or whose lock cannot be tried (a file
// system without locks) is not known to be released, so its files are left alone. A released
// note stays locked by the caller through `fd` until it is removed.
NoteState noteState(const QString& path, int* fd) {
    *fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (*fd < 0) return NoteState::Unknown;
    if (lockNote(*fd, F_RDLCK)) return NoteState::Released;
    const int error = errno;
    ::close(*fd);
    *fd = -1;
    return error == EAGAIN || error == EACCES ? NoteState::Held : NoteState::Unknown;
}

// The names the exporter gives its temporaries: ".<output name>.part" beside the output.
bool isExportTemporaryName(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    return QFileInfo(path).isAbsolute() && name.startsWith('.') && name.endsWith(".part") && name.size() > 6;
}

bool removeFile(const QString& path) {
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isFile()) return false;
    return QFile::remove(path);
}

QString readRecord(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QString();
    return QString::fromUtf8(file.read(PATH_MAX * 4)).trimmed();
}

}  // namespace

ExportRecord::ExportRecord(const QString& temporaryPath) {
    static std::atomic<unsigned> serial{0};
    const QString dir = folder();
    if (temporaryPath.isEmpty() || !QDir().mkpath(dir)) return;
    // Ids repeat across id namespaces and machines: a random part keeps names apart.
    const QString name = QString::number(::getpid()) + "-" + QString::number(serial++) + "-" +
                         QString::number(QRandomGenerator::system()->generate64(), 16);
    const QString path = dir + "/" + name + QString::fromLatin1(kSuffix);
    // Written and locked under a name no one reads, then moved into place: a note is never seen
    // unlocked while its export runs.
    const QString unlisted = dir + "/." + name + QString::fromLatin1(kSuffix) + ".new";
    const QByteArray content = QFileInfo(temporaryPath).absoluteFilePath().toUtf8();
    const int fd = ::open(QFile::encodeName(unlisted).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    const bool written = fd >= 0 && lockNote(fd, F_WRLCK) &&
                         ::write(fd, content.constData(), size_t(content.size())) == ssize_t(content.size());
    if (!written || ::rename(QFile::encodeName(unlisted).constData(), QFile::encodeName(path).constData()) != 0) {
        LLOG(WARNING) << "Could not note the export temporary " << temporaryPath.toStdString() << ": "
                      << std::strerror(errno);
        if (fd >= 0) {
            ::unlink(QFile::encodeName(unlisted).constData());
            ::close(fd);
        }
        return;
    }
    lock_ = fd;
    recordPath_ = path;
}

ExportRecord::~ExportRecord() {
    if (!recordPath_.isEmpty()) QFile::remove(recordPath_);
    if (lock_ >= 0) ::close(lock_);
}

QString ExportRecord::folder() { return util::PathResolver::appLocalDataDir() + "/exports"; }

QStringList ExportRecord::removeStale() {
    const QDir dir(folder());
    const QStringList notes = dir.entryList({QString("*") + kSuffix}, QDir::Files, QDir::Name);
    struct Note {
        QString path;
        QString temporary;
        qint64 pid = 0;
        int fd = -1;
    };
    QList<Note> stale;
    QSet<QString> inUse;
    for (const QString& name : notes) {
        Note note;
        note.path = dir.filePath(name);
        bool ok = false;
        note.pid = name.section('-', 0, 0).toLongLong(&ok);
        if (!ok) continue;
        note.temporary = readRecord(note.path);
        if (noteState(note.path, &note.fd) == NoteState::Released) {
            stale.append(note);
        } else {
            inUse.insert(note.temporary);
        }
    }
    QStringList removed;
    for (const Note& note : stale) {
        if (isExportTemporaryName(note.temporary)) {
            // Another running export that writes the same output owns the same temporary now.
            if (!inUse.contains(note.temporary) && removeFile(note.temporary)) removed << note.temporary;
            // A still-image writer's own file beside the temporary, named after the ended process.
            const QFileInfo info(note.temporary);
            const QString prefix = info.fileName() + ".part-" + QString::number(note.pid) + "-";
            for (const QString& part : info.dir().entryList(QDir::Files | QDir::Hidden)) {
                if (part.startsWith(prefix) && removeFile(info.dir().filePath(part)))
                    removed << info.dir().filePath(part);
            }
        }
        QFile::remove(note.path);
        ::close(note.fd);
    }
    // A note its writer did not live to move into place.
    for (const QString& name : dir.entryList({QString(".*") + kSuffix + ".new"}, QDir::Files | QDir::Hidden)) {
        int fd = -1;
        if (noteState(dir.filePath(name), &fd) != NoteState::Released) continue;
        QFile::remove(dir.filePath(name));
        ::close(fd);
    }
    for (const QString& path : removed)
        LLOG(INFO) << "Removed the temporary of an ended export: " << path.toStdString();
    return removed;
}

}  // namespace studio
