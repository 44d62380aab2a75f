// The footage panel: imports, the next file after a removal, clearing, the context menu, missing
// files, revealing in the file manager and the empty-state placeholder.
#include <gtest/gtest.h>

#include <QAction>
#include <QContextMenuEvent>
#include <QFile>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include "ModalBoxResponder.h"
#include "ProjectFootage.h"
#include "WorkspaceTestSupport.h"
#include "utilities/helpers.h"
#include "utilities/metadata_cache.h"
#include "widgets/common/CustomButton.h"
#include "widgets/footage/FootageListPanel.h"
#include "widgets/footage/FootageListPlaceHolder.h"
#include "widgets/footage/FootageListWidget.h"

namespace {

using studio::FootageListPanel;
using studio::FootageListWidget;
using vel_testing::App;
using vel_testing::KeepGrab;
using vel_testing::MakeCurrent;
using vel_testing::TestWindow;
using vel_testing::WaitFor;

// These paths need not exist: importing, selecting and removing only handle strings. Tests that
// get past the save offer of a double-click use real files, because that step checks the disk.
QStringList FakeFiles(int count) {
    QStringList files;
    for (int i = 0; i < count; ++i) files << QString("/footage/clip%1.mp4").arg(i);
    return files;
}

// Records what would have been revealed; nothing starts.
class RecordingLauncher : public studio::util::DesktopLauncher {
public:
    // Whichever of the two calls below the helper makes, it ends up in the same record, with the
    // local path at its end.
    bool hasFileManager() override { return true; }
    void callFileManager(const QString& method, const QUrl& url) override { calls << method + " " + url.toLocalFile(); }
    bool openUrl(const QUrl& url) override {
        calls << "open " + url.toLocalFile();
        return true;
    }
    QStringList calls;
};

// Each test gets a new window and panel, but the application object with its current file and
// projects is shared. TearDown therefore resets both, or one test's current file would decide
// which removal route the next one takes.
class FootageListPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        panel = new FootageListPanel(&window);
        panel->setGeometry(0, 0, 260, 500);
        window.show();
        // Row positions and mouse events need a laid-out window, so the tests wait until it is on
        // screen. A failed ASSERT in SetUp skips the test body.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        list = panel->listWidget();
    }
    void TearDown() override {
        MakeCurrent(QString());
        App()->projectManager()->removeAllProjects();
    }
    // Replaces the selection; each row must exist, since item() gives null beyond the end.
    void select(const QList<int>& rows) {
        list->clearSelection();
        for (int row : rows) list->item(row)->setSelected(true);
    }
    bool isActive(int row) {
        // QIcon has no comparison of its own, so the rendered pixels are compared at one fixed
        // size.
        return list->item(row)->icon().pixmap(16).toImage() == QIcon(":/base/active_footage").pixmap(16).toImage();
    }
    // Runs the context menu at the row (or below the rows) and gives the texts it offered.
    QStringList menuAt(const QPoint& pos) {
        QStringList texts;
        QMenu* menu = list->contextMenu();
        // The menu's exec blocks until it closes, so the texts are taken as it is about to show.
        // The close is queued with a zero timer, which fires once the menu's own event loop is
        // running. If no menu opens, the slot never runs and the returned list is empty.
        QMetaObject::Connection shown = QObject::connect(menu, &QMenu::aboutToShow, menu, [&] {
            for (QAction* action : menu->actions()) texts << action->text();
            QTimer::singleShot(0, menu, &QMenu::close);
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, pos, list->viewport()->mapToGlobal(pos));
        QApplication::sendEvent(list->viewport(), &event);
        // The slot refers to the local list of texts, so it must be disconnected before this
        // function returns.
        QObject::disconnect(shown);
        return texts;
    }

    TestWindow window;
    FootageListPanel* panel = nullptr;
    FootageListWidget* list = nullptr;
};

TEST_F(FootageListPanelTest, ARepeatedImportAddsNoRowYetPreviews) {
    // isVisibleTo asks about the widget's own shown or hidden state relative to the panel, so the
    // answer does not depend on the window being on screen.
    EXPECT_FALSE(list->isVisibleTo(panel));
    EXPECT_TRUE(panel->placeHolder()->isVisibleTo(panel));
    KeepGrab(panel, "footage_placeholder");
    QSignalSpy previews(panel, &FootageListPanel::previewFile);
    const QStringList files = FakeFiles(3);
    panel->addFootages(files);
    EXPECT_EQ(list->count(), 3);
    EXPECT_TRUE(list->isVisibleTo(panel));
    EXPECT_FALSE(panel->placeHolder()->isVisibleTo(panel));
    EXPECT_EQ(list->item(0)->text(), "clip0.mp4");
    EXPECT_EQ(list->item(0)->data(FootageListWidget::kPathRole).toString(), files[0]);
    EXPECT_EQ(list->item(0)->toolTip(), files[0]);
    EXPECT_TRUE(isActive(0));
    EXPECT_FALSE(isActive(1));

    // The path is already known, so the count stays at three, yet the selection, the mark and the
    // preview all move to the third file.
    panel->addFootages({files[2]});
    EXPECT_EQ(list->count(), 3);
    EXPECT_EQ(panel->selectedFiles(), QStringList{files[2]});
    EXPECT_TRUE(isActive(2));
    EXPECT_FALSE(isActive(0));
    ASSERT_EQ(previews.count(), 2);
    EXPECT_EQ(previews.at(1).at(0).toString(), files[2]);
    KeepGrab(panel, "footage_list");
    // An empty import returns before the signal, so the count of previews stays at two.
    panel->addFootages({});
    EXPECT_EQ(previews.count(), 2);
}

TEST_F(FootageListPanelTest, RemovingThePreviewedFileChoosesTheNextOne) {
    const QStringList files = FakeFiles(5);
    struct Case {
        QList<int> rows;
        bool withAbsent;
        int next;
    };
    // Rows are listed in the order they are given for removal, and next is a row of the original
    // five. The first case takes the file after the block, and the second, ending at the last row,
    // the one before it. In {0, 4} neither neighbour exists, so the last survivor, 3, is taken. In
    // {2, 1} the neighbour of 1 is 2, which goes as well, so 4 is taken. The last case adds a path
    // the list does not hold, which must not count.
    for (const Case& c : {Case{{1, 2}, false, 3}, Case{{3, 4}, false, 2}, Case{{0, 4}, false, 3},
                          Case{{2, 1}, false, 4}, Case{{4}, true, 3}}) {
        SCOPED_TRACE(testing::PrintToString(c.rows));
        // clear() drops the rows but not the recorded paths. Without the removal that follows, the
        // next import would skip the files as already known and add no rows.
        list->clear();
        panel->removeFootages(list->fileList());
        MakeCurrent(QString());
        panel->addFootages(files);
        QStringList removed;
        for (int row : c.rows) removed << files[row];
        if (c.withAbsent) removed.prepend("/footage/absent.mp4");
        // One of the removed files must be the current one, otherwise the removal takes the quiet
        // route and chooses no successor.
        MakeCurrent(files[c.rows.front()]);
        // The spies are created after the import, which sends a preview of its own that must not
        // be counted.
        QSignalSpy previews(panel, &FootageListPanel::previewFile);
        QSignalSpy cleared(panel, &FootageListPanel::footageListCleared);
        EXPECT_TRUE(panel->removeFootages(removed));
        ASSERT_EQ(previews.count(), 1);
        EXPECT_EQ(previews.at(0).at(0).toString(), files[c.next]);
        EXPECT_EQ(cleared.count(), 0);
        EXPECT_EQ(list->count(), 5 - c.rows.size());
        // Checks each remaining row, so a leftover mark on another file fails as well as a missing
        // one.
        for (int row = 0; row < list->count(); ++row)
            EXPECT_EQ(isActive(row), list->item(row)->data(FootageListWidget::kPathRole).toString() == files[c.next]);
    }
}

TEST_F(FootageListPanelTest, RemovingEverythingClearsTheProjectsTheCacheAndShowsThePlaceholder) {
    const QStringList files{vel_testing::Footage("video"), vel_testing::Footage("long")};
    enum Way { RemoveAction, DeleteButton, ClearAction };
    for (Way way : {RemoveAction, DeleteButton, ClearAction}) {
        SCOPED_TRACE(int(way));
        panel->addFootages(files);
        // Holding the old projects keeps their memory in use, so a new project cannot land at the
        // same address and make the pointer comparison below misleading.
        std::vector<std::shared_ptr<studio::ProjectSettings>> before{MakeCurrent(files[0]), MakeCurrent(files[1])};
        // Gives each file a cache entry that can be recognised; after the removal the offset must
        // read back empty.
        for (const QString& file : files) studio::MetadataCache::instance()->setCustomOffset(file, "calibrated");
        QSignalSpy cleared(panel, &FootageListPanel::footageListCleared);
        QSignalSpy previews(panel, &FootageListPanel::previewFile);
        list->selectAll();
        // click() does nothing on a disabled button, so the delete button has to be enabled first.
        panel->setDeleteEnabled(true);
        QAction* clearAll = nullptr;
        // The actions are private to the list, so they are found by their text among its children.
        // For the button round, the action found is not used.
        for (QAction* action : list->actions() + list->findChildren<QAction*>())
            if (action->text() == (way == ClearAction ? "Clear All" : "Remove")) clearAll = action;
        ASSERT_NE(clearAll, nullptr);
        if (way == DeleteButton)
            panel->deleteButton()->click();
        else
            clearAll->trigger();
        // All three ways must report the clearing exactly once and without a preview, since no
        // file is left to show.
        EXPECT_EQ(cleared.count(), 1);
        EXPECT_EQ(previews.count(), 0);
        EXPECT_EQ(list->count(), 0);
        EXPECT_TRUE(list->fileList().isEmpty());
        EXPECT_FALSE(list->isVisibleTo(panel));
        EXPECT_TRUE(panel->placeHolder()->isVisibleTo(panel));
        for (int i = 0; i < files.size(); ++i) {
            EXPECT_TRUE(studio::MetadataCache::instance()->resolveMetadata(files[i]).customOffset.empty());
            EXPECT_NE(App()->projectManager()->getProject(files[i]), before[size_t(i)]);
        }
        // Empties the project manager again, so the next round starts without projects from the
        // lookups above.
        App()->projectManager()->removeAllProjects();
    }
}

TEST_F(FootageListPanelTest, RemovingOtherFilesKeepsTheCacheAndEmitsNothing) {
    const QStringList files{vel_testing::Footage("video"), vel_testing::Footage("long"), vel_testing::Footage("mute")};
    panel->addFootages(files);
    auto project = MakeCurrent(files[1]);
    // The first file is current and is not removed, so the removal below takes the route without a
    // save offer.
    MakeCurrent(files[0]);
    studio::MetadataCache::instance()->setCustomOffset(files[1], "kept");
    QSignalSpy previews(panel, &FootageListPanel::previewFile);
    QSignalSpy cleared(panel, &FootageListPanel::footageListCleared);
    EXPECT_TRUE(panel->removeFootages({files[1], files[2]}));
    EXPECT_EQ(list->fileList(), QStringList{files[0]});
    EXPECT_EQ(window.saveOffers, 0);
    EXPECT_EQ(previews.count() + cleared.count(), 0);
    // The cache entry outlives the removal on this route, while the project, checked next, does
    // not.
    EXPECT_EQ(studio::MetadataCache::instance()->resolveMetadata(files[1]).customOffset, "kept");
    EXPECT_NE(App()->projectManager()->getProject(files[1]), project);
    // The cache is a single shared instance, so the entry is taken out by hand to keep it from
    // reaching other tests.
    studio::MetadataCache::instance()->remove(files[1]);
}

TEST_F(FootageListPanelTest, ACancelledSaveOfferChangesNothing) {
    const QStringList files = FakeFiles(3);
    panel->addFootages(files);
    MakeCurrent(files[1]);
    // Makes the window decline each save offer. The removal of the current file and Clear All must
    // both stop there, before a row, a path or a preview changes.
    window.saveAnswer = false;
    QSignalSpy previews(panel, &FootageListPanel::previewFile);
    EXPECT_FALSE(panel->removeFootages({files[1]}));
    select({0, 1, 2});
    for (QAction* action : list->findChildren<QAction*>())
        if (action->text() == "Clear All") action->trigger();
    EXPECT_EQ(list->count(), 3);
    EXPECT_EQ(list->fileList(), files);
    EXPECT_EQ(previews.count(), 0);
    // One offer for the direct removal and one for Clear All.
    EXPECT_EQ(window.saveOffers, 2);
    // A double-click offers saving too, and stops.
    list->onItemDoubleClicked(list->item(0));
    EXPECT_EQ(window.saveOffers, 3);
    EXPECT_EQ(App()->currentFile(), files[1]);
}

TEST_F(FootageListPanelTest, TheContextMenuFollowsTheSelection) {
    panel->addFootages(FakeFiles(3));
    list->clearSelection();
    // visualItemRect is in viewport coordinates, which is what menuAt expects.
    const QPoint row0 = list->visualItemRect(list->item(0)).center();
    EXPECT_TRUE(menuAt(row0).isEmpty());  // nothing selected
    select({0});
    EXPECT_EQ(menuAt(row0), (QStringList{"Revel in Shell", "File Properties", "Start Export", "Remove", "Clear All"}));
    select({0, 2});
    EXPECT_EQ(menuAt(row0), (QStringList{"Batch Export", "Remove", "Clear All"}));
    // A point 40 pixels under the last row hits no item. Two rows are still selected, so only the
    // position can keep the menu from opening.
    const QPoint below(row0.x(), list->visualItemRect(list->item(2)).bottom() + 40);
    QSignalSpy shown(list->contextMenu(), &QMenu::aboutToShow);
    menuAt(below);
    EXPECT_EQ(shown.count(), 0);
}

TEST_F(FootageListPanelTest, RowActionsReportTheirFiles) {
    const QStringList files = FakeFiles(3);
    panel->addFootages(files);
    list->clearSelection();
    QSignalSpy props(panel, &FootageListPanel::viewProperties);
    QSignalSpy exports(panel, &FootageListPanel::startExportClicked);
    QSignalSpy batches(panel, &FootageListPanel::startBatchExportClicked);
    // With nothing selected, both handlers must stay silent instead of reading the first of an
    // empty list.
    list->onFileProps();
    list->onStartExport();
    EXPECT_EQ(props.count() + exports.count(), 0);
    // With two rows selected, the single-file actions report the first, files[1], and the batch
    // export reports both.
    select({1, 2});
    list->onFileProps();
    list->onStartExport();
    list->onStartBatchExport();
    EXPECT_EQ(props.at(0).at(0).toString(), files[1]);
    EXPECT_EQ(exports.at(0).at(0).toString(), files[1]);
    EXPECT_EQ(batches.at(0).at(0).toStringList(), (QStringList{files[1], files[2]}));

    auto launcher = std::make_shared<RecordingLauncher>();
    auto previous = studio::util::Helpers::setDesktopLauncher(launcher);
    list->onRevelInShell();
    // The earlier launcher goes back before the assertions, because a failed ASSERT leaves the
    // function at once and would keep the recorder installed for later tests.
    studio::util::Helpers::setDesktopLauncher(previous);
    ASSERT_EQ(launcher->calls.size(), 1);
    // Only the end is compared, since the text in front depends on which launcher call was used.
    EXPECT_TRUE(launcher->calls.front().endsWith(files[1])) << launcher->calls.front().toStdString();
}

// A click selects a row; a double-click previews it.
TEST_F(FootageListPanelTest, AClickSelectsARowAndADoubleClickPreviewsIt) {
    // Real files are needed here, as the double-click checks that the path exists before switching
    // to it.
    panel->addFootages({vel_testing::Footage("video"), vel_testing::Footage("long")});
    MakeCurrent(vel_testing::Footage("video"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel->window()));
    QSignalSpy previews(panel, &FootageListPanel::previewFile);
    const QPoint at = list->visualItemRect(list->item(1)).center();
    // A single click must change only the selection: the current file stays the same and no
    // preview is sent.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(list->selectedFiles(), QStringList{vel_testing::Footage("long")});
    EXPECT_EQ(App()->currentFile(), vel_testing::Footage("video"));
    EXPECT_EQ(previews.count(), 0);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(App()->currentFile(), vel_testing::Footage("long"));
}

TEST_F(FootageListPanelTest, AVanishedFileIsReportedOnDoubleClick) {
    const QString path = vel_testing::TempFolder("vanished") + "/gone.mp4";
    // The file exists while it is imported and is deleted afterwards, which leaves a row whose
    // path leads nowhere.
    QFile::copy(vel_testing::Footage("long"), path);
    panel->addFootages({vel_testing::Footage("video"), path});
    MakeCurrent(vel_testing::Footage("video"));
    QFile::remove(path);
    QSignalSpy previews(panel, &FootageListPanel::previewFile);
    vel_testing::ModalBoxResponder responder;
    // Armed before the double-click, because that call is what opens the box.
    responder.arm("OK");
    list->onItemDoubleClicked(list->item(1));
    ASSERT_TRUE(responder.waitAnswered()) << responder.error().toStdString();
    EXPECT_EQ(responder.seen().text, "The file doesn't exist in file system!");
    EXPECT_EQ(responder.seen().informativeText, path);
    EXPECT_EQ(previews.count(), 0);
    // The row of the vanished file stays in the list; only the box reports it.
    EXPECT_EQ(list->count(), 2);
    // An existing file becomes the current one.
    MakeCurrent(path);
    list->onItemDoubleClicked(list->item(0));
    EXPECT_EQ(App()->currentFile(), vel_testing::Footage("video"));
    // The spy has been counting since before the refused double-click, so one entry means that
    // only the second one sent a preview.
    ASSERT_EQ(previews.count(), 1);
    EXPECT_TRUE(isActive(0));
}

TEST_F(FootageListPanelTest, TheDeleteButtonLooksDisabledUntilTheWindowEnablesIt) {
    EXPECT_EQ(panel->deleteButton()->iconBasePath(), ":/panels/delete");
    // Read before the first setDeleteEnabled call, so this is the state the button has right after
    // the panel is built.
    EXPECT_EQ(panel->deleteButton()->iconState(), studio::CustomButton::Disabled);
    panel->setDeleteEnabled(true);
    EXPECT_EQ(panel->deleteButton()->iconState(), studio::CustomButton::Normal);
    EXPECT_TRUE(panel->deleteButton()->isEnabled());
    // Switches back as well, so the test covers both directions and not just the first enabling.
    panel->setDeleteEnabled(false);
    EXPECT_FALSE(panel->deleteButton()->isEnabled());
}

}  // namespace
