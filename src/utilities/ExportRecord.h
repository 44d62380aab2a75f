// A note, in the application data, of an export's temporary file beside its output, kept from
// before the file is made until it is gone. An export killed with the program leaves its note; the
// next start removes the temporaries such notes name, and nothing else, once the process that
// wrote them is no longer a running instance of the program. Output folders are never searched:
// a name there that looks like a temporary may be the user's, or another program's.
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
    // processTable: the folder of "<id>/exe" links that tells which program a process runs; where
    // it tells nothing (a system without one) a process that exists keeps its files.
    static QStringList removeStale(const QString& processTable = "/proc");

private:
    QString recordPath_;
};

}  // namespace studio
