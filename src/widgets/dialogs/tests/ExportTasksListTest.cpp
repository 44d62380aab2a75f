/*
 * Drives the export task list through its public calls with no export behind it, and reads the
 * outcome back from the table model, the labels, the progress bar and the emitted signals. Tests
 * follow the life of a task: addTask, progress reports, then an end, with the destination path
 * naming the row at each step. The fixture gives each test a fresh list with its signal spies
 * already attached. Where sizes matter, real files of a set length are put in a temporary folder
 * before the call that measures them. Deleting and opening go through mouse clicks on the buttons
 * the delegate draws, with an answer armed beforehand for the modal question.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScrollBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <QFileInfo>
#include <QPaintEngine>
#include <QTimer>
#include <QToolTip>
#include <QHelpEvent>
#include <functional>
#include <memory>
#include <utility>

#include "DialogsTestSupport.h"
#include "ModalBoxResponder.h"
#include "llog/llog.h"
#include "models/RunnableExporter.h"
#include "utilities/helpers.h"
#include "widgets/common/CustomTableViewDelegate.h"
#include "widgets/dialogs/ExportTasksList.h"

namespace vel_testing {
namespace {

using studio::ExportTasksList;

// The values are picked for the tool tip: 75000000 reads as 75.00Mbps, 15.0 - 2.5 gives a duration
// of 12.5, and the source name holds the characters that must be escaped in rich text.
std::shared_ptr<PersistentExportParam> task(const QString& dest) {
    auto param = std::make_shared<PersistentExportParam>();
    param->destFile = dest;
    param->sourceFile = "/footage/VID_<1>&.mp4";
    param->width = 3840;
    param->height = 1920;
    param->bitRate = 75000000;
    param->trimStart = 2.5f;
    param->trimEnd = 15.0f;
    return param;
}

// A paint device that keeps the texts drawn on it, as the text items reach its engine.
class TextRecorder : public QPaintDevice {
public:
    explicit TextRecorder(const QSize& size) : size_(size) {}
    ~TextRecorder() override = default;
    // QPaintDevice declares this as const yet hands out a pointer that can be written through,
    // which is why engine_ is mutable.
    QPaintEngine* paintEngine() const override { return &engine_; }
    const QStringList& texts() const { return engine_.texts; }

protected:
    // Logical and physical resolution are both 96 dpi and the pixel ratio is 1, so nothing is
    // scaled on its way to the recorder. The scaled ratio has to agree with the plain one, so it
    // is the fixed-point form of 1.
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
            case PdmWidth: return size_.width();
            case PdmHeight: return size_.height();
            case PdmDepth: return 32;
            case PdmDpiX:
            case PdmDpiY:
            case PdmPhysicalDpiX:
            case PdmPhysicalDpiY: return 96;
            case PdmDevicePixelRatio: return 1;
            case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
            default: return 1000;
        }
    }

private:
    class Engine : public QPaintEngine {
    public:
        // Claiming all features keeps QPainter from emulating operations on the engine's behalf,
        // so text arrives as text items and not as shapes.
        Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}
        // The painter becomes active only if this answers true; otherwise nothing would be drawn
        // or recorded.
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        // One entry per text item, in drawing order. A cell's text may come in several items, so
        // readers join them.
        void drawTextItem(const QPointF&, const QTextItem& item) override { texts << item.text(); }
        Type type() const override { return QPaintEngine::User; }
        QStringList texts;
    };
    QSize size_;
    mutable Engine engine_;
};

class ExportTasksListTest : public ::testing::Test {
protected:
    void SetUp() override {
        list = std::make_unique<ExportTasksList>(nullptr);
        // The spies are attached before a test adds its first task, so they count from the first
        // signal a test causes.
        progress = std::make_unique<QSignalSpy>(list.get(), &ExportTasksList::exportProgressChanged);
        deleted = std::make_unique<QSignalSpy>(list.get(), &ExportTasksList::taskDeleted);
    }
    QAbstractItemModel* model() { return list->findChild<QTableView*>("exportTasksTable")->model(); }
    int rows() { return model()->rowCount(); }
    QString cell(int row, int column, int role = Qt::DisplayRole) {
        return model()->index(row, column).data(role).toString();
    }
    QString label(const char* name) { return list->findChild<QLabel*>(name)->text(); }
    int bar() { return list->findChild<QProgressBar*>("totalProgress")->value(); }
    // With no signal so far this is an empty list, so a comparison fails cleanly instead of
    // reading past the end of the spy.
    QList<QVariant> lastProgress() { return progress->isEmpty() ? QList<QVariant>() : progress->last(); }
    // A file of the given size, for a finished row to measure.
    QString output(const QString& name, qint64 bytes) {
        const QString path = folder.path() + "/" + name;
        QFile file(path);
        // resize sets the length without writing content, which keeps even the 2 GB case quick on
        // file systems with sparse files.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.resize(bytes));
        return path;
    }
    void finish(const QString& dest, vel::Exporter::State state = vel::Exporter::kFinished, const char* desc = "") {
        list->onExportFinished(dest, state, 0, desc);
    }
    // A click on a row's button as the delegate draws it: 0 open in folder, 1 delete.
    void clickButton(int row, int button) {
        // The buttons are painted by the delegate and are not widgets, so their place has to be
        // asked from it, using the cell's rectangle in column 3. The list must be shown and laid
        // out first, or the rectangles mean nothing. The events go to the viewport because
        // visualRect is in its coordinates. When the click opens a modal box, this call returns
        // only after the box has closed.
        auto* table = list->findChild<QTableView*>("exportTasksTable");
        auto* delegate = qobject_cast<CustomTableViewDelegate*>(table->itemDelegate());
        ASSERT_NE(delegate, nullptr);
        const QPoint at = delegate->buttonRect(table->visualRect(model()->index(row, 3)), button).center();
        QTest::mouseMove(table->viewport(), at);
        QTest::mousePress(table->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(table->viewport(), Qt::LeftButton, {}, at);
    }

    // Members are destroyed in reverse order: the spies go first, then the list, then the folder
    // with its files.
    QTemporaryDir folder;
    std::unique_ptr<ExportTasksList> list;
    std::unique_ptr<QSignalSpy> progress;
    std::unique_ptr<QSignalSpy> deleted;
};

TEST_F(ExportTasksListTest, NewRowsQueueOncePerDestinationWithAnEscapedSummary) {
    ASSERT_TRUE(showAndWait(list.get()));
    EXPECT_EQ(list->windowTitle(), "Export Tasks");
    EXPECT_EQ(label("taskCounter"), "0/0");
    EXPECT_EQ(label("totalFileSize"), "0.0KB");
    EXPECT_EQ(label("progressPercentage"), "0.00%");
    const QStringList headers = {"File Name", "File Size", "Status", "Operation"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(model()->headerData(i, Qt::Horizontal).toString(), headers[i]);

    // Destinations are compared with regard to case: the second a.mp4 is refused, while A.mp4 gets
    // a row of its own.
    EXPECT_TRUE(list->addTask(task("/out/a.mp4")));
    EXPECT_FALSE(list->addTask(task("/out/a.mp4")));
    EXPECT_TRUE(list->addTask(task("/out/A.mp4")));
    ASSERT_EQ(rows(), 2);
    EXPECT_EQ(cell(0, 0), "/out/a.mp4");
    EXPECT_EQ(cell(0, 1), "--");
    EXPECT_EQ(cell(0, 2), "queuing");
    EXPECT_EQ(model()->index(0, 2).data(ExportTasksList::TaskStateRole).toInt(), ExportTasksList::Queued);
    EXPECT_EQ(label("taskCounter"), "0/2");
    const QString tip = cell(0, 0, Qt::ToolTipRole);
    // Only the beginning is compared. The start time depends on the clock, so the text is checked
    // just up to the century.
    EXPECT_TRUE(
        tip.startsWith("<b>Source:</b> /footage/VID_&lt;1&gt;&amp;.mp4<br/><b>Resolution:</b> 3840x1920<br/>"
                       "<b>Bitrate:</b> 75.00Mbps<br/><b>Duration:</b> 12.5<br/><b>Start Time:</b> 20"))
        << tip.toStdString();
    // The signal carries ended tasks, all tasks and the overall percentage.
    EXPECT_EQ(lastProgress(), (QList<QVariant>{0, 2, 0}));
    saveGrab(list.get(), "tasks_queued");
}

TEST_F(ExportTasksListTest, ProgressSizesAndCounters) {
    struct SizeRow {
        qint64 bytes;
        const char* row;
        const char* total;
    };
    // Each row finishes alone in a fresh list: the row's size and the total's one-decimal floor.
    const SizeRow sizes[] = {{512 * 1024, "512.00KB", "512.0KB"},
                             {52429, "51.20KB", "0.0KB"},
                             {1048576, "1.00MB", "1.0MB"},
                             {1073741824, "1024.00MB", "1024.0MB"},
                             {2147483648LL, "2.00GB", "2.0GB"}};
    for (const SizeRow& size : sizes) {
        SCOPED_TRACE(size.row);
        ExportTasksList one(nullptr);
        const QString dest = output(QString("out_%1.mp4").arg(size.bytes), size.bytes);
        ASSERT_TRUE(one.addTask(task(dest)));
        one.onExportFinished(dest, vel::Exporter::kFinished, 0, QString());
        auto* m = one.findChild<QTableView*>("exportTasksTable")->model();
        EXPECT_EQ(m->index(0, 1).data().toString(), size.row);
        EXPECT_EQ(m->index(0, 2).data().toString(), "Finished");
        EXPECT_EQ(m->index(0, 2).data(Qt::ToolTipRole).toString(), "Succeed");
        EXPECT_EQ(one.findChild<QLabel*>("totalFileSize")->text(), size.total);
    }

    // Only the fifth destination exists as a file, because it is the only one that ends as
    // finished and has its size checked.
    const QStringList dests = {"/out/1.mp4", "/out/2.mp4", "/out/3.mp4", "/out/4.mp4", output("5.mp4", 1024)};
    for (const QString& dest : dests) ASSERT_TRUE(list->addTask(task(dest)));
    struct ProgressRow {
        double value;
        const char* text;
    };
    // A value above 1 is shown as 100.00%. The last value matters beyond the loop: the sums below
    // rest on the first task standing at 0.5.
    for (const ProgressRow& p : {ProgressRow{0.375, "37.50%"}, ProgressRow{1.0, "100.00%"}, ProgressRow{1.5, "100.00%"},
                                 ProgressRow{-0.25, "-25.00%"}, ProgressRow{0.5, "50.00%"}}) {
        list->onSingleTaskProgressChanged("/out/1.mp4", p.value);
        EXPECT_EQ(cell(0, 2), p.text) << p.value;
    }
    EXPECT_EQ(cell(0, 2, Qt::ToolTipRole), "Exporting");
    EXPECT_EQ(model()->index(0, 2).data(ExportTasksList::TaskStateRole).toInt(), ExportTasksList::Exporting);
    // One task at half and four at nothing: 0.5 / 5 is 10%.
    EXPECT_EQ(label("progressPercentage"), "10.00%");
    EXPECT_EQ(bar(), 10);
    // A report for a destination without a row must leave the overall figure alone.
    list->onSingleTaskProgressChanged("/out/unknown.mp4", 0.5);
    EXPECT_EQ(label("progressPercentage"), "10.00%");

    // Three ends of any kind: 3/5, each counting whole.
    finish("/out/2.mp4", vel::Exporter::kError, "encoder <gone>");
    finish("/out/3.mp4", vel::Exporter::kCancelled, "cancelled by the user");
    finish(dests[4]);
    EXPECT_EQ(cell(1, 2), "Error: encoder <gone>");
    EXPECT_EQ(cell(1, 2, Qt::ToolTipRole), "encoder <gone>");
    EXPECT_EQ(cell(2, 2), "Cancel");
    EXPECT_EQ(cell(2, 2, Qt::ToolTipRole), "cancelled by the user");
    EXPECT_EQ(cell(4, 1), "1.00KB");
    EXPECT_EQ(label("taskCounter"), "3/5");
    // Three ended tasks count 1 each and the first still counts 0.5, so 3.5 / 5 is 70%. The
    // counter shows only the ended ones, 3/5.
    EXPECT_EQ(label("progressPercentage"), "70.00%");
    EXPECT_EQ(lastProgress(), (QList<QVariant>{3, 5, 70}));
    ASSERT_TRUE(showAndWait(list.get()));
    saveGrab(list.get(), "tasks_mixed_ends");

    // A report posted before the end but handled after it leaves the row ended.
    list->onSingleTaskProgressChanged(dests[4], 0.9);
    EXPECT_EQ(cell(4, 2), "Finished");
    EXPECT_EQ(label("progressPercentage"), "70.00%");
}

// The total counts a running export's growing temporary file and, once it ends, the finished file
// alone: the file grows to 3 MB, is renamed onto its destination at 4 MB, and a second export is
// cancelled at 1 MB.
TEST_F(ExportTasksListTest, TheTotalCountsEachExportOnceAfterItEnds) {
    const QString done = folder.path() + "/done.mp4";
    const QString cancelled = folder.path() + "/cancelled.mp4";
    for (const QString& dest : {done, cancelled}) ASSERT_TRUE(list->addTask(task(dest)));
    // The path comes from the exporter's own function, so the test's file lies where the list
    // looks for a running export's output.
    const QString growing = studio::RunnableExporter::temporaryPath(done);
    QFile part(growing);
    ASSERT_TRUE(part.open(QIODevice::WriteOnly) && part.resize(3 * 1048576));
    part.close();
    list->onSingleTaskProgressChanged(done, 0.75);
    EXPECT_EQ(label("totalFileSize"), "3.0MB");

    // The renamed file must be in place at its final length before the end is reported, as the row
    // is measured then. If the temporary file were still counted as well, the total would read
    // more than 4.0MB.
    ASSERT_TRUE(QFile::rename(growing, done) && QFile::resize(done, 4 * 1048576));
    finish(done);
    EXPECT_EQ(cell(0, 1), "4.00MB");
    EXPECT_EQ(label("totalFileSize"), "4.0MB");

    const QString second = studio::RunnableExporter::temporaryPath(cancelled);
    QFile other(second);
    ASSERT_TRUE(other.open(QIODevice::WriteOnly) && other.resize(1048576));
    other.close();
    list->onSingleTaskProgressChanged(cancelled, 0.25);
    // 4 MB from the finished export plus 1 MB still growing.
    EXPECT_EQ(label("totalFileSize"), "5.0MB");
    // The partial file is gone before the end is reported, and the cancelled destination was never
    // written, so this task adds nothing and the total falls back to 4 MB.
    ASSERT_TRUE(QFile::remove(second));
    finish(cancelled, vel::Exporter::kCancelled, "cancelled by the user");
    EXPECT_EQ(label("totalFileSize"), "4.0MB");

    // A third one deleted from the list while it runs: its growing file leaves the total with its
    // row, before the export has even stopped and removed it.
    const QString dropped = folder.path() + "/dropped.mp4";
    ASSERT_TRUE(list->addTask(task(dropped)));
    QFile third(studio::RunnableExporter::temporaryPath(dropped));
    ASSERT_TRUE(third.open(QIODevice::WriteOnly) && third.resize(2 * 1048576));
    third.close();
    list->onSingleTaskProgressChanged(dropped, 0.5);
    // 4 MB finished plus the 2 MB of the third export's growing file.
    EXPECT_EQ(label("totalFileSize"), "6.0MB");
    ASSERT_TRUE(showAndWait(list.get()));
    vel_testing::ModalBoxResponder responder;
    // The answer is armed before the click because the question runs its own event loop inside the
    // click, and the test gets no turn until it closes.
    responder.arm("OK");
    clickButton(2, 1);
    ASSERT_TRUE(responder.waitAnswered()) << responder.error().toStdString();
    EXPECT_EQ(rows(), 2);
    EXPECT_EQ(label("totalFileSize"), "4.0MB");
}

// Runs a step inside the nested event loop of the next modal box, before any answer to it.
class WhileTheQuestionIsOpen : public QObject {
public:
    explicit WhileTheQuestionIsOpen(std::function<void()> step) : step(std::move(step)) {
        qApp->installEventFilter(this);
    }
    // Installed on the application, so it sees the events of all its widgets and picks out the
    // Show of a message box. The zero timer puts the step off until the box's own loop runs.
    // Exchanging the step with null makes it run once, even if another box opens later. Answering
    // false lets the event go on to the box.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (step && event->type() == QEvent::Show && qobject_cast<QMessageBox*>(watched)) {
            QTimer::singleShot(0, this, std::exchange(step, nullptr));
        }
        return false;
    }
    std::function<void()> step;
};

// The export runs on while "cancel?" is asked; when it ends meanwhile, the answer finds nothing to
// cancel: the row stays with its end, the counter matches the rows, the file is kept.
TEST_F(ExportTasksListTest, AnExportThatEndsWhileTheCancelQuestionIsOpenStaysReported) {
    const QString dest = output("meanwhile.mp4", 2 * 1048576);
    const QString other = folder.path() + "/other.mp4";
    for (const QString& path : {dest, other}) ASSERT_TRUE(list->addTask(task(path)));
    list->onSingleTaskProgressChanged(dest, 0.9);
    ASSERT_TRUE(showAndWait(list.get()));
    vel_testing::ModalBoxResponder responder;
    responder.arm("OK");
    // The task ends as finished while the question is still open, so the OK given afterwards
    // applies to a row whose state has changed since the click.
    WhileTheQuestionIsOpen meanwhile([this, dest] { finish(dest); });
    clickButton(0, 1);
    ASSERT_TRUE(responder.waitAnswered()) << responder.error().toStdString();
    EXPECT_EQ(responder.seen().text, "The task is not finished yet, are you sure you want to cancel?");
    ASSERT_EQ(rows(), 2);
    EXPECT_EQ(cell(0, 0), dest);
    EXPECT_EQ(cell(0, 2), "Finished");
    EXPECT_EQ(cell(0, 1), "2.00MB");
    EXPECT_EQ(label("taskCounter"), "1/2");
    // taskDeleted is what would tell others to stop the export, so it must stay silent when there
    // is nothing left to stop.
    EXPECT_EQ(deleted->count(), 0);
    EXPECT_TRUE(QFileInfo::exists(dest));

    // Deleted now, as any ended row: no question, and the counter follows.
    clickButton(0, 1);
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(label("taskCounter"), "0/1");
    // Only the other task is left, still queued at 0, so the ended one no longer counts in either
    // number.
    EXPECT_EQ(lastProgress(), (QList<QVariant>{0, 1, 0}));
}

// Long destinations that differ only in their suffix still read differently in the name column.
TEST_F(ExportTasksListTest, NamesThatDifferOnlyAtTheEndLookDifferent) {
    const QString stem = "/home/someone/Pictures/Velmora exports of the summer holidays/IMG_20260101_120000_00_001";
    for (const QString& suffix : {QString(".jpg"), QString(".dng")}) ASSERT_TRUE(list->addTask(task(stem + suffix)));
    ASSERT_TRUE(showAndWait(list.get()));
    auto* table = list->findChild<QTableView*>("exportTasksTable");
    const QImage shown = table->viewport()->grab().toImage();
    const QRect first = table->visualRect(model()->index(0, 0));
    const QRect second = table->visualRect(model()->index(1, 0));
    // Guards the test itself: if the names fitted the column, the suffixes would be visible anyway
    // and the comparison below would prove nothing.
    ASSERT_LT(first.width(), QFontMetrics(table->font()).horizontalAdvance(stem)) << "the names are not elided";
    // Images of different size compare as unequal whatever they show, so the sizes have to match
    // before the pictures can say anything.
    ASSERT_EQ(first.size(), second.size());
    EXPECT_NE(shown.copy(first), shown.copy(second));
    saveGrab(list.get(), "tasks_jpg_and_dng");
}

// A failed row reads from its reason, not from the end of the file name its reason ends with, and
// its tool tip holds the whole reason.
TEST_F(ExportTasksListTest, AFailedRowShowsItsReasonFromTheStartAndWholeInItsToolTip) {
    const QString reason =
        "The source file ended early (53 of 90 frames): /media/someone/card/DCIM/Camera01/VID_20260104_120003_00_001.velv";
    ASSERT_TRUE(list->addTask(task("/out/long.mp4")));
    list->onExportFinished("/out/long.mp4", vel::Exporter::kError, -1, reason);
    ASSERT_TRUE(showAndWait(list.get()));
    auto* table = list->findChild<QTableView*>("exportTasksTable");
    const QRect longCell = table->visualRect(model()->index(0, 2));
    // Same guard as for the names: the text must be too long for the cell, or the check of its
    // beginning would pass without any eliding.
    ASSERT_LT(longCell.width(), QFontMetrics(table->font()).horizontalAdvance("Error: " + reason)) << "not elided";

    // What the table draws in the status cell, as the painter is handed its text.
    const auto drawnStatus = [&] {
        TextRecorder drawn(table->viewport()->size());
        table->viewport()->render(&drawn, QPoint(), QRegion(table->visualRect(model()->index(0, 2))));
        return drawn.texts().join(" / ");
    };
    EXPECT_TRUE(drawnStatus().startsWith("Error: The source file")) << drawnStatus().toStdString();
    saveGrab(list.get(), "tasks_failed_row");

    // Wide enough for the reason, the path gives way in its middle and the file's name stays.
    table->setColumnWidth(2, QFontMetrics(table->font()).horizontalAdvance("Error: " + reason) - 40);
    QCoreApplication::processEvents();
    const QString wide = drawnStatus();
    EXPECT_TRUE(wide.startsWith("Error: The source file ended early (53 of 90 frames): /")) << wide.toStdString();
    EXPECT_TRUE(wide.endsWith("_00_001.velv")) << wide.toStdString();
    // U+2026 is the ellipsis, the proof that the text was shortened and not drawn whole.
    EXPECT_TRUE(wide.contains(QChar(0x2026))) << wide.toStdString();
    table->setColumnWidth(2, 200);

    // The pointer rests on the cell: the tool tip says why, whole.
    QHelpEvent help(QEvent::ToolTip, longCell.center(), table->viewport()->mapToGlobal(longCell.center()));
    QCoreApplication::sendEvent(table->viewport(), &help);
    EXPECT_TRUE(PumpUntil([] { return QToolTip::isVisible(); }));
    EXPECT_EQ(QToolTip::text(), reason);
    // Tool tips are shared by the whole application, so this one is taken down before the next
    // test.
    QToolTip::hideText();
}

// Rows beyond the table's height: each new one is scrolled into view as it is added.
TEST_F(ExportTasksListTest, ANewTaskIsScrolledIntoView) {
    ASSERT_TRUE(showAndWait(list.get()));
    auto* table = list->findChild<QTableView*>("exportTasksTable");
    for (int i = 0; i < 30; ++i) {
        const QString dest = QString("/out/clip_%1.mp4").arg(i, 2, 10, QChar('0'));
        ASSERT_TRUE(list->addTask(task(dest)));
        // Lets the layout and any scrolling that was put off take place before the row's position
        // is read.
        QCoreApplication::processEvents();
        const QRect row = table->visualRect(model()->index(i, 0));
        // The whole rectangle has to lie inside the viewport; a row cut off at the lower edge
        // fails.
        EXPECT_TRUE(table->viewport()->rect().contains(row))
            << "row " << i << " at " << row.y() << " in a view of height " << table->viewport()->height();
    }
    // Shows that the rows really outgrew the table. Without that, the loop would pass with no
    // scrolling at all.
    EXPECT_GT(table->verticalScrollBar()->value(), 0);
    saveGrab(list.get(), "tasks_scrolled_to_the_last");
}

TEST_F(ExportTasksListTest, DeletingAndClearingByState) {
    const QString done = output("done.mp4", 512 * 1024);
    for (const QString& dest : {QString("/out/exporting.mp4"), QString("/out/queued.mp4"), done}) {
        ASSERT_TRUE(list->addTask(task(dest)));
    }
    list->onSingleTaskProgressChanged("/out/exporting.mp4", 0.5);
    finish(done);
    ASSERT_TRUE(showAndWait(list.get()));
    EXPECT_EQ(label("totalFileSize"), "512.0KB");
    EXPECT_EQ(label("taskCounter"), "1/3");

    struct Row {
        const char* label;
        QString dest;
        const char* answer;  // nullptr: no question
        bool removed;
        bool signalled;
    };
    // The order matters, since each case works on the rows the one before has left: the declined
    // deletion keeps the row that the confirmed one then removes. The ended row goes without a
    // signal, as no export is left to stop.
    const Row cases[] = {
        {"exporting, declined", "/out/exporting.mp4", "Cancel", false, false},
        {"exporting, confirmed", "/out/exporting.mp4", "OK", true, true},
        {"queued", "/out/queued.mp4", nullptr, true, true},
        {"ended", done, nullptr, true, false},
    };
    for (const Row& row : cases) {
        SCOPED_TRACE(row.label);
        int at = -1;
        // Row numbers shift with each removal, so the row is looked up by its destination.
        for (int r = 0; r < rows(); ++r) {
            if (cell(r, 0) == row.dest) at = r;
        }
        ASSERT_GE(at, 0);
        const int before = rows();
        const int emitted = deleted->count();
        const int reports = progress->count();
        vel_testing::ModalBoxResponder responder;
        // Armed even where no question is expected: a box that opened anyway would be answered
        // instead of blocking the test, and the check of answered() below would report it.
        responder.arm(row.answer ? row.answer : "OK");
        clickButton(at, 1);
        if (row.answer) {
            ASSERT_TRUE(responder.waitAnswered()) << responder.error().toStdString();
            EXPECT_EQ(responder.seen().text, "The task is not finished yet, are you sure you want to cancel?");
            EXPECT_EQ(responder.seen().icon, QMessageBox::Question);
        } else {
            EXPECT_FALSE(responder.answered());
        }
        EXPECT_EQ(rows(), row.removed ? before - 1 : before);
        EXPECT_EQ(deleted->count(), emitted + (row.signalled ? 1 : 0));
        if (row.signalled) {
            EXPECT_EQ(deleted->last().at(0).toStringList(), QStringList{row.dest});
        }
        // The overall figures are sent again in each of the four cases, even when the question was
        // declined and no row changed.
        EXPECT_GT(progress->count(), reports);
    }
    // The last row is gone: the counters start over.
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(label("taskCounter"), "0/0");
    EXPECT_EQ(label("progressPercentage"), "0.00%");
    EXPECT_EQ(label("totalFileSize"), "0.0KB");
    EXPECT_EQ(bar(), 0);
    EXPECT_EQ(lastProgress(), (QList<QVariant>{0, 0, 0}));

    // An end for a deleted task changes no row; a destination listed again counts from 0.
    finish("/out/queued.mp4");
    EXPECT_EQ(rows(), 0);
    ASSERT_TRUE(list->addTask(task("/out/queued.mp4")));
    ASSERT_TRUE(list->addTask(task("/out/other.mp4")));
    list->onSingleTaskProgressChanged("/out/queued.mp4", 0.5);
    // 0.5 for the first and 0 for the second, over two tasks, is 25%. Nothing is left over from
    // the earlier row with the same destination.
    EXPECT_EQ(label("progressPercentage"), "25.00%");
    EXPECT_EQ(lastProgress(), (QList<QVariant>{0, 2, 25}));

    // Clear removes only ended rows and resets the total label.
    list->findChild<QPushButton*>("clearFinishedTasks")->click();
    EXPECT_EQ(rows(), 2);
    EXPECT_EQ(label("totalFileSize"), "0.0KB");
    // Taken as a baseline because clearing ended rows must not emit taskDeleted.
    const int emitted = deleted->count();
    // A failed and a cancelled task count as ended just like a finished one, so the counter
    // reaches 2/2 and the second clear empties the table.
    finish("/out/queued.mp4", vel::Exporter::kError, "disk full");
    finish("/out/other.mp4", vel::Exporter::kCancelled, "");
    EXPECT_EQ(label("taskCounter"), "2/2");
    list->findChild<QPushButton*>("clearFinishedTasks")->click();
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(label("taskCounter"), "0/0");
    EXPECT_EQ(label("progressPercentage"), "0.00%");
    EXPECT_EQ(lastProgress(), (QList<QVariant>{0, 0, 0}));
    EXPECT_EQ(deleted->count(), emitted);
}

// Records what the file manager would have been asked to show.
class RecordingLauncher : public studio::util::DesktopLauncher {
public:
    // Saying yes here leads the open-in-folder path to callFileManager, where the method name
    // shows whether the file or its folder was asked for.
    bool hasFileManager() override { return true; }
    void callFileManager(const QString& method, const QUrl& url) override { shown << method + " " + url.toLocalFile(); }
    bool openUrl(const QUrl& url) override {
        shown << "open " + url.toLocalFile();
        return true;
    }
    QStringList shown;
};

TEST_F(ExportTasksListTest, OpenInFolderShowsTheFileOrTheFolderOfAMissingOne) {
    auto launcher = std::make_shared<RecordingLauncher>();
    // The launcher is shared by the whole process, so the earlier one is kept and put back before
    // the results are compared.
    auto previous = studio::util::Helpers::setDesktopLauncher(launcher);
    const QString written = output("written.mp4", 10);
    ASSERT_TRUE(list->addTask(task(written)));
    ASSERT_TRUE(list->addTask(task(folder.path() + "/missing.mp4")));
    ASSERT_TRUE(showAndWait(list.get()));
    clickButton(0, 0);
    clickButton(1, 0);
    // An invalid index must be ignored: the comparison below allows exactly the two entries that
    // came from the clicks.
    list->onOpenInFolderClicked(QModelIndex());
    studio::util::Helpers::setDesktopLauncher(previous);
    // The first file exists and is itself shown. The second was never created, so its folder is
    // opened in its place.
    EXPECT_EQ(launcher->shown, (QStringList{"ShowItems " + written, "ShowFolders " + folder.path()}));
    EXPECT_EQ(rows(), 2);
}

TEST_F(ExportTasksListTest, AnErrorEndIsLoggedFromTheTaskList) {
    const std::string logPath = (folder.path() + "/export.log").toStdString();
    // The log sink is one object for the whole process. Pointing it at a file of this test's own
    // keeps lines from earlier tests out of the text that is searched.
    ASSERT_TRUE(llog::LogSink::Instance().OpenFile(logPath));
    ASSERT_TRUE(list->addTask(task("/out/broken.mp4")));
    finish("/out/broken.mp4", vel::Exporter::kError, "no encoder");
    // Later lines of the process go elsewhere.
    ASSERT_TRUE(llog::LogSink::Instance().OpenFile((folder.path() + "/rest.log").toStdString()));
    QFile log(QString::fromStdString(logPath));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(
        text.contains(QRegularExpression(" E export_tasks_list\\.cpp:\\d+:  Exporting error description: no encoder")))
        << text.toStdString();
}

}  // namespace
}  // namespace vel_testing
