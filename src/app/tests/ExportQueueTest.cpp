// Export tasks from the main window's commands to files: the checks before a task is made, the
// batch records, the queue and its pump on real export threads, cancelling, progress, and the
// question about running tasks when the window closes.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <sys/resource.h>

#include <csignal>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "GeneratedFootage.h"
#include "StudioState.h"
#include "QtTestEnvironment.h"
#include "TestMedia.h"
#include "app/StudioApplication.h"
#include "app/TaskbarButton.h"
#include "app/VelmoraStudio.h"
#include "extra_info/serializer/metadata_keys.h"
#include "footage/RawDng.h"
#include "models/ProjectManager.h"
#include "models/TimelinePanel.h"
#include "models/TimelineTracksModel.h"
#include "models/TimelineWidget.h"
#include "utilities/WorkspaceSettings.h"
#include "utilities/helpers.h"
#include "utilities/metadata_cache.h"
#include "utilities/path_resolver.h"
#include "widgets/common/ProgressButton.h"
#include "widgets/dialogs/ExportTasksList.h"
#include "widgets/footage/FootageListPanel.h"

// Readable texts in the failure messages.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace {

using studio::VelmoraStudio;

// The cast is unchecked, so the test process must have made its application object as a
// StudioApplication before a test calls this.
studio::StudioApplication* app() { return static_cast<studio::StudioApplication*>(qApp); }
const QString kApp = QStringLiteral("Velmora Studio for ARC X");
// Three minutes. It bounds waitFinished, and waitStatus unless the caller passes its own limit, as
// the closing test does with 5000.
constexpr int kExportDeadlineMs = 180000;

// Answers the modal dialogs a command opens, in their order. A step clicks the button of its
// caption, or hands the dialog to a function that fills it and closes it itself. A dialog beyond
// the script is rejected and counts as a failure.
class DialogScript : public QObject {
public:
    // A set `act` wins over the caption, which is then ignored; such steps leave the caption empty
    // and have to close the dialog themselves, since the filter does nothing more for them.
    struct Step {
        QString caption;
        std::function<void(QDialog*)> act;
    };
    // A copy taken while the dialog is being shown, so a test can check it after the dialog is
    // gone. For a dialog that is not a QMessageBox, icon stays -1 and text stays empty.
    struct Seen {
        QString className;
        int icon = -1;
        QString title;
        QString text;
        QStringList buttons;
        bool windowModal = false;
    };

    // Filtering on the application catches dialogs that a command creates deep inside its own
    // call, without a pointer to them. The script must be alive while the command runs, and two
    // live scripts would both answer the same dialog, so tests keep each one in a scope of its
    // own.
    explicit DialogScript(std::vector<Step> steps) : steps_(std::move(steps)) { qApp->installEventFilter(this); }
    ~DialogScript() override { qApp->removeEventFilter(this); }

    const std::vector<Seen>& seen() const { return seen_; }
    // Ask only after the command has returned. A recorded message comes first; otherwise unused
    // steps are reported, for example "1 of 2 dialogs came" when the second question did not
    // appear. An empty string means that each step met its dialog and no further dialog came.
    QString failure() const {
        if (!failure_.isEmpty()) return failure_;
        if (next_ < steps_.size()) return QStringLiteral("%1 of %2 dialogs came").arg(next_).arg(steps_.size());
        return QString();
    }

protected:
    // Returns false on each path: the filter only watches, and the dialog still gets its show
    // event.
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* dialog = qobject_cast<QDialog*>(watched);
        // The modality test is what keeps a task list opened with show() from using up a step,
        // while the same list run modally counts as a dialog of the script.
        if (event->type() != QEvent::Show || !dialog || !dialog->isWindow() || !dialog->isModal()) return false;
        Seen seen;
        seen.className = QString::fromLatin1(dialog->metaObject()->className());
        seen.title = dialog->windowTitle();
        seen.windowModal = dialog->windowModality() == Qt::WindowModal;
        if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
            seen.icon = box->icon();
            seen.text = box->text();
        }
        for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) {
            // isVisibleTo asks whether the button would show once the dialog does, so the answer
            // holds even while the dialog itself is still on its way to the screen. Buttons
            // without a caption are left out to let tests compare the whole list.
            if (button->isVisibleTo(dialog) && !button->text().isEmpty()) seen.buttons << button->text();
        }
        seen_.push_back(seen);
        // The answer runs later from the event loop, when the dialog may already be deleted; the
        // QPointer is null then and the answer is dropped.
        QPointer<QDialog> target(dialog);
        if (next_ >= steps_.size()) {
            // The dialog is still rejected afterwards: without that its exec() would keep the
            // command, and with it the test, waiting.
            failure_ = QStringLiteral("unexpected dialog %1: %2").arg(seen.className, seen.text);
            QTimer::singleShot(0, this, [target] {
                if (target) target->reject();
            });
            return false;
        }
        // The step is taken when the dialog shows, not when it is answered. A dialog opened from
        // inside `act` therefore gets the following step: clicking videoOkButton in step 0 can
        // bring up the overwrite question, which is answered by step 1 while step 0 is still
        // running.
        const Step step = steps_[next_++];
        // The dialog is being shown: answer once its exec() runs its own event loop.
        QTimer::singleShot(0, this, [this, target, step, buttons = seen.buttons] {
            if (!target) return;
            if (step.act) {
                step.act(target);
                return;
            }
            // Buttons are looked up afresh at answer time. The caption must match exactly, case
            // included: the closing question has "Yes" but "NO".
            for (QAbstractButton* button : target->findChildren<QAbstractButton*>()) {
                if (button->isVisibleTo(target) && button->text() == step.caption) {
                    button->click();
                    return;
                }
            }
            failure_ = QStringLiteral("no button \"%1\" (buttons: %2)").arg(step.caption, buttons.join(", "));
            target->reject();
        });
        return false;
    }

private:
    std::vector<Step> steps_;
    // Index of the step for the next dialog, which is also the number of dialogs that have taken a
    // step so far.
    size_t next_ = 0;
    std::vector<Seen> seen_;
    QString failure_;
};

// The null function sends the step down the path that searches for a button by caption.
DialogScript::Step click(const QString& caption) { return {caption, nullptr}; }

// What the window's queue holds after one pump tick.
struct Tick {
    // Destinations of the exports the window counted as running when the tick was over.
    QStringList running;
    int pending = 0;
};

vel_testing::FootageConfig clipConfig(const std::string& camera, int width, double seconds, int fps) {
    vel_testing::FootageConfig config;
    config.camera = camera;
    config.width = width;
    // Half the width gives the 2:1 picture of a full sphere: a width of 320 makes a 320x160 clip,
    // the size the batch test expects back in its record.
    config.height = width / 2;
    config.duration = seconds;
    config.fps = fps;
    // Silent by default; the trim test turns sound on for its own clips.
    config.audio = false;
    return config;
}

QString makeClip(const vel_testing::FootageConfig& config, const QString& folder, bool photo = false) {
    // The flag is handed on inverted: generatedFrom gets true for a clip and false for a photo.
    return generatedFrom(folder, !photo, config);
}

// A file of ffmpeg's test pattern: no camera, no offset.
QString makePlain(const QString& path, const QString& size, bool video) {
    // The lone "1" near the end belongs to whichever option `video` picks: "-t 1" is one second,
    // ten frames at the pattern's rate of 10, and "-frames:v 1" is a single picture. The extension
    // of the path decides the format, and "-y" replaces a file left from before.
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
    int code = -1;
    vel_testing::RunProgram(command, &code);
    EXPECT_EQ(code, 0) << path.toStdString();
    return path;
}

QString probeValue(const QString& file, const std::string& section, const std::string& entry,
                   const std::string& streams = "v:0") {
    const auto records = vel_testing::Probe(file.toStdString(), section, entry, streams);
    if (records.empty()) return QString();
    const auto found = records.front().find(entry);
    return found == records.front().end() ? QString() : QString::fromStdString(found->second);
}

// Every file in the folder, hidden ones too: what an export left behind.
QStringList filesIn(const QString& folder) {
    // Bare names sorted by name, without folders, so the result compares directly with a list of
    // expected file names.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// Holds one window, made on first use, and a log of what its queue looked like after each pump
// tick. Tests act through the window's own signals, actions and dialogs, then read order and
// overlap of the exports from tick numbers rather than from clock times. Settings a test needs
// from the start can be changed before its first call of window().
class ExportQueueTest : public ::testing::Test {
protected:
    // The folder belongs to the suite, not to a test, because the clips made in it are remembered
    // in function statics and must stay on disk as long as those paths are used.
    static void SetUpTestSuite() { folder_ = new QTemporaryDir; }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }
    // Made on first use: each test runs in a process of its own.
    static const QString& shortClip() {
        // The same path comes back on each call. Queuing it several times still gives separate
        // tasks, because a batch renames a destination that is already listed.
        static const QString clip = makeClip(clipConfig("Velmora 4K", 320, 0.5, 30), folder_->filePath("short"));
        return clip;
    }
    // Long enough to be cancelled or closed on while it runs.
    static const QString& longClip() {
        // 20 seconds at 30 frames a second are 600 frames, against 15 for the short clip; tests
        // about overlap rely on that difference.
        static const QString clip = makeClip(clipConfig("Velmora 4K", 320, 20.0, 30), folder_->filePath("long"));
        return clip;
    }

    void SetUp() override {
        // Each test has its own output folder, emptied first. Several tests compare the whole
        // folder listing, and a file left by an earlier run would break them.
        out_ = folder_->filePath("out_" +
                                 QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        QDir(out_).removeRecursively();
        QDir().mkpath(out_);
        studio::WorkspaceSettings* settings = studio::WorkspaceSettings::instance();
        // Exports go to the last visited folder by default: this is how destinations end up in
        // out_ without a test choosing a folder.
        settings->setLastVisitDir(out_);
        // One export at a time is the starting point; a test that needs more raises the limit
        // itself.
        settings->setMaxExporterThread(1);
        settings->setHardwareEncodingExport(false);
        settings->setBatchVideoStabEnabled(false);
        settings->setBatchVideoLogoEnabled(false);
        settings->setBatchImageLogoEnabled(false);
        app()->setPreviewerMode(0);
    }
    void TearDown() override {
        // The window goes before the state is reset, so it is not left running on settings that
        // have been cleared under it. For a test that has already destroyed its window this is a
        // no-op.
        window_.reset();
        resetStudioState();
    }

    // The window is made, shown and given its tick recorder on the first call; later calls return
    // the same one. After a test resets window_, another call would make a new window.
    VelmoraStudio& window() {
        if (!window_) {
            window_ = std::make_unique<VelmoraStudio>();
            window_->show();
            EXPECT_TRUE(vel_testing::PumpUntil([this] { return window_->isVisible(); }));
            // Ticks are recorded after the pump has run in them.
            QObject::connect(pumpTimer(), &QTimer::timeout, window_.get(), [this] {
                // Qt runs the slots of a signal in the order they were connected, and this one
                // comes after the window's own. A task started in tick i is therefore already
                // listed in ticks_[i].running, and one whose end was handled in tick i is already
                // gone from it.
                ticks_.push_back({window_->runningExportTasks(), int(window_->pendingExportTasks().size())});
            });
        }
        return *window_;
    }
    studio::ExportTasksList* tasks() { return window().findChild<studio::ExportTasksList*>(); }
    // Needs an existing window, since it reads window_ directly; tests call showTaskList() or
    // window() first. Stopping the returned timer freezes the queue: nothing starts and no end is
    // handled until it is started again.
    QTimer* pumpTimer() {
        for (QTimer* timer : window_->findChildren<QTimer*>()) {
            // The pump is recognised by its interval of 500 ms alone. Changing that interval, or
            // giving the window another timer with the same one, means changing this search.
            if (timer->interval() == 500) return timer;
        }
        ADD_FAILURE() << "no export pump";
        return nullptr;
    }
    // Shown beside the window, the task list does not block the commands that queue tasks.
    void showTaskList() {
        tasks()->show();
        ASSERT_TRUE(vel_testing::PumpUntil([this] { return tasks()->isVisible(); }));
    }
    // Columns as the tests use them: 0 is the destination path, 1 the file size, 2 the status, and
    // 3 the cell of the delete button.
    QAbstractItemModel* rows() { return tasks()->findChild<QTableView*>("exportTasksTable")->model(); }
    // Rows move when one is deleted, so the row is searched by path each time instead of being
    // kept; -1 if the path is not listed.
    int rowOf(const QString& dest) {
        for (int row = 0; row < rows()->rowCount(); ++row) {
            if (rows()->index(row, 0).data().toString() == dest) return row;
        }
        return -1;
    }
    QString statusOf(const QString& dest) {
        // The placeholder for a missing row equals no real status and does not end in '%'. A wait
        // for "no longer a percentage" is thus also met by a vanished row, which is why tests
        // compare the exact status afterwards.
        const int row = rowOf(dest);
        return row < 0 ? QStringLiteral("<no row>") : rows()->index(row, 2).data().toString();
    }
    bool waitStatus(const QString& dest, const std::function<bool(const QString&)>& ok, int ms = kExportDeadlineMs) {
        return vel_testing::PumpUntil([&] { return ok(statusOf(dest)); }, ms);
    }
    bool waitFinished(const QStringList& dests) {
        return vel_testing::PumpUntil(
            [&] {
                // The tasks may finish in any order. One that ends as "Cancel" or with an error
                // does not count, so the wait then lasts until the deadline and returns false. An
                // empty list is finished at once.
                for (const QString& dest : dests) {
                    if (statusOf(dest) != "Finished") return false;
                }
                return true;
            },
            kExportDeadlineMs);
    }
    // Queues one batch task per path with the batch dialog's own choices.
    QStringList queueBatch(const QStringList& files) {
        // Expects exactly one dialog. The files must therefore all be exportable, or a question
        // about ignored files comes first, and the task list must already be visible, or it opens
        // modally and counts as an unexpected dialog.
        DialogScript script({click("OK")});
        // New tasks are appended to the queue, so those from this index on are the ones just made.
        // With two tasks already waiting, the first new one is pending[2].
        const int before = int(window().pendingExportTasks().size());
        emit window().findChild<studio::FootageListPanel*>()->startBatchExportClicked(files);
        EXPECT_EQ(script.failure(), "");
        QStringList dests;
        const auto pending = window().pendingExportTasks();
        for (size_t i = size_t(before); i < pending.size(); ++i) dests << pending[i]->destFile;
        return dests;
    }
    // The pump tick at which a destination first and last showed as running.
    int startTick(const QString& dest) const {
        // The result is an index into ticks_, not a time; -1 if the task was not running at the
        // end of a recorded tick.
        for (size_t i = 0; i < ticks_.size(); ++i) {
            if (ticks_[i].running.contains(dest)) return int(i);
        }
        return -1;
    }
    // The first tick after the start that no longer lists the task. A task running in ticks 3 to 7
    // gives 8, the tick in which the pump handled its end. The result is -1 if it has not started
    // or is still running in the last recorded tick.
    int endHandledTick(const QString& dest) const {
        const int start = startTick(dest);
        if (start < 0) return -1;
        for (size_t i = size_t(start); i < ticks_.size(); ++i) {
            if (!ticks_[i].running.contains(dest)) return int(i);
        }
        return -1;
    }
    // The highest number of exports seen together at the end of a tick, which is what the thread
    // limit is checked against.
    int mostRunning() const {
        int most = 0;
        for (const Tick& tick : ticks_) most = std::max(most, int(tick.running.size()));
        return most;
    }

    static QTemporaryDir* folder_;
    QString out_;
    std::unique_ptr<VelmoraStudio> window_;
    // One entry per pump tick since the window was made; ticks while the timer is stopped do not
    // exist, so neighbouring entries can lie far apart in time.
    std::vector<Tick> ticks_;
};

QTemporaryDir* ExportQueueTest::folder_ = nullptr;

TEST_F(ExportQueueTest, WithLimitOneThreeTasksRunOneAfterAnotherEachTheTickAfterTheLastEnd) {
    showTaskList();
    const QStringList dests = queueBatch({shortClip(), shortClip(), shortClip()});
    ASSERT_EQ(dests.size(), 3);
    ASSERT_TRUE(waitFinished(dests)) << statusOf(dests[0]).toStdString() << statusOf(dests[2]).toStdString();
    EXPECT_EQ(mostRunning(), 1);
    for (int i = 1; i < 3; ++i) {
        // Checked before the sum below, where a -1 for "no end seen" would turn into tick 0 and
        // could look like a valid answer.
        ASSERT_GE(endHandledTick(dests[i - 1]), 0);
        // An end handled in tick 8 frees the slot, and the next task starts in tick 9, not in tick
        // 8 itself.
        EXPECT_EQ(startTick(dests[i]), endHandledTick(dests[i - 1]) + 1) << i;
    }
    for (const QString& dest : dests) EXPECT_GT(studio::util::Helpers::fileSizeMB(dest), 0) << dest.toStdString();
}

TEST_F(ExportQueueTest, WithLimitTwoTwoTasksRunAtOnceAndTheThirdTakesTheFirstFreeSlot) {
    studio::WorkspaceSettings::instance()->setMaxExporterThread(2);
    showTaskList();
    // The long clip goes first so that its export outlasts the short one behind it; only then can
    // the third task show which slot it took.
    const QStringList dests = queueBatch({longClip(), shortClip(), shortClip()});
    ASSERT_EQ(dests.size(), 3);
    ASSERT_TRUE(waitFinished(dests));
    EXPECT_EQ(mostRunning(), 2);
    // One start per tick: the second starts on the tick after the first.
    EXPECT_EQ(startTick(dests[1]), startTick(dests[0]) + 1);
    // The short one's slot goes to the third while the long one still runs.
    EXPECT_EQ(startTick(dests[2]), endHandledTick(dests[1]) + 1);
    // Without this the third task could have started after both others had ended, and the tick
    // check above it would not prove that two slots were in use.
    EXPECT_LT(startTick(dests[2]), endHandledTick(dests[0]));
}

TEST_F(ExportQueueTest, ALimitRaisedWhileTasksWaitAppliesAtTheNextTick) {
    showTaskList();
    const QStringList dests = queueBatch({longClip(), shortClip(), shortClip()});
    ASSERT_EQ(dests.size(), 3);
    ASSERT_TRUE(vel_testing::PumpUntil([&] { return startTick(dests[0]) >= 0; }));
    // The last tick recorded so far. No events are handled between here and the new limit, so the
    // next tick, raisedAt + 1, is the first that can see it. The wait above guarantees at least
    // one entry, so the subtraction cannot wrap.
    const size_t raisedAt = ticks_.size() - 1;
    studio::WorkspaceSettings::instance()->setMaxExporterThread(2);
    ASSERT_TRUE(waitFinished(dests));
    EXPECT_EQ(startTick(dests[1]), int(raisedAt) + 1);
    // The second task must overlap the first; if the long export had already ended, the old limit
    // of one would have let the second start too.
    EXPECT_LT(startTick(dests[1]), endHandledTick(dests[0])) << "the long task was still running";
}

TEST_F(ExportQueueTest, APendingTaskRemovedFromTheListNeverStartsAndUsesUpItsTick) {
    showTaskList();
    // With the pump stopped the three tasks stay queued, so the second is certain to be waiting
    // when it is deleted.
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
    // If the first task's end is handled in tick 5, tick 6 is spent on the dropped task and runs
    // nothing, and the third task starts in tick 7.
    EXPECT_EQ(ticks_[size_t(endHandledTick(dests[0]) + 1)].running, QStringList());
}

TEST_F(ExportQueueTest, ARunningTaskRemovedAfterItsFirstProgressEndsCancelledAndTheNextStarts) {
    showTaskList();
    const QStringList dests = queueBatch({longClip(), shortClip()});
    ASSERT_EQ(dests.size(), 2);
    // A percentage in the status shows that the export has started and reported progress.
    ASSERT_TRUE(waitStatus(dests[0], [](const QString& s) { return s.endsWith('%'); }));
    // What the list tells the window when the user removes the running row.
    emit tasks()->taskDeleted({dests[0]});
    ASSERT_TRUE(waitStatus(dests[0], [](const QString& s) { return !s.endsWith('%'); }));
    // Only the signal was emitted, so the row is still in the list and can show how the run ended;
    // the list's own delete button would have removed the row as well.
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
    // Connected after the window's own slot, so it runs in the same timer signal that started the
    // task, before control returns to the event loop. The flag makes sure the removal is sent
    // once.
    QObject::connect(pumpTimer(), &QTimer::timeout, tasks(), [&] {
        if (removed || !window().runningExportTasks().contains(dests[0])) return;
        removed = true;
        emit tasks()->taskDeleted({dests[0]});
    });
    // "Finished" is accepted here so that an export which ignored the cancel fails at the
    // comparison below instead of using up the whole deadline.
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
        // The overwrite question comes only if a file with this name is on disk, so the script
        // gets its second step only in that case; an unused step would count as a failure.
        if (QFileInfo::exists(dest)) steps.push_back(click("OK"));
        DialogScript script(steps);
        // The single export is used because its dialog lets the test type the old name; a batch
        // would pick a new one.
        emit window().findChild<studio::FootageListPanel*>()->startExportClicked(shortClip());
        ASSERT_EQ(script.failure(), "");
    }
    ASSERT_EQ(window().pendingExportTasks().size(), 1u);
    ASSERT_EQ(window().pendingExportTasks().front()->destFile, dest);
    // The same destination is now both waiting and running, the state this test is about.
    ASSERT_EQ(window().runningExportTasks(), QStringList{dest});
    QStringList statuses;
    // One status per tick, read after the pump has run. Together with relistedAt, taken before the
    // timer restarts, statuses[k] belongs to ticks_[relistedAt + k].
    QObject::connect(pumpTimer(), &QTimer::timeout, tasks(), [&] { statuses << statusOf(dest); });
    const size_t relistedAt = ticks_.size();
    pumpTimer()->start();
    ASSERT_TRUE(waitFinished({dest}));
    // The new task waited at the head while the old run was in the map; the old end left its row.
    int oldEnd = -1;
    for (size_t i = relistedAt; i < ticks_.size(); ++i) {
        // Holds up to and including the tick that handles the old run's end: the new task stays in
        // the queue even in that one.
        EXPECT_EQ(ticks_[i].pending, 1) << i;
        if (ticks_[i].running.isEmpty()) {
            oldEnd = int(i);
            break;
        }
    }
    ASSERT_GE(oldEnd, 0);
    // With relistedAt 12 and oldEnd 14 this reads statuses[2]. The cancelled run has just been
    // dropped, and its "Cancel" must not land on the new task's row of the same name.
    EXPECT_EQ(statuses[oldEnd - int(relistedAt)], "queuing");
    ASSERT_LT(size_t(oldEnd + 1), ticks_.size());
    EXPECT_EQ(ticks_[size_t(oldEnd + 1)].running, QStringList{dest});
    // Half a second identifies the short clip; a file from the cancelled run would come from the
    // 20 second one.
    EXPECT_NEAR(probeValue(dest, "format", "duration", "").toDouble(), 0.5, 0.15);
}

TEST_F(ExportQueueTest, ADestinationTwiceIsRenamedWithoutOverwritingAnEarlierFile) {
    showTaskList();
    pumpTimer()->stop();
    const QString first = out_ + "/" + QFileInfo(shortClip()).completeBaseName() + ".mp4";
    // The first name that renaming would try is put on disk beforehand, though no task owns it.
    // Renaming must look at files as well as at the task list.
    const QString earlier = studio::util::PathResolver::duplicateFileName(first);
    {
        QFile file(earlier);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("an earlier export");
    }
    // Two dialogs are expected: the export settings, accepted as they are, and then the question
    // about the task that already exists, answered as the caller says.
    auto exportAgain = [&](const QString& answer) {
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
    // Refusing must leave the queue as it was, which the count of two below confirms.
    exportAgain("Cancel");

    // Renaming goes step by step: with x.mp4 taken by the first task and x(1).mp4 by the file on
    // disk, the result is x(1)(1).mp4.
    const QString renamed = studio::util::PathResolver::duplicateFileName(earlier);
    auto pending = window().pendingExportTasks();
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(pending[0]->destFile, first);
    EXPECT_EQ(pending[1]->destFile, renamed);
    EXPECT_TRUE(renamed.endsWith("(1)(1).mp4"));
    // The output name keeps the name that was asked for; only destFile carries the suffix.
    EXPECT_EQ(pending[1]->outputName, QFileInfo(first).fileName());

    // Batch renames the same way, asking nothing.
    const QStringList batch = queueBatch({shortClip()});
    ASSERT_EQ(batch.size(), 1);
    // The batch continues from the last taken name, so the suffix is added once more to the
    // renamed destination.
    EXPECT_EQ(batch[0], studio::util::PathResolver::duplicateFileName(renamed));
    EXPECT_EQ(rows()->rowCount(), 3);

    // Three slots let the tasks write side by side, so a clash between their names would show in
    // the files.
    studio::WorkspaceSettings::instance()->setMaxExporterThread(3);
    pumpTimer()->start();
    ASSERT_TRUE(waitFinished({first, renamed, batch[0]}));
    QFile file(earlier);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "an earlier export");
}

TEST_F(ExportQueueTest, RefusedExportsShowTheirMessageAndQueueNothing) {
    const QString plainVideo = makePlain(folder_->filePath("plain_43.mp4"), "320x240", true);
    struct Row {
        const char* name;
        // The mode is part of the case: the same 4:3 clip is refused for its shape in mode 1 and
        // for its lacking metadata in mode 0.
        int previewerMode;
        std::function<void(VelmoraStudio&)> command;
        QString className;
        int icon;
        QString text;
        bool windowModal;
    };
    auto single = [](const QString& file) {
        // The path is captured by value, because the command is called long after the argument of
        // `single` is gone.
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
             // The batch action is enabled by hand while no file is selected in the list; a
             // disabled action would ignore trigger() and the refusal could not be reached.
             w.setFileActionsEnabled(true, shortClip());
             w.findChild<QAction*>("action_batch_exporting")->trigger();
         },
         "QMessageBox", QMessageBox::Warning, "No active footage choosed", true},
    };
    showTaskList();
    for (const Row& row : table) {
        SCOPED_TRACE(row.name);
        app()->setPreviewerMode(row.previewerMode);
        DialogScript script({click("OK")});
        row.command(window());
        ASSERT_EQ(script.failure(), "");
        ASSERT_EQ(script.seen().size(), 1u);
        const auto& seen = script.seen().front();
        EXPECT_EQ(seen.className, row.className);
        EXPECT_EQ(seen.icon, row.icon);
        EXPECT_EQ(seen.title, kApp);
        EXPECT_EQ(seen.text, row.text);
        EXPECT_EQ(seen.buttons, QStringList{"OK"});
        EXPECT_EQ(seen.windowModal, row.windowModal);
        // Checked after each row, so a refusal that queued something is reported under its own
        // case name.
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
    bulletConfig.extraMetadata[extra_info::metadata_key::kSubMediaType] = extra_info::MetadataValue(int32_t(1));
    const QString bullet = makeClip(bulletConfig, folder_->filePath("bullet"));
    const QString photo = makeClip(clipConfig("Velmora 4K", 320, 0.5, 10), folder_->filePath("photo"), true);
    vel_testing::FootageGenerator dngSource(clipConfig("Velmora Arc2", 320, 0.5, 30));
    vel_testing::RawDngResult dng;
    std::string error;
    ASSERT_TRUE(vel_testing::MakeRawDngPhoto(dngSource, folder_->filePath("dng").toStdString(), {}, &dng, &error))
        << error;
    const QString raw = QString::fromStdString(dng.dng);

    showTaskList();
    pumpTimer()->stop();
    // Does not answer dialogs itself, unlike queueBatch: the scripts below differ in how many
    // questions they expect.
    const auto emitBatch = [this](const QStringList& files) {
        emit window().findChild<studio::FootageListPanel*>()->startBatchExportClicked(files);
    };
    {
        // With nothing exportable the batch dialog must not open, so the script has a single step.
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
        // One file survives here, so the warning is followed by the batch dialog, and only the
        // good file is queued.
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

    // Set after the first batch, so the sizes apply to the five tasks queued next; the one already
    // waiting is not checked against them.
    studio::WorkspaceSettings::instance()->setBatchVideoLogoSize(0.25f);
    studio::WorkspaceSettings::instance()->setBatchImageLogoSize(0.4f);
    const QStringList files = {shortClip(), pair, bullet, photo, raw};
    queueBatch(files);
    const auto pending = window().pendingExportTasks();
    // One task is left from the mixed batch and five are new. Index 0 is the old one, so the loop
    // starts at 1 and pairs pending[i] with files[i - 1].
    ASSERT_EQ(pending.size(), 6u);
    // The setting is a fraction, the record an angle in radians: 0.25 becomes about 0.393 and 0.4
    // about 0.628.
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
            EXPECT_FLOAT_EQ(task.logoSize, 0.25f * quarterTurn);
            EXPECT_FALSE(task.captureMode);
            EXPECT_EQ(task.projectionLayout, 1);
        } else {
            EXPECT_FLOAT_EQ(task.logoSize, 0.4f * quarterTurn);
            // A photo is exported lying down: the longer side is the width, whichever way round
            // the metadata gives the two.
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
    // Each lens has a stream of its own, so the joined picture is twice as wide as one stream is
    // high: streams 160 high give 320x160.
    EXPECT_EQ(lenses.sourceWidth, 2 * pairMeta.height);
    EXPECT_EQ(lenses.width, lenses.sourceWidth);
    EXPECT_EQ(lenses.height, lenses.sourceHeight);

    const PersistentExportParam& bulletTime = *pending[3];
    // A fixed size, whatever the source has: the clip itself is 320x160.
    EXPECT_EQ(bulletTime.width, 1920);
    EXPECT_EQ(bulletTime.height, 1080);
    // A quarter of the clip's 20 frames a second.
    EXPECT_FLOAT_EQ(bulletTime.frameRate, 5);
    EXPECT_FALSE(bulletTime.spherical);

    // The kinds checked here follow the file: 3 for the videos above, 0 for the photo, 2 for the
    // raw picture, each with its own extension.
    EXPECT_EQ(pending[4]->kind, 0);
    EXPECT_TRUE(pending[4]->outputName.endsWith(".jpg"));
    EXPECT_FALSE(pending[4]->isVideo);
    EXPECT_EQ(pending[5]->kind, 2);
    EXPECT_TRUE(pending[5]->outputName.endsWith(".dng"));
}

TEST_F(ExportQueueTest, QueuingOpensTheTaskListModallyAndTasksRunWhileItIsOpen) {
    // Makes the window but leaves the task list hidden, since only a hidden list is opened by
    // queuing.
    window();
    ASSERT_FALSE(tasks()->isVisible());
    QString dest;
    bool endedWhileOpen = false;
    DialogScript script({click("OK"), {"", [&](QDialog* list) {
                                           // Runs inside the list's modal loop, while the command
                                           // that queued the task has not returned yet.
                                           dest = window().pendingExportTasks().empty()
                                                      ? QString()
                                                      : window().pendingExportTasks().front()->destFile;
                                           auto* poll = new QTimer(list);
                                           QObject::connect(poll, &QTimer::timeout, list, [&, list] {
                                               // Closing the list only after the task has finished
                                               // proves that the pump and the export went on under
                                               // the modal dialog; the rejection then lets the
                                               // command return.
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
    // The list is already open beside the window. Opening it again would make it modal and block
    // here, so the test passes only if both commands leave it alone.
    window().findChild<QAction*>("action_export_progress")->trigger();
    EXPECT_TRUE(tasks()->isVisible());
    EXPECT_FALSE(tasks()->isModal());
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
    // Reads the button and the task bar at each progress signal. This works because the window's
    // own slots were connected earlier and have already updated both.
    QObject::connect(tasks(), &studio::ExportTasksList::exportProgressChanged, button, [&](int, int, int percentage) {
        const studio::TaskbarProgress* progress = taskbar->progress();
        reports.push_back({percentage, button->text(), progress->value(), progress->isVisible()});
    });
    const QStringList dests = queueBatch({shortClip(), shortClip(), shortClip()});
    ASSERT_TRUE(waitFinished(dests));
    QStringList texts;
    for (const Report& report : reports) {
        // Progress arrives many times with the same caption, so repeats in a row are folded into
        // one.
        if (texts.isEmpty() || texts.last() != report.text) texts << report.text;
        EXPECT_EQ(report.value, report.percentage);
        // At 100 percent the task bar entry disappears in the same update, not at some later one.
        EXPECT_EQ(report.visible, report.percentage < 100) << report.percentage;
    }
    // Only one caption in between is demanded, since the number of reports between two ends
    // depends on timing.
    EXPECT_TRUE(texts.contains("1/3")) << texts.join(' ').toStdString();
    EXPECT_EQ(texts.last(), "3/3");
    EXPECT_EQ(button->text(), "3/3");
    EXPECT_EQ(taskbar->progress()->minimum(), 0);
    EXPECT_EQ(taskbar->progress()->maximum(), 100);
    EXPECT_FALSE(taskbar->progress()->isVisible());
    EXPECT_EQ(taskbar->window(), window().windowHandle());
}

TEST_F(ExportQueueTest, AVelmora4KClipExportedThroughTheVideoDialogIsTheTrimmedEquirectangularMp4) {
    const QString clip = makeClip(clipConfig("Velmora 4K", 640, 2.0, 30), folder_->filePath("velmora4k"));
    ASSERT_FALSE(clip.isEmpty());
    window().openFiles(clip);
    ASSERT_EQ(app()->currentFile(), clip);
    showTaskList();
    auto* tracks = window().findChild<studio::TimelinePanel*>()->timelineWidget()->tracksModel();
    ASSERT_NE(tracks, nullptr);
    tracks->setTrimIn(0.5);
    tracks->setTrimOut(1.5);
    // The trim marks count as unsaved changes, which is why the export asks to save before its own
    // dialog opens.
    ASSERT_TRUE(window().isWindowModified());

    const QString dest = out_ + "/velmora4k.mp4";
    DialogScript script({click("OK"), {"", [](QDialog* dialog) {
                                           dialog->findChild<QLineEdit*>("outWidth")->setText("320");
                                           dialog->findChild<QLineEdit*>("outHeight")->setText("160");
                                           dialog->findChild<QLineEdit*>("fileName")->setText("velmora4k");
                                           dialog->findChild<QPushButton*>("videoOkButton")->click();
                                       }}});
    window().findChild<QAction*>("action_export")->trigger();
    ASSERT_EQ(script.failure(), "");
    ASSERT_EQ(script.seen().size(), 2u);
    EXPECT_EQ(script.seen()[0].text, "The changes you made hasn't been saved.\nDo you want to save your changes?");
    EXPECT_FALSE(window().isWindowModified()) << "saved before the export";
    EXPECT_EQ(script.seen()[1].className, "studio::VideoExportSettings");
    ASSERT_TRUE(waitFinished({dest})) << statusOf(dest).toStdString();

    QDir().mkpath(STUDIO_TEST_OUTPUT);
    // These pictures are for people to look at; nothing below reads them.
    tasks()->grab().save(QStringLiteral(STUDIO_TEST_OUTPUT) + "/export_queue_task_list.png");
    window()
        .menuBar()
        ->cornerWidget(Qt::TopRightCorner)
        ->grab()
        .save(QStringLiteral(STUDIO_TEST_OUTPUT) + "/export_queue_corner.png");
    EXPECT_EQ(window().findChild<studio::ProgressButton*>("progressButton")->text(), "1/1");

    EXPECT_EQ(probeValue(dest, "stream", "codec_name"), "h264");
    EXPECT_EQ(probeValue(dest, "stream", "width"), "320");
    EXPECT_EQ(probeValue(dest, "stream", "height"), "160");
    // One second at 30 frames a second: the trim is the span [start, end).
    EXPECT_EQ(probeValue(dest, "stream", "nb_frames").toInt(), 30);
    EXPECT_NEAR(probeValue(dest, "format", "duration", "").toDouble(), 1.0, 0.1);
    int code = -1;
    const std::string sideData =
        vel_testing::RunProgram({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                 "stream_side_data", "-of", "flat", dest.toStdString()},
                                &code);
    EXPECT_NE(sideData.find("Spherical Mapping"), std::string::npos) << sideData;
}

TEST_F(ExportQueueTest, ATrimExportsExactlyItsSpanOfFramesAndAsMuchSound) {
    struct Row {
        int fps;
        double trimIn, trimOut;
    };
    // Expected frames: 48, 50, 60, 42 and 105. The spans start both at zero and inside the clip,
    // and each one ends before the clip's 3 seconds, so each row changes the trim and brings up
    // the save question.
    const Row table[] = {{24, 0, 2.0}, {25, 0.5, 2.5}, {30, 0, 2.0}, {30, 0.3, 1.7}, {60, 0.25, 2.0}};
    showTaskList();
    for (const Row& row : table) {
        SCOPED_TRACE(::testing::Message() << row.fps << " fps, " << row.trimIn << "-" << row.trimOut);
        auto config = clipConfig("Velmora 4K", 320, 3.0, row.fps);
        config.audio = true;
        // The start is part of the name because 30 frames a second appears twice: trim_30_0 and
        // trim_30_300.
        const QString name = QString("trim_%1_%2").arg(row.fps).arg(int(row.trimIn * 1000));
        const QString clip = makeClip(config, folder_->filePath(name));
        ASSERT_FALSE(clip.isEmpty());
        window().openFiles(clip);
        ASSERT_EQ(app()->currentFile(), clip);
        auto* tracks = window().findChild<studio::TimelinePanel*>()->timelineWidget()->tracksModel();
        tracks->setTrimIn(row.trimIn);
        tracks->setTrimOut(row.trimOut);
        const QString dest = out_ + "/" + name + ".mp4";
        DialogScript script({click("OK"), {"", [&](QDialog* dialog) {
                                               dialog->findChild<QLineEdit*>("fileName")->setText(name);
                                               dialog->findChild<QPushButton*>("videoOkButton")->click();
                                           }}});
        window().findChild<QAction*>("action_export")->trigger();
        ASSERT_EQ(script.failure(), "");
        ASSERT_TRUE(waitFinished({dest})) << statusOf(dest).toStdString();

        const double span = row.trimOut - row.trimIn;
        // Rounded, not cut: a product such as 1.4 * 30 can come out a hair below 42, and a plain
        // cast would then give 41.
        const int frames = int(std::lround(span * row.fps));
        EXPECT_EQ(probeValue(dest, "stream", "nb_frames").toInt(), frames);
        EXPECT_NEAR(probeValue(dest, "stream", "duration").toDouble(), double(frames) / row.fps, 0.0015);
        // Sound ends with the pictures, give or take one AAC frame.
        EXPECT_NEAR(probeValue(dest, "stream", "duration", "a:0").toDouble(), span, 1024.0 / 48000 + 0.001);
        // 1024 samples at 48000 a second last about 21.3 ms, and one more millisecond covers
        // rounding.
        EXPECT_NEAR(probeValue(dest, "format", "duration", "").toDouble(), span, 1024.0 / 48000 + 0.001);
    }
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
                                  // The name is that of the file written above, so the click on OK
                                  // brings up the overwrite question before it returns; the
                                  // script's second step answers it from inside this one.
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
        // The two places print an empty size differently, "0.00KB" in the row and "0.0KB" in the
        // total, so each is compared with its own form.
        return size != "--" && size != "0.00KB" && total->text() != "0.0KB";
    })) << rows()->index(rowOf(dest), 1).data().toString().toStdString()
        << " " << total->text().toStdString();
    // Makes sure the sizes seen were those of a file still being written, not of a finished one.
    ASSERT_TRUE(statusOf(dest).endsWith('%'));
    // While it runs, the destination still holds the earlier file.
    QFile running(dest);
    ASSERT_TRUE(running.open(QIODevice::ReadOnly));
    EXPECT_EQ(running.readAll(), "an earlier export");
    running.close();
    emit tasks()->taskDeleted({dest});
    ASSERT_TRUE(waitStatus(dest, [](const QString& s) { return !s.endsWith('%'); }));
    EXPECT_EQ(statusOf(dest), "Cancel");
    // The listing includes hidden files, so a temporary file left beside the destination would be
    // found here too.
    EXPECT_EQ(filesIn(out_), QStringList{QFileInfo(dest).fileName()});
    ASSERT_TRUE(running.open(QIODevice::ReadOnly));
    EXPECT_EQ(running.readAll(), "an earlier export");
}

TEST_F(ExportQueueTest, AnExportThatFailsWhileWritingLeavesNoFile) {
    showTaskList();
    const QStringList dests = queueBatch({longClip()});
    ASSERT_EQ(dests.size(), 1);
    // The limit is lowered only once the export is under way, so the failure comes while it writes
    // and not when it opens its file.
    ASSERT_TRUE(waitStatus(dests[0], [](const QString& s) { return s.endsWith('%'); }));
    // The disk fills up: writes past 64 KB fail with EFBIG instead of raising SIGXFSZ.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit full = before;
    // Only the soft limit is lowered; the hard one stays, which is what allows it to be raised
    // again below.
    full.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
    // The result is kept and checked only after the limit is back. The limit holds for the whole
    // process, and a failed ASSERT at this point would leave the test with it still in force.
    const bool ended = waitStatus(dests[0], [](const QString& s) { return !s.endsWith('%'); });
    setrlimit(RLIMIT_FSIZE, &before);
    ASSERT_TRUE(ended);
    EXPECT_TRUE(statusOf(dests[0]).startsWith("Error")) << statusOf(dests[0]).toStdString();
    EXPECT_EQ(filesIn(out_), QStringList());
}

TEST_F(ExportQueueTest, AWindowDestroyedWhileAnExportRunsStopsTheThreadFirst) {
    showTaskList();
    const QStringList dests = queueBatch({longClip()});
    ASSERT_EQ(dests.size(), 1);
    // Waits only for the running state, not for progress, so the window can be destroyed at an
    // early stage of the export.
    ASSERT_TRUE(vel_testing::PumpUntil([&] { return window().runningExportTasks() == dests; }));
    // A thread object destroyed while its thread runs would end the process here.
    window_.reset();
    // The stopped export leaves nothing under its name or beside it.
    EXPECT_EQ(filesIn(out_), QStringList());
}

// Closing ends the event loop: no modal dialog of the same process runs afterwards, so these
// come last and each test runs in a process of its own.
TEST_F(ExportQueueTest, ClosingWithTwoRunningExportsAsksAndYesCancelsBothBeforeClosing) {
    studio::WorkspaceSettings::instance()->setMaxExporterThread(2);
    showTaskList();
    const QStringList dests = queueBatch({longClip(), longClip()});
    ASSERT_EQ(dests.size(), 2);
    for (const QString& dest : dests) {
        // Both exports must be under way, so that the question concerns two live threads.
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
    }
    EXPECT_TRUE(window().isVisible());
    QStringList sorted = dests;
    sorted.sort();
    // The window reports running tasks in sorted order, not in the order they were queued, so the
    // expected list is sorted too.
    EXPECT_EQ(window().runningExportTasks(), sorted);
    // Answering NO must leave the exports untouched, still showing their progress.
    for (const QString& dest : dests) EXPECT_TRUE(statusOf(dest).endsWith('%')) << statusOf(dest).toStdString();

    {
        DialogScript script({click("Yes")});
        window().close();
        ASSERT_EQ(script.failure(), "");
    }
    // The window is hidden but not destroyed, so its list can still be read below.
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

TEST_F(ExportQueueTest, ClosingWithOnlyQueuedTasksAsksNothing) {
    showTaskList();
    // Without the pump the task cannot start and is still only queued when the window closes.
    pumpTimer()->stop();
    ASSERT_EQ(queueBatch({shortClip()}).size(), 1);
    // A script without steps: any modal dialog would be rejected and show up in failure().
    DialogScript script(std::vector<DialogScript::Step>{});
    window().close();
    EXPECT_EQ(script.failure(), "");
    EXPECT_FALSE(window().isVisible());
}

}  // namespace
