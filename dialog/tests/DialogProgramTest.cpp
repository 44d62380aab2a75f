// The settings dialog program as it runs: its translation from the installation folder, and the
// real program started by the media library from a host without Qt, ended without an answer.
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>

#include "ConfirmYellow.h"
#include "QtTestEnvironment.h"
#include "RunProcess.h"
#include "TempDir.h"
#include "XServerWindow.h"

namespace {

namespace fs = std::filesystem;

// An installation folder holding the program, and a home folder.
struct Install {
    // Declared first because the two paths below are built from it, and members are initialised in
    // this order.
    vel_testing::TempDir dir;
    std::string folder = dir.File("install");
    std::string home = dir.File("home");

    // The program is linked in rather than copied, and the translations folder starts empty: a
    // test that wants a translation puts it there before starting the program.
    Install() {
        fs::create_directories(folder + "/translations");
        fs::create_directories(home);
        fs::create_symlink(IMPORTER_DIALOG, folder + "/ImporterDialog");
    }
    // Starts from the test's own environment, so the display settings carry over, and overrides
    // only the folder, home and locale. LC_ALL is set as well as LANG because it outranks the
    // other locale variables. The changed HOME keeps an answer out of the real home folder.
    QProcessEnvironment Env(const QString& locale) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VELMORA_INSTALL_LOCATION", QString::fromStdString(folder));
        env.insert("HOME", QString::fromStdString(home));
        env.insert("LC_ALL", locale);
        env.insert("LANG", locale);
        return env;
    }
    std::string share() const { return home + "/velmora/plugin.share"; }
};

// The first child process of `parent`, waited for until it appears.
long ChildOf(qint64 parent) {
    // Lists the children started by the parent's main thread, as numbers separated by blanks. From
    // "1234 1240 " the result is 1234. If no child appears before the waiting ends, the result is
    // 0, which the caller has to check.
    const QString path = QString("/proc/%1/task/%1/children").arg(parent);
    long child = 0;
    vel_testing::PumpUntil([&] {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return false;
        child = file.readAll().trimmed().split(' ').value(0).toLong();
        return child > 0;
    });
    return child;
}

// Asked for its usage, without a display: it prints it and ends well, with nothing written.
TEST(DialogProgram, AnswersHelpWithItsUsageWithoutADisplay) {
    for (const char* flag : {"--help", "-h"}) {
        SCOPED_TRACE(flag);
        const Install install;
        vel_testing::ProcessOptions options;
        // The xcb platform cannot start without a display, so a program that set up its window
        // system before looking at the flag would fail here instead of printing.
        options.environment = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM=xcb", "HOME=" + install.home};
        options.deadline = std::chrono::seconds(60);
        const vel_testing::ProcessResult run = vel_testing::RunProcess({IMPORTER_DIALOG, flag}, options);
        EXPECT_EQ(run.exitCode, 0) << run.describe();
        // Searching backwards from position 0 can match only at the very start, so 0 means that
        // the output begins with this text.
        EXPECT_EQ(run.out.rfind("usage: ImporterDialog [CASE ", 0), 0u) << run.out;
        EXPECT_NE(run.out.find("Confirm writes the shared"), std::string::npos) << run.out;
        EXPECT_TRUE(fs::is_empty(install.home));
    }
}

TEST(DialogProgram, ShowsTheChineseTranslationOfItsInstallationFolder) {
    Install install;
    const std::string ts = install.dir.File("zh.ts");
    // The temporary stream closes at the end of this statement, so the file is complete before
    // lrelease reads it. The title's translation carries a suffix of the test's own, which shows
    // that the text came from this file.
    std::ofstream(ts) << R"(<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>PremiereDialog</name>
    <message><source>Media Settings</source><translation>媒体设置（测试）</translation></message>
    <message><source>Confirm</source><translation>确认</translation></message>
    <message><source>Cancel</source><translation>取消</translation></message>
</context>
</TS>
)";
    const vel_testing::ProcessResult lrelease =
        vel_testing::RunProcess({LRELEASE, "-silent", ts, "-qm", install.folder + "/translations/zh_plugin.qm"});
    ASSERT_EQ(lrelease.exitCode, 0) << lrelease.describe();

    struct Run {
        QString locale;
        QString title;
        const char* screenshot;
    };
    for (const Run& run : {Run{"zh_CN.UTF-8", QString::fromUtf8("媒体设置（测试）"), "dialog_zh.png"},
                           Run{"C", QStringLiteral("Media Settings"), nullptr}}) {
        SCOPED_TRACE(run.locale.toStdString());
        QProcess program;
        program.setProcessEnvironment(install.Env(run.locale));
        program.start(QString::fromStdString(install.folder + "/ImporterDialog"),
                      {"dive_air", "1", "1", "/clips/a.mp4", "arcx", "1"});
        ASSERT_TRUE(program.waitForStarted());
        vel_testing::XServerWindow window;
        ASSERT_TRUE(window.find(run.title, program.processId()));
        // Drawn once its confirm button shows.
        QImage shot;
        // A window can be found before it has painted, so it is grabbed again until enough yellow
        // shows. The last grab stays in shot and is the one saved below.
        EXPECT_TRUE(vel_testing::PumpUntil([&] {
            shot = window.grab();
            return ConfirmYellowPixels(shot) > 500;
        }));
        if (run.screenshot != nullptr) {
            QDir().mkpath(DIALOG_TEST_OUTPUT);
            EXPECT_TRUE(shot.save(QStringLiteral(DIALOG_TEST_OUTPUT "/") + run.screenshot));
        }
        // Escape rejects a QDialog, so the program ends by itself without Confirm.
        ASSERT_TRUE(window.sendKeys("Escape"));
        ASSERT_TRUE(program.waitForFinished(20000));
        EXPECT_FALSE(fs::exists(install.share()));
    }
}

// The 2 in "dialog=1,2,0" must arrive at the program as "dive_air" and the default camera model 5
// as "arcx". Ended unconfirmed, the host prints the same 1,2,0 it was given.
TEST(DialogProgram, StartedByTheMediaLibraryFromAHostWithoutQtAndEndedUnconfirmed) {
    Install install;
    QProcess host;
    host.setProcessEnvironment(install.Env("C"));
    host.setProcessChannelMode(QProcess::MergedChannels);
    // No file behind the source: the dialog gets the description's defaults and the path.
    host.start(VELMEDIA_HOST,
               {VELMEDIA_LIBRARY, QString::fromStdString("open=" + install.dir.File("none.mp4")), "dialog=1,2,0"});
    ASSERT_TRUE(host.waitForStarted());
    const long dialog = ChildOf(host.processId());
    ASSERT_GT(dialog, 0);
    // The six arguments reached the real program.
    QFile cmdline(QString("/proc/%1/cmdline").arg(dialog));
    vel_testing::XServerWindow window;
    // The window is awaited before the command line is read: between fork and exec a child still
    // shows its parent's arguments.
    ASSERT_TRUE(window.find("Media Settings", dialog));
    ASSERT_TRUE(cmdline.open(QIODevice::ReadOnly));
    const QList<QByteArray> args = cmdline.readAll().split('\0');
    // Each argument ends with a zero byte, so the split leaves an empty item after the last one:
    // the program name and six arguments give eight items.
    ASSERT_GE(args.size(), 7);
    EXPECT_TRUE(args[0].endsWith("/ImporterDialog")) << args[0].toStdString();
    EXPECT_EQ(args.mid(1, 6),
              (QList<QByteArray>{"dive_air", "1", "1", QByteArray::fromStdString(install.dir.File("none.mp4")), "arcx",
                                 "1"}));

    ASSERT_TRUE(window.sendKeys("Escape"));
    ASSERT_TRUE(host.waitForFinished(20000));
    const QString out = QString::fromLocal8Bit(host.readAll());
    EXPECT_EQ(host.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains("dialog options=1,2,0 available=1 video=1 model=5")) << out.toStdString();
    EXPECT_FALSE(fs::exists(install.share()));
}

}  // namespace
