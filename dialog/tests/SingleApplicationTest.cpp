// The single-instance application object: the first copy listens under a name of its user's own,
// reachable only by that user; a second copy finds it; a copy after the first ended listens again.
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

#include "TempDir.h"
#include "single_application.h"

namespace {

struct Probe {
    QProcess process;
    explicit Probe(const QProcessEnvironment& env) {
        process.setProcessEnvironment(env);
        process.start(SINGLE_APPLICATION_PROBE, QStringList{});
    }
    QByteArray Line() {
        while (!process.canReadLine()) {
            if (!process.waitForReadyRead(20000)) return {};
        }
        return process.readLine().trimmed();
    }
    bool End() {
        process.closeWriteChannel();
        return process.waitForFinished(20000);
    }
};

TEST(SingleApplication, SecondCopyFindsTheFirstThroughAServerOnlyItsUserReaches) {
    // Local server names live in the temporary folder: one of the test's own.
    vel_testing::TempDir temp;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TMPDIR", QString::fromStdString(temp.path().string()));

    EXPECT_EQ(importer_dialog::SingleApplication::serverName(), QString("ImporterDialog-%1").arg(getuid()));
    Probe first(env);
    ASSERT_EQ(first.Line(), "running=0");
    struct stat socket {};
    const std::string name = temp.File(importer_dialog::SingleApplication::serverName().toStdString());
    ASSERT_EQ(stat(name.c_str(), &socket), 0) << name;
    EXPECT_TRUE(S_ISSOCK(socket.st_mode));
    EXPECT_EQ(socket.st_mode & 077, 0u) << "others may connect";

    Probe second(env);
    EXPECT_EQ(second.Line(), "running=1");
    EXPECT_TRUE(second.End());
    EXPECT_TRUE(first.End());

    Probe third(env);
    EXPECT_EQ(third.Line(), "running=0");
    EXPECT_TRUE(third.End());
}

}  // namespace
