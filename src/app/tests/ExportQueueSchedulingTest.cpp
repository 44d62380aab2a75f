// The queue's pump on real export threads: how many tasks run at once, when each starts, and
// tasks removed from the list while they wait or run.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

#include "ExportQueueFixture.h"
#include "utilities/helpers.h"

namespace vel_testing {
namespace {

TEST_F(ExportQueueTest, WithLimitOneThreeTasksRunOneAfterAnotherEachTheTickAfterTheLastEnd) {
    showTaskList();
    const QStringList dests = queueBatch({shortClip(), shortClip(), shortClip()});
    ASSERT_EQ(dests.size(), 3);
    ASSERT_TRUE(waitFinished(dests)) << statusOf(dests[0]).toStdString() << statusOf(dests[2]).toStdString();
    EXPECT_EQ(mostRunning(), 1);
    for (int i = 1; i < 3; ++i) {
        ASSERT_GE(endHandledTick(dests[i - 1]), 0);
        EXPECT_EQ(startTick(dests[i]), endHandledTick(dests[i - 1]) + 1) << i;
    }
    for (const QString& dest : dests) EXPECT_GT(studio::util::Helpers::fileSizeMB(dest), 0) << dest.toStdString();
}

TEST_F(ExportQueueTest, WithLimitTwoTwoTasksRunAtOnceAndTheThirdTakesTheFirstFreeSlot) {
    studio::WorkspaceSettings::instance()->setMaxExporterThread(2);
    showTaskList();
    const QStringList dests = queueBatch({longClip(), shortClip(), shortClip()});
    ASSERT_EQ(dests.size(), 3);
    ASSERT_TRUE(waitFinished(dests));
    EXPECT_EQ(mostRunning(), 2);
    // One start per tick: the second starts on the tick after the first.
    EXPECT_EQ(startTick(dests[1]), startTick(dests[0]) + 1);
    // The short one's slot goes to the third while the long one still runs.
    EXPECT_EQ(startTick(dests[2]), endHandledTick(dests[1]) + 1);
    EXPECT_LT(startTick(dests[2]), endHandledTick(dests[0]));
}

TEST_F(ExportQueueTest, ALimitRaisedWhileTasksWaitAppliesAtTheNextTick) {
    showTaskList();
    const QStringList dests = queueBatch({longClip(), shortClip(), shortClip()});
    ASSERT_EQ(dests.size(), 3);
    ASSERT_TRUE(vel_testing::PumpUntil([&] { return startTick(dests[0]) >= 0; }));
    const size_t raisedAt = ticks_.size() - 1;
    studio::WorkspaceSettings::instance()->setMaxExporterThread(2);
    ASSERT_TRUE(waitFinished(dests));
    EXPECT_EQ(startTick(dests[1]), int(raisedAt) + 1);
    EXPECT_LT(startTick(dests[1]), endHandledTick(dests[0])) << "the long task was still running";
}

TEST_F(ExportQueueTest, APendingTaskRemovedFromTheListNeverStartsAndUsesUpItsTick) {
    showTaskList();
    pumpTimer()->stop();
    const QStringList dests = queueBatch({shortClip(), shortClip(), shortClip()});
    ASSERT_EQ(dests.size(), 3);
    // The list's delete button on the queued second row: no question.
    tasks()->onDeleteTaskClicked(rows()->index(rowOf(dests[1]), 3));
    EXPECT_EQ(rowOf(dests[1]), -1);
    pumpTimer()->start();
    ASSERT_TRUE(waitFinished({dests[0], dests[2]}));
    EXPECT_EQ(startTick(dests[1]), -1);
    EXPECT_FALSE(QFileInfo::exists(dests[1]));
    // The end of the first is handled, the dropped task takes the next tick, the third the one after.
    EXPECT_EQ(startTick(dests[2]), endHandledTick(dests[0]) + 2);
    EXPECT_EQ(ticks_[size_t(endHandledTick(dests[0]) + 1)].running, QStringList());
}

TEST_F(ExportQueueTest, ARunningTaskRemovedAfterItsFirstProgressEndsCancelledAndTheNextStarts) {
    showTaskList();
    const QStringList dests = queueBatch({longClip(), shortClip()});
    ASSERT_EQ(dests.size(), 2);
    ASSERT_TRUE(waitStatus(dests[0], [](const QString& s) { return s.endsWith('%'); }));
    // What the list tells the window when the user removes the running row.
    emit tasks()->taskDeleted({dests[0]});
    ASSERT_TRUE(waitStatus(dests[0], [](const QString& s) { return !s.endsWith('%'); }));
    EXPECT_EQ(statusOf(dests[0]), "Cancel");
    ASSERT_TRUE(waitFinished({dests[1]}));
    EXPECT_EQ(startTick(dests[1]), endHandledTick(dests[0]) + 1);
}

TEST_F(ExportQueueTest, ARunningTaskRemovedBeforeItsExportEngineExistsStillEndsCancelled) {
    showTaskList();
    const QStringList dests = queueBatch({longClip()});
    ASSERT_EQ(dests.size(), 1);
    // Removed on the very tick that started it, before its thread has made its engine.
    bool removed = false;
    QObject::connect(pumpTimer(), &QTimer::timeout, tasks(), [&] {
        if (removed || !window().runningExportTasks().contains(dests[0])) return;
        removed = true;
        emit tasks()->taskDeleted({dests[0]});
    });
    ASSERT_TRUE(waitStatus(dests[0], [](const QString& s) { return s == "Cancel" || s == "Finished"; }));
    EXPECT_TRUE(removed);
    EXPECT_EQ(statusOf(dests[0]), "Cancel");
}

TEST_F(ExportQueueTest, ADestinationListedAgainWhileItsRemovedRunStillWritesWaitsForThatRunsEnd) {
    showTaskList();
    const QStringList dests = queueBatch({longClip()});
    ASSERT_EQ(dests.size(), 1);
    const QString dest = dests[0];
    ASSERT_TRUE(waitStatus(dest, [](const QString& s) { return s.endsWith('%'); }));
    // No tick from here until the task is listed again: the cancelled run stays in the map.
    pumpTimer()->stop();
    {
        // The user removes the running row, confirming the question.
        DialogScript script({click("OK")});
        tasks()->onDeleteTaskClicked(rows()->index(rowOf(dest), 3));
        ASSERT_EQ(script.failure(), "");
        EXPECT_EQ(rowOf(dest), -1);
    }
    {
        // ... and exports a short clip again under the same name, overwriting the file.
        std::vector<DialogScript::Step> steps = {
            {"", [&](QDialog* dialog) {
                 dialog->findChild<QLineEdit*>("fileName")->setText(QFileInfo(dest).fileName());
                 dialog->findChild<QPushButton*>("videoOkButton")->click();
             }}};
        if (QFileInfo::exists(dest)) steps.push_back(click("OK"));
        DialogScript script(steps);
        emit window().findChild<studio::FootageListPanel*>()->startExportClicked(shortClip());
        ASSERT_EQ(script.failure(), "");
    }
    ASSERT_EQ(window().pendingExportTasks().size(), 1u);
    ASSERT_EQ(window().pendingExportTasks().front()->destFile, dest);
    ASSERT_EQ(window().runningExportTasks(), QStringList{dest});
    QStringList statuses;
    QObject::connect(pumpTimer(), &QTimer::timeout, tasks(), [&] { statuses << statusOf(dest); });
    const size_t relistedAt = ticks_.size();
    pumpTimer()->start();
    ASSERT_TRUE(waitFinished({dest}));
    // The new task waited at the head while the old run was in the map; the old end left its row.
    int oldEnd = -1;
    for (size_t i = relistedAt; i < ticks_.size(); ++i) {
        EXPECT_EQ(ticks_[i].pending, 1) << i;
        if (ticks_[i].running.isEmpty()) {
            oldEnd = int(i);
            break;
        }
    }
    ASSERT_GE(oldEnd, 0);
    EXPECT_EQ(statuses[oldEnd - int(relistedAt)], "queuing");
    ASSERT_LT(size_t(oldEnd + 1), ticks_.size());
    EXPECT_EQ(ticks_[size_t(oldEnd + 1)].running, QStringList{dest});
    EXPECT_NEAR(probeValue(dest, "format", "duration", "").toDouble(), 0.5, 0.15);
}

}  // namespace
}  // namespace vel_testing
