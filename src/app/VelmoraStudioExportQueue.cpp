// Export tasks: single and batch exports, the queue of tasks and their threads, and the progress
// shown in the menu bar and the taskbar.
#include "app/VelmoraStudio.h"

#include <QAbstractButton>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "app/TaskbarButton.h"
#include "app/VelmoraStudioClass.h"
#include "app/VelmoraStudioInternal.h"
#include "utilities/WorkspaceSettings.h"
#include "utilities/helpers.h"
#include "utilities/metadata_cache.h"
#include "utilities/path_resolver.h"
#include "widgets/common/CustomButton.h"
#include "widgets/common/CustomMessageBox.h"
#include "widgets/common/ProgressButton.h"
#include "widgets/common/TextFit.h"
#include "widgets/dialogs/BatchExportDialog.h"
#include "widgets/dialogs/ExportTasksList.h"
#include "widgets/dialogs/ImageExportDialog.h"
#include "widgets/dialogs/VideoExportSettings.h"
#include "widgets/footage/FootageListPanel.h"
#include "widgets/player/PlayerCanvas.h"
#include "widgets/player/PlayerWidget.h"
#include "models/RunnableExporter.h"
#include "models/TimelinePanel.h"
#include "models/TimelineTracksModel.h"
#include "models/TimelineWidget.h"

namespace studio {

namespace {
// Bounds how fast the queue moves. With a limit of four threads and four waiting tasks, the starts
// are spread over four ticks, about two seconds.
constexpr int kExportPumpIntervalMs = 500;
}  // namespace

// The timer belongs to the window and is not stopped here, so the pump also ticks while no export
// exists. Starting tasks and handling their ends both hang on it.
void VelmoraStudio::startExportTimer() {
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &VelmoraStudio::startQueuedExports);
    timer->start(kExportPumpIntervalMs);
}

// One tick of the pump, run in the window's thread: repeat the cancel requests, start at most one
// task, handle at most one end, and call resumePlayer while nothing runs or waits. Tasks reach it
// through pendingTasks and ends through finishedReports, so neither the dialogs nor the exporters'
// signals start or reap a thread themselves.
void VelmoraStudio::startQueuedExports() {
    // Relies on each path in cancelledRuns also being a key of runningExporters, since at() throws
    // for a missing key. onTaskCanceled inserts only running paths and handleExportEnd erases from
    // both together.
    for (const QString& destFile : cancelledRuns) runningExporters.at(destFile)->cancel();
    // At most one start and one end per tick; the limit is read anew each time.
    if (int(runningExporters.size()) < WorkspaceSettings::instance()->maxExporterThread() && !pendingTasks.empty()) {
        // A copy of the pointer, not a reference: pop_front destroys the queue's element while the
        // task is still needed for the start.
        const std::shared_ptr<PersistentExportParam> task = pendingTasks.front();
        // Two threads never write one file: the task waits at the head until the end of the
        // earlier run of its destination is handled.
        if (task->canceled || runningExporters.count(task->destFile) == 0) {
            // A canceled task leaves the queue here and takes up the tick's start, so the next
            // task is looked at 500 ms later.
            pendingTasks.pop_front();
            if (!task->canceled) startExportTask(task);
        }
    }
    // Comes after the start, so a thread slot or destination freed by this end can be used from
    // the next tick on.
    if (!finishedReports.empty()) handleExportEnd();
    // The last export is over: the preview gets its player back for the user's return.
    if (runningExporters.empty() && pendingTasks.empty()) playerWidget->canvas()->resumePlayer();
}

// The visibility check keeps a second call from nesting another exec on an open list. Callers
// return only once the list is closed, so whatever must happen meanwhile has to be done before the
// call.
void VelmoraStudio::onViewTaskLists() {
    // Modal until the user closes it; the export pump's timer keeps running in its event loop.
    if (!exportTasksList->isVisible()) exportTasksList->exec();
}

namespace {

// A task ignores the request until its export engine exists: it is asked again at every step.
void cancelAndWait(RunnableExporter& thread) {
    // wait(500) returns false on a timeout, which sends the next request. There is no upper limit:
    // the caller is blocked until the thread has ended.
    thread.cancel();
    while (!thread.wait(500)) thread.cancel();
}

}  // namespace

// Destinations are the keys of the running map. A canceled run stays among them until its end
// report has been handled.
QStringList VelmoraStudio::runningExportTasks() const {
    QStringList destinations;
    for (const auto& entry : runningExporters) destinations << entry.first;
    return destinations;
}

// A snapshot in queue order. Canceled tasks that have not yet reached the head are still in it, so
// callers must look at their canceled flag.
std::vector<std::shared_ptr<PersistentExportParam>> VelmoraStudio::pendingExportTasks() const {
    return {pendingTasks.begin(), pendingTasks.end()};
}

void VelmoraStudio::setupExportWiring() {
    connect(ui->action_export, &QAction::triggered, this, &VelmoraStudio::onExportClicked);
    connect(startExportButton, &QAbstractButton::clicked, this, &VelmoraStudio::onExportClicked);
    // Unlike the export button, the batch action does not fall back to the current file when
    // nothing is selected.
    connect(ui->action_batch_exporting, &QAction::triggered, this, [this] {
        const QStringList selected = footageListPanel->selectedFiles();
        if (selected.isEmpty()) {
            showNoActiveFootage(tr("No active footage choosed"));
            return;
        }
        onBatchExportingTriggered(selected);
    });
    // exportSingleFile does not ask about unsaved edits, so the question comes first here. The
    // batch slot below asks for itself and is connected directly.
    connect(footageListPanel, &FootageListPanel::startExportClicked, this, [this](QString file) {
        if (saveBeforeExport()) exportSingleFile(file);
    });
    connect(footageListPanel, &FootageListPanel::startBatchExportClicked, this,
            &VelmoraStudio::onBatchExportingTriggered);
    connect(exportTasksList, &ExportTasksList::exportProgressChanged, this, &VelmoraStudio::onExportProgressChanged);
    connect(exportTasksList, &ExportTasksList::taskDeleted, this, &VelmoraStudio::onTaskCanceled);
    // The list is modal while it is open: Quit's shortcut reaches the window through it too.
    exportTasksList->addAction(ui->action_exit);
}

// True means the export may go on, either because nothing was modified or because the save was
// called. False means the user chose Cancel, and callers must stop.
bool VelmoraStudio::saveBeforeExport() {
    if (!isWindowModified()) return true;
    const auto answer =
        CustomMessageBox::warning(this, QCoreApplication::applicationName(),
                                  tr("The changes you made hasn't been saved.\nDo you want to save your changes?"),
                                  QMessageBox::Ok | QMessageBox::Cancel);
    if (answer != QMessageBox::Ok) return false;
    onSaveChanges();
    return true;
}

void VelmoraStudio::showNoActiveFootage(const QString& text) {
    QMessageBox box(QMessageBox::Warning, QCoreApplication::applicationName(), text, QMessageBox::Ok, this);
    box.setWindowModality(Qt::WindowModal);
    box.setDefaultButton(QMessageBox::Ok);
    TextFit::keepTitleWhole(&box);
    box.exec();
}

void VelmoraStudio::onExportTriggered() { onExportClicked(); }

// Two or more selected files go to a batch. With one or none selected the current file is
// exported, even if the selected row is a different file.
void VelmoraStudio::onExportClicked() {
    if (!saveBeforeExport()) return;
    const QStringList selected = footageListPanel->selectedFiles();
    if (selected.size() >= 2) {
        onBatchExportingTriggered(selected);
        return;
    }
    const QString current = currentFile();
    if (!current.isEmpty()) {
        exportSingleFile(current);
        return;
    }
    showNoActiveFootage(tr("No active footage choosed!"));
}

// Checks the file, lets the user set up the export, then lists and queues the task. Each return
// before the end leaves the queue unchanged.
void VelmoraStudio::exportSingleFile(const QString& file) {
    const QString title = QCoreApplication::applicationName();
    if (!QFileInfo::exists(file)) {
        CustomMessageBox::aboutFile(QMessageBox::Critical, this, title, tr("The file doesn't exist in file system!"),
                                    file);
        return;
    }
    const MediaMetadata meta = MetadataCache::instance()->resolveMetadata(file);
    StudioApplication* app = studioApp();
    // Without an application object the mode counts as 0, so the lens offset is what the file must
    // have. Any other mode asks for a panoramic video instead and does not look at the offset.
    const int mode = app ? app->previewerMode() : 0;
    if (mode != 0 && !meta.isPanoramicVideo) {
        CustomMessageBox::warning(
            this, title, tr("This file doesn't support screen capture\n as its aspect ratio doesn't equal 2:1."),
            QMessageBox::Ok);
        return;
    }
    if (mode == 0 && !meta.hasOffset) {
        CustomMessageBox::warning(this, title, tr("This file can't be exported as it doesn't contain extra metadata!"),
                                  QMessageBox::Ok);
        return;
    }

    std::shared_ptr<PersistentExportParam> task;
    if (util::PathResolver::isVideoFile(file)) {
        const TimelineTracksModel* tracks = timelinePanel->timelineWidget()->tracksModel();
        VideoExportSettings dialog(file, float(tracks->trimIn()), float(tracks->trimOut()), nullptr);
        if (dialog.exec() != QDialog::Accepted) return;
        task = dialog.exportParam();
    } else {
        ImageExportDialog dialog(file, nullptr);
        if (dialog.exec() != QDialog::Accepted) return;
        task = dialog.exportParam();
    }
    if (!task) return;

    // addTask returns false when the list will not take the task under its present destination.
    // Cancel then drops the new task and leaves the list as it is, while OK lists it under another
    // name.
    if (!exportTasksList->addTask(task)) {
        QMessageBox box(QMessageBox::Warning, title, tr("The task already exists! Do you want to export again?"),
                        QMessageBox::Ok | QMessageBox::Cancel, this);
        box.setWindowModality(Qt::WindowModal);
        box.setDefaultButton(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Cancel);
        TextFit::keepTitleWhole(&box);
        if (box.exec() != QMessageBox::Ok) return;
        listUnderFreeName(task);
    }
    enqueueExportTask(task);
}

// Called after the list has refused the present name, so the name changes at least once before it
// is tested. The file check comes first: addTask runs only for a name not on disk, and its success
// ends the loop with the task listed exactly once.
void VelmoraStudio::listUnderFreeName(const std::shared_ptr<PersistentExportParam>& task) {
    // An earlier export's file under the new name is never overwritten; the output name stays.
    do {
        task->destFile = util::PathResolver::duplicateFileName(task->destFile);
    } while (QFileInfo::exists(task->destFile) || !exportTasksList->addTask(task));
}

// Queued before the list opens, because that call blocks until the user closes it. In the other
// order the export could not start while its progress is being watched.
void VelmoraStudio::enqueueExportTask(const std::shared_ptr<PersistentExportParam>& task) {
    pendingTasks.push_back(task);
    onViewTaskLists();
}

void VelmoraStudio::onBatchExportingTriggered(QStringList filePaths) {
    if (filePaths.isEmpty()) return;
    const QString title = QCoreApplication::applicationName();
    // The question matters only if the edited file is part of the batch; unsaved edits of a file
    // outside it do not hold up the export.
    if (isWindowModified() && filePaths.contains(currentFile(), Qt::CaseSensitive)) {
        const auto answer = CustomMessageBox::question(
            this, title, tr("The changes you made hasn't been saved.\nDo you want to save your changes?"),
            QMessageBox::Ok | QMessageBox::Cancel);
        if (answer != QMessageBox::Ok) return;
        onSaveChanges();
    }
    QStringList kept;
    for (const QString& path : filePaths) {
        // The same condition as a single export in mode 0. With five files of which two lack the
        // offset, three are kept, the user is warned and the batch goes on; with none kept it
        // ends.
        if (MetadataCache::instance()->resolveMetadata(path).hasOffset) kept << path;
    }
    if (kept.isEmpty()) {
        CustomMessageBox::warning(this, title, tr("The files you selected can't be exported and they will be ignored!"),
                                  QMessageBox::Ok);
        return;
    }
    if (kept.size() < filePaths.size()) {
        CustomMessageBox::warning(this, title, tr("Some files can't be exported and they will be ignored!"),
                                  QMessageBox::Ok);
    }
    // Both flags can be true for a mixed selection. They tell the dialog which kinds of file it
    // has to offer settings for.
    bool hasImages = false;
    bool hasVideos = false;
    for (const QString& path : kept) {
        if (util::PathResolver::isVideoFile(path)) {
            hasVideos = true;
        } else {
            hasImages = true;
        }
    }
    BatchExportDialog dialog(hasImages, hasVideos, this);
    if (dialog.exec() != QDialog::Accepted) return;
    queueBatchTasks(kept, dialog.params());
    onViewTaskLists();
}

// Turns each file into a task of its own from the shared settings, lists it and queues it in the
// order of the selection. Null params queue nothing.
void VelmoraStudio::queueBatchTasks(const QStringList& files, const std::shared_ptr<BatchExportParams>& params) {
    if (!params) return;
    WorkspaceSettings* settings = WorkspaceSettings::instance();
    // The logo size settings are multiplied by this, about 1.571, for videos and images alike.
    const float quarterTurn = float(M_PI / 2);
    for (const QString& path : files) {
        const MediaMetadata meta = MetadataCache::instance()->resolveMetadata(path);
        auto task = std::make_shared<PersistentExportParam>();
        task->sourceFile = path;
        task->offset = QString::fromStdString(meta.offset);
        // Sets folder, name and destination together. Folder "D:\out" and name "clip.mp4" first
        // join to "D:\out/clip.mp4" and end as "D:/out/clip.mp4". Destinations are compared as
        // plain strings and serve as the key of a run, so their spelling has to be uniform. Only
        // the last extension of the source is replaced: "a.b.velv" gives the base "a.b".
        auto place = [&task](const QString& folder, const QString& suffix) {
            task->outputFolder = folder;
            task->outputName =
                util::PathResolver::uniqueFileName(folder, QFileInfo(task->sourceFile).completeBaseName() + suffix);
            QString destination = folder.endsWith('/') ? folder + task->outputName : folder + '/' + task->outputName;
            task->destFile = destination.replace('\\', '/');
        };
        if (util::PathResolver::isVideoFile(path)) {
            task->isVideo = true;
            task->kind = 3;
            place(params->videoOutputDir, ".mp4");
            // A bitrate of zero or less means none was chosen, and the source's own is used.
            task->bitRate = params->videoBitrate > 0 ? params->videoBitrate : util::Helpers::getBitRate(path);
            task->captureMode = false;
            task->opticalFlow = params->videoOpticalflowEnabled;
            task->stabilization = params->videoStabEnabled;
            task->logoEnabled = params->videoLogoEnabled;
            task->logoPath = params->videoLogoPath;
            task->logoSize = settings->batchVideoLogoSize() * quarterTurn;
            task->width = params->videoWidth;
            task->height = params->videoHeight;
            task->projectionLayout = 1;
            const int32_t sourceHeight = meta.height;
            // For a multi-stream recording the width is taken as twice the height rather than from
            // the metadata: a height of 2880 gives 5760 x 2880.
            const int32_t sourceWidth = util::PathResolver::isMultiStreamFile(path) ? 2 * meta.height : meta.width;
            task->sourceWidth = sourceWidth;
            task->sourceHeight = sourceHeight;
            task->spherical = meta.captureMode == 1;
            // Bullet time overrides the size chosen in the dialog and is never spherical. Its rate
            // is a quarter of the source's, so 120 becomes 30.
            if (meta.isBulletTime) {
                task->width = 1920;
                task->height = 1080;
                task->frameRate = meta.frameRate / 4;
                task->spherical = false;
            } else {
                task->frameRate = meta.frameRate;
                // One zero side is enough to replace both, so a chosen side is never combined with
                // one from the source.
                if (task->width == 0 || task->height == 0) {
                    task->width = sourceWidth;
                    task->height = sourceHeight;
                }
            }
        } else {
            task->isVideo = false;
            const bool dng = util::PathResolver::isDngFile(path);
            task->kind = dng ? 2 : 0;
            place(params->imageOutputDir, dng ? ".dng" : ".jpg");
            task->opticalFlow = params->imageOpticalflowEnabled;
            task->stabilization = params->imageStabEnabled;
            task->logoEnabled = params->imageLogoEnabled;
            task->logoPath = params->imageLogoPath;
            task->logoSize = settings->batchImageLogoSize() * quarterTurn;
            task->width = params->imageWidth;
            task->height = params->imageHeight;
            // Without a full chosen size the picture takes the source's, with the longer side as
            // the width: 3000 x 6000 becomes 6000 x 3000.
            if (task->width == 0 || task->height == 0) {
                task->width = std::max(meta.width, meta.height);
                task->height = std::min(meta.width, meta.height);
            }
        }
        // A refused name is replaced without the question a single export asks, so one clash does
        // not hold up the rest of the batch.
        if (!exportTasksList->addTask(task)) listUnderFreeName(task);
        pendingTasks.push_back(task);
    }
}

// Must run in the window's thread with no run registered for this destination, as the map entry is
// overwritten; startQueuedExports checks that.
void VelmoraStudio::startExportTask(const std::shared_ptr<PersistentExportParam>& task) {
    // A thread still running when its owner goes is stopped before it is destroyed.
    std::shared_ptr<RunnableExporter> exporter(new RunnableExporter(task), [](RunnableExporter* thread) {
        if (thread->isRunning()) cancelAndWait(*thread);
        delete thread;
    });
    // Queued, so the list is touched in the window's thread. Progress is dropped when the row
    // already stands for a newer task waiting for the same destination.
    connect(
        exporter.get(), &RunnableExporter::progressChanged, this,
        [this](QString destFile, double progress) {
            if (!isListedForPendingTask(destFile)) exportTasksList->onSingleTaskProgressChanged(destFile, progress);
        },
        Qt::QueuedConnection);
    // The report can arrive before the thread has fully ended. It is only stored here, and the
    // exporter stays in the map until the pump has waited for it.
    connect(
        exporter.get(), &RunnableExporter::exportFinished, this,
        [this](QString destFile, vel::Exporter::State state, int errorCode, QString desc) {
            onExportTaskEnded(destFile, int(state), errorCode, desc);
        },
        Qt::QueuedConnection);
    // Registered before the start: the map owns the exporter, counts it against the thread limit
    // and marks its destination as taken.
    runningExporters[task->destFile] = exporter;
    exporter->start(QThread::InheritPriority);
    // A paused preview's decoder is memory the export needs; it goes while the export sets up.
    // Playing goes on as it was.
    playerWidget->canvas()->suspendPlayer();
}

void VelmoraStudio::onExportTaskEnded(const QString& destFile, int state, int errorCode, const QString& desc) {
    finishedReports.push_back(ExportFinishedReport{destFile, state, errorCode, desc});
}

// The caller makes sure a report exists. It is copied out because pop_front destroys the original.
void VelmoraStudio::handleExportEnd() {
    const ExportFinishedReport report = finishedReports.front();
    finishedReports.pop_front();
    const auto running = runningExporters.find(report.destFile);
    if (running != runningExporters.end()) {
        // The wait is short when the thread is just leaving its run, and the window is blocked
        // meanwhile. Erasing the entry afterwards releases the map's hold on the exporter and
        // frees its slot and destination.
        while (!running->second->wait(100)) {
        }
        runningExporters.erase(running);
        cancelledRuns.erase(report.destFile);
    }

    // The run is cleaned up by now; only the row is left alone, or a task still waiting would be
    // shown as finished.
    if (isListedForPendingTask(report.destFile)) return;
    exportTasksList->onExportFinished(report.destFile, vel::Exporter::State(report.state), report.errorCode,
                                      report.desc);
}

// Canceled tasks do not count: they will never run, so they have no claim on the row.
bool VelmoraStudio::isListedForPendingTask(const QString& destFile) const {
    // A running task's row, once removed, may be listed again for a new task that waits for the
    // run to end: that row is not the run's.
    for (const auto& task : pendingTasks) {
        if (!task->canceled && task->destFile == destFile) return true;
    }
    return false;
}

// A path may be running and waiting at once, so both places are searched. A run is asked to stop
// and remembered for repeated requests; a waiting task is only flagged, and the pump drops it at
// the head of the queue.
void VelmoraStudio::onTaskCanceled(QStringList paths) {
    for (const QString& path : paths) {
        const auto running = runningExporters.find(path);
        if (running == runningExporters.end()) continue;
        running->second->cancel();
        cancelledRuns.insert(path);
    }
    for (const auto& task : pendingTasks) {
        if (paths.contains(task->destFile, Qt::CaseSensitive)) task->canceled = true;
    }
}

void VelmoraStudio::onExportProgressChanged(int current, int total, int percentage) {
    // Negative counts are raised to 0 before the cast, as -1 would turn into 4294967295.
    progressButton->setProgress(unsigned(std::max(current, 0)), unsigned(std::max(total, 0)));
    // Set up at the first progress and not earlier, because windowHandle() is null until the
    // window has its native handle.
    if (!taskbarProgress) {
        taskbarButton->setWindow(windowHandle());
        taskbarProgress = taskbarButton->progress();
        taskbarProgress->setRange(0, 100);
    }
    taskbarProgress->setValue(percentage);
    taskbarProgress->setVisible(percentage < 100);
}

// True tells the caller it may go on: nothing was running, or the user agreed and the runs have
// ended. Tasks that only wait in the queue do not raise the question.
bool VelmoraStudio::askAbortRunningTasks() {
    if (runningExporters.empty()) return true;
    QMessageBox box(QMessageBox::Warning, QCoreApplication::applicationName(),
                    tr("The project has incomplete running task.\nDo you want to abort?"),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.button(QMessageBox::Yes)->setText(tr("Yes"));
    box.button(QMessageBox::No)->setText(tr("NO"));
    box.setWindowModality(Qt::WindowModal);
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    // The Chinese question is short: the box would cut the title.
    TextFit::keepTitleWhole(&box);
    // Exports go on while the question is open, since its event loop also serves the pump's timer.
    // No or Escape leaves them untouched.
    if (box.exec() != QMessageBox::Yes) return false;
    stopRunningExports();
    return true;
}

// Stops the runs one after another and returns when the last has ended. Waiting on a thread
// handles no events, so no end report can change the map during the loop. Entries stay in the map
// and waiting tasks stay queued.
void VelmoraStudio::stopRunningExports() {
    for (const auto& entry : runningExporters) cancelAndWait(*entry.second);
}

}  // namespace studio
