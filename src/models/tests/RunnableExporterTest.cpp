/*
 * Runs exports through RunnableExporter and checks them from two sides: the signals a receiver
 * saw, and the files and logs the run left behind. Footage is generated or taken from shared
 * fixtures, put into a PersistentExportParam, and exported on the task's own thread while the test
 * serves the GUI thread's events, without which queued signals would not arrive. The results are
 * then read back with ffprobe, exiv2, tiffinfo, LibRaw or QImage and compared with a computed
 * scene or a second export. Settings, project entries and the metadata cache are shared by the
 * whole process, so tests that change settings or projects put them back.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QThread>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <iostream>
#include <mutex>

#include <libraw/libraw.h>
#include <opencv2/imgproc.hpp>

#include "DevelopedDng.h"
#include "HeapTrimCounter.h"
#include "LogCapture.h"
#include "MetaObjectDescription.h"
#include "ProcessStatus.h"
#include "ProjectFootage.h"
#include "RunProcess.h"
#include "TestMachineBudget.h"
#include "app/StudioApplication.h"
#include "exporter/util/ExporterInfo.h"
#include "footage/CameraTable.h"
#include "footage/PanoramaTruth.h"
#include "footage/PictureCompare.h"
#include "footage/RawDng.h"
#include "footage/RawDngStructure.h"
#include "extra_info/serializer/metadata_keys.h"
#include "knife/MachineBudget.h"
#include "models/ProjectManager.h"
#include "models/ProjectSettings.h"
#include "models/RunnableExporter.h"
#include "project/Project.h"
#include "project/model/ProjectRender.h"
#include "project/model/ProjectSource.h"
#include "utilities/ExportRecord.h"
#include "utilities/PersistentExportParam.h"
#include "utilities/WorkspaceSettings.h"
#include "utilities/asset_facts.h"
#include "utilities/metadata_cache.h"

namespace {

using studio::RunnableExporter;
using vel_testing::Footage;
using vel_testing::TempFolder;

// The test program must run under a StudioApplication: with another application object the cast
// gives null and the call goes through a null pointer.
studio::ProjectManager* Projects() { return qobject_cast<studio::StudioApplication*>(qApp)->projectManager().get(); }

// What a task reported, seen from a receiver on the GUI thread.
struct Report : QObject {
    // Guards ends and endOnGuiThread, which the direct connection writes from whichever thread
    // emits. The other fields are written on the thread the Report was created on.
    std::mutex mutex;
    // Counted at the moment of emission, while queuedEnds counts deliveries through the event
    // loop. Both being 1 shows that the end was sent once and also arrived once.
    int ends = 0;
    int queuedEnds = 0;
    bool endOnGuiThread = false;
    QString dest;
    // Starts at -1 so that a run whose end never arrives does not look like one that reported
    // state 0, which is the error state.
    int state = -1;
    int code = 0;
    QString desc;
    std::vector<double> progress;
    bool progressOffGuiThread = false;

    // Must be called before the task starts, or early signals are missed. The lambdas capture this
    // Report's address, so it must not move or be copied afterwards.
    void Watch(RunnableExporter& task) {
        // A direct connection runs in the emitting thread, so currentThread() here tells where the
        // task sent its end from, which a queued receiver could not see.
        QObject::connect(
            &task, &RunnableExporter::exportFinished, &task,
            [this](QString, vel::Exporter::State, int, QString) {
                std::lock_guard<std::mutex> lock(mutex);
                ++ends;
                endOnGuiThread = QThread::currentThread() == qApp->thread();
            },
            Qt::DirectConnection);
        // The Report is the context object, so this lambda runs on its thread, and destroying the
        // Report drops the connection together with deliveries still waiting.
        QObject::connect(
            &task, &RunnableExporter::exportFinished, this,
            [this](QString d, vel::Exporter::State s, int c, QString text) {
                ++queuedEnds;
                dest = d;
                state = s;
                code = c;
                desc = text;
            },
            Qt::QueuedConnection);
        // The default connection type is decided at each emission: a signal from the task's thread
        // is queued to the Report's thread, so the vector needs no lock.
        QObject::connect(&task, &RunnableExporter::progressChanged, this, [this](QString, double p) {
            if (QThread::currentThread() != qApp->thread()) progressOffGuiThread = true;
            progress.push_back(p);
        });
    }
};

// Starts the task and serves the GUI thread's events until its end arrived there and the
// thread stopped. The bound only ends a hung run; a sanitized build gets its slowdown's share.
void RunTask(RunnableExporter& task, Report& report, int seconds = 120) {
    task.start();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds * VEL_TEST_SLOWDOWN);
    // Both conditions are needed. The queued end can arrive while the thread is still winding
    // down, and the thread can stop while its last event still waits in the queue.
    while ((report.queuedEnds == 0 || task.isRunning()) && std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    // A failed assertion returns from this helper only, and the calling test goes on. Callers
    // therefore check the reported state themselves.
    ASSERT_TRUE(task.wait(60000 * VEL_TEST_SLOWDOWN));
    // Delivers what was queued between the last pass of the loop and the thread's stop, so a
    // surplus second end would still be counted.
    QCoreApplication::processEvents();
}

// Runs a task to its end and gives what its receivers saw.
std::unique_ptr<Report> RunToEnd(const std::shared_ptr<PersistentExportParam>& params) {
    RunnableExporter task(params);
    auto report = std::make_unique<Report>();
    report->Watch(task);
    RunTask(task, *report);
    return report;
}

// Fills in a small stabilised video job; kind 3 is used here for video, 0 for JPEG and 2 for DNG.
// The lens offset is resolved from the source's metadata up front, whereas StillTask leaves it
// unset. The jobs share one folder, so each test needs its own file name.
std::shared_ptr<PersistentExportParam> VideoTask(const QString& source, const QString& name, int width, int height) {
    auto params = std::make_shared<PersistentExportParam>();
    params->kind = 3;
    params->sourceFile = source;
    params->offset = QString::fromStdString(studio::MetadataCache::instance()->resolveMetadata(source).offset);
    params->width = width;
    params->height = height;
    params->bitRate = 4000000;
    params->frameRate = 30;
    params->stabilization = true;
    params->destFile = TempFolder("tasks") + "/" + name;
    return params;
}

struct VideoProbe {
    double duration = 0;
    QString rate;
    int width = 0;
};

// Asks ffprobe for the first video stream's width and rate and for the container's duration. With
// nw=1 the answer is plain lines such as width=128, without section headers. A file that cannot be
// read gives no such lines and leaves the zeros, which then fail the caller's comparison.
VideoProbe Probe(const QString& path) {
    const vel_testing::ProcessResult ffprobe = vel_testing::RunProcess(
        {"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
         "stream=width,r_frame_rate:format=duration", "-of", "default=nw=1", path.toStdString()},
        std::chrono::seconds(60));
    EXPECT_FALSE(ffprobe.timedOut) << ffprobe.describe();
    VideoProbe probe;
    for (const QString& line : QString::fromStdString(ffprobe.out).split('\n')) {
        // Section 0 is the text before the first equals sign and section 1 onward is all the rest,
        // so a value with its own equals sign stays whole.
        const QString key = line.section('=', 0, 0), value = line.section('=', 1);
        if (key == "duration") probe.duration = value.toDouble();
        if (key == "r_frame_rate") probe.rate = value;
        if (key == "width") probe.width = value.toInt();
    }
    return probe;
}

// Prints the Exif, IPTC and XMP tags as text. An exit code other than zero is not checked here,
// since callers look for tag names and an empty text fails them.
QString Exiv2Tags(const QString& path) {
    const vel_testing::ProcessResult exiv2 =
        vel_testing::RunProcess({"exiv2", "-pa", path.toStdString()}, std::chrono::seconds(30));
    EXPECT_FALSE(exiv2.timedOut) << exiv2.describe();
    return QString::fromStdString(exiv2.out);
}

TEST(RunnableExporterRate, SourceRatesMapToTheOutputRates) {
    struct Row {
        float in;
        int num, den;
    };
    // A rate is a fraction, for example 30000/1001 = 29.97. The rows also fix the edges: 24.5 lies
    // between two rates and goes up to 25, 120 takes the 1001 denominator while 100 keeps 1000,
    // and both 48 and NaN fall back to 30000/1001.
    const Row rows[] = {{29.97f, 30000, 1001},       {25.0f, 25000, 1000},   {24.0f, 24000, 1000},
                        {23.976f, 24000, 1001},      {24.5f, 25000, 1000},   {59.94f, 60000, 1001},
                        {60.0f, 60000, 1000},        {50.0f, 50000, 1000},   {30.0f, 30000, 1000},
                        {100.0f, 100000, 1000},      {120.0f, 120000, 1001}, {48.0f, 30000, 1001},
                        {std::nanf(""), 30000, 1001}};
    for (const Row& row : rows) {
        const auto rate = RunnableExporter::outputFrameRate(row.in);
        ASSERT_TRUE(rate);
        EXPECT_EQ(rate->num, row.num) << row.in;
        EXPECT_EQ(rate->den, row.den) << row.in;
    }
}

TEST(RunnableExporterQt, PublishesItsTwoSignals) {
    // The whole description is compared as one text, so an added signal, a changed type or even a
    // renamed argument fails here.
    EXPECT_EQ(vel_testing::DescribeMetaObject(RunnableExporter::staticMetaObject).join("\n").toStdString(),
              "class studio::RunnableExporter : QThread\n"
              "signal progressChanged(QString destFile, double progress)\n"
              "signal exportFinished(QString destFile, vel::Exporter::State state, int errorCode, QString desc)");
    RunnableExporter task(std::make_shared<PersistentExportParam>());
    EXPECT_EQ(task.parent(), nullptr);
    // Qt can queue an argument to another thread only if its type is registered. Without this the
    // queued end, which carries the state, would not reach a receiver.
    EXPECT_NE(QMetaType::type("vel::Exporter::State"), 0);
}

// Hardware encoding is a setting of a process-wide object. It is switched off on both sides of
// each test, so a test that turns it on cannot influence the next one even when it stops at a
// failed assertion.
class RunnableExporterVideo : public ::testing::Test {
protected:
    void SetUp() override { studio::WorkspaceSettings::instance()->setHardwareEncodingExport(false); }
    void TearDown() override { studio::WorkspaceSettings::instance()->setHardwareEncodingExport(false); }
};

TEST_F(RunnableExporterVideo, TrimmedRecordingIsExportedOnceAtItsLength) {
    vel_testing::FootageConfig config = vel_testing::TinyClip("Velmora 4K", 30);
    // Longer than the trim end of 10.25 s, so the end of the export comes from the trim and not
    // from the end of the recording.
    config.duration = 10.6;
    const std::vector<std::string> files = vel_testing::MakeClip(config, "long_camera");
    ASSERT_FALSE(files.empty());
    auto params = VideoTask(QString::fromStdString(files.front()), "trimmed.mp4", 128, 64);
    params->trimStart = 1.5f;
    params->trimEnd = 10.25f;
    params->frameRate = 29.97f;
    RunnableExporter task(params);
    // The constructor already builds the project, so the trim can be checked before the task runs.
    ASSERT_EQ(task.project()->GetSource()->ItemCount(), 1);
    const auto item = task.project()->GetSource()->FindItemAt(0);
    ASSERT_TRUE(item);
    // Trim times are given in seconds and kept in milliseconds. Both 1.5 and 10.25 are exact as
    // floats, so the products can be compared without a tolerance.
    EXPECT_EQ(item->GetTrimIn(), 1500);
    EXPECT_EQ(item->GetTrimOut(), 10250);
    Report report;
    report.Watch(task);
    RunTask(task, report);
    ASSERT_EQ(report.state, vel::Exporter::kFinished) << report.desc.toStdString();
    EXPECT_EQ(report.ends, 1);
    EXPECT_EQ(report.queuedEnds, 1);
    EXPECT_FALSE(report.endOnGuiThread);
    EXPECT_EQ(report.dest, params->destFile);
    EXPECT_EQ(report.desc, "Finished");
    EXPECT_FALSE(report.progress.empty());
    EXPECT_FALSE(report.progressOffGuiThread);
    ASSERT_TRUE(params->exporterInfo);
    // Two is the queue length expected without a special memory budget;
    // LittleFreeMemoryShortensTheQueues expects one under a small budget.
    EXPECT_EQ(params->exporterInfo->renderQueueLength, 2);
    EXPECT_EQ(params->exporterInfo->writerQueueLength, 2);
    EXPECT_TRUE(params->exporterInfo->softwareEncoding);
    // A finished export must leave the file under its final name only, with nothing under the
    // temporary one.
    EXPECT_FALSE(QFileInfo::exists(RunnableExporter::temporaryPath(params->destFile)));
    const VideoProbe probe = Probe(params->destFile);
    // The trim spans 8.75 s, which at 29.97 frames a second is 262.2 frames, so 263 are written
    // and last 8.775 s. One frame lasts 0.033 s, just above the tolerance, so a missing or
    // repeated frame fails.
    EXPECT_NEAR(probe.duration, 263 / 29.97, 0.03);
    EXPECT_EQ(probe.rate, "30000/1001");
    EXPECT_EQ(probe.width, 128);
}

// Resident anonymous memory of this process, in MB.
double ResidentHeapMb() { return double(vel_testing::ProcessStatusKb("RssAnon")) / 1024.0; }

TEST_F(RunnableExporterVideo, AFinishedExportGivesTheMemoryOfItsPicturesBack) {
    // The encoder's threads hold tens of pictures while it runs; once it is done they are freed,
    // and a studio left paused must not keep them.
    const double before = ResidentHeapMb();
    // A reading of zero would mean that the status gave no figure, and the difference below would
    // then prove nothing.
    ASSERT_GT(before, 0);
    // RunToEnd destroys the task before it returns, so the second reading does not include memory
    // the task itself still owned.
    const auto report = RunToEnd(VideoTask(Footage("video"), "given_back.mp4", 1920, 960));
    ASSERT_EQ(report->state, vel::Exporter::kFinished) << report->desc.toStdString();
    const double after = ResidentHeapMb();
#ifdef VEL_SANITIZED
    // A sanitizer's allocator holds freed blocks back for a while: resident memory says nothing there.
    (void)after;
#else
    // Kept, the freed pictures of this export come to about 90 MB.
    EXPECT_LT(after - before, 50.0) << "before " << before << " MB, after " << after << " MB";
#endif
}

// Each queued unit holds pictures: with little free memory the queues hold one each, and the
// export still runs to its end.
TEST_F(RunnableExporterVideo, LittleFreeMemoryShortensTheQueues) {
    // Held in a named variable so that the replacement budget lives until the end of the test. A
    // temporary would be destroyed at the end of this statement, before the export is set up.
    const vel_testing::TestMachineBudget machine(knife::MachineBudget(16, int64_t(1) << 20));
    auto params = VideoTask(Footage("video"), "short_queues.mp4", 128, 64);
    const auto report = RunToEnd(params);
    ASSERT_EQ(report->state, vel::Exporter::kFinished) << report->desc.toStdString();
    ASSERT_TRUE(params->exporterInfo);
    EXPECT_EQ(params->exporterInfo->renderQueueLength, 1);
    EXPECT_EQ(params->exporterInfo->writerQueueLength, 1);
    EXPECT_GT(QFileInfo(params->destFile).size(), 0);
}

// The heaps are trimmed once the last running export has ended, never under an export that runs.
TEST_F(RunnableExporterVideo, OnlyTheLastExportToEndTrimsTheHeaps) {
    // The large output keeps this export busy while the small one below starts and ends beside it.
    RunnableExporter running(VideoTask(Footage("video"), "still_running.mp4", 5760, 2880));
    Report runningReport;
    runningReport.Watch(running);
    // Atomic because the direct connection sets it on the emitting thread while this thread polls
    // it.
    std::atomic<bool> started{false};
    QObject::connect(
        &running, &RunnableExporter::progressChanged, &running, [&](QString, double) { started = true; },
        Qt::DirectConnection);
    running.start();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Leaves early if the thread ends by itself. The assertion after the loop then tells a run
    // that never reported progress from one that is really under way.
    while (!started && running.isRunning() && std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    ASSERT_TRUE(started.load());
    // Read only once the long export is known to be running, so the count leaves out trims from
    // earlier tests.
    const int trims = vel_testing::HeapTrims();
    const auto report = RunToEnd(VideoTask(Footage("video"), "ended_first.mp4", 128, 64));
    EXPECT_EQ(report->state, vel::Exporter::kFinished) << report->desc.toStdString();
    EXPECT_EQ(vel_testing::HeapTrims(), trims);
    // Checked after the count: had the long export ended first, the short one would have been the
    // last to end and the expectation above would have tested the wrong case.
    ASSERT_TRUE(running.isRunning()) << "the long export ended before the short one";
    // A cancelled export counts as an end too, and being the last one it must add exactly one
    // trim.
    running.cancel();
    // Waits without serving events. That is enough here because the trim is expected by the time
    // the thread has stopped, and the queued end is not looked at.
    ASSERT_TRUE(running.wait(60000));
    EXPECT_EQ(vel_testing::HeapTrims(), trims + 1);
}

TEST_F(RunnableExporterVideo, TwoStreamRecordingAddsBothFiles) {
    const std::vector<std::string> files = vel_testing::FootageFiles("pair");
    ASSERT_EQ(files.size(), 2u);
    // Given only the first of the two files, the constructor has to find the partner itself and
    // list both in the same order as the fixture. The task is never started.
    RunnableExporter task(VideoTask(QString::fromStdString(files.front()), "pair.mp4", 128, 64));
    const auto item = task.project()->GetSource()->FindItemAt(0);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->GetFiles(), files);
}

TEST_F(RunnableExporterVideo, CancelWhileRunningEndsCancelledAndWideOutputEncodesInSoftware) {
    // Asks for hardware encoding on purpose: at 5760 pixels wide the export must still report
    // software encoding, so the expectation below does not merely echo the setting.
    studio::WorkspaceSettings::instance()->setHardwareEncodingExport(true);
    auto params = VideoTask(Footage("video"), "cancelled.mp4", 5760, 2880);
    RunnableExporter task(params);
    task.cancel();  // before the engine exists: nothing
    Report report;
    report.Watch(task);
    // The Report is the context, so cancel() is called from the GUI thread while the export thread
    // works. It may be called again with each further progress report, which must not cause a
    // second end.
    QObject::connect(&task, &RunnableExporter::progressChanged, &report, [&](QString, double) { task.cancel(); });
    RunTask(task, report);
    EXPECT_EQ(report.ends, 1);
    EXPECT_EQ(report.state, vel::Exporter::kCancelled);
    // A cancel is not an error: the code is 0, where ExpectFailure demands -1.
    EXPECT_EQ(report.code, 0);
    EXPECT_EQ(report.desc, "Cancel");
    ASSERT_TRUE(params->exporterInfo);
    EXPECT_TRUE(params->exporterInfo->softwareEncoding);
    // Nothing under the destination, nor the temporary file the run wrote to.
    EXPECT_FALSE(QFileInfo::exists(params->destFile));
    EXPECT_FALSE(QFileInfo::exists(RunnableExporter::temporaryPath(params->destFile)));
    // The exporter itself was given the temporary path, so an interrupted run never touches the
    // destination's name.
    EXPECT_EQ(QString::fromStdString(params->exporterInfo->outputPath),
              RunnableExporter::temporaryPath(params->destFile));
    task.cancel();  // after the end: nothing
}

// Read on the GUI thread at the first progress report, while the export writes its temporary.
QStringList NotedTemporaries() {
    QStringList noted;
    const QDir notes(studio::ExportRecord::folder());
    for (const QString& name : notes.entryList(QDir::Files)) {
        QFile file(notes.filePath(name));
        // The path is the note's first line; the writer's boot and machine follow.
        if (file.open(QIODevice::ReadOnly)) noted << QString::fromUtf8(file.readAll()).section('\n', 0, 0);
    }
    return noted;
}

TEST_F(RunnableExporterVideo, ARunningExportNotesItsTemporaryForTheNextStartAndDropsTheNoteAtItsEnd) {
    auto params = VideoTask(Footage("video"), "noted.mp4", 256, 128);
    RunnableExporter task(params);
    Report report;
    report.Watch(task);
    QStringList whileRunning;
    bool temporaryExisted = false;
    QObject::connect(&task, &RunnableExporter::progressChanged, &report, [&](QString, double) {
        // Later progress reports may still arrive after the cancel, when the note is already gone.
        // Keeping the first list that was not empty stops them from overwriting it.
        if (!whileRunning.isEmpty()) return;
        whileRunning = NotedTemporaries();
        temporaryExisted = QFileInfo::exists(RunnableExporter::temporaryPath(params->destFile));
        task.cancel();
    });
    RunTask(task, report);
    EXPECT_EQ(report.state, vel::Exporter::kCancelled);
    EXPECT_TRUE(temporaryExisted);
    // The note holds an absolute path, so the expected path is made absolute before the
    // comparison.
    EXPECT_EQ(whileRunning, QStringList{QFileInfo(RunnableExporter::temporaryPath(params->destFile)).absoluteFilePath()});
    EXPECT_TRUE(NotedTemporaries().isEmpty());
}

TEST_F(RunnableExporterVideo, CaptureModeTaskKeepsThePosesItStartedWith) {
    const QString source = Footage("video");
    // The keyframes go into the shared project settings, and this must happen before the task is
    // constructed, since the task takes its poses from there.
    auto settings = Projects()->getProject(source);
    ASSERT_TRUE(settings);
    studio::RecordingModel& recording = settings->timeline().recording();
    auto from = std::make_shared<studio::KeyFrame>();
    from->renderType = 1;
    from->info.fov = 1.0f;
    auto to = std::make_shared<studio::KeyFrame>();
    to->time = 900;
    to->renderType = 1;
    to->info.fov = 2.0f;
    recording.addKeyframe(studio::TransitionKeyFrame("point1", from));
    recording.addKeyframe(studio::TransitionKeyFrame("point2", to));
    recording.addTransition(studio::Transition("point1-point2", 0));
    auto params = VideoTask(source, "capture.mp4", 128, 64);
    params->captureMode = true;
    RunnableExporter task(params);
    // Half way between the keyframes at 0 and 900 the field of view lies between 1.0 and 2.0, so
    // about 1.5. The value is kept to be compared exactly after the run.
    const float before = task.project()->GetRender()->PoseAt(450).info.fov;
    EXPECT_NEAR(before, 1.5f, 0.1f);
    Report report;
    report.Watch(task);
    bool edited = false;
    QObject::connect(&task, &RunnableExporter::progressChanged, &report, [&](QString, double) {
        if (edited) return;
        // The user's edit on the GUI thread while the task renders.
        std::lock_guard<std::mutex> lock(studio::KeyFrame::valuesMutex());
        to->info.fov = 0.2f;
        edited = true;
    });
    RunTask(task, report);
    EXPECT_EQ(report.state, vel::Exporter::kFinished) << report.desc.toStdString();
    // Without this check a run that never reported progress would pass with no edit made, and the
    // equality below would say nothing.
    EXPECT_TRUE(edited);
    // Had the task shared the live keyframe, the middle would now lie between 1.0 and 0.2, at
    // about 0.6.
    EXPECT_EQ(task.project()->GetRender()->PoseAt(450).info.fov, before);
    // The fixture video is used by other tests, which must not find these keyframes in its
    // settings.
    Projects()->removeProject(source);
}

// Stills.

std::shared_ptr<PersistentExportParam> StillTask(const QString& source, const QString& name, int width, int height,
                                                 int kind) {
    auto params = std::make_shared<PersistentExportParam>();
    params->kind = kind;
    params->sourceFile = source;
    params->width = width;
    params->height = height;
    params->destFile = TempFolder("stills") + "/" + name;
    return params;
}

// Gives three bytes a pixel in RGB order, so channel 1 is green, and an empty matrix when the file
// cannot be read. The matrix first borrows the QImage's memory with its padded row length; the
// clone is needed because that memory goes away on return.
cv::Mat ReadRgb(const QString& path) {
    QImage image(path);
    if (image.isNull()) return cv::Mat();
    image = image.convertToFormat(QImage::Format_RGB888);
    return cv::Mat(image.height(), image.width(), CV_8UC3, image.bits(), image.bytesPerLine()).clone();
}

// Runs a task that must fail: one end, state 0, code -1, the text, and nothing left under the
// destination's name. Returns what was logged meanwhile.
vel_testing::Logged ExpectFailure(const std::shared_ptr<PersistentExportParam>& params, const QString& desc) {
    std::unique_ptr<Report> ended;
    // CaptureLog returns the log, so the report has to leave the lambda through a variable outside
    // it.
    const vel_testing::Logged logged = vel_testing::CaptureLog([&] { ended = RunToEnd(params); });
    Report& report = *ended;
    EXPECT_EQ(report.ends, 1);
    EXPECT_EQ(report.state, vel::Exporter::kError);
    EXPECT_EQ(report.code, -1);
    EXPECT_EQ(report.desc, desc);
    const QFileInfo dest(params->destFile);
    // The trailing star also matches longer names, so a leftover such as the destination with
    // .part added is found. A folder that does not exist lists nothing and passes.
    EXPECT_TRUE(QDir(dest.path()).entryList({dest.fileName() + "*"}).isEmpty());
    return logged;
}

TEST(RunnableExporterJpeg, PanoramaCarriesTheSourcesTagsAndEndsOnceOnItsThread) {
    auto params = StillTask(Footage("photo"), "photo.jpg", 512, 256, 0);
    params->stabilization = true;
    const std::unique_ptr<Report> ended = RunToEnd(params);
    Report& report = *ended;
    ASSERT_EQ(report.state, vel::Exporter::kFinished) << report.desc.toStdString();
    EXPECT_EQ(report.ends, 1);
    EXPECT_FALSE(report.endOnGuiThread);
    EXPECT_EQ(report.desc, "Finished");
    const cv::Mat out = ReadRgb(params->destFile);
    ASSERT_EQ(out.cols, 512);
    ASSERT_EQ(out.rows, 256);
    cv::Scalar mean, deviation;
    cv::meanStdDev(out, mean, deviation);
    EXPECT_GT(deviation[1], 10.0);  // a picture, not a cleared target
    const QString tags = Exiv2Tags(params->destFile);
    EXPECT_TRUE(tags.contains("Exif.Image.Model")) << tags.toStdString();
    EXPECT_TRUE(tags.contains("Xmp.GPano.ProjectionType")) << tags.toStdString();
    EXPECT_FALSE(QFileInfo::exists(params->destFile + ".part"));
}

TEST(RunnableExporterJpeg, CancelOfAStillTaskChangesNothing) {
    auto params = StillTask(Footage("photo"), "uncancelled.jpg", 256, 128, 0);
    RunnableExporter task(params);
    Report report;
    report.Watch(task);
    // Cancelling a still is expected to have no effect, both before the start and after the end:
    // the picture is written and the state is finished.
    task.cancel();
    RunTask(task, report);
    task.cancel();
    EXPECT_EQ(report.ends, 1);
    EXPECT_EQ(report.state, vel::Exporter::kFinished);
}

TEST(RunnableExporterJpeg, PictureWithoutOffsetIsDrawnUnchangedAtAPaddedWidth) {
    // A 2:1 picture without camera metadata: diagonal stripes show any skew of the rows.
    QImage picture(400, 200, QImage::Format_RGB888);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixelColor(x, y, ((x + y) / 25) % 2 ? QColor(230, 200, 40) : QColor(30, 60, 160));
    const QString source = TempFolder("flat2") + "/stripes.png";
    ASSERT_TRUE(picture.save(source));
    // 1004 RGBA pixels are not a multiple of the 32-byte row alignment.
    auto params = StillTask(source, "stripes.jpg", 1004, 502, 0);
    const std::unique_ptr<Report> ended = RunToEnd(params);
    Report& report = *ended;
    ASSERT_EQ(report.state, vel::Exporter::kFinished) << report.desc.toStdString();
    const cv::Mat out = ReadRgb(params->destFile);
    ASSERT_EQ(out.cols, 1004);
    ASSERT_EQ(out.rows, 502);
    cv::Mat expected;
    cv::resize(ReadRgb(source), expected, out.size(), 0, 0, cv::INTER_LINEAR);
    // The bound is loose because scaling and JPEG both blur the stripe edges. It is meant to catch
    // a displaced picture, not small losses.
    EXPECT_GT(cv::PSNR(out, expected), 20.0);
}

TEST(RunnableExporterJpeg, UnknownSuffixFailsToSaveAndLeavesNothing) {
    ExpectFailure(StillTask(Footage("flatphoto"), "flat.notanimage", 64, 32, 0), "Failed to save!");
}

// The configuration of a photo of the scene taken with the camera held at the given tilt.
vel_testing::FootageConfig PhotoConfig(const std::string& camera, double pitch, double roll,
                                       const extra_info::MetadataMap& extra = {}) {
    vel_testing::FootageConfig config = vel_testing::TinyClip(camera, 30);
    config.width = 768;
    config.height = 384;
    config.names = vel_testing::NameStyle::kPlain;
    config.extraMetadata = extra;
    vel_testing::MotionConfig motion;
    motion.duration = 2.0;
    motion.pitch0 = pitch;
    motion.roll0 = roll;
    config.motion = motion;
    return config;
}

// A photo of the scene, made once per name, taken with the camera held at the given tilt.
QString Photo(const QString& name, const std::string& camera, double pitch, double roll,
              const extra_info::MetadataMap& extra = {}) {
    // The name alone is the key: a second call with the same name but other tilt or metadata gets
    // the first photo back. A failed attempt is remembered as an empty path and is not tried
    // again.
    static QMap<QString, QString> made;
    if (made.contains(name)) return made.value(name);
    vel_testing::FootageGenerator generator(PhotoConfig(camera, pitch, roll, extra));
    vel_testing::FootageResult result;
    std::string error;
    EXPECT_TRUE(generator.MakePhoto(TempFolder(name).toStdString(), &result, &error)) << error;
    const QString path = result.files.empty() ? QString() : QString::fromStdString(result.files.front());
    made.insert(name, path);
    return path;
}

// Exports a still and returns the picture; empty when the task did not finish.
cv::Mat ExportJpeg(const std::shared_ptr<PersistentExportParam>& params) {
    const std::unique_ptr<Report> ended = RunToEnd(params);
    Report& report = *ended;
    EXPECT_EQ(report.state, vel::Exporter::kFinished) << report.desc.toStdString();
    EXPECT_EQ(report.ends, 1);
    return report.state == vel::Exporter::kFinished ? ReadRgb(params->destFile) : cv::Mat();
}

// Against the scene: the photo is a 768 x 384 JPEG and the export another JPEG.
constexpr double kStillTruthPsnr = 28.0;

// PSNR over the pixels away from the lens seams and the poles, where stitching and the JPEG
// round trip differ most.
double PsnrAwayFromSeams(const cv::Mat& a, const cv::Mat& b, double peak = 255.0) {
    return vel_testing::PictureCompare::Psnr(
        a, b, vel_testing::PictureCompare::SceneSeamBandMask(a.cols, a.rows, 15, 30), peak);
}

// The scene as the panorama of a camera whose pictures turn it by `sceneTurn` shows it, laid out as
// the scene's own picture.
cv::Mat ScenePanorama(const vel_testing::FootageGenerator& generator, const Eigen::Matrix3d& sceneTurn, int width,
                      int height) {
    cv::Mat picture(height, width, CV_8UC3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Half a pixel is added to sample at pixel centres: in a picture 512 wide, column 0
            // looks at 0.5 / 512 of the full turn rather than at its very edge.
            const Eigen::Vector3d shown = vel_testing::Scene::DirectionAt((x + 0.5) / width, (y + 0.5) / height);
            float c[3];
            // The transpose of a rotation is its inverse. It leads from the direction shown in the
            // panorama back to the scene direction that landed there.
            generator.GetScene().Sample(sceneTurn.transpose() * shown, 0.0, c);
            for (int k = 0; k < 3; ++k) picture.at<cv::Vec3b>(y, x)[k] = cv::saturate_cast<uint8_t>(c[k]);
        }
    }
    return picture;
}

// The turn of the scene in a panorama of a camera turned by `rotation` (scene to camera).
Eigen::Matrix3d SceneTurn(const vel_testing::FootageGenerator& generator, const Eigen::Matrix3d& rotation) {
    const Eigen::Matrix3d orientation = generator.Rig().Orientation();
    return orientation.transpose() * rotation * orientation;
}

TEST(RunnableExporterJpeg, TiltedPhotoIsLevelledByItsGyroRecord) {
    const QString tilted = Photo("tilted", "Velmora Arc2", 0.12, -0.08);
    const auto task = [](const QString& source, const QString& name, bool stabilise) {
        auto params = StillTask(source, name, 512, 256, 0);
        params->stabilization = stabilise;
        return params;
    };
    const cv::Mat levelled = ExportJpeg(task(tilted, "levelled.jpg", true));
    const cv::Mat raw = ExportJpeg(task(tilted, "unlevelled.jpg", false));
    ASSERT_FALSE(levelled.empty());
    ASSERT_FALSE(raw.empty());
    // Levelled, the panorama is the scene as a camera held level shows it; unlevelled, as the
    // tilted camera saw it.
    const vel_testing::FootageGenerator held(PhotoConfig("Velmora Arc2", 0.12, -0.08));
    const cv::Mat levelTruth =
        ScenePanorama(held, SceneTurn(held, held.LevelledRotation(vel_testing::FootageGenerator::kLeadIn)), 512, 256);
    const cv::Mat tiltedTruth = ScenePanorama(held, SceneTurn(held, held.PhotoRotation()), 512, 256);
    const double levelledPsnr = PsnrAwayFromSeams(levelled, levelTruth);
    const double rawPsnr = PsnrAwayFromSeams(raw, tiltedTruth);
    std::cout << "[ levelled ] " << levelledPsnr << " dB against the level scene, unlevelled " << rawPsnr
              << " dB against the tilted one\n";
    EXPECT_GE(levelledPsnr, kStillTruthPsnr);
    EXPECT_GE(rawPsnr, kStillTruthPsnr);
    // Three decibels are a factor of about two in mean squared error. This shows that the flag
    // makes the difference, since a photo too slightly tilted could meet both bounds above without
    // any levelling.
    EXPECT_LT(PsnrAwayFromSeams(raw, levelTruth), levelledPsnr - 3.0);
}

TEST(RunnableExporterJpeg, PhotoWithoutGyroDataIsStillExported) {
    const QString source = Photo("nogyro", "Velmora Arc2", 0.0, 0.0);
    // The same picture and metadata without the trailer's motion record: a plain copy of the JPEG
    // data would keep it, so strip everything after the picture.
    QFile file(source);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    // FF D9 is the JPEG end-of-image marker. With the marker at byte 1000, for example, the copy
    // keeps 1002 bytes: the picture with its marker and nothing of the trailer. The first marker
    // found is taken, so the photo must not carry an embedded JPEG before it.
    const int end = bytes.indexOf(QByteArray("\xff\xd9", 2));
    ASSERT_GT(end, 0);
    const QString bare = TempFolder("nogyro_bare") + "/bare.jpg";
    QFile out(bare);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes.left(end + 2));
    // Closed before the cache reads the copy, so that no buffered bytes are missing from the file.
    out.close();
    // These two checks prove the setup: the source has gyro data and the copy has none, so the
    // export below really takes the path without it.
    EXPECT_TRUE(studio::MetadataCache::instance()->resolveMetadata(source).hasGyro);
    EXPECT_FALSE(studio::MetadataCache::instance()->resolveMetadata(bare).hasGyro);
    auto params = StillTask(bare, "nogyro.jpg", 256, 128, 0);
    params->stabilization = true;
    EXPECT_FALSE(ExportJpeg(params).empty());
}

TEST(RunnableExporterJpeg, LogoSitsBehindARearTriggeredArcShotOtherwiseAtTheNadir) {
    QImage logo(64, 64, QImage::Format_RGB888);
    logo.fill(QColor(255, 0, 255));
    const QString logoPath = TempFolder("logo") + "/logo.png";
    ASSERT_TRUE(logo.save(logoPath));
    // The limits leave room for JPEG, which shifts pure magenta a little, especially at the logo's
    // edges.
    const auto magenta = [](const cv::Vec3b& p) { return p[0] > 180 && p[1] < 90 && p[2] > 180; };
    struct Row {
        QString name;
        int trigger;
        bool nadir;
    };
    // The photo cache goes by name, so the two trigger values need two names; otherwise the second
    // row would get the first row's metadata.
    for (const Row& row : {Row{"arc_rear", 3, false}, Row{"arc_front", 1, true}}) {
        SCOPED_TRACE(row.name.toStdString());
        extra_info::MetadataMap extra;
        extra[extra_info::metadata_key::kTriggerSource] = extra_info::MetadataValue(int32_t(row.trigger));
        auto params = StillTask(Photo(row.name, "Velmora ARC", 0.0, 0.0, extra), row.name + ".jpg", 512, 256, 0);
        params->logoEnabled = true;
        params->logoPath = logoPath;
        params->logoSize = 0.6f;
        const cv::Mat out = ExportJpeg(params);
        ASSERT_FALSE(out.empty());
        int bottom = 0, horizon = 0;
        for (int x = 0; x < out.cols; ++x) {
            // Each comparison adds 0 or 1. The row next to the bottom lies close to the nadir,
            // where a logo stretches across most of the width; the middle row is the horizon.
            bottom += magenta(out.at<cv::Vec3b>(out.rows - 2, x));
            horizon += magenta(out.at<cv::Vec3b>(out.rows / 2, x));
        }
        if (row.nadir) {
            // At 512 pixels wide, more than 256 must be magenta, and none at the horizon. For the
            // rear trigger the places swap, and a few pixels are enough because the logo is not
            // stretched there.
            EXPECT_GT(bottom, out.cols / 2);
            EXPECT_EQ(horizon, 0);
        } else {
            EXPECT_EQ(bottom, 0);
            EXPECT_GT(horizon, 5);
        }
    }
}

TEST(RunnableExporterJpeg, HalfSpherePhotoBecomesA3dPanoramaOfItsLayout) {
    extra_info::MetadataMap extra;
    extra[extra_info::metadata_key::kKiteStatusMode] = extra_info::MetadataValue(int32_t(1));
    const QString source = Photo("kite180", "Velmora KITE", 0.0, 0.0, extra);
    // The metadata must have been read as the half-sphere case before the layouts mean anything.
    ASSERT_EQ(studio::MetadataCache::instance()->resolveMetadata(source).captureMode, 0);
    for (const int layout : {1, 2, 4, 32}) {
        SCOPED_TRACE(layout);
        auto params = StillTask(source, QString("vr%1.jpg").arg(layout), 512, 256, 0);
        params->projectionLayout = layout;
        const cv::Mat out = ExportJpeg(params);
        ASSERT_FALSE(out.empty());
        cv::Scalar mean, deviation;
        cv::meanStdDev(out, mean, deviation);
        EXPECT_GT(deviation[1], 10.0);
    }
    // Layout 0 is not accepted for this photo: the task has to fail with a text instead of writing
    // a panorama.
    auto params = StillTask(source, "vr0.jpg", 512, 256, 0);
    params->projectionLayout = 0;
    ExpectFailure(params, "Unsupported projection layout");
}

// Raw DNG stills.

vel_testing::RawDngResult MakeDng(const QString& label, const std::string& camera, bool trailer = true,
                                  double pitch = 0.0, double roll = 0.0, bool stacked = true) {
    vel_testing::FootageConfig config = vel_testing::TinyClip(camera, 30);
    config.width = 320;
    config.height = 160;
    vel_testing::MotionConfig motion;
    motion.duration = 2.0;
    motion.pitch0 = pitch;
    motion.roll0 = roll;
    config.motion = motion;
    vel_testing::FootageGenerator generator(config);
    vel_testing::RawDngOptions options;
    options.trailer = trailer;
    options.stacked = stacked;
    vel_testing::RawDngResult result;
    std::string error;
    EXPECT_TRUE(vel_testing::MakeRawDngPhoto(generator, TempFolder(label).toStdString(), options, &result, &error))
        << error;
    return result;
}

TEST(RunnableExporterDng, PortraitTaskWritesALandscapeDngWithTheSourcesTags) {
    const vel_testing::RawDngResult dng = MakeDng("dng_arc2", "Velmora Arc2");
    // Width and height are passed swapped, 160 x 320. The file must still come out as 320 x 160.
    auto params = StillTask(QString::fromStdString(dng.dng), "raw.dng", 160, 320, 2);
    params->stabilization = true;
    const std::unique_ptr<Report> ended = RunToEnd(params);
    Report& report = *ended;
    ASSERT_EQ(report.state, vel::Exporter::kFinished) << report.desc.toStdString();
    EXPECT_EQ(report.ends, 1);
    ASSERT_FALSE(report.progress.empty());
    EXPECT_EQ(report.progress.front(), 0.5);
    LibRaw raw;
    // Opening reads the header, which is enough for the sizes; the pixel data is left packed.
    ASSERT_EQ(raw.open_file(params->destFile.toLocal8Bit().constData()), LIBRAW_SUCCESS);
    EXPECT_EQ(raw.imgdata.sizes.raw_width, 320);
    EXPECT_EQ(raw.imgdata.sizes.raw_height, 160);
    const QString tags = Exiv2Tags(params->destFile);
    EXPECT_TRUE(tags.contains("Exif.Image.Make")) << tags.toStdString();
}

// The output of a command with its messages.
QString Merged(const QString& program, const QStringList& arguments) {
    std::vector<std::string> argv = {program.toStdString()};
    for (const QString& arg : arguments) argv.push_back(arg.toStdString());
    vel_testing::ProcessOptions options;
    options.deadline = std::chrono::seconds(30);
    options.errorsIntoOutput = true;
    const vel_testing::ProcessResult process = vel_testing::RunProcess(argv, options);
    EXPECT_FALSE(process.timedOut) << process.describe();
    return QString::fromStdString(process.out);
}

TEST(RunnableExporterDng, SourceDirectoriesThumbnailAndMakerDataStayBehind) {
    vel_testing::FootageConfig config = vel_testing::TinyClip("Velmora Arc2", 30);
    config.width = 320;
    config.height = 160;
    vel_testing::FootageGenerator generator(config);
    vel_testing::RawDngStructure structure;
    structure.subImages = true;
    structure.thumbnail = true;
    structure.makerData = true;
    vel_testing::RawDngResult dng;
    std::string error;
    ASSERT_TRUE(vel_testing::MakeStructuredRawDngPhoto(generator, TempFolder("dng_structured").toStdString(),
                                                       vel_testing::RawDngOptions(), structure, &dng, &error))
        << error;
    auto params = StillTask(QString::fromStdString(dng.dng), "structured.dng", 320, 160, 2);
    const std::unique_ptr<Report> ended = RunToEnd(params);
    ASSERT_EQ(ended->state, vel::Exporter::kFinished) << ended->desc.toStdString();

    const QString tags = Merged("exiv2", {"-pa", params->destFile});
    for (const char* absent : {"Warning", "Error", "SubImage", "Thumbnail", "DNGPrivateData"})
        EXPECT_FALSE(tags.contains(absent)) << absent << "\n" << tags.toStdString();
    EXPECT_TRUE(tags.contains("Exif.Photo.ExposureTime")) << tags.toStdString();
    const QString info = Merged("tiffinfo", {params->destFile});
    // One width line means one image directory. A thumbnail or sub-image carried over from the
    // source would add another.
    EXPECT_EQ(info.count("Image Width:"), 1) << info.toStdString();
    EXPECT_FALSE(info.contains("SubIFD")) << info.toStdString();
    EXPECT_TRUE(info.contains("Image Width: 320 Image Length: 160")) << info.toStdString();
    LibRaw raw;
    ASSERT_EQ(raw.open_file(params->destFile.toLocal8Bit().constData()), LIBRAW_SUCCESS);
    // LibRaw must see a single raw image and also be able to unpack it, which shows that the
    // remaining directory points at complete data.
    EXPECT_EQ(raw.imgdata.idata.raw_count, 1u);
    ASSERT_EQ(raw.unpack(), LIBRAW_SUCCESS);
    EXPECT_EQ(raw.imgdata.sizes.raw_width, 320);
    EXPECT_EQ(raw.imgdata.sizes.raw_height, 160);
}

TEST(RunnableExporterDng, FailuresEndWithTheirTextAndLeaveNoFile) {
    const vel_testing::RawDngResult plain = MakeDng("dng_plain", "Velmora 4K", false);
    // Without the trailer the companion JPEG would be another place to find the camera data, so it
    // goes too.
    QFile::remove(QString::fromStdString(plain.photo));
    const QString broken = TempFolder("dng_broken") + "/broken.dng";
    {
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("no raw photo");
    }
    const vel_testing::RawDngResult good = MakeDng("dng_good", "Velmora Arc2");
    // An offset text no lens model can be drawn from: refused before the blender sees it.
    const vel_testing::RawDngResult refused = MakeDng("dng_refused", "Velmora Arc2");
    QFile::remove(QString::fromStdString(refused.photo));
    const QString refusedPath = QString::fromStdString(refused.dng);
    studio::MetadataCache::instance()->resolveMetadata(refusedPath);
    studio::MetadataCache::instance()->setOffset(refusedPath, "not an offset");
    struct Row {
        QString source;
        QString dest;
        QString desc;
        std::string log;
    };
    // Each row stops at a different stage: no offset, a source that is not a raw photo, a folder
    // that does not exist, and an offset that cannot be used. An empty log text means that the log
    // is not checked.
    const Row rows[] = {
        {QString::fromStdString(plain.dng), TempFolder("dng_out") + "/nooffset.dng",
         "The file is exported already or extra metadata is missing", "Image offset is empty. File name: "},
        {broken, TempFolder("dng_out") + "/unreadable.dng", "Failed to read raw image!", ""},
        {QString::fromStdString(good.dng), TempFolder("dng_out") + "/missing/folder/out.dng", "Failed to save!", ""},
        {refusedPath, TempFolder("dng_out") + "/refused.dng",
         "The camera data of " + QFileInfo(refusedPath).fileName() + " is damaged; it cannot be exported.",
         "Export refused: "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.desc.toStdString());
        auto params = StillTask(row.source, "x.dng", 320, 160, 2);
        // Replaces the path set by StillTask, because one row needs a folder that was never
        // created.
        params->destFile = row.dest;
        const vel_testing::Logged logged = ExpectFailure(params, row.desc);
        if (!row.log.empty()) {
            EXPECT_TRUE(logged.Has(row.log));
        }
    }
}

cv::Mat ReadMosaic(const QString& path) {
    LibRaw raw;
    if (raw.open_file(path.toLocal8Bit().constData()) != LIBRAW_SUCCESS || raw.unpack() != LIBRAW_SUCCESS) return {};
    const auto& sizes = raw.imgdata.sizes;
    // The samples belong to the LibRaw object and disappear with it on return, hence the clone.
    // The row length is passed separately because raw_pitch counts bytes and may include padding.
    return cv::Mat(sizes.raw_height, sizes.raw_width, CV_16UC1, raw.imgdata.rawdata.raw_image, sizes.raw_pitch).clone();
}

TEST(RunnableExporterDng, TiltedShotIsLevelledFromItsOwnGyroWithoutCompanion) {
    const vel_testing::RawDngResult level = MakeDng("dng_level", "Velmora Arc2", true, 0.0, 0.0);
    const vel_testing::RawDngResult tilted = MakeDng("dng_tilted", "Velmora Arc2", true, 0.12, -0.08);
    // With the companions gone, the levelling can draw on no motion record but the one inside each
    // DNG.
    QFile::remove(QString::fromStdString(level.photo));
    QFile::remove(QString::fromStdString(tilted.photo));
    cv::Mat mosaics[3];
    const struct {
        const vel_testing::RawDngResult* dng;
        bool stabilise;
    } runs[] = {{&level, true}, {&tilted, true}, {&tilted, false}};
    for (int k = 0; k < 3; ++k) {
        auto params = StillTask(QString::fromStdString(runs[k].dng->dng), QString("tilt%1.dng").arg(k), 320, 160, 2);
        params->stabilization = runs[k].stabilise;
        std::unique_ptr<Report> ended;
        const vel_testing::Logged logged = vel_testing::CaptureLog([&] { ended = RunToEnd(params); });
        const Report& report = *ended;
        ASSERT_EQ(report.state, vel::Exporter::kFinished) << report.desc.toStdString();
        EXPECT_FALSE(logged.Has("No gyro data available for raw file"));
        mosaics[k] = ReadMosaic(params->destFile);
        ASSERT_EQ(mosaics[k].cols, 320);
        ASSERT_EQ(mosaics[k].rows, 160);
    }
    // Each 2 x 2 cell of the mosaic as one sample: the colour phase of a turned picture differs.
    cv::Mat cells[3];
    for (int k = 0; k < 3; ++k) {
        mosaics[k].convertTo(cells[k], CV_32F);
        // Halving 320 x 160 with area averaging makes each sample the mean of one cell: values
        // 100, 200, 200 and 60 give 140, wherever the colours sit inside the cell. Comparing
        // single samples could set red against green.
        cv::resize(cells[k], cells[k], cv::Size(160, 80), 0, 0, cv::INTER_AREA);
    }
    const double levelled = PsnrAwayFromSeams(cells[1], cells[0], 4095);
    EXPECT_GE(levelled, 28.0) << "unlevelled " << PsnrAwayFromSeams(cells[2], cells[0], 4095);
    // The shot as taken must match the level reference clearly worse, or the bound above would not
    // show that levelling took place.
    EXPECT_LT(PsnrAwayFromSeams(cells[2], cells[0], 4095), levelled - 3.0);
}

TEST(RunnableExporterDng, RawLayoutsConvertTheOffsetAndSetTheLensMode) {
    const std::string offset = studio::MetadataCache::instance()->resolveMetadata(Footage("photo")).offset;
    // The converted text serves as the input of the last two rows, for a layout that is already
    // changed. Rows hold references to both strings, which therefore have to outlive the table.
    const std::string stacked = studio::detail::convertedOffset(offset, 2);
    struct Row {
        int camera;
        const std::string& in;
        int code, lensMode;
    };
    const Row rows[] = {{5, offset, 13, 3},  {4, offset, 3, 2},   {3, offset, 15, 2}, {0, offset, -1, -1},
                        {6, offset, -1, -1}, {0, stacked, 3, -1}, {2, stacked, 3, -1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << "camera " << row.camera << " " << row.in);
        std::string text = row.in;
        // rawLayout changes the text in place and returns the lens mode, with -1 for none. Camera
        // 5 gives mode 3 and the conversion 13, while camera 6 leaves the text as it was.
        EXPECT_EQ(RunnableExporter::rawLayout(row.camera, text), row.lensMode);
        EXPECT_EQ(text, row.code < 0 ? row.in : studio::detail::convertedOffset(row.in, unsigned(row.code)));
    }
    // Conversion 3 undoes conversion 2, which is why the rows with the changed text expect code 3:
    // they get the plain offset back.
    EXPECT_EQ(studio::detail::convertedOffset(stacked, 3), offset);
}

TEST(RunnableExporterDng, TheFilesColourCellDecidesTheGreenPhase) {
    using Cell = std::vector<uint8_t>;
    struct Row {
        Cell cell;
        int camera, pattern;
    };
    // The position of the greens (1) matters, not the order of the other two colours. Greens in
    // the middle allow patterns 1 and 2, greens at the ends 0 and 3. A camera code that already
    // fits is kept; otherwise it moves to its neighbour: code 3 with {0, 1, 1, 2} becomes 2, and
    // code 1 with {1, 0, 2, 1} becomes 0.
    const Row rows[] = {
        {{0, 1, 1, 2}, 1, 1}, {{2, 1, 1, 0}, 2, 2}, {{0, 1, 1, 2}, 3, 2}, {{0, 1, 1, 2}, 0, 1},
        {{1, 0, 2, 1}, 3, 3}, {{1, 2, 0, 1}, 0, 0}, {{1, 0, 2, 1}, 1, 0}, {{1, 2, 0, 1}, 2, 3},
        // No cell, or none of a Bayer mosaic: the camera's code.
        {{}, 3, 3},           {{0, 1, 2}, 1, 1},    {{0, 0, 0, 0}, 2, 2}, {{1, 1, 1, 1}, 3, 3},
        {{0, 2, 1, 1}, 1, 1}, {{1, 0, 0, 1}, 0, 0}, {{0, 1, 1, 0}, 3, 3},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(RunnableExporter::mosaicPattern(row.cell, row.camera), row.pattern)
            << ::testing::PrintToString(row.cell) << " camera code " << row.camera;
    }
}

// The names come straight from the table, so a camera added there gets its own raw panorama test
// without a change here.
std::vector<std::string> CameraNames() {
    std::vector<std::string> names;
    for (const vel_testing::CameraSpec& camera : vel_testing::CameraTable()) names.push_back(camera.name);
    return names;
}

// Each camera's raw photo, as the generator writes it, exported as DNG and developed by LibRaw,
// against the photo's stitched panorama from the JPEG export, levelled (and for one camera also
// not levelled).
class RunnableExporterRawPanorama : public ::testing::TestWithParam<std::string> {};

TEST_P(RunnableExporterRawPanorama, TheRawPhotoIsExportedAsItsStitchedPanorama) {
    constexpr int kWidth = 3840, kHeight = 1920;
    const std::string camera = GetParam();
    // The raw stitch measures lenses by its own lens table, which gives the Dot's lens 203
    // degrees where the camera has 197: its panorama is slightly scaled off the seams (a picture
    // of the wrong layout or colours is below 17 dB).
    const double least = camera == "Velmora Dot" ? 22.0 : 30.0;
    for (const bool levelled : {true, false}) {
        if (!levelled && camera != "Velmora 4K") continue;
        SCOPED_TRACE(levelled ? "levelled" : "unlevelled");
        vel_testing::FootageConfig config = vel_testing::TinyClip(camera, 30);
        config.width = kWidth;
        config.height = kHeight;
        vel_testing::MotionConfig motion;
        motion.duration = 2.0;
        // A slight tilt gives levelling something to do. Both exports of a pass use the same flag,
        // so they should show the same view.
        motion.pitch0 = 0.06;
        motion.roll0 = -0.04;
        config.motion = motion;
        const vel_testing::FootageGenerator generator(config);
        const QString label = QString::fromStdString(camera).replace(' ', '_') + (levelled ? "" : "_unlevelled");
        const QString folder = TempFolder("raw_panorama_" + label);
        vel_testing::RawDngResult dng;
        std::string error;
        // One call writes the raw photo and its JPEG companion from the same scene and pose, so
        // the two exports can be compared pixel by pixel.
        ASSERT_TRUE(vel_testing::MakeRawDngPhoto(generator, folder.toStdString(), vel_testing::RawDngOptions(), &dng,
                                                 &error))
            << error;
        auto raw = StillTask(QString::fromStdString(dng.dng), label + ".dng", kWidth, kHeight, 2);
        raw->stabilization = levelled;
        const std::unique_ptr<Report> ended = RunToEnd(raw);
        ASSERT_EQ(ended->state, vel::Exporter::kFinished) << ended->desc.toStdString();
        auto jpeg = StillTask(QString::fromStdString(dng.photo), label + ".jpg", kWidth, kHeight, 0);
        jpeg->stabilization = levelled;
        const cv::Mat panorama = ExportJpeg(jpeg);
        const cv::Mat developed = vel_testing::DevelopedDng(raw->destFile.toLocal8Bit().toStdString());
        // Sizes are asserted first because the comparison needs two pictures of equal size; an
        // export that failed would give an empty one.
        ASSERT_EQ(developed.size(), cv::Size(kWidth, kHeight));
        ASSERT_EQ(panorama.size(), developed.size());
        const double psnr = PsnrAwayFromSeams(developed, panorama);
        std::cout << "[ raw still ] " << camera << (levelled ? " levelled: " : ": ") << psnr << " dB\n";
        EXPECT_GE(psnr, least);
        // About 35 MB at this size: gone before the next.
        QFile::remove(raw->destFile);
        QFile::remove(jpeg->destFile);
        QDir(folder).removeRecursively();
    }
}

INSTANTIATE_TEST_SUITE_P(EveryCamera, RunnableExporterRawPanorama, ::testing::ValuesIn(CameraNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             // Test names may hold only letters, digits and underscores, so
                             // Velmora 4K becomes Velmora_4K. Names must stay distinct after this.
                             // The cast is needed because isalnum is undefined for negative char
                             // values.
                             for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

TEST(RunnableExporterOffset, ShellTypesConvertByCameraIndex) {
    // Just a key for the project settings: the file is not created, and the tasks built on it are
    // never started.
    const QString source = TempFolder("shell") + "/shot.insp";
    const std::string offset = studio::MetadataCache::instance()->resolveMetadata(Footage("photo")).offset;
    ASSERT_FALSE(offset.empty());
    struct Row {
        int shell;
        int camera;
        int code;  // -1: unchanged
        std::string log;
    };
    // Shell type and camera together choose the conversion. Shell 1 with camera 5 uses code 5,
    // while with camera 0 it leaves the text alone but still logs it. Shells 0 and 9 neither
    // convert nor log.
    const Row rows[] = {
        {0, 5, -1, ""},
        {1, 4, 4, "use waterproof offset: "},
        {1, 5, 5, "use waterproof offset: "},
        {1, 0, -1, "use waterproof offset: "},
        {3, 5, 6, "use diving water offset: "},
        {3, 4, -1, "use diving water offset: "},
        {2, 5, 7, "use diving air offset: "},
        {2, 4, -1, "use diving air offset: "},
        {9, 5, -1, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << "shell " << row.shell << " camera " << row.camera);
        auto settings = std::make_shared<studio::ProjectSettings>();
        settings->stitching().setShellType(row.shell);
        // Set before the task is constructed, so that the task can find the settings for its
        // source.
        Projects()->setProject(source, settings);
        auto params = StillTask(source, "unused.jpg", 64, 32, 0);
        RunnableExporter task(params);
        std::string result;
        const vel_testing::Logged logged =
            vel_testing::CaptureLog([&] { result = task.convertOffset(offset, row.camera); });
        EXPECT_EQ(result, row.code < 0 ? offset : studio::detail::convertedOffset(offset, unsigned(row.code)));
        if (row.log.empty()) {
            // The three log texts all end in these words, so one search rules them all out.
            EXPECT_FALSE(logged.Has("offset: "));
        } else {
            EXPECT_TRUE(logged.Has(row.log + result));
        }
    }
    Projects()->removeProject(source);
    // Without settings the text stays as it is.
    RunnableExporter none(StillTask(TempFolder("shell") + "/none.jpg", "unused.jpg", 64, 32, 0));
    // Camera 5 is converted under each of the shells 1, 2 and 3 above, so an unchanged text here
    // comes from the absence of settings and not from the camera.
    EXPECT_EQ(none.convertOffset(offset, 5), offset);
}

}  // namespace
