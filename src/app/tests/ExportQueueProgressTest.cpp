// The task list as queuing opens it, and the progress on the corner button and the task bar.
#include <gtest/gtest.h>

#include <QAction>
#include <QtTest/QTest>

#include "ExportQueueFixture.h"
#include "app/TaskbarButton.h"
#include "widgets/common/ProgressButton.h"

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

// The list is modal while open; Quit's shortcut still reaches the window and ends both.
TEST_F(ExportQueueTest, CtrlQInTheOpenTaskListQuitsTheProgram) {
    window();
    bool sent = false;
    DialogScript script({{"", [&](QDialog* list) {
                              list->activateWindow();
                              if (!QTest::qWaitForWindowActive(list)) {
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
}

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
