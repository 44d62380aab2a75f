// The menus as they open, snapshots, full screen, the window's keys, loop playback, the log folder
// and the preferences.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>

#include "EditCommandsFixture.h"
#include "ReadOnlyFolder.h"
#include "extra_info/serializer/metadata_keys.h"
#include "models/TimelineQuickWidget.h"
#include "utilities/helpers.h"
#include "utilities/metadata_cache.h"
#include "widgets/common/CustomButton.h"
#include "widgets/docks/StitchingPreferencePanel.h"
#include "widgets/footage/FootageListPanel.h"
#include "widgets/footage/FootageListWidget.h"

namespace vel_testing {
namespace {

namespace key = extra_info::metadata_key;

// One check of a snapshot's timer, as its interval ends.
void tick(QTimer* timer) { QMetaObject::invokeMethod(timer, "timeout"); }

// Answers the save dialog of a snapshot with a path of the test's choice.
class SaveDialogAnswer : public QObject {
public:
    SaveDialogAnswer() { qApp->installEventFilter(this); }
    ~SaveDialogAnswer() override { qApp->removeEventFilter(this); }
    QString path;
    QString caption;
    QString proposed;
    int shown = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* dialog = qobject_cast<QFileDialog*>(watched);
        if (dialog && event->type() == QEvent::Show) {
            ++shown;
            caption = dialog->windowTitle();
            const QStringList chosen = dialog->selectedFiles();
            proposed = chosen.isEmpty() ? QString() : chosen.first();
            QTimer::singleShot(0, dialog, [dialog, this] {
                if (path.isEmpty()) {
                    dialog->reject();
                    return;
                }
                dialog->selectFile(path);
                static_cast<QDialog*>(dialog)->done(QDialog::Accepted);
            });
        }
        return false;
    }
};

TEST_F(EditCommandsTest, MenusRefreshTheirEntriesWhenTheyOpen) {
    const Made clip = make(folder.filePath("clip"), true);
    const Made photo = make(folder.filePath("photo"), false);
    const Made bullet = make(folder.filePath("bullet"), true, [](vel_testing::FootageConfig& c) {
        c.extraMetadata[key::kSubMediaType] = extra_info::MetadataValue(int32_t(1));
    });
    ASSERT_TRUE(studio::MetadataCache::instance()->resolveMetadata(bullet.path).isBulletTime);
    open(photo.path, false);
    open(clip.path, true);
    pause();
    QMenu* editMenu = window->findChild<QMenu*>("editMenu");
    QMenu* fileMenu = window->findChild<QMenu*>("fileMenu");
    QMenu* audioMenu = window->findChild<QMenu*>("audioMenu");

    // The Edit menu: the keyframe entries in mode 1 only; paste with a copied name; copy and
    // delete turned on by a selection and otherwise left as they were.
    struct EditRow {
        int mode;
        bool selected, copied, before;
        bool clear, add, copy, paste, remove;
    };
    const EditRow editRows[] = {
        {0, true, true, true, false, false, false, false, false},
        {1, false, false, false, true, true, false, false, false},
        {1, false, false, true, true, true, true, false, true},
        {1, false, true, false, true, true, false, true, false},
        {1, true, false, false, true, true, true, false, true},
    };
    for (const EditRow& row : editRows) {
        SCOPED_TRACE(QString("mode %1 selected %2 copied %3 before %4")
                         .arg(row.mode)
                         .arg(row.selected)
                         .arg(row.copied)
                         .arg(row.before)
                         .toStdString());
        app()->setPreviewerMode(row.mode);
        app()->setSelectedKeyframe(row.selected ? "point0" : "");
        app()->setCopiedKeyframe(row.copied ? "point0" : "");
        action("action_copy_keyframe")->setEnabled(row.before);
        action("action_delete_keyframe")->setEnabled(row.before);
        emit editMenu->aboutToShow();
        EXPECT_EQ(action("action_clear_all")->isEnabled(), row.clear);
        EXPECT_EQ(action("action_add_keyframe")->isEnabled(), row.add);
        EXPECT_EQ(action("action_copy_keyframe")->isEnabled(), row.copy);
        EXPECT_EQ(action("action_paste_keyframe")->isEnabled(), row.paste);
        EXPECT_EQ(action("action_delete_keyframe")->isEnabled(), row.remove);
    }
    app()->setSelectedKeyframe(QString());

    // The File menu: batch export for a selection of several, export by the mode's rule, save
    // when modified.
    struct FileRow {
        int mode;
        bool bothSelected, modified;
        bool batch, exporting, save;
    };
    const FileRow fileRows[] = {
        {0, false, false, false, true, false},
        {0, true, true, true, true, true},
        {1, false, false, false, true, false},
    };
    for (const FileRow& row : fileRows) {
        SCOPED_TRACE(
            QString("mode %1 both %2 modified %3").arg(row.mode).arg(row.bothSelected).arg(row.modified).toStdString());
        app()->setPreviewerMode(row.mode);
        studio::FootageListWidget* list = window->findChild<studio::FootageListPanel*>()->listWidget();
        list->clearSelection();
        if (row.bothSelected) list->selectAll();
        window->setWindowModified(row.modified);
        emit fileMenu->aboutToShow();
        EXPECT_EQ(action("action_batch_exporting")->isEnabled(), row.batch);
        EXPECT_EQ(action("action_export")->isEnabled(), row.exporting);
        EXPECT_EQ(action("action_save_file")->isEnabled(), row.save);
    }
    window->setWindowModified(false);
    app()->setPreviewerMode(0);

    // The Audio menu's level and mute entries: for plain videos only.
    struct AudioRow {
        QString file;
        bool enabled;
    };
    const AudioRow audioRows[] = {{photo.path, false}, {bullet.path, false}, {clip.path, true}};
    for (const AudioRow& row : audioRows) {
        SCOPED_TRACE(row.file.toStdString());
        app()->setCurrentFile(row.file);
        emit audioMenu->aboutToShow();
        for (const char* name : {"action_level_up", "action_level_down", "action_mute"})
            EXPECT_EQ(action(name)->isEnabled(), row.enabled) << name;
    }
    app()->setCurrentFile(clip.path);
}

TEST_F(EditCommandsTest, SnapshotsAreReportedOnlyOnceTheirNewPictureStands) {
    const Made clip = make(folder.filePath("clip"), true);
    open(clip.path, true);
    pause();
    settledGrab();
    SaveDialogAnswer answer;
    const QString saved = "Screen shot saved successfully";
    const QString failed = "Failed to save screen shot!";

    // Overwriting: the old file counts only once the new picture replaced it.
    const QString old = folder.filePath("old.jpg");
    auto writeOld = [&] {
        QFile file(old);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old");
    };
    writeOld();
    answer.path = old;
    action("action_take_snapshot")->trigger();
    EXPECT_EQ(answer.caption, "Save Screenshot");
    EXPECT_TRUE(answer.proposed.endsWith("_screenshot.jpg")) << answer.proposed.toStdString();
    QList<QTimer*> checks = snapshotChecks();
    ASSERT_EQ(checks.size(), 1);
    ASSERT_TRUE(PumpUntil([&] { return !QImage(old).isNull(); }));
    tick(checks[0]);
    EXPECT_EQ(toasts(), QStringList{saved});
    EXPECT_TRUE(snapshotChecks().isEmpty());
    qDeleteAll(window->findChildren<studio::ToastWidget*>());

    // Two requests at once: each check answers for its own file. The renderer takes one picture
    // at a time, so the second may never be written; it is then reported as failed.
    const QString first = folder.filePath("first.jpg");
    const QString second = folder.filePath("second.jpg");
    answer.path = first;
    action("action_take_snapshot")->trigger();
    answer.path = second;
    emit player()->toolBar()->takeSnapshotClicked();
    ASSERT_EQ(answer.shown, 3);
    checks = snapshotChecks();
    ASSERT_EQ(checks.size(), 2);
    ASSERT_TRUE(PumpUntil([&] { return !QImage(first).isNull(); }));
    for (QTimer* check : checks) {
        for (int i = 0; i < 5 && check->isActive(); ++i) tick(check);
    }
    const QStringList both = toasts();
    ASSERT_EQ(both.size(), 2);
    EXPECT_EQ(both[0], saved);
    if (both[1] == saved) {
        EXPECT_FALSE(QImage(second).isNull());
    } else {
        EXPECT_EQ(both[1], failed);
    }
    EXPECT_TRUE(snapshotChecks().isEmpty());
    qDeleteAll(window->findChildren<studio::ToastWidget*>());

    // No file can be made under a regular file, even as root: the user is told at once where
    // and why, and the check stops.
    QFile blocker(folder.filePath("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    answer.path = folder.filePath("blocker/shot.jpg");
    {
        // Armed once the save dialog is answered: the box follows the render thread's answer.
        action("action_take_snapshot")->trigger();
        ModalBoxResponder box;
        box.arm("OK");
        ASSERT_TRUE(box.waitAnswered(30000)) << box.error().toStdString();
        EXPECT_EQ(box.seen().icon, int(QMessageBox::Warning));
        // The dialog makes its own path of one under a file; it names a folder that is not there.
        EXPECT_TRUE(box.seen().text.startsWith("The snapshot could not be saved to " + folder.path()));
        EXPECT_TRUE(box.seen().text.endsWith(QString(": ") + std::strerror(ENOENT))) << box.seen().text.toStdString();
    }
    EXPECT_TRUE(snapshotChecks().isEmpty());
    EXPECT_TRUE(toasts().isEmpty());

    // A request whose picture never comes (the preview gone) leaves the old file: a failure.
    writeOld();
    answer.path = old;
    canvas()->clear();
    action("action_take_snapshot")->trigger();
    checks = snapshotChecks();
    ASSERT_EQ(checks.size(), 1);
    for (int i = 0; i < 5; ++i) tick(checks[0]);
    EXPECT_EQ(toasts(), QStringList{failed});

    // Cancelling the dialog asks for nothing.
    answer.path.clear();
    action("action_take_snapshot")->trigger();
    EXPECT_TRUE(snapshotChecks().isEmpty());
}

// A clip on a read-only disk: the proposal is a folder that can be written, and a save in the
// clip's own folder is told at once with the folder and the reason.
TEST_F(EditCommandsTest, ASnapshotThatCannotBeSavedSaysWhereAndWhy) {
    const Made clip = make(folder.filePath("clip"), true);
    const QString clipFolder = QFileInfo(clip.path).absolutePath();
    ReadOnlyFolder readOnly(clipFolder.toStdString());
    ASSERT_TRUE(readOnly.error().empty()) << readOnly.error();
    open(clip.path, true);
    pause();
    settledGrab();
    SaveDialogAnswer answer;

    // Cancelled: only the proposal is looked at.
    action("action_take_snapshot")->trigger();
    ASSERT_EQ(answer.shown, 1);
    const QFileInfo proposed(answer.proposed);
    EXPECT_NE(proposed.absolutePath(), clipFolder);
    EXPECT_TRUE(proposed.absolutePath() == QDir::homePath() ||
                proposed.absolutePath() == QStandardPaths::writableLocation(QStandardPaths::PicturesLocation))
        << answer.proposed.toStdString();
    EXPECT_TRUE(proposed.fileName().startsWith(QFileInfo(clip.path).completeBaseName()));
    EXPECT_TRUE(proposed.fileName().endsWith("_screenshot.jpg"));

    answer.path = clipFolder + "/shot.jpg";
    action("action_take_snapshot")->trigger();
    ModalBoxResponder box;
    box.arm("OK");
    ASSERT_TRUE(box.waitAnswered(30000)) << box.error().toStdString();
    EXPECT_EQ(box.seen().title, kApp);
    EXPECT_EQ(box.seen().icon, int(QMessageBox::Warning));
    EXPECT_EQ(box.seen().text.toStdString(), "The snapshot could not be saved to " + clipFolder.toStdString() + ": " +
                                                 std::strerror(geteuid() == 0 ? EROFS : EACCES));
    EXPECT_FALSE(QFile::exists(answer.path));
    EXPECT_TRUE(snapshotChecks().isEmpty());

    // The proposed folder takes the picture.
    answer.path = answer.proposed;
    action("action_take_snapshot")->trigger();
    const QList<QTimer*> checks = snapshotChecks();
    ASSERT_EQ(checks.size(), 1);
    ASSERT_TRUE(PumpUntil([&] { return !QImage(answer.path).isNull(); }));
    tick(checks[0]);
    EXPECT_EQ(toasts(), QStringList{"Screen shot saved successfully"});
    QFile::remove(answer.path);
}

// Records what revealing a folder would open.
class RevealCapture : public studio::util::DesktopLauncher {
public:
    explicit RevealCapture(bool fileManager = true, bool opens = true) : fileManager(fileManager), opens(opens) {}
    bool hasFileManager() override { return fileManager; }
    void callFileManager(const QString& method, const QUrl& url) override { calls << method + " " + url.toLocalFile(); }
    bool openUrl(const QUrl& url) override {
        calls << "open " + url.toLocalFile();
        return opens;
    }
    QStringList calls;
    bool fileManager;
    bool opens;
};

TEST_F(EditCommandsTest, FullScreenKeysLoopLogFolderAndPreferences) {
    const Made clip = make(folder.filePath("clip"), true);
    const Made photo = make(folder.filePath("photo"), false);
    open(photo.path, false);
    open(clip.path, true);
    pause();
    auto* footage = window->findChild<studio::FootageListPanel*>();
    auto* stitching = window->findChild<studio::StitchingPreferencePanel*>();
    QWidget* menuBar = window->findChild<QMenuBar*>();
    QWidget* statusBar = window->findChild<QStatusBar*>();
    studio::CustomButton* fullScreenButton = player()->toolBar()->fullScreenButton();

    // The stitching panel hidden beforehand stays hidden throughout.
    action("action_stitching_panel")->trigger();
    ASSERT_FALSE(stitching->isVisible());
    action("action_full_screen")->trigger();
    EXPECT_TRUE(window->isFullScreen());
    EXPECT_FALSE(footage->isVisible());
    EXPECT_FALSE(timeline()->isVisible());
    EXPECT_FALSE(menuBar->isVisible());
    EXPECT_FALSE(statusBar->isVisible());
    EXPECT_FALSE(action("action_footages_panel")->isChecked());
    EXPECT_FALSE(action("action_timeline_panel")->isChecked());
    EXPECT_EQ(fullScreenButton->iconBasePath(), ":/player/quit_fullscreen");
    // "Fullscreen" only enters.
    action("action_full_screen")->trigger();
    EXPECT_TRUE(window->isFullScreen());
    QTest::keyRelease(window.get(), Qt::Key_Escape);
    EXPECT_FALSE(window->isFullScreen());
    EXPECT_TRUE(footage->isVisible());
    EXPECT_TRUE(timeline()->isVisible());
    EXPECT_FALSE(stitching->isVisible());
    EXPECT_TRUE(menuBar->isVisible());
    EXPECT_TRUE(statusBar->isVisible());
    EXPECT_TRUE(action("action_footages_panel")->isChecked());
    EXPECT_TRUE(action("action_timeline_panel")->isChecked());
    EXPECT_FALSE(action("action_stitching_panel")->isChecked());
    EXPECT_EQ(fullScreenButton->iconBasePath(), ":/player/fullscreen");
    // Escape in a normal window changes nothing; the player's signal toggles.
    QTest::keyRelease(window.get(), Qt::Key_Escape);
    EXPECT_FALSE(window->isFullScreen());
    EXPECT_TRUE(footage->isVisible());
    emit player()->fullScreenMode();
    EXPECT_TRUE(window->isFullScreen());
    emit player()->fullScreenMode();
    EXPECT_FALSE(window->isFullScreen());
    EXPECT_TRUE(timeline()->isVisible());

    // Ctrl+A: the footage list takes the focus with all its entries selected.
    footage->listWidget()->clearSelection();
    QTest::keyRelease(window.get(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(footage->listWidget()->selectedItems().size(), 2);
    EXPECT_EQ(window->focusWidget(), footage);

    // Ctrl+Backspace deletes the selected keyframe; nothing is kept for undoing it.
    keyframes()->addKeyframe(700);
    ASSERT_EQ(keyframeCount(), 1);
    window->setWindowModified(false);
    EXPECT_TRUE(QMetaObject::invokeMethod(window.get(), "onUndo"));
    EXPECT_TRUE(QMetaObject::invokeMethod(window.get(), "onRedo"));
    EXPECT_EQ(keyframeCount(), 1);
    EXPECT_FALSE(window->isWindowModified());
    QTest::keyRelease(window.get(), Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_EQ(keyframeCount(), 0);

    // The loop choice is stored and reaches the preview.
    for (bool loop : {false, true}) {
        action("action_loop_playback")->trigger();
        EXPECT_EQ(action("action_loop_playback")->isChecked(), loop);
        EXPECT_EQ(studio::WorkspaceSettings::instance()->loopPlayback(), loop);
        EXPECT_EQ(canvas()->previewer()->looping.load(), loop);
    }

    // The log folder is revealed.
    const QString logs = QStandardPaths::standardLocations(QStandardPaths::AppLocalDataLocation).first();
    QDir().mkpath(logs);
    auto capture = std::make_shared<RevealCapture>();
    const auto previous = studio::util::Helpers::setDesktopLauncher(capture);
    action("action_log_directory")->trigger();
    studio::util::Helpers::setDesktopLauncher(previous);
    EXPECT_EQ(capture->calls, QStringList{"ShowFolders " + logs});
    // Without a file manager or anything else that opens folders, the user is told where the logs are.
    for (const bool opens : {true, false}) {
        SCOPED_TRACE(opens ? "opened" : "nothing opens folders");
        auto plain = std::make_shared<RevealCapture>(false, opens);
        const auto before = studio::util::Helpers::setDesktopLauncher(plain);
        ModalBoxResponder told;
        told.arm("OK");
        action("action_log_directory")->trigger();
        studio::util::Helpers::setDesktopLauncher(before);
        EXPECT_EQ(plain->calls, QStringList{"open " + logs});
        EXPECT_EQ(told.answered(), !opens);
        if (!opens) {
            EXPECT_EQ(told.seen().text, "The log folder could not be opened, it is at:\n" + logs);
            EXPECT_EQ(told.seen().icon, QMessageBox::Warning);
        }
    }

    // The preferences open on the codec settings.
    ModalBoxResponder responder;
    responder.arm("OK");
    action("action_preference_settings")->trigger();
    EXPECT_TRUE(responder.answered()) << responder.error().toStdString();
    EXPECT_EQ(responder.seen().className, "studio::CodecSettingDialog");
}

TEST_F(EditCommandsTest, LeavingFullScreenGivesBackAMaximizedWindow) {
    const Made clip = make(folder.filePath("clip"), true);
    open(clip.path, true);
    pause();
    // The tests run without a window manager, which would answer a state change by events: the
    // states are read as the window sets them, with no events handled in between.
    for (bool maximized : {true, false}) {
        SCOPED_TRACE(maximized);
        window->setWindowState(maximized ? Qt::WindowMaximized : Qt::WindowNoState);
        ASSERT_EQ(window->isMaximized(), maximized);
        action("action_full_screen")->trigger();
        ASSERT_TRUE(window->isFullScreen());
        QTest::keyRelease(window.get(), Qt::Key_Escape);
        EXPECT_FALSE(window->isFullScreen());
        EXPECT_EQ(window->isMaximized(), maximized);
    }
}

// The timeline's scene items of one name.
QList<QQuickItem*> sceneItems(studio::TimelinePanel* panel, const QString& name) {
    QList<QQuickItem*> found;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        if (!item) return;
        if (item->objectName() == name) found << item;
        for (QQuickItem* child : item->childItems()) walk(child);
    };
    walk(panel->timelineWidget()->quickWidget()->quickWindow()->contentItem());
    return found;
}

// What the screen shows of the visible part of a widget.
QImage onScreen(QWidget* view) {
    QWidget* top = view->window();
    // The display is shared with other test programs: a window of theirs may lie over ours.
    top->raise();
    QCoreApplication::processEvents();
    const QRect visible = view->visibleRegion().boundingRect();
    const QPoint at = view->mapTo(top, visible.topLeft());
    return top->screen()
        ->grabWindow(top->winId(), at.x(), at.y(), visible.width(), visible.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// Whether every pixel of the picture has the colour.
bool allOf(const QImage& picture, QRgb colour) {
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (picture.pixel(x, y) != colour) return false;
        }
    }
    return !picture.isNull();
}

// Ctrl+W on the only clip: the player is empty again, as at a start with no file.
TEST_F(EditCommandsTest, ClosingTheLastFileShowsTheEmptyPlayer) {
    QWidget* view = canvas();
    QImage empty;
    ASSERT_TRUE(PumpUntil([&] {
        empty = onScreen(view);
        return !empty.isNull() && allOf(empty, empty.pixel(0, 0));
    })) << "the player at the start shows one colour";
    const QRgb nothing = empty.pixel(0, 0);
    const Made clip = make(folder.filePath("clip"), true);
    open(clip.path, true);
    pause();
    settledGrab();
    ASSERT_TRUE(PumpUntil([&] { return !allOf(onScreen(view), nothing); })) << "the clip's picture is shown";

    QApplication::setActiveWindow(window.get());
    QTest::keyClick(window.get(), Qt::Key_W, Qt::ControlModifier);
    ASSERT_TRUE(PumpUntil([&] { return listedFootage(*window).isEmpty(); }));
    QImage shown;
    const bool cleared = PumpUntil([&] {
        shown = onScreen(view);
        return allOf(shown, nothing);
    });
    shown.save(folder.filePath("closed.png"));
    folder.setAutoRemove(cleared);
    EXPECT_TRUE(cleared) << "picture in " << folder.path().toStdString();
}

TEST_F(EditCommandsTest, TheTimelineDrawsAClipBoxOnlyForFootageWithALength) {
    const Made clip = make(folder.filePath("clip"), true);
    const Made photo = make(folder.filePath("photo"), false);
    const auto boxShown = [&] {
        const QList<QQuickItem*> parts = sceneItems(timeline(), "trimCover") + sceneItems(timeline(), "trimInHandle") +
                                         sceneItems(timeline(), "trimOutHandle");
        bool shown = false;
        for (QQuickItem* part : parts) shown = shown || part->isVisible();
        return parts.size() == 3 && shown;
    };
    // Where the clip's box stands: yellow on the dark track.
    const auto yellowInTrack = [&] {
        const QImage scene = timeline()->timelineWidget()->quickWidget()->grabFramebuffer();
        int yellow = 0;
        for (int y = 0; y < scene.height(); ++y) {
            for (int x = 0; x < scene.width(); ++x) {
                const QColor c = scene.pixelColor(x, y);
                yellow += c.red() > 180 && c.green() > 150 && c.blue() < 80 ? 1 : 0;
            }
        }
        return yellow;
    };
    open(clip.path, true);
    pause();
    ASSERT_TRUE(PumpUntil([&] { return boxShown() && yellowInTrack() > 100; }));
    open(photo.path, false);
    EXPECT_TRUE(PumpUntil([&] { return !boxShown() && yellowInTrack() == 0; })) << "a still shows a clip box";
    open(clip.path, true);
    ASSERT_TRUE(PumpUntil([&] { return boxShown(); }));
    // Closing every file leaves an empty timeline.
    for (int i = 0; i < 2; ++i) action("action_close_file")->trigger();
    ASSERT_TRUE(window->findChild<studio::FootageListPanel*>()->listWidget()->fileList().isEmpty());
    EXPECT_TRUE(PumpUntil([&] { return !boxShown() && yellowInTrack() == 0; })) << "the closed file's box stays";
}

TEST_F(EditCommandsTest, APausedPreviewShowsWhereItJumpsAndWhatTheArrowKeysDo) {
    const Made clip = make(folder.filePath("clip"), true);
    open(clip.path, true);
    pause();
    // The trim end inside the clip, on a frame of its own.
    setTrims(0, 1.5);
    seek(0);
    // Grabbed as they come: a paused view need not present the same picture again. The moving
    // disc alone differs between the two times.
    studio::RenderingWidget* view = canvas()->renderingWidget();
    const auto differsFrom = [&](const QImage& earlier) {
        return PumpUntil([&] {
            const auto cells = vel_testing::RegionDifference::Compute(earlier, view->grabFramebuffer());
            return !cells.empty() && vel_testing::RegionDifference::Max(cells) > 1.5;
        });
    };
    QImage start;
    ASSERT_TRUE(PumpUntil([&] {
        start = view->grabFramebuffer();
        return qGray(start.pixel(start.width() / 2, start.height() / 2)) > 0;
    }));
    {
        QSignalSpy done(canvas(), &studio::PlayerCanvas::playerSeekCompleted);
        QTest::mouseClick(player()->toolBar()->trimEndButton(), Qt::LeftButton);
        ASSERT_TRUE(PumpUntil([&] { return done.count() > 0; }));
    }
    ASSERT_FALSE(canvas()->isPlaying());
    EXPECT_TRUE(differsFrom(start)) << "the paused view did not show the jump";

    // In capture mode Up and Down move the paused view nearer and farther.
    QTest::mouseClick(window->findChild<QPushButton*>("captureMode"), Qt::LeftButton);
    ASSERT_EQ(app()->previewerMode(), 1);
    ASSERT_TRUE(PumpUntil([&] { return view->interactive; }));
    const kelrender::CameraTransform pose = cameraPose();
    const QImage captured = view->grabFramebuffer();
    for (int i = 0; i < 5; ++i) QTest::keyClick(view, Qt::Key_Down);
    ASSERT_TRUE(PumpUntil([&] { return cameraPose() != pose; }));
    EXPECT_TRUE(differsFrom(captured)) << "the paused view did not follow the keys";
}

}  // namespace
}  // namespace vel_testing
