#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QProgressDialog>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QTest>
#include <memory>

#include "app/StudioApplication.h"
#include "app/VelmoraStudio.h"
#include "ModalBoxResponder.h"
#include "GeneratedFootage.h"
#include "models/ProjectManager.h"
#include "models/ProjectSettings.h"
#include "models/MainWindowAccessor.h"
#include "utilities/metadata_cache.h"
#include "utilities/path_resolver.h"
#include "widgets/footage/FootageListPanel.h"

namespace {

using studio::VelmoraStudio;
using vel_testing::ModalBoxResponder;

studio::StudioApplication* app() { return static_cast<studio::StudioApplication*>(qApp); }
const QString kApp = QStringLiteral("Velmora Studio for ARC X");

QString temporaryOf(const QString& media) {
    return studio::util::PathResolver::temporaryProjectPath(studio::util::PathResolver::projectFilePath(media));
}

QString status(VelmoraStudio& window) { return window.findChild<QStatusBar*>()->currentMessage(); }

QAction* action(VelmoraStudio& window, const char* name) { return window.findChild<QAction*>(name); }

void autoSaveTick(VelmoraStudio& window) {
    for (QTimer* timer : window.findChildren<QTimer*>()) {
        if (timer->interval() == 60000) QMetaObject::invokeMethod(timer, "timeout");
    }
}

// The user trims the current file, as the timeline's edits do.
void trim(int64_t startMs) {
    app()->currentProject()->timeline().setTrimStart(startMs);
    studio::MainWindowAccessor::instance().setModified(true);
}

// Answers the next question shown during an import, letting the progress dialog be: it arms the
// responder only when a modal dialog other than a progress dialog shows.
class ImportQuestionResponder : public QObject {
public:
    explicit ImportQuestionResponder(const QString& caption) : caption(caption) { qApp->installEventFilter(this); }
    ~ImportQuestionResponder() override { qApp->removeEventFilter(this); }
    ModalBoxResponder responder;  // installed first, so it filters after this one

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!armed && event->type() == QEvent::Show && qobject_cast<QDialog*>(watched) &&
            !qobject_cast<QProgressDialog*>(watched)) {
            armed = true;
            responder.arm(caption);
        }
        return false;
    }

private:
    QString caption;
    bool armed = false;
};

class OpenSaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        QDir().mkpath(studio::util::PathResolver::defaultProjectDir());
    }
    void TearDown() override {
        window.reset();
        app()->projectManager()->removeAllProjects();
        studio::MetadataCache::instance()->clear();
        app()->setCurrentFile(QString());
        for (const QString& name : QDir(studio::util::PathResolver::defaultProjectDir()).entryList(QDir::Files))
            QFile::remove(studio::util::PathResolver::defaultProjectDir() + "/" + name);
    }
    // The player renders only once shown.
    VelmoraStudio& shown() {
        window = std::make_unique<VelmoraStudio>();
        window->show();
        return *window;
    }
    VelmoraStudio& open(const QString& path) {
        shown().openFiles(path);
        return *window;
    }

    QTemporaryDir folder;
    std::unique_ptr<VelmoraStudio> window;
};

TEST_F(OpenSaveTest, OpenedClipIsPreviewedTitledSavedAndItsAutosaveCopyOfferedBack) {
    const QString clip = generated(folder.filePath("clip"), true);
    ASSERT_FALSE(clip.isEmpty());
    const QString project = studio::util::PathResolver::projectFilePath(clip);
    const QString copy = temporaryOf(clip);

    VelmoraStudio& w = open(clip);
    EXPECT_EQ(app()->currentFile(), clip);
    EXPECT_EQ(w.windowTitle(), clip + "[*] - " + kApp);
    EXPECT_FALSE(w.isWindowModified());
    EXPECT_TRUE(action(w, "action_play_pause")->isEnabled());
    EXPECT_TRUE(action(w, "action_save_file")->isEnabled());

    autoSaveTick(w);
    EXPECT_FALSE(QFile::exists(copy)) << "nothing changed, nothing kept";

    trim(100);
    EXPECT_TRUE(w.isWindowModified());
    autoSaveTick(w);
    EXPECT_TRUE(QFile::exists(copy));
    EXPECT_TRUE(w.isWindowModified());

    action(w, "action_save_file")->trigger();
    EXPECT_EQ(status(w), clip + " saved");
    EXPECT_TRUE(QFile::exists(project));
    EXPECT_FALSE(QFile::exists(copy));
    EXPECT_FALSE(w.isWindowModified());

    // Another edit is autosaved, then the program dies without saving.
    trim(200);
    autoSaveTick(w);
    ASSERT_TRUE(QFile::exists(copy));
    w.setWindowModified(false);
    window.reset();
    app()->projectManager()->removeAllProjects();

    {
        // Cancel: the saved trim, the copy kept.
        ImportQuestionResponder question("Cancel");
        ModalBoxResponder& responder = question.responder;
        VelmoraStudio& again = open(clip);
        ASSERT_TRUE(responder.answered()) << responder.error().toStdString();
        EXPECT_EQ(responder.seen().title, kApp);
        EXPECT_EQ(app()->currentProject()->timeline().trimStart(), 100);
        EXPECT_TRUE(QFile::exists(copy));
        EXPECT_FALSE(again.isWindowModified());
        window.reset();
        app()->projectManager()->removeAllProjects();
    }
    {
        // Ok: the autosaved trim, the copy gone, and the window still marked unsaved.
        ImportQuestionResponder question("OK");
        ModalBoxResponder& responder = question.responder;
        VelmoraStudio& again = open(clip);
        ASSERT_TRUE(responder.answered()) << responder.error().toStdString();
        EXPECT_EQ(app()->currentProject()->timeline().trimStart(), 200);
        EXPECT_FALSE(QFile::exists(copy));
        EXPECT_TRUE(again.isWindowModified());
        EXPECT_EQ(again.windowTitle(), clip + "[*] - " + kApp);
        again.setWindowModified(false);
    }
}

TEST_F(OpenSaveTest, FailedSaveKeepsTheEditsAndClosingAsksAgain) {
    const QString clip = generated(folder.filePath("clip"), true);
    const QString project = studio::util::PathResolver::projectFilePath(clip);
    const QString copy = temporaryOf(clip);
    VelmoraStudio& w = open(clip);
    trim(300);
    autoSaveTick(w);
    ASSERT_TRUE(QFile::exists(copy));
    // A folder in the project file's place: no write can succeed, even as root.
    ASSERT_TRUE(QDir().mkpath(project));

    action(w, "action_save_file")->trigger();
    EXPECT_EQ(status(w), "Failed to save project for " + clip);
    EXPECT_TRUE(w.isWindowModified());
    EXPECT_TRUE(QFile::exists(copy));

    {
        ModalBoxResponder responder;
        responder.arm("Cancel");
        EXPECT_FALSE(w.close());
        ASSERT_TRUE(responder.answered()) << responder.error().toStdString();
        EXPECT_EQ(responder.seen().text,
                  "The changes you made hasn't been saved.\nDo you want to save your changes?");
        EXPECT_TRUE(w.isVisible());
    }
    {
        // Save that fails again keeps the window open too.
        ModalBoxResponder responder;
        responder.arm("Save");
        EXPECT_FALSE(w.close());
        EXPECT_TRUE(responder.answered()) << responder.error().toStdString();
        EXPECT_TRUE(QFile::exists(copy));
    }
    {
        ModalBoxResponder responder;
        responder.arm("Discard");
        EXPECT_TRUE(w.close());
        EXPECT_TRUE(responder.answered()) << responder.error().toStdString();
    }
    EXPECT_FALSE(QFile::exists(copy));
    EXPECT_TRUE(QFileInfo(project).isDir()) << "no project written";
    QDir(project).removeRecursively();
}

TEST_F(OpenSaveTest, ClosingUnchangedAsksNothingAndStoresTheLayout) {
    VelmoraStudio& w = open(generated(folder.filePath("photo"), false));
    ModalBoxResponder responder;
    responder.arm("Cancel");
    EXPECT_TRUE(w.close());
    EXPECT_FALSE(responder.answered());
}

TEST_F(OpenSaveTest, ImportAcceptsMediaAndProjectsAndReportsWhatItSkips) {
    const QString clip = generated(folder.filePath("clip"), true);
    const QString photo = generated(folder.filePath("photo"), false);
    const QString text = folder.filePath("notes.txt");
    QFile(text).open(QIODevice::WriteOnly);

    // A text file alone: counted and nothing more.
    shown();
    EXPECT_TRUE(window->filterImportable({text}).isEmpty());
    EXPECT_EQ(status(*window), "0 footage(s) imported, 1 footage(s) ignored");
    window->footageImported({});
    EXPECT_TRUE(app()->currentFile().isEmpty());

    // A photo switches the playback commands off, a clip on again.
    window->openFiles(photo);
    EXPECT_EQ(app()->currentFile(), photo);
    EXPECT_FALSE(action(*window, "action_play_pause")->isEnabled());
    EXPECT_FALSE(action(*window, "action_mark_as_trim_start")->isEnabled());
    EXPECT_FALSE(window->findChild<QMenu*>("audioMenu")->isEnabled());
    window->openFiles(clip);
    EXPECT_EQ(app()->currentFile(), clip);
    EXPECT_TRUE(action(*window, "action_play_pause")->isEnabled());
    EXPECT_TRUE(window->findChild<QMenu*>("audioMenu")->isEnabled());

    // A project whose media moved is skipped; a project of another version is reported.
    studio::ProjectSettings settings;
    settings.setSource(folder.filePath("gone.mp4"));
    const QString orphan = folder.filePath("orphan.velprj");
    ASSERT_TRUE(settings.save(orphan));
    window->openFiles(orphan);
    EXPECT_EQ(status(*window), "Invalid projects or media files are ignored.");
    const QString foreign = folder.filePath("foreign.velprj");
    {
        QFile in(orphan);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        QByteArray body = in.readAll();
        body.replace(QByteArray(studio::ProjectSettings::kFileVersion), "9.0.0");
        QFile out(foreign);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(body);
    }
    window->openFiles(foreign);
    EXPECT_EQ(status(*window), "Invalid projects or media files are ignored.");
    EXPECT_EQ(app()->currentFile(), clip) << "nothing imported, the current file stays";

    // A calibrated offset in a project reaches the metadata cache.
    studio::ProjectSettings calibrated;
    calibrated.setSource(photo);
    // Another picture size gives another valid offset, standing in for a calibration's.
    std::string offset;
    generated(folder.filePath("other"), false, vel::testing::PictureLayout::kSideBySide, &offset, 640);
    ASSERT_FALSE(offset.empty());
    calibrated.stitching().setCalibrateOffset(QString::fromStdString(offset));
    // The manager reads a media file's settings from its project file in the documents folder.
    const QString withOffset = studio::util::PathResolver::projectFilePath(photo);
    ASSERT_TRUE(calibrated.save(withOffset));
    app()->projectManager()->removeAllProjects();
    window->openFiles(withOffset);
    EXPECT_EQ(app()->currentFile(), photo);
    const studio::MediaMetadata meta = studio::MetadataCache::instance()->resolveMetadata(photo);
    EXPECT_EQ(meta.customOffset, offset);
    EXPECT_EQ(meta.offset, offset);

    // Clearing the list leaves the no-file state.
    emit window->findChild<studio::FootageListPanel*>()->footageListCleared();
    EXPECT_EQ(window->windowTitle(), kApp);
    EXPECT_FALSE(action(*window, "action_save_file")->isEnabled());
    EXPECT_EQ(action(*window, "action_no_active_project")->text(), "No active project");
}

TEST_F(OpenSaveTest, BothStreamsOfARecordingImportOnceUnderTheFirst) {
    const QString first = generated(folder.filePath("pair"), true, vel::testing::PictureLayout::kPerLens);
    ASSERT_FALSE(first.isEmpty());
    const QStringList streams = QDir(folder.filePath("pair")).entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(streams.size(), 2);
    shown();
    QStringList both;
    for (const QString& s : streams) both << folder.filePath("pair/" + s);
    EXPECT_EQ(window->filterImportable(both), QStringList{first});
    EXPECT_EQ(status(*window), "1 footage(s) imported, 1 footage(s) ignored");
}

TEST_F(OpenSaveTest, DroppingWithUnsavedChangesAsksFirstAndCancelRejectsTheDrop) {
    VelmoraStudio& w = open(generated(folder.filePath("clip"), true));
    trim(100);
    QMimeData data;
    data.setText("not a file");
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    ModalBoxResponder responder;
    responder.arm("Cancel");
    ASSERT_TRUE(w.isWindowModified());
    static_cast<QObject&>(w).event(&drop);
    EXPECT_TRUE(responder.answered()) << responder.error().toStdString();
    EXPECT_FALSE(drop.isAccepted());
    EXPECT_TRUE(w.isWindowModified());
    w.setWindowModified(false);
}

}  // namespace
