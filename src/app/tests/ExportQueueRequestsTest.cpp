// The checks before a task is made: destinations taken twice, refused exports, and the records a
// batch fills for each file it keeps.
#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QTranslator>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <sys/mount.h>

#include "ExportQueueFixture.h"
#include "ReadOnlyFolder.h"
#include "extra_info/serializer/metadata_keys.h"
#include "footage/RawDng.h"
#include "utilities/helpers.h"
#include "utilities/metadata_cache.h"
#include "utilities/path_resolver.h"

namespace vel_testing {
namespace {

using studio::VelmoraStudio;

// A file of ffmpeg's test pattern: no camera, no offset.
QString makePlain(const QString& path, const QString& size, bool video) {
    // The final "1" serves both forms: after "-t" it is one second of video, ten frames at r=10,
    // and after "-frames:v" it is a single picture. The path's extension picks the output format.
    const std::vector<std::string> command = {"ffmpeg",
                                              "-v",
                                              "error",
                                              "-y",
                                              "-f",
                                              "lavfi",
                                              "-i",
                                              ("testsrc=s=" + size + ":r=10").toStdString(),
                                              video ? "-t" : "-frames:v",
                                              "1",
                                              path.toStdString()};
    // Starts at a failing value, so a run that leaves the code unset still fails the check. That
    // check is an EXPECT because an ASSERT can't be used in a function that returns a value; the
    // path comes back even after a failure.
    int code = -1;
    vel_testing::RunProgram(command, &code);
    EXPECT_EQ(code, 0) << path.toStdString();
    return path;
}

// Runs its step when it goes.
struct Undo {
    explicit Undo(std::function<void()> step) : step(std::move(step)) {}
    // The step is called without a test for emptiness, so an Undo must be given a real one. A copy
    // would run the step a second time, which is why the holders below build it in place and share
    // it.
    ~Undo() { step(); }
    std::function<void()> step;
};

// Exports that fail in a Chinese window: the row gives the common cause in Chinese, the system's
// own text after it.
TEST_F(ExportQueueTest, AFailedRowGivesItsCommonCauseInTheWindowsLanguage) {
    // Mounting needs root, so the test skips before it touches the window or the folder.
    if (geteuid() != 0) GTEST_SKIP() << "a full disk and a read-only one are mounted for the test";
    QTranslator chinese;
    ASSERT_TRUE(chinese.load(QString(STUDIO_TRANSLATIONS) + "/zh_studio.qm"));
    showTaskList();
    const std::string out = out_.toStdString();
    struct Case {
        const char* name;
        int number;
        const char* cause;  // the Chinese text before the system's
        // A shared_ptr<void> remembers how to destroy what it was made from, so a ReadOnlyFolder
        // and an Undo fit the same field and still run their own destructors. Null means the fault
        // could not be set up.
        std::function<std::shared_ptr<void>()> make;  // the fault, undone when its holder goes
    };
    const Case cases[] = {
        {"read-only", EROFS, "目标文件夹是只读的（",
         [&] { return std::make_shared<ReadOnlyFolder>(out); }},
        {"no space", ENOSPC, "磁盘空间已满（",
         [&]() -> std::shared_ptr<void> {
             // The tiny file system is mounted over the output folder, so the export runs out of
             // room after 4 KiB while the real disk is untouched. MNT_DETACH lets the unmount
             // succeed even if something there is still open.
             if (::mount("tmpfs", out.c_str(), "tmpfs", 0, "size=4k") != 0) return nullptr;
             return std::make_shared<Undo>([out] { ::umount2(out.c_str(), MNT_DETACH); });
         }},
        {"folder gone", ENOENT, "目标文件夹已不存在（",
         [&]() -> std::shared_ptr<void> {
             // The folder goes after the task was queued for it, so the error comes from the
             // running export. The undo puts an empty folder back.
             QDir(out_).removeRecursively();
             return std::make_shared<Undo>([this] { QDir().mkpath(out_); });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With the pump stopped the new task stays pending until the fault is in place; otherwise
        // it could start, or even finish, in a healthy folder.
        pumpTimer()->stop();
        const QStringList dests = queueBatch({shortClip()});
        ASSERT_EQ(dests.size(), 1);
        {
            // Chinese from here on: the batch dialog answered in English.
            QCoreApplication::installTranslator(&chinese);
            // Held until the end of this block, so the fault covers the whole export and is undone
            // before the next case queues its own task.
            const std::shared_ptr<void> fault = c.make();
            ASSERT_TRUE(fault) << std::strerror(errno);
            pumpTimer()->start();
            const bool ended = waitStatus(dests[0], [](const QString& s) { return s.startsWith("错误："); });
            // The result is kept in a variable so that the translator comes off before the ASSERT
            // can leave the test. The next case's batch dialog is then in English again.
            QCoreApplication::removeTranslator(&chinese);
            ASSERT_TRUE(ended) << statusOf(dests[0]).toStdString();
        }
        // For EROFS with English system messages the row reads "错误：目标文件夹是只读的（Read-only file
        // system）". It is read after the translator is gone, so the text has to be fixed when the
        // task fails, not translated on display.
        const QString expected = QString("错误：") + c.cause + QString::fromLocal8Bit(std::strerror(c.number));
        EXPECT_TRUE(statusOf(dests[0]).startsWith(expected)) << statusOf(dests[0]).toStdString();
        EXPECT_TRUE(statusOf(dests[0]).endsWith("）")) << statusOf(dests[0]).toStdString();
    }
}

TEST_F(ExportQueueTest, ADestinationTwiceIsRenamedWithoutOverwritingAnEarlierFile) {
    showTaskList();
    // Keeps the first task pending, so the later exports collide with a task in the list rather
    // than with a finished file.
    pumpTimer()->stop();
    const QString first = out_ + "/" + QFileInfo(shortClip()).completeBaseName() + ".mp4";
    const QString earlier = studio::util::PathResolver::duplicateFileName(first);
    {
        QFile file(earlier);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("an earlier export");
    }
    auto exportAgain = [&](const QString& answer) {
        // The first click accepts the export settings, the second answers the question about the
        // existing task. The script must exist before the signal is emitted, because the dialogs
        // open and close inside the emit.
        DialogScript script({click("OK"), click(answer)});
        emit window().findChild<studio::FootageListPanel*>()->startExportClicked(shortClip());
        EXPECT_EQ(script.failure(), "");
        return script.seen();
    };
    {
        DialogScript script({click("OK")});
        emit window().findChild<studio::FootageListPanel*>()->startExportClicked(shortClip());
        ASSERT_EQ(script.failure(), "");
    }
    const auto asked = exportAgain("OK");
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].text, "The task already exists! Do you want to export again?");
    EXPECT_EQ(asked[1].title, kApp);
    EXPECT_EQ(asked[1].icon, QMessageBox::Warning);
    EXPECT_EQ(asked[1].buttons, (QStringList{"OK", "Cancel"}));
    EXPECT_TRUE(asked[1].windowModal);
    // Declining must leave the queue as it was: the count of two below is the first task and the
    // one confirmed with OK.
    exportAgain("Cancel");

    const QString renamed = studio::util::PathResolver::duplicateFileName(earlier);
    auto pending = window().pendingExportTasks();
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(pending[0]->destFile, first);
    EXPECT_EQ(pending[1]->destFile, renamed);
    EXPECT_TRUE(renamed.endsWith("(1)(1).mp4"));
    // The suffix goes to the destination alone; the output name stays as the user accepted it.
    EXPECT_EQ(pending[1]->outputName, QFileInfo(first).fileName());

    // Batch renames the same way, asking nothing.
    const QStringList batch = queueBatch({shortClip()});
    ASSERT_EQ(batch.size(), 1);
    EXPECT_EQ(batch[0], studio::util::PathResolver::duplicateFileName(renamed));
    EXPECT_EQ(rows()->rowCount(), 3);

    // Three slots let the renamed tasks run side by side, each writing to its own file.
    studio::WorkspaceSettings::instance()->setMaxExporterThread(3);
    pumpTimer()->start();
    ASSERT_TRUE(waitFinished({first, renamed, batch[0]}));
    QFile file(earlier);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "an earlier export");
}

TEST_F(ExportQueueTest, RefusedExportsShowTheirMessageAndQueueNothing) {
    // At 4:3 and without an offset, this one clip serves two rows: mode 1 refuses it for its
    // aspect ratio, mode 0 for the missing metadata.
    const QString plainVideo = makePlain(folder_->filePath("plain_43.mp4"), "320x240", true);
    struct Row {
        const char* name;
        int previewerMode;
        std::function<void(VelmoraStudio&)> command;
        QString className;
        int icon;
        QString text;
        bool windowModal;
    };
    auto single = [](const QString& file) {
        // The file name is captured by value, since the command runs later, when the string built
        // for the table row is gone.
        return [file](VelmoraStudio& w) { emit w.findChild<studio::FootageListPanel*>()->startExportClicked(file); };
    };
    const Row table[] = {
        {"missing file", 0, single(out_ + "/gone.mp4"), "studio::CustomMessageBox", QMessageBox::Critical,
         "The file doesn't exist in file system!", false},
        {"not 2:1 in screen capture", 1, single(plainVideo), "studio::CustomMessageBox", QMessageBox::Warning,
         "This file doesn't support screen capture\n as its aspect ratio doesn't equal 2:1.", false},
        {"no offset in panorama mode", 0, single(plainVideo), "studio::CustomMessageBox", QMessageBox::Warning,
         "This file can't be exported as it doesn't contain extra metadata!", false},
        {"no current file", 0, [](VelmoraStudio& w) { QMetaObject::invokeMethod(&w, "onExportClicked"); },
         "QMessageBox", QMessageBox::Warning, "No active footage choosed!", true},
        {"empty selection", 0,
         [this](VelmoraStudio& w) {
             // Triggering a disabled action does nothing, so the file actions are enabled first.
             // The list itself still has no selection, which is what the message is about.
             w.setFileActionsEnabled(true, shortClip());
             w.findChild<QAction*>("action_batch_exporting")->trigger();
         },
         "QMessageBox", QMessageBox::Warning, "No active footage choosed", true},
    };
    showTaskList();
    for (const Row& row : table) {
        SCOPED_TRACE(row.name);
        // The mode belongs to the application and outlasts a row, so it is set again for each one.
        app()->setPreviewerMode(row.previewerMode);
        DialogScript script({click("OK")});
        row.command(window());
        ASSERT_EQ(script.failure(), "");
        // Exactly one dialog means that no export dialog follows the refusal.
        ASSERT_EQ(script.seen().size(), 1u);
        const auto& seen = script.seen().front();
        EXPECT_EQ(seen.className, row.className);
        EXPECT_EQ(seen.icon, row.icon);
        EXPECT_EQ(seen.title, kApp);
        EXPECT_EQ(seen.text, row.text);
        // A missing file is named below the message.
        EXPECT_EQ(seen.informativeText, row.icon == QMessageBox::Critical ? out_ + "/gone.mp4" : QString());
        EXPECT_EQ(seen.buttons, QStringList{"OK"});
        EXPECT_EQ(seen.windowModal, row.windowModal);
        EXPECT_TRUE(window().pendingExportTasks().empty());
        EXPECT_EQ(rows()->rowCount(), 0);
    }
}

TEST_F(ExportQueueTest, BatchKeepsFilesWithAnOffsetAndFillsOneRecordPerFile) {
    const QString plainPhoto = makePlain(folder_->filePath("plain.jpg"), "320x160", false);
    const QString plainVideo = makePlain(folder_->filePath("plain_21.mp4"), "320x160", true);
    auto pairConfig = clipConfig("Velmora ARC", 320, 0.5, 10);
    pairConfig.layout = vel_testing::PictureLayout::kPerLens;
    const QString pair = makeClip(pairConfig, folder_->filePath("pair"));
    auto bulletConfig = clipConfig("Velmora ARC", 320, 0.5, 20);
    // This entry alone sets the clip up for the 1920 by 1080 record checked near the end.
    bulletConfig.extraMetadata[extra_info::metadata_key::kSubMediaType] = extra_info::MetadataValue(int32_t(1));
    const QString bullet = makeClip(bulletConfig, folder_->filePath("bullet"));
    const QString photo = makeClip(clipConfig("Velmora 4K", 320, 0.5, 10), folder_->filePath("photo"), true);
    const QString raw = generatedRawPhoto(folder_->filePath("dng"), clipConfig("Velmora Arc2", 320, 0.5, 30));
    ASSERT_FALSE(raw.isEmpty());

    showTaskList();
    // The records are read from the pending list, so no task may leave it before the checks are
    // done.
    pumpTimer()->stop();
    const auto emitBatch = [this](const QStringList& files) {
        emit window().findChild<studio::FootageListPanel*>()->startBatchExportClicked(files);
    };
    {
        DialogScript script({click("OK")});
        emitBatch({plainPhoto, plainVideo});
        ASSERT_EQ(script.failure(), "");
        ASSERT_EQ(script.seen().size(), 1u);
        EXPECT_EQ(script.seen()[0].text, "The files you selected can't be exported and they will be ignored!");
        EXPECT_EQ(script.seen()[0].icon, QMessageBox::Warning);
        EXPECT_EQ(script.seen()[0].title, kApp);
        EXPECT_TRUE(window().pendingExportTasks().empty());
    }
    {
        // A mixed batch shows the warning first and then the batch dialog for what is left. The
        // task queued here stays in the list and becomes pending[0] below.
        DialogScript script({click("OK"), click("OK")});
        emitBatch({shortClip(), plainPhoto});
        ASSERT_EQ(script.failure(), "");
        ASSERT_EQ(script.seen().size(), 2u);
        EXPECT_EQ(script.seen()[0].text, "Some files can't be exported and they will be ignored!");
        EXPECT_EQ(script.seen()[1].className, "studio::BatchExportDialog");
        const auto pending = window().pendingExportTasks();
        ASSERT_EQ(pending.size(), 1u);
        EXPECT_EQ(pending[0]->sourceFile, shortClip());
    }

    // Video and image sizes differ so that a record filled from the wrong setting shows up. They
    // are set before the batch is queued.
    studio::WorkspaceSettings::instance()->setBatchVideoLogoSize(0.25f);
    studio::WorkspaceSettings::instance()->setBatchImageLogoSize(0.4f);
    const QStringList files = {shortClip(), pair, bullet, photo, raw};
    queueBatch(files);
    const auto pending = window().pendingExportTasks();
    // Five files plus the task left from the mixed batch; hence the loop starts at 1 and pairs
    // pending[i] with files[i - 1].
    ASSERT_EQ(pending.size(), 6u);
    const float quarterTurn = float(M_PI / 2);
    for (size_t i = 1; i < pending.size(); ++i) {
        const PersistentExportParam& task = *pending[i];
        const QString source = files[int(i - 1)];
        SCOPED_TRACE(source.toStdString());
        const studio::MediaMetadata meta = studio::MetadataCache::instance()->resolveMetadata(source);
        EXPECT_EQ(task.sourceFile, source);
        EXPECT_EQ(task.offset.toStdString(), meta.offset);
        EXPECT_EQ(task.outputFolder, out_);
        EXPECT_EQ(QFileInfo(task.destFile).path(), out_);
        if (task.isVideo) {
            EXPECT_EQ(task.kind, 3);
            EXPECT_EQ(task.outputName, QFileInfo(source).completeBaseName() + ".mp4");
            EXPECT_TRUE(task.destFile.endsWith(".mp4"));
            EXPECT_EQ(task.bitRate, studio::util::Helpers::getBitRate(source)) << "bit rate 0: the source's";
            EXPECT_GT(task.bitRate, 0);
            // The setting is a fraction of a quarter turn and the record holds radians: 0.25
            // becomes about 0.393, and the images' 0.4 about 0.628.
            EXPECT_FLOAT_EQ(task.logoSize, 0.25f * quarterTurn);
            EXPECT_FALSE(task.captureMode);
            EXPECT_EQ(task.projectionLayout, 1);
        } else {
            EXPECT_FLOAT_EQ(task.logoSize, 0.4f * quarterTurn);
            // A photo keeps its own size with the longer side as the width, even if the metadata
            // gives the sides the other way round.
            EXPECT_EQ(task.width, std::max(meta.width, meta.height));
            EXPECT_EQ(task.height, std::min(meta.width, meta.height));
            EXPECT_GT(task.height, 0);
        }
    }
    const PersistentExportParam& merged = *pending[1];
    EXPECT_EQ(merged.width, 320);
    EXPECT_EQ(merged.height, 160);
    EXPECT_EQ(merged.sourceWidth, 320);
    EXPECT_EQ(merged.sourceHeight, 160);
    EXPECT_TRUE(merged.spherical);
    EXPECT_FLOAT_EQ(merged.frameRate, 30);

    const PersistentExportParam& lenses = *pending[2];
    const studio::MediaMetadata pairMeta = studio::MetadataCache::instance()->resolveMetadata(pair);
    EXPECT_TRUE(studio::util::PathResolver::isMultiStreamFile(pair));
    EXPECT_EQ(lenses.sourceHeight, pairMeta.height);
    // With one stream per lens, the record counts two square pictures side by side: a height of
    // 160 would give 320 by 160. The metadata's width is not used.
    EXPECT_EQ(lenses.sourceWidth, 2 * pairMeta.height);
    EXPECT_EQ(lenses.width, lenses.sourceWidth);
    EXPECT_EQ(lenses.height, lenses.sourceHeight);

    // The sub media type of 1 turns the output into a flat picture of fixed size at 5 frames a
    // second.
    const PersistentExportParam& bulletTime = *pending[3];
    EXPECT_EQ(bulletTime.width, 1920);
    EXPECT_EQ(bulletTime.height, 1080);
    EXPECT_FLOAT_EQ(bulletTime.frameRate, 5);
    EXPECT_FALSE(bulletTime.spherical);

    // The kind follows the source: 0 for the photo that becomes a JPEG, 2 for the raw one that
    // stays a DNG, and 3 for the videos above.
    EXPECT_EQ(pending[4]->kind, 0);
    EXPECT_TRUE(pending[4]->outputName.endsWith(".jpg"));
    EXPECT_FALSE(pending[4]->isVideo);
    EXPECT_EQ(pending[5]->kind, 2);
    EXPECT_TRUE(pending[5]->outputName.endsWith(".dng"));
}

}  // namespace
}  // namespace vel_testing
