// Child program of the relaunch tests. Started with $PROBE_FOLDER set, the first instance ends
// its run with the restart code; the instance it starts logs a line every few milliseconds into
// "$PROBE_FOLDER/child.log" (and to its standard output) until "$PROBE_FOLDER/stop" exists.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <unistd.h>

#include "app/Relauncher.h"
#include "llog/llog.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QDir folder(qEnvironmentVariable("PROBE_FOLDER"));
    QFile marker(folder.filePath("started"));
    if (!marker.exists()) {
        marker.open(QIODevice::WriteOnly);
        marker.write(QByteArray::number(qint64(getpid())));
        marker.close();
        llog::LogSink::Instance().OpenFile(folder.filePath("parent.log").toStdString());
        return studio::Relauncher::finish(studio::Relauncher::kRestartCode, QCoreApplication::applicationFilePath());
    }
    llog::LogSink::Instance().OpenFile(folder.filePath("child.log").toStdString());
    LLOG(INFO) << "child started, arguments: " << (argc - 1);
    // A line every few milliseconds from the event loop, until told to stop (or after 20 s).
    int lines = 0;
    QTimer pace;
    QObject::connect(&pace, &QTimer::timeout, [&] {
        if (lines >= 4000 || QFile::exists(folder.filePath("stop"))) {
            QCoreApplication::quit();
            return;
        }
        LLOG(INFO) << "child alive " << lines++;
    });
    pace.start(5);
    app.exec();
    LLOG(INFO) << "child stopped";
    return 0;
}
