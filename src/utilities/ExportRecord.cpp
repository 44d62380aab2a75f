#include "utilities/ExportRecord.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <QSysInfo>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "llog/llog.h"
#include "utilities/FileLock.h"
#include "utilities/path_resolver.h"

namespace studio {

namespace {

constexpr char kSuffix[] = ".export";

// The note's lock: every process of this kernel sees it, whatever its id namespace.
bool lockNote(int fd, bool exclusive) { return util::FileLock::tryLock(fd, exclusive) == util::FileLock::Locked; }

// This kernel's boot id; empty where the system tells none.
QString bootId() {
    QFile file(QStringLiteral("/proc/sys/kernel/random/boot_id"));
    if (!file.open(QIODevice::ReadOnly)) return QString();
    return QString::fromLatin1(file.read(64)).trimmed();
}

const QString kBootKey = QStringLiteral("boot ");
const QString kHostKey = QStringLiteral("host ");

enum class NoteState { Held, Released, Unknown };

// Held while its export runs. A note that cannot be opened or whose lock cannot be tried (a file
// system without locks) is not known to be released, so its files are left alone. A released
// note stays locked by the caller through `fd` until it is removed.
NoteState noteState(const QString& path, int* fd) {
    *fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (*fd < 0) return NoteState::Unknown;
    const util::FileLock::Result lock = util::FileLock::tryLock(*fd, false);
    if (lock == util::FileLock::Locked) return NoteState::Released;
    ::close(*fd);
    *fd = -1;
    return lock == util::FileLock::Held ? NoteState::Held : NoteState::Unknown;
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

// The temporary's path, then the writer's boot id and machine name (notes of earlier builds
// hold the path alone).
struct Record {
    QString temporary;
    QString boot;
    QString host;
};

Record readRecord(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QStringList lines = QString::fromUtf8(file.read(PATH_MAX * 4)).split('\n');
    Record record;
    record.temporary = lines.value(0).trimmed();
    for (int i = 1; i < lines.size() && i < 3; ++i) {
        if (lines[i].startsWith(kBootKey)) record.boot = lines[i].mid(kBootKey.size()).trimmed();
        if (lines[i].startsWith(kHostKey)) record.host = lines[i].mid(kHostKey.size()).trimmed();
    }
    return record;
}

// A note written under another kernel is told released only by a lock that the mount may keep
// to its own machine: another machine's is left alone. One of an earlier boot of this machine
// ended with that boot.
bool writtenElsewhere(const Record& record) {
    if (record.boot.isEmpty()) return false;
    const QString boot = bootId();
    if (!boot.isEmpty() && record.boot == boot) return false;
    return boot.isEmpty() || record.host != QSysInfo::machineHostName();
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
    QString text = QFileInfo(temporaryPath).absoluteFilePath();
    const QString boot = bootId();
    if (!boot.isEmpty()) text += "\n" + kBootKey + boot + "\n" + kHostKey + QSysInfo::machineHostName();
    const QByteArray content = text.toUtf8();
    const int fd = ::open(QFile::encodeName(unlisted).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    const bool written = fd >= 0 && lockNote(fd, true) &&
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
        const Record record = readRecord(note.path);
        note.temporary = record.temporary;
        if (!writtenElsewhere(record) && noteState(note.path, &note.fd) == NoteState::Released) {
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
        if (writtenElsewhere(readRecord(dir.filePath(name))) ||
            noteState(dir.filePath(name), &fd) != NoteState::Released)
            continue;
        QFile::remove(dir.filePath(name));
        ::close(fd);
    }
    for (const QString& path : removed)
        LLOG(INFO) << "Removed the temporary of an ended export: " << path.toStdString();
    return removed;
}

}  // namespace studio
