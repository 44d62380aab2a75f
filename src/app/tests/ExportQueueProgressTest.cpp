// The task list as queuing opens it, and the progress on the corner button and the task bar.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QSignalSpy>
#include <QStatusBar>
#include <QWindow>
#include <QtTest/QTest>
#include <algorithm>
#include <functional>
#include <new>

#include "ExportQueueFixture.h"
#include "OpenInWindow.h"
#include "SettledPicture.h"
#include "app/TaskbarButton.h"
#include "editor2/preview2/Previewer2.h"
#include "project/rendering/ProjectPreviewer.h"
#include "project/rendering/ProjectRenderDelegate.h"
#include "widgets/common/ProgressButton.h"
#include "widgets/footage/FootageListPanel.h"
#include "widgets/footage/FootageListWidget.h"
#include "widgets/player/PlayerCanvas.h"
#include "widgets/player/PlayerWidget.h"

// Qt 5.15's record of the window under the mouse (private): ~QWindow leaves it as it is.
extern QWindow* qtMouseWindow __asm__("_ZN22QGuiApplicationPrivate18currentMouseWindowE");

namespace vel_testing {
namespace {

struct PaintCounter : QObject {
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++count;
        return false;
    }
    int count = 0;
};

TEST_F(ExportQueueTest, QueuingOpensTheTaskListModallyAndTasksRunWhileItIsOpen) {
    window();
    ASSERT_FALSE(tasks()->isVisible());
    QString dest;
    bool endedWhileOpen = false;
    DialogScript script({click("OK"), {"", [&](QDialog* list) {
                                           dest = window().pendingExportTasks().empty()
                                                      ? QString()
                                                      : window().pendingExportTasks().front()->destFile;
                                           auto* poll = new QTimer(list);
                                           QObject::connect(poll, &QTimer::timeout, list, [&, list] {
                                               if (statusOf(dest) != "Finished") return;
                                               endedWhileOpen = true;
                                               list->reject();
                                           });
                                           poll->start(20);
                                       }}});
    emit window().findChild<studio::FootageListPanel*>()->startExportClicked(shortClip());
    ASSERT_EQ(script.failure(), "");
    ASSERT_EQ(script.seen().size(), 2u);
    EXPECT_EQ(script.seen()[1].className, "studio::ExportTasksList");
    EXPECT_TRUE(endedWhileOpen);
    EXPECT_FALSE(tasks()->isVisible());

    // The corner button and Export Progress open the list only while it is hidden.
    tasks()->show();
    window().findChild<studio::ProgressButton*>("progressButton")->click();
    window().findChild<QAction*>("action_export_progress")->trigger();
    EXPECT_TRUE(tasks()->isVisible());
    EXPECT_FALSE(tasks()->isModal());
}

// The list is modal while open; Quit's shortcut still reaches the window and ends both. The window
// destroyed afterwards is not left as Qt's window under the mouse, which the next modal box reads.
TEST_F(ExportQueueTest, CtrlQInTheOpenTaskListQuitsTheProgram) {
    // Under the mouse when the list hides, the window is sent an Enter, which comes after its close.
    window().move(QCursor::pos() - window().rect().center());
    ASSERT_TRUE(PumpUntil([&] { return window().frameGeometry().contains(QCursor::pos()); }));
    bool sent = false;
    DialogScript script({{"", [&](QDialog* list) {
                              // The key goes to the active window. Tests beside this one share the
                              // display and take its focus when they like, so the list is made
                              // the application's active window without asking the X server.
                              QApplication::setActiveWindow(list);
                              if (!list->isActiveWindow()) {
                                  ADD_FAILURE() << "the task list did not become active";
                                  list->reject();
                                  return;
                              }
                              QTest::keyClick(list, Qt::Key_Q, Qt::ControlModifier);
                              sent = true;
                              if (list->isVisible()) {
                                  ADD_FAILURE() << "Ctrl+Q left the task list open";
                                  list->reject();
                              }
                          }}});
    window().findChild<QAction*>("action_export_progress")->trigger();
    EXPECT_EQ(script.failure(), "");
    EXPECT_TRUE(sent);
    EXPECT_FALSE(tasks()->isVisible());
    EXPECT_FALSE(window().isVisible());
    // The Enter queued as the list hid comes now, before the window goes.
    QCoreApplication::processEvents();
    QList<QWindow*> windows = window().windowHandle()->findChildren<QWindow*>();
    windows << window().windowHandle();
    window_.reset();
    EXPECT_FALSE(windows.contains(qtMouseWindow));
}

// Held: the player brought back between the exports has not presented its first picture when the
// second export lets it go, as on a loaded machine.
class PausedPreviewTest : public ExportQueueTest, public ::testing::WithParamInterface<bool> {
protected:
    void TearDown() override {
        vel::Previewer2::HoldPreparationsForTesting(false);
        ExportQueueTest::TearDown();
    }
};

// Paused, the preview lets its player go while an export runs and keeps showing its picture; the
// player is back where it was once nothing is left to export, or at once when the user plays.
TEST_P(PausedPreviewTest, APausedPreviewLetsItsPlayerGoWhileAnExportRunsAndComesBackWhereItWas) {
    const bool preparationHeld = GetParam();
    openInWindow(window(), longClip(), true);
    studio::PlayerCanvas* canvas = window().findChild<studio::PlayerWidget*>()->canvas();
    const std::shared_ptr<studio::ProjectPreviewer> previewer = canvas->previewer();
    ASSERT_TRUE(previewer);
    if (canvas->isPlaying()) canvas->onPlayClicked();
    QSignalSpy seeked(canvas, &studio::PlayerCanvas::playerSeekCompleted);
    canvas->onSeekPlayer(2000);
    ASSERT_TRUE(PumpUntil([&] { return seeked.count() > 0 && previewer->delegate->ShownFrameTime() == 2000; }));
    QImage paused;
    ASSERT_TRUE(settledPicture(canvas->renderingWidget(), paused));
    showTaskList();
    auto hasPlayer = [&] { return bool(std::atomic_load(&previewer->player)); };
    auto ended = [](const QString& status) { return status == "Cancel" || status == "Finished"; };

    const QStringList first = queueBatch({longClip()});
    ASSERT_EQ(first.size(), 1);
    ASSERT_TRUE(PumpUntil([&] { return previewer->IsPlayerSuspended(); }));
    EXPECT_FALSE(hasPlayer());
    EXPECT_EQ(canvas->currentTimeMs(), 2000);
    QImage during;
    ASSERT_TRUE(settledPicture(canvas->renderingWidget(), during));
    EXPECT_TRUE(during == paused);
    if (preparationHeld) vel::Previewer2::HoldPreparationsForTesting(true);
    emit tasks()->taskDeleted(first);
    ASSERT_TRUE(waitStatus(first[0], ended));
    ASSERT_TRUE(PumpUntil([&] { return !previewer->IsPlayerSuspended() && hasPlayer(); }));
    EXPECT_FALSE(canvas->isPlaying());
    EXPECT_EQ(canvas->currentTimeMs(), 2000);
    QImage after;
    ASSERT_TRUE(settledPicture(canvas->renderingWidget(), after));
    EXPECT_TRUE(after == paused);

    const QStringList second = queueBatch({longClip()});
    ASSERT_EQ(second.size(), 1);
    ASSERT_TRUE(PumpUntil([&] { return previewer->IsPlayerSuspended(); }));
    vel::Previewer2::HoldPreparationsForTesting(false);
    canvas->onPlayClicked();
    EXPECT_TRUE(hasPlayer());
    EXPECT_TRUE(canvas->isPlaying());
    // It plays on from where it was: neither its position nor the picture shown is ever before.
    int64_t lowest = canvas->currentTimeMs();
    int64_t lowestShown = previewer->delegate->ShownFrameTime();
    ASSERT_TRUE(PumpUntil([&] {
        lowest = std::min(lowest, canvas->currentTimeMs());
        lowestShown = std::min(lowestShown, previewer->delegate->ShownFrameTime());
        return canvas->currentTimeMs() > 2300;
    }));
    EXPECT_GE(lowest, 2000);
    EXPECT_GE(lowestShown, 2000);
    canvas->onPlayClicked();
    emit tasks()->taskDeleted(second);
    ASSERT_TRUE(waitStatus(second[0], ended));
}

// A player that cannot come back after an export (memory taken meanwhile) fails a file that
// opened before: the clip stays listed and the status bar says why, for a start that fails and
// for an allocation that fails.
TEST_F(ExportQueueTest, APlayerThatCannotComeBackAfterAnExportKeepsItsClipListedAndSaysWhy) {
    openInWindow(window(), longClip(), true);
    studio::PlayerCanvas* canvas = window().findChild<studio::PlayerWidget*>()->canvas();
    const std::shared_ptr<studio::ProjectPreviewer> previewer = canvas->previewer();
    ASSERT_TRUE(previewer);
    if (canvas->isPlaying()) canvas->onPlayClicked();
    showTaskList();
    auto* status = window().findChild<QStatusBar*>();
    studio::FootageListWidget* list = window().findChild<studio::FootageListPanel*>()->listWidget();
    struct Reset {
        ~Reset() { studio::ProjectPreviewer::SetResumeFailureForTesting(nullptr); }
    } reset;
    const std::function<bool()> failures[] = {[] { return true; }, []() -> bool { throw std::bad_alloc(); }};
    for (const std::function<bool()>& fail : failures) {
        status->clearMessage();
        const QStringList dests = queueBatch({longClip()});
        ASSERT_EQ(dests.size(), 1);
        ASSERT_TRUE(PumpUntil([&] { return previewer->IsPlayerSuspended(); }));
        studio::ProjectPreviewer::SetResumeFailureForTesting(fail);
        emit tasks()->taskDeleted(dests);
        ASSERT_TRUE(waitStatus(dests[0], [](const QString& s) { return s == "Cancel" || s == "Finished"; }));
        ASSERT_TRUE(PumpUntil([&] { return !status->currentMessage().isEmpty(); }));
        EXPECT_EQ(status->currentMessage(), "Memory ran out: the preview of " + QFileInfo(longClip()).fileName() +
                                                " could not be shown.");
        EXPECT_TRUE(list->fileList().contains(longClip()));
        EXPECT_TRUE(window().isVisible());
        studio::ProjectPreviewer::SetResumeFailureForTesting(nullptr);
        // Chosen again, the clip previews.
        QSignalSpy prepared(canvas, &studio::PlayerCanvas::playerPrepareFinished);
        emit window().findChild<studio::FootageListPanel*>()->previewFile(longClip());
        ASSERT_TRUE(PumpUntil([&] { return prepared.count() > 0; }));
        if (canvas->isPlaying()) canvas->onPlayClicked();
    }
}

INSTANTIATE_TEST_SUITE_P(Preparation, PausedPreviewTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Held" : "Free"; });

TEST_F(ExportQueueTest, ProgressShowsOnTheCornerButtonAndTheTaskBarUntilAllEnded) {
    showTaskList();
    auto* button = window().findChild<studio::ProgressButton*>("progressButton");
    studio::TaskbarButton* taskbar = nullptr;
    for (QObject* child : window().children()) {
        if (auto* found = dynamic_cast<studio::TaskbarButton*>(child)) taskbar = found;
    }
    ASSERT_NE(taskbar, nullptr);
    struct Report {
        int percentage;
        QString text;
        int value;
        bool visible;
    };
    std::vector<Report> reports;
    QObject::connect(tasks(), &studio::ExportTasksList::exportProgressChanged, button, [&](int, int, int percentage) {
        const studio::TaskbarProgress* progress = taskbar->progress();
        reports.push_back({percentage, button->text(), progress->value(), progress->isVisible()});
    });
    // Each repaint of the button recomposes the whole main window, GL preview and all.
    PaintCounter paints(button);
    const QStringList dests = queueBatch({shortClip(), shortClip(), shortClip()});
    ASSERT_TRUE(waitFinished(dests));
    QStringList texts;
    for (const Report& report : reports) {
        if (texts.isEmpty() || texts.last() != report.text) texts << report.text;
        EXPECT_EQ(report.value, report.percentage);
        EXPECT_EQ(report.visible, report.percentage < 100) << report.percentage;
    }
    EXPECT_TRUE(texts.contains("1/3")) << texts.join(' ').toStdString();
    EXPECT_LT(paints.count, int(reports.size()) / 2) << reports.size() << " progress reports";
    EXPECT_EQ(texts.last(), "3/3");
    EXPECT_EQ(button->text(), "3/3");
    EXPECT_EQ(taskbar->progress()->minimum(), 0);
    EXPECT_EQ(taskbar->progress()->maximum(), 100);
    EXPECT_FALSE(taskbar->progress()->isVisible());
    EXPECT_EQ(taskbar->window(), window().windowHandle());
}

}  // namespace
}  // namespace vel_testing
