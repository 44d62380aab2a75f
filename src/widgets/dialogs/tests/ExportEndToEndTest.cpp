// A task goes from the export dialog through the task list to a file: the test plays the main
// window's part, with the export run on a thread of its own by the developer tools' real export
// path, progress reported through a queued connection and the end handed over once the thread
// has stopped.
#include <gtest/gtest.h>

#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTableView>
#include <QThread>
#include <QtTest/QTest>

#include "DialogsTestSupport.h"
#include "ExportDialogsFixture.h"
#include "RunProcess.h"
#include "utilities/helpers.h"
#include "widgets/dialogs/ExportTasksList.h"
#include "widgets/dialogs/ImageExportDialog.h"
#include "widgets/dialogs/VideoExportSettings.h"

namespace vel_testing {
namespace {

// One export on its own thread: a tool of the export path, its "progress N%" lines reported
// as they come and its end reported once.
class ToolExportThread : public QThread {
    Q_OBJECT
public:
    // `afterwards` runs on the thread once the tool succeeded; it answers an error text or nothing.
    using Step = std::function<QString()>;

    ToolExportThread(QString program, QStringList arguments, QString destFile, Step afterwards)
        : program_(std::move(program)),
          arguments_(std::move(arguments)),
          destFile_(std::move(destFile)),
          afterwards_(std::move(afterwards)) {}

signals:
    // Progress travels as a fraction, so a tool line "progress 37.5%" goes out as 0.375. The
    // destination path goes with it because the list finds the row by that path.
    void progressChanged(QString destFile, double progress);
    void exportFinished(QString destFile, int state, int errorCode, QString desc);

protected:
    // Runs on the new thread, and the process is created here so that it belongs to this thread.
    // No event loop runs, so the blocking wait calls are what notice output and exit. Each path
    // through the method emits exportFinished once: right after a failed start, or as its last
    // statement.
    void run() override {
        QProcess process;
        process.start(program_, arguments_);
        if (!process.waitForStarted(10000)) {
            emit exportFinished(destFile_, vel::Exporter::kError, -1, "cannot start " + program_);
            return;
        }
        const QRegularExpression line("^progress ([0-9.]+)%");
        // canReadLine is true only once a whole line is buffered, so a line that arrived in halves
        // stays there until a later call. Lines that do not match the pattern are read and
        // dropped.
        const auto reportLines = [&] {
            while (process.canReadLine()) {
                const auto match = line.match(QString::fromUtf8(process.readLine()));
                if (match.hasMatch()) emit progressChanged(destFile_, match.captured(1).toDouble() / 100);
            }
        };
        // The wait is capped at 200 ms and its result is not needed, as a timeout just leads to
        // another look at the state. Output is reported on each pass, so progress appears while
        // the tool is still working.
        while (process.state() != QProcess::NotRunning) {
            process.waitForReadyRead(200);
            reportLines();
        }
        process.waitForFinished(-1);
        // Lines that came with the tool's exit.
        reportLines();
        const bool ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
        QString error = ok ? QString() : QString::fromUtf8(process.readAllStandardError()).trimmed();
        // A tool that failed without a word has still failed.
        if (!ok && error.isEmpty()) {
            error = process.exitStatus() == QProcess::NormalExit
                        ? program_ + " exited with code " + QString::number(process.exitCode())
                        : program_ + " crashed";
        }
        // The follow-up step is skipped after a failure. Its text replaces the empty error, so a
        // step that fails turns a successful tool into kError, with the tool's exit code 0 still
        // sent along.
        if (ok && afterwards_) error = afterwards_();
        emit exportFinished(destFile_, error.isEmpty() ? vel::Exporter::kFinished : vel::Exporter::kError,
                            process.exitCode(), error);
    }

private:
    QString program_;
    QStringList arguments_;
    QString destFile_;
    Step afterwards_;
};

// The thread's end signal, stored on the GUI thread by TaskRun's queued lambda. `arrived` stays
// false until then, which is what TaskRun::run waits on.
struct Report {
    bool arrived = false;
    QString destFile;
    int state = 0;
    int errorCode = 0;
    QString desc;
};

// The main window's part: add the task, start its thread, pass progress on through a queued
// connection and the end only after the thread has stopped.
class TaskRun {
public:
    // The row is added before the thread can start, so the first progress report already finds it.
    // The list is the receiver of both connections: queued slots run in the thread it lives in,
    // and events posted by one thread to one receiver keep their order, so the progress reports
    // are handled before the end is stored.
    TaskRun(studio::ExportTasksList& list, const std::shared_ptr<PersistentExportParam>& task, const QString& program,
            const QStringList& arguments, ToolExportThread::Step afterwards = nullptr)
        : list_(list), thread_(program, arguments, task->destFile, std::move(afterwards)) {
        EXPECT_TRUE(list.addTask(task));
        QObject::connect(&thread_, &ToolExportThread::progressChanged, &list,
                         &studio::ExportTasksList::onSingleTaskProgressChanged, Qt::QueuedConnection);
        QObject::connect(
            &thread_, &ToolExportThread::exportFinished, &list,
            [this](QString dest, int state, int code, QString desc) {
                report_ = {true, dest, state, code, desc};
            },
            Qt::QueuedConnection);
    }
    // Destroying a QThread that still runs aborts the program, so an early return from run has to
    // be waited out here. A thread that was never started does not hold this up.
    ~TaskRun() { thread_.wait(); }

    // Runs the export; `during` is called on the GUI thread after each change of the list.
    bool run(const std::function<void()>& during) {
        // The watch is cut before the end is handed to the list, so `during` does not see the
        // final state; tests check that after run returns. Cutting it also matters because the
        // lambda refers to `during`, which belongs to the caller.
        QMetaObject::Connection watch =
            QObject::connect(&list_, &studio::ExportTasksList::exportProgressChanged, &list_, [&] { during(); });
        thread_.start();
        const bool ended = vel_testing::PumpUntil([this] { return report_.arrived; }, 240000);
        QObject::disconnect(watch);
        if (!ended) return false;
        // exportFinished is emitted from inside the thread's run, so the report can arrive while
        // the thread is still winding down. This second wait closes that gap before the list hears
        // of the end.
        if (!vel_testing::PumpUntil([this] { return thread_.isFinished(); }, 10000)) return false;
        list_.onExportFinished(report_.destFile, vel::Exporter::State(report_.state), report_.errorCode, report_.desc);
        return true;
    }
    const Report& report() const { return report_; }

private:
    studio::ExportTasksList& list_;
    ToolExportThread thread_;
    Report report_;
};

QString probe(const QString& file, const QStringList& query) {
    std::vector<std::string> argv = {"ffprobe", "-v", "error"};
    for (const QString& arg : query) argv.push_back(arg.toStdString());
    argv.push_back(file.toStdString());
    return QString::fromStdString(vel_testing::RunProcess(argv, std::chrono::seconds(30)).out).trimmed();
}

// The clip lasts 4 s and the dialog gets a trim from 0.5 to 3.5, so the file must last about 3 s.
// Width 960 replaces the clip's 1280 to show that the size comes from the dialog and not from the
// footage.
TEST_F(ExportDialogsTest, AVideoTaskRunsFromTheDialogThroughTheListToAnEquirectangularMp4) {
    vel_testing::FootageConfig config = small("Velmora 4K");
    config.width = 1280;
    config.height = 640;
    config.duration = 4.0;
    const QString clip = makeFootage(config, "long", false);
    ASSERT_FALSE(clip.isEmpty());

    // Declared outside the block because the dialog is destroyed at its end, while the task is
    // still needed by the list and the run.
    std::shared_ptr<PersistentExportParam> task;
    {
        studio::VideoExportSettings dialog(clip, 0.5f, 3.5f, nullptr);
        ASSERT_TRUE(showAndWait(&dialog));
        typeInto(child<QLineEdit>(dialog, "outWidth"), "960");
        leave(child<QLineEdit>(dialog, "outWidth"));
        EXPECT_EQ(child<QLineEdit>(dialog, "outHeight")->text(), "480");
        typeInto(child<QLineEdit>(dialog, "fileName"), "stitched");
        saveGrab(&dialog, "end_to_end_video_dialog");
        child<QPushButton>(dialog, "videoOkButton")->click();
        ASSERT_EQ(dialog.result(), QDialog::Accepted);
        task = dialog.exportParam();
    }
    ASSERT_EQ(task->destFile, outDir_ + "/stitched.mp4");

    studio::ExportTasksList list(nullptr);
    ASSERT_TRUE(showAndWait(&list));
    auto* model = list.findChild<QTableView*>("exportTasksTable")->model();
    auto* bar = list.findChild<QProgressBar*>("totalProgress");
    QSignalSpy overall(&list, &studio::ExportTasksList::exportProgressChanged);

    // Times go to the tool in milliseconds and the bit rate in thousands of bits: a trim from 0.5
    // to 3.5 becomes 500 and 3500. Both values are exact in binary floating point, so the
    // truncating cast loses nothing.
    QStringList args = {task->sourceFile,
                        "--out",
                        task->destFile,
                        "--start",
                        QString::number(qint64(task->trimStart * 1000)),
                        "--end",
                        QString::number(qint64(task->trimEnd * 1000)),
                        "--size",
                        QString("%1x%2").arg(task->width).arg(task->height),
                        "--bitrate",
                        QString::number(task->bitRate / 1000)};
    if (!task->stabilization) args << "--no-stabilize";
    TaskRun run(list, task, VEL_EXPORT_PATH, args);
    EXPECT_EQ(model->index(0, 2).data().toString(), "queuing");
    QStringList statuses;
    QList<int> bars;
    bool grabbed = false;
    ASSERT_TRUE(run.run([&] {
        const QString status = model->index(0, 2).data().toString();
        // Keeps a status only when it differs from the one before, which lets the loop below ask
        // for strictly rising values. The bar is sampled on each call, repeats included, so it is
        // only checked for not falling.
        if (statuses.isEmpty() || statuses.last() != status) statuses << status;
        bars << bar->value();
        if (!grabbed && status.endsWith('%')) {
            saveGrab(&list, "end_to_end_tasks_running");
            grabbed = true;
        }
    }));
    ASSERT_EQ(run.report().state, vel::Exporter::kFinished) << run.report().desc.toStdString();

    // Rising percentages, the bar and the overall signal moving with them, then the end.
    ASSERT_GE(statuses.size(), 1);
    // Starts below zero so that a first percentage of 0 passes the strict comparison.
    double previous = -1;
    int percentages = 0;
    for (const QString& status : statuses) {
        if (!status.endsWith('%')) continue;
        const double value = status.chopped(1).toDouble();
        EXPECT_GT(value, previous) << status.toStdString();
        previous = value;
        ++percentages;
    }
    // Every percentage is the tool's own, up to the whole.
    EXPECT_GE(percentages, 2) << statuses.join(", ").toStdString();
    EXPECT_EQ(previous, 100.0) << statuses.join(", ").toStdString();
    EXPECT_TRUE(std::is_sorted(bars.begin(), bars.end()));
    EXPECT_EQ(model->index(0, 2).data().toString(), "Finished");
    const float mb = studio::util::Helpers::fileSizeMB(task->destFile);
    ASSERT_GT(mb, 0);
    EXPECT_EQ(model->index(0, 1).data().toString(),
              mb < 1 ? QString::asprintf("%.2fKB", mb * 1024) : QString::asprintf("%.2fMB", mb));
    EXPECT_EQ(list.findChild<QLabel*>("taskCounter")->text(), "1/1");
    EXPECT_EQ(list.findChild<QLabel*>("progressPercentage")->text(), "100.00%");
    EXPECT_EQ(bar->value(), 100);
    ASSERT_FALSE(overall.isEmpty());
    EXPECT_EQ(overall.last(), (QList<QVariant>{1, 1, 100}));
    saveGrab(&list, "end_to_end_tasks_finished");

    // The file has the typed size, H.264, the trimmed length and the equirectangular tag.
    EXPECT_EQ(probe(task->destFile, {"-select_streams", "v:0", "-show_entries", "stream=codec_name,width,height", "-of",
                                     "default=nw=1"}),
              "codec_name=h264\nwidth=960\nheight=480");
    const double seconds = probe(task->destFile, {"-show_entries", "format=duration", "-of", "csv=p=0"}).toDouble();
    // A container's duration follows whole frames and need not hit the trim exactly, hence the
    // tolerance.
    EXPECT_NEAR(seconds, 3.0, 0.15);
    EXPECT_TRUE(probe(task->destFile, {"-select_streams", "v:0", "-show_entries", "stream_side_data", "-of", "flat"})
                    .contains("Spherical Mapping"));
}

TEST_F(ExportDialogsTest, AStillTaskRunsFromTheDialogThroughTheListToAJpegOfTheTypedWidth) {
    std::shared_ptr<PersistentExportParam> task;
    {
        studio::ImageExportDialog dialog(photo_, nullptr);
        ASSERT_TRUE(showAndWait(&dialog));
        typeInto(child<QLineEdit>(dialog, "outWidth"), "400");
        EXPECT_EQ(child<QLineEdit>(dialog, "outHeight")->text(), "200");
        saveGrab(&dialog, "end_to_end_still_dialog");
        child<QPushButton>(dialog, "imageOkButton")->click();
        ASSERT_EQ(dialog.result(), QDialog::Accepted);
        task = dialog.exportParam();
    }
    ASSERT_EQ(task->kind, 0);
    ASSERT_TRUE(task->destFile.endsWith(".jpg"));

    studio::ExportTasksList list(nullptr);
    ASSERT_TRUE(showAndWait(&list));
    // The tool stitches to a PNG; the thread writes the JPEG from it, as a still export does.
    const QString stitched = task->destFile + ".stitched.png";
    QStringList args = {task->sourceFile, "--out", stitched, "--size",
                        QString("%1x%2").arg(task->width).arg(task->height)};
    if (!task->stabilization) args << "--no-stabilize";
    const QString dest = task->destFile;
    // The step runs on the export thread, so it captures its paths by value and touches no widget.
    // An unreadable PNG loads as a null image whose save returns false, and that becomes the error
    // text. The PNG is removed whether or not the JPEG was written.
    TaskRun run(list, task, VEL_STITCH_FRAME_PATH, args, [stitched, dest] {
        const bool written = QImage(stitched).save(dest, "JPEG", 95);
        QFile::remove(stitched);
        return written ? QString() : QString("cannot write ") + dest;
    });
    ASSERT_TRUE(run.run([] {}));
    ASSERT_EQ(run.report().state, vel::Exporter::kFinished) << run.report().desc.toStdString();
    auto* model = list.findChild<QTableView*>("exportTasksTable")->model();
    EXPECT_EQ(model->index(0, 2).data().toString(), "Finished");
    QImageReader reader(task->destFile);
    EXPECT_EQ(reader.format(), "jpeg");
    EXPECT_EQ(reader.size(), QSize(400, 200));
    saveGrab(&list, "end_to_end_still_finished");
}

}  // namespace
}  // namespace vel_testing

#include "ExportEndToEndTest.moc"
