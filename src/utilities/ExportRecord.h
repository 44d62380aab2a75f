// A note, in the application data, of an export's temporary file beside its output, kept from
// before the file is made until it is gone. The export holds a lock on its note for its whole life,
// which the kernel drops when the process ends however it ends. An export killed with the program
// leaves its note unlocked; the next start removes the temporaries such notes name, and nothing
// else. A note still locked belongs to a running export, whatever its process id, program path or
// id namespace. Mounts that keep locks to their own machine (NFS with nolock, CIFS with nobrl) show
// another machine's running export unlocked: a note names its writer's boot id and machine name,
// and the notes of another machine are left alone (those of an earlier build, without them, are
// judged by their lock alone). Output folders are never searched: a name there that looks like a
// temporary may be the user's, or another program's.
#pragma once

#include <QString>
#include <QStringList>

namespace studio {

class ExportRecord {
public:
    explicit ExportRecord(const QString& temporaryPath);
    ~ExportRecord();
    ExportRecord(const ExportRecord&) = delete;
    ExportRecord& operator=(const ExportRecord&) = delete;

    // The note's file; empty when it could not be written.
    QString recordPath() const { return recordPath_; }

    static QString folder();
    // Removes the temporaries of notes left by ended processes and those notes; the files removed.
    static QStringList removeStale();

private:
    QString recordPath_;
    int lock_ = -1;  // the descriptor that holds the note's lock
};

}  // namespace studio
