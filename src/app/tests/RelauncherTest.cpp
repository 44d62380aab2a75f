/*
 * Checks what Relauncher::finish does with an event loop's exit code, first inside this process
 * with a start function passed in, then with a real probe program that starts a second instance of
 * itself. In the second test both processes share a temporary folder named in PROBE_FOLDER. The
 * test follows them by polling their logs there and ends the child with a file.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include "QtTestEnvironment.h"
#include "app/Relauncher.h"

namespace {

using studio::Relauncher;

TEST(Relauncher, OnlyTheRestartCodeStartsOneInstanceWithoutArgumentsAndGivesZero) {
    struct Case {
        int loopCode;
        bool started;
        bool startWorks;
        int result;
    };
    const Case cases[] = {
        {42, true, true, 0}, {42, true, false, 0}, {0, false, true, 0}, {1, false, true, 1}, {7, false, true, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loopCode);
        QStringList started;
        // No process runs here: the lambda records the path and reports startWorks. Code 42 gives
        // 0 even when the start fails, while 7 starts nothing and comes back as 7.
        const int result = Relauncher::finish(c.loopCode, "/opt/velmora/VelmoraStudio", [&](const QString& program) {
            started << program;
            return c.startWorks;
        });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(started, c.started ? QStringList{"/opt/velmora/VelmoraStudio"} : QStringList());
    }
}

// A file that cannot be opened gives an empty list, so polling may begin before the child has made
// its log.
QStringList lines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QStringList out;
    QTextStream in(&file);
    while (!in.atEnd()) out << in.readLine();
    return out;
}

TEST(Relauncher, StartedInstanceOutlivesItsStarterAndKeepsLogging) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QProcess starter;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PROBE_FOLDER", folder.path());
    starter.setProcessEnvironment(env);
    // Pipes, as when a launcher reads the program's output; they close when the starter ends.
    starter.start(QString(STUDIO_RELAUNCH_PROBE), QStringList());
    ASSERT_TRUE(starter.waitForFinished(20000));
    EXPECT_EQ(starter.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(starter.exitCode(), 0);
    starter.close();
    EXPECT_TRUE(lines(folder.filePath("parent.log")).join('\n').contains("restarting app..."));

    const QString childLog = folder.filePath("child.log");
    ASSERT_TRUE(vel_testing::PumpUntil([&] { return lines(childLog).size() > 3; }));
    EXPECT_TRUE(lines(childLog).first().contains("child started, arguments: 0"));
    const int seen = lines(childLog).size();
    ASSERT_TRUE(vel_testing::PumpUntil([&] { return lines(childLog).size() > seen + 10; }));

    // The file stays empty because the probe only asks whether it exists.
    QFile stop(folder.filePath("stop"));
    ASSERT_TRUE(stop.open(QIODevice::WriteOnly));
    stop.close();
    ASSERT_TRUE(vel_testing::PumpUntil([&] { return lines(childLog).join('\n').contains("child stopped"); }));
}

}  // namespace
