// Exports that end early: cancelled, failing while writing, or stopped by the window being
// destroyed or closed, and the question about running tasks when the window closes.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <new>

#include "ExportQueueFixture.h"
#include "Media/TextureLoader/RgbaConvertingTextureLoader.h"
#include "Renderer/CpuFisheyeStitcher.h"
#include "widgets/common/TextFit.h"

extern "C" {
#include <libavutil/frame.h>
}

namespace vel_testing {
namespace {

// Every file in the folder, hidden ones too: what an export left behind.
QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

TEST_F(ExportQueueTest, ACancelledTaskLeavesNoFileAndAnEarlierFileUnderItsNameUntouched) {
    showTaskList();
    const QString dest = out_ + "/" + QFileInfo(longClip()).completeBaseName() + ".mp4";
    {
        QFile earlier(dest);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("an earlier export");
    }
    {
        // Exported under the name of the earlier file, confirming the overwrite.
        DialogScript script({{"",
                              [&](QDialog* dialog) {
                                  dialog->findChild<QLineEdit*>("fileName")->setText(QFileInfo(dest).fileName());
                                  dialog->findChild<QPushButton*>("videoOkButton")->click();
                              }},
                             click("OK")});
        emit window().findChild<studio::FootageListPanel*>()->startExportClicked(longClip());
        ASSERT_EQ(script.failure(), "");
    }
    ASSERT_EQ(window().pendingExportTasks().size(), 1u);
    ASSERT_EQ(window().pendingExportTasks().front()->destFile, dest);
    ASSERT_TRUE(waitStatus(dest, [](const QString& s) { return s.endsWith('%'); }));
    // The list shows the file growing, in its row and in the total.
    auto* total = tasks()->findChild<QLabel*>("totalFileSize");
    ASSERT_NE(total, nullptr);
    ASSERT_TRUE(vel_testing::PumpUntil([&] {
        const QString size = rows()->index(rowOf(dest), 1).data().toString();
        return size != "--" && size != "0.00KB" && total->text() != "0.0KB";
    })) << rows()->index(rowOf(dest), 1).data().toString().toStdString()
        << " " << total->text().toStdString();
    ASSERT_TRUE(statusOf(dest).endsWith('%'));
    // While it runs, the destination still holds the earlier file.
    QFile running(dest);
    ASSERT_TRUE(running.open(QIODevice::ReadOnly));
    EXPECT_EQ(running.readAll(), "an earlier export");
    running.close();
    emit tasks()->taskDeleted({dest});
    ASSERT_TRUE(waitStatus(dest, [](const QString& s) { return !s.endsWith('%'); }));
    EXPECT_EQ(statusOf(dest), "Cancel");
    EXPECT_EQ(filesIn(out_), QStringList{QFileInfo(dest).fileName()});
    ASSERT_TRUE(running.open(QIODevice::ReadOnly));
    EXPECT_EQ(running.readAll(), "an earlier export");
}

TEST_F(ExportQueueTest, AnExportThatFailsWhileWritingLeavesNoFile) {
    showTaskList();
    const QStringList dests = queueBatch({longClip()});
    ASSERT_EQ(dests.size(), 1);
    ASSERT_TRUE(waitStatus(dests[0], [](const QString& s) { return s.endsWith('%'); }));
    // The disk fills up: writes past 64 KB fail with EFBIG instead of raising SIGXFSZ.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit full = before;
    full.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
    const bool ended = waitStatus(dests[0], [](const QString& s) { return !s.endsWith('%'); });
    setrlimit(RLIMIT_FSIZE, &before);
    ASSERT_TRUE(ended);
    EXPECT_TRUE(statusOf(dests[0]).startsWith("Error")) << statusOf(dests[0]).toStdString();
    EXPECT_EQ(filesIn(out_), QStringList());
}

// A source cut while it exports (a quarter of the file past where its row stands) gives fewer
// frames than its span: the row ends with an error, not "Finished", and no file is left.
TEST_F(ExportQueueTest, AnExportWhoseSourceIsCutWhileItRunsEndsWithAnErrorAndLeavesNoFile) {
    showTaskList();
    const QString source = folder_->filePath("cut/" + QFileInfo(longClip()).fileName());
    QDir().mkpath(QFileInfo(source).path());
    QFile::remove(source);
    ASSERT_TRUE(QFile::copy(longClip(), source));
    const QStringList dests = queueBatch({source});
    ASSERT_EQ(dests.size(), 1);
    ASSERT_TRUE(waitStatus(dests[0], [](const QString& s) { return s.endsWith('%'); }));
    const int done = statusOf(dests[0]).chopped(1).toDouble();
    QFile file(source);
    ASSERT_TRUE(file.resize(file.size() / 100 * std::min(90, done + 25)));
    ASSERT_TRUE(waitStatus(dests[0], [](const QString& s) { return !s.endsWith('%'); }));
    EXPECT_TRUE(statusOf(dests[0]).startsWith("Error")) << statusOf(dests[0]).toStdString() << " after " << done << "%";
    EXPECT_EQ(filesIn(out_), QStringList());
}

// A picture that fails to reach its texture is never written from what the texture held before:
// its export ends with an error and leaves no file, and the next one of the queue runs.
TEST_F(ExportQueueTest, APictureThatFailsToUploadEndsItsExportWithAnErrorAndNoFile) {
    const QString failing = makeClip(clipConfig("Velmora 4K", 384, 0.5, 30), folder_->filePath("failing"));
    studio::WorkspaceSettings::instance()->setBatchVideoLogoEnabled(true);
    kelrender::SetDeferredUploadFailureForTesting([](const AVFrame& picture) { return picture.width == 384; });
    showTaskList();
    const QStringList dests = queueBatch({failing, shortClip()});
    ASSERT_EQ(dests.size(), 2);
    const bool ended = waitStatus(dests[1], [](const QString& s) { return s == "Finished" || s.startsWith("Error"); });
    kelrender::SetDeferredUploadFailureForTesting(nullptr);
    ASSERT_TRUE(ended);
    EXPECT_TRUE(statusOf(dests[0]).startsWith("Error")) << statusOf(dests[0]).toStdString();
    EXPECT_EQ(statusOf(dests[1]), "Finished");
    EXPECT_EQ(filesIn(out_), QStringList{QFileInfo(dests[1]).fileName()});
}

// Memory that runs out in an export's stitch: stitch threads that cannot start leave the work to
// the others and the export finishes; an allocation that fails ends the row with an error that
// says so, leaves no file, and the studio goes on with the next export.
TEST_F(ExportQueueTest, MemoryThatRunsOutInAnExportsStitchIsAnErrorRowOrASmallerStitch) {
    // Stabilised, the flat stitch is drawn on the CPU.
    studio::WorkspaceSettings::instance()->setBatchVideoStabEnabled(true);
    showTaskList();
    struct Case {
        const char* name;
        std::function<bool(int)> threadStart;
        bool finished;
    };
    const Case cases[] = {
        {"no stitch thread starts", [](int) { return true; }, true},
        {"an allocation fails", [](int) -> bool { throw std::bad_alloc(); }, false},
        {"nothing refused", nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kelrender::CpuFisheyeStitcher::SetThreadStartFailureForTesting(c.threadStart);
        const QStringList dests = queueBatch({shortClip()});
        ASSERT_EQ(dests.size(), 1);
        const bool ended = waitStatus(dests[0], [](const QString& s) { return s == "Finished" || s.startsWith("Error"); });
        kelrender::CpuFisheyeStitcher::SetThreadStartFailureForTesting(nullptr);
        ASSERT_TRUE(ended);
        if (c.finished) {
            EXPECT_EQ(statusOf(dests[0]), "Finished");
            EXPECT_EQ(probeValue(dests[0], "stream", "nb_frames"), "15");
        } else {
            EXPECT_EQ(statusOf(dests[0]), "Error: Memory ran out: the export stopped and nothing was saved.");
            EXPECT_FALSE(QFileInfo::exists(dests[0]));
        }
        for (const QString& name : filesIn(out_)) EXPECT_FALSE(name.startsWith('.')) << name.toStdString();
        QFile::remove(dests[0]);
    }
}

TEST_F(ExportQueueTest, AWindowDestroyedWhileAnExportRunsStopsTheThreadFirst) {
    showTaskList();
    const QStringList dests = queueBatch({longClip()});
    ASSERT_EQ(dests.size(), 1);
    ASSERT_TRUE(vel_testing::PumpUntil([&] { return window().runningExportTasks() == dests; }));
    // A thread object destroyed while its thread runs would end the process here.
    window_.reset();
    // The stopped export leaves nothing under its name or beside it.
    EXPECT_EQ(filesIn(out_), QStringList());
}

// Closing the window while exports run: it asks first, and the answer decides the exports.
TEST_F(ExportQueueTest, ClosingWithTwoRunningExportsAsksAndYesCancelsBothBeforeClosing) {
    studio::WorkspaceSettings::instance()->setMaxExporterThread(2);
    showTaskList();
    const QStringList dests = queueBatch({longClip(), longClip()});
    ASSERT_EQ(dests.size(), 2);
    for (const QString& dest : dests) {
        ASSERT_TRUE(waitStatus(dest, [](const QString& s) { return s.endsWith('%'); }));
    }
    {
        DialogScript script({click("NO")});
        window().close();
        ASSERT_EQ(script.failure(), "");
        ASSERT_EQ(script.seen().size(), 1u);
        const auto& seen = script.seen().front();
        EXPECT_EQ(seen.text, "The project has incomplete running task.\nDo you want to abort?");
        EXPECT_EQ(seen.title, kApp);
        EXPECT_EQ(seen.icon, QMessageBox::Warning);
        EXPECT_EQ(seen.buttons, (QStringList{"Yes", "NO"}));
        EXPECT_TRUE(seen.windowModal);
        EXPECT_GE(seen.width, studio::TextFit::titleWidth(nullptr, kApp));
    }
    {
        // In Chinese the question is short; the box still shows its whole title.
        QTranslator chinese;
        ASSERT_TRUE(chinese.load(QString(STUDIO_TRANSLATIONS) + "/zh_studio.qm"));
        QCoreApplication::installTranslator(&chinese);
        DialogScript script({{QString(), [](QDialog* dialog) {
                                  qobject_cast<QMessageBox*>(dialog)->button(QMessageBox::No)->click();
                              }}});
        window().close();
        QCoreApplication::removeTranslator(&chinese);
        // The language change reaches every widget now, not the next box, whose captions it would reset.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
        ASSERT_EQ(script.failure(), "");
        ASSERT_EQ(script.seen().size(), 1u);
        const auto& seen = script.seen().front();
        EXPECT_NE(seen.text, "The project has incomplete running task.\nDo you want to abort?");
        EXPECT_EQ(seen.title, kApp);
        EXPECT_GE(seen.width, studio::TextFit::titleWidth(nullptr, kApp));
    }
    EXPECT_TRUE(window().isVisible());
    QStringList sorted = dests;
    sorted.sort();
    EXPECT_EQ(window().runningExportTasks(), sorted);
    for (const QString& dest : dests) EXPECT_TRUE(statusOf(dest).endsWith('%')) << statusOf(dest).toStdString();

    {
        DialogScript script({click("Yes")});
        window().close();
        ASSERT_EQ(script.failure(), "");
    }
    EXPECT_FALSE(window().isVisible());
    // Both threads ended inside the question: their ends only wait for the pump.
    for (const QString& dest : dests) {
        EXPECT_TRUE(waitStatus(
            dest, [](const QString& s) { return s == "Cancel"; }, 5000))
            << statusOf(dest).toStdString();
    }
    // Aborted exports leave neither a short file under their names nor a temporary one.
    EXPECT_EQ(filesIn(out_), QStringList());
}

// A signal sent to the process, with the task list open: no question, the export stops, the window closes.
TEST_F(ExportQueueTest, ATerminationSignalStopsTheRunningExportAndClosesLeavingNoFile) {
    showTaskList();
    const QStringList dests = queueBatch({longClip()});
    ASSERT_EQ(dests.size(), 1);
    ASSERT_TRUE(waitStatus(dests.front(), [](const QString& s) { return s.endsWith('%'); }));
    DialogScript script(std::vector<DialogScript::Step>{});
    ASSERT_EQ(std::raise(SIGTERM), 0);
    EXPECT_TRUE(vel_testing::PumpUntil([&] { return !window().isVisible(); }, kExportDeadlineMs));
    EXPECT_EQ(script.failure(), "");
    EXPECT_EQ(app()->quitSignal(), SIGTERM);
    EXPECT_EQ(filesIn(out_), QStringList());
}

TEST_F(ExportQueueTest, ClosingWithOnlyQueuedTasksAsksNothing) {
    showTaskList();
    pumpTimer()->stop();
    ASSERT_EQ(queueBatch({shortClip()}).size(), 1);
    DialogScript script(std::vector<DialogScript::Step>{});
    window().close();
    EXPECT_EQ(script.failure(), "");
    EXPECT_FALSE(window().isVisible());
}

}  // namespace
}  // namespace vel_testing
