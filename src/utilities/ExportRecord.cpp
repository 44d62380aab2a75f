#include "utilities/ExportRecord.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <atomic>
#include <cerrno>
#include <climits>
#include <string>

#if defined(__unix__) || defined(__APPLE__)
#include <csignal>
#include <unistd.h>
#endif

#include "llog/llog.h"
#include "utilities/path_resolver.h"

namespace studio {

namespace {

constexpr char kSuffix[] = ".export";
// A note holds one path.
constexpr qint64 kMaxRecordBytes = 16384;

// The program a process runs, from the process table's "<id>/exe" link; empty when the table
// cannot tell.
QString executableOf(const QString& process) {
    QString path = QFileInfo(process + "/exe").symLinkTarget();
    // A binary replaced while it runs (an update, a rebuild) is still the program.
    if (path.endsWith(" (deleted)")) path.chop(10);
    return path;
}

// True unless the process is known to be gone or to be another program. One that cannot be
// looked at (another user's, or on a system without the table) counts as running, so its files
// are left alone.
bool isRunningInstance(qint64 pid, const QString& processTable) {
    if (pid <= 0 || pid > INT_MAX) return false;
#if defined(__unix__) || defined(__APPLE__)
    if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH) return false;
#endif
    const QString other = executableOf(processTable + "/" + QString::number(pid));
    if (other.isEmpty()) return true;
    return other == executableOf(processTable + "/self");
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
    return QString::fromUtf8(file.read(kMaxRecordBytes)).trimmed();
}

}  // namespace

ExportRecord::ExportRecord(const QString& temporaryPath) {
    static std::atomic<unsigned> serial{0};
    const QString dir = folder();
    if (temporaryPath.isEmpty() || !QDir().mkpath(dir)) return;
    const QString path = dir + "/" + QString::number(QCoreApplication::applicationPid()) + "-" +
                         QString::number(serial++) + QString::fromLatin1(kSuffix);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(QFileInfo(temporaryPath).absoluteFilePath().toUtf8()) < 0 ||
        !file.commit()) {
        LLOG(WARNING) << "Could not note the export temporary " << temporaryPath.toStdString();
        return;
    }
    recordPath_ = path;
}

ExportRecord::~ExportRecord() {
    if (!recordPath_.isEmpty()) QFile::remove(recordPath_);
}

QString ExportRecord::folder() { return util::PathResolver::appLocalDataDir() + "/exports"; }

QStringList ExportRecord::removeStale(const QString& processTable) {
    const QDir dir(folder());
    const QStringList notes = dir.entryList({QString("*") + kSuffix}, QDir::Files, QDir::Name);
    struct Note {
        QString path;
        QString temporary;
        qint64 pid = 0;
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
        if (isRunningInstance(note.pid, processTable)) {
            inUse.insert(note.temporary);
        } else {
            stale.append(note);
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
    }
    for (const QString& path : removed)
        LLOG(INFO) << "Removed the temporary of an ended export: " << path.toStdString();
    return removed;
}

}  // namespace studio
