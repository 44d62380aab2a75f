#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ShellTestSupport.h"
#include "utilities/ExportRecord.h"

namespace {

using studio::ExportRecord;

void touch(const QString& path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("partial");
}

// The exec closes the child's note before the kernel drops its lock, and the parent can see the
// first before the second: the lock itself is what tells. A read lock of our own is granted the
// moment the child's goes; an alarm bounds the wait.
bool noteReleased(pid_t pid) {
    const QDir dir(ExportRecord::folder());
    const QStringList notes = dir.entryList({QString::number(pid) + "-*.export"}, QDir::Files);
    if (notes.size() != 1) return false;
    const int fd = ::open(QFile::encodeName(dir.filePath(notes.front())).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct sigaction wake {}, before{};
    wake.sa_handler = [](int) {};  // without SA_RESTART the wait ends with EINTR
    ::sigaction(SIGALRM, &wake, &before);
    ::alarm(20);
    struct flock lock {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    const bool released = ::fcntl(fd, F_OFD_SETLKW, &lock) == 0;
    ::alarm(0);
    ::sigaction(SIGALRM, &before, nullptr);
    ::close(fd);  // and with it the lock just taken
    return released;
}

// A process that notes an export's temporary, writes it and its still-image sibling and then either
// waits to be killed or turns into another program (`sleep`) under the same id.
pid_t exportingChild(const QString& temporary, bool becomeAnotherProgram) {
    int ready[2];
    // Closed by the exec, which so tells the parent that the other program runs.
    if (pipe2(ready, O_CLOEXEC) != 0) return -1;
    const QByteArray sibling = (temporary + ".part-").toLocal8Bit();
    const pid_t pid = fork();
    if (pid == 0) {
        close(ready[0]);
        {
            ExportRecord record(temporary);
            QFile(temporary).open(QIODevice::WriteOnly);
            QFile(QString::fromLocal8Bit(sibling) + QString::number(getpid()) + "-0").open(QIODevice::WriteOnly);
            if (write(ready[1], "x", 1) != 1) _exit(1);
            if (becomeAnotherProgram) {
                execl("/bin/sleep", "sleep", "300", static_cast<char*>(nullptr));
                _exit(1);
            }
            for (;;) pause();
        }
    }
    close(ready[1]);
    pollfd waiting{ready[0], POLLIN, 0};
    char byte = 0;
    bool started = pid > 0 && poll(&waiting, 1, 20000) == 1 && read(ready[0], &byte, 1) == 1;
    if (started && becomeAnotherProgram) {
        started = poll(&waiting, 1, 20000) == 1 && read(ready[0], &byte, 1) == 0 && noteReleased(pid);
    }
    close(ready[0]);
    if (!started && pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return -1;
    }
    return pid;
}

void killAndReap(pid_t pid) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

TEST(ExportRecordTest, TheTemporariesOfAKilledExportGoAtTheNextStartAndNothingElseDoes) {
    const QString out = QString::fromStdString(vel_testing::scratch("export_out"));
    ASSERT_TRUE(QDir().mkpath(out));
    QDir(ExportRecord::folder()).removeRecursively();
    // The user's files, among them one named like a temporary, that no export of ours wrote.
    for (const char* name : {"clip.mp4", ".holiday.mp4.part", ".killed.mp4.part.part-1-0", "notes.txt"})
        touch(out + "/" + name);

    const QString killed = out + "/.killed.mp4.part";
    const pid_t victim = exportingChild(killed, false);
    ASSERT_GT(victim, 0);
    const QString killedSibling = killed + ".part-" + QString::number(victim) + "-0";
    ASSERT_TRUE(QFileInfo::exists(killed));
    ASSERT_TRUE(QFileInfo::exists(killedSibling));
    killAndReap(victim);

    // An id reused by another program does not keep an export of ours alive.
    const QString reused = out + "/.reused.mp4.part";
    const pid_t other = exportingChild(reused, true);
    ASSERT_GT(other, 0);

    // This process is a running instance: its export's file stays.
    const QString running = out + "/.running.mp4.part";
    {
        ExportRecord record(running);
        ASSERT_FALSE(record.recordPath().isEmpty());
        touch(running);
        EXPECT_EQ(QDir(ExportRecord::folder()).entryList(QDir::Files).size(), 3);

        QStringList removed = ExportRecord::removeStale();
        removed.sort();
        QStringList expected{killed, killedSibling, reused, reused + ".part-" + QString::number(other) + "-0"};
        expected.sort();
        EXPECT_EQ(removed.join('\n'), expected.join('\n'));
        EXPECT_TRUE(QFileInfo::exists(running));
        EXPECT_EQ(QDir(ExportRecord::folder()).entryList(QDir::Files),
                  QStringList{QFileInfo(record.recordPath()).fileName()});
    }
    killAndReap(other);
    EXPECT_TRUE(QDir(ExportRecord::folder()).entryList(QDir::Files).isEmpty()) << "an ended export's note goes with it";
    for (const char* name :
         {"clip.mp4", ".holiday.mp4.part", ".killed.mp4.part.part-1-0", "notes.txt", ".running.mp4.part"})
        EXPECT_TRUE(QFileInfo::exists(out + "/" + name)) << name;
    EXPECT_TRUE(ExportRecord::removeStale().isEmpty());
    QFile::remove(running);

    // A killed export whose output another running export now writes: the file is the live one's.
    const QString shared = out + "/.shared.mp4.part";
    const pid_t dead = exportingChild(shared, false);
    ASSERT_GT(dead, 0);
    killAndReap(dead);
    {
        ExportRecord record(shared);
        EXPECT_EQ(ExportRecord::removeStale(), QStringList{shared + ".part-" + QString::number(dead) + "-0"});
        EXPECT_TRUE(QFileInfo::exists(shared));
    }
    EXPECT_TRUE(QDir(ExportRecord::folder()).entryList(QDir::Files).isEmpty());
}

// On a mount that keeps locks to its own machine every note looks released. Each names the boot and
// the machine that wrote it: another machine's is left alone; an earlier build's, which names
// neither, is judged by its lock as before.
TEST(ExportRecordTest, AnotherMachinesNoteIsLeftAloneAndAnEarlierBuildsIsJudgedByItsLock) {
    const QString out = QString::fromStdString(vel_testing::scratch("export_hosts"));
    ASSERT_TRUE(QDir().mkpath(out));
    QDir(ExportRecord::folder()).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(ExportRecord::folder()));
    QFile bootFile("/proc/sys/kernel/random/boot_id");
    ASSERT_TRUE(bootFile.open(QIODevice::ReadOnly));
    const QString boot = QString::fromLatin1(bootFile.readAll()).trimmed();
    const QString host = QSysInfo::machineHostName();
    const QString otherBoot = "00000000-0000-4000-8000-000000000000";
    struct Case {
        const char* name;
        QString lines;  // after the temporary's path
        bool removed;
    };
    const Case cases[] = {
        {"earlier build", "", true},
        {"this boot", "\nboot " + boot + "\nhost " + host, true},
        {"earlier boot of this machine", "\nboot " + otherBoot + "\nhost " + host, true},
        {"another machine", "\nboot " + otherBoot + "\nhost " + host + "-elsewhere", false},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString temporary = out + "/." + c.name + ".mp4.part";
        touch(temporary);
        QFile note(ExportRecord::folder() + "/4194305-" + QString::number(n++) + "-0.export");
        ASSERT_TRUE(note.open(QIODevice::WriteOnly));
        note.write((temporary + c.lines + "\n").toUtf8());
    }
    const QStringList removed = ExportRecord::removeStale();
    for (const Case& c : cases) {
        const QString temporary = out + "/." + c.name + ".mp4.part";
        EXPECT_EQ(removed.contains(temporary), c.removed) << c.name;
        EXPECT_EQ(QFileInfo::exists(temporary), !c.removed) << c.name;
    }
    EXPECT_EQ(QDir(ExportRecord::folder()).entryList(QDir::Files), QStringList{"4194305-3-0.export"});
}

// An export of another instance runs on: started from a copy of the program at another path, it
// holds its note, and the clean-up of this process's start leaves its temporary whole.
TEST(ExportRecordTest, AnExportOfAnInstanceStartedFromAnotherPathIsLeftWhole) {
    const QString out = QString::fromStdString(vel_testing::scratch("export_elsewhere"));
    ASSERT_TRUE(QDir().mkpath(out));
    QDir(ExportRecord::folder()).removeRecursively();
    QTemporaryDir elsewhere;
    const QString copy = elsewhere.filePath("studio_export_holder");
    ASSERT_TRUE(QFile::copy(EXPORT_HOLDER, copy));

    const QString temporary = out + "/.clip.mp4.part";
    QProcess other;
    other.start(copy, {temporary});
    ASSERT_TRUE(other.waitForStarted(20000));
    ASSERT_TRUE(other.waitForReadyRead(20000));
    ASSERT_EQ(other.readLine(), "ready\n");
    EXPECT_EQ(QDir(ExportRecord::folder()).entryList(QDir::Files).size(), 1);

    EXPECT_TRUE(ExportRecord::removeStale().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(temporary));
    EXPECT_EQ(QDir(ExportRecord::folder()).entryList(QDir::Files).size(), 1) << "its note stays";

    other.closeWriteChannel();
    ASSERT_TRUE(other.waitForFinished(20000));
    EXPECT_EQ(other.exitCode(), 0);
    QFile written(temporary);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), "the first half, the second half");
    EXPECT_TRUE(QDir(ExportRecord::folder()).entryList(QDir::Files).isEmpty());
}

}  // namespace
