/*
 * Turns the event loop's code into the process's exit code and, on the restart code, launches the
 * program through a replaceable starter.
 */
#include "app/Relauncher.h"

#include <QProcess>

#include "llog/llog.h"

namespace studio {

int Relauncher::finish(int loopCode, const QString& program, const Starter& start) {
    if (loopCode != kRestartCode) return loopCode;
    LLOG(WARNING) << "restarting app...";
    // A failed start still gives 0, so this warning is what tells it from a successful one.
    if (!start(program)) LLOG(WARNING) << "restart failed: " << program.toLocal8Bit().constData();
    return 0;
}

bool Relauncher::startDetached(const QString& program) {
    QProcess process;
    process.setProgram(program);
    process.setArguments({});
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    return process.startDetached();
}

}  // namespace studio
