// Importing footage (open dialog, recent files, command line, drag and drop) and previewing the
// chosen file.
#include "app/VelmoraStudio.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeData>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>
#include <atomic>

#include "Source/VideoAsset.h"
#include "app/VelmoraStudioClass.h"
#include "app/VelmoraStudioInternal.h"
#include "knife/LensFileName.h"
#include "llog/llog.h"
#include "utilities/WorkspaceSettings.h"
#include "utilities/helpers.h"
#include "utilities/metadata_cache.h"
#include "utilities/path_resolver.h"
#include "widgets/common/CustomMessageBox.h"
#include "widgets/dialogs/ImportProgressDialog.h"
#include "widgets/dialogs/PropertiesDialog.h"
#include "widgets/docks/StitchingPreferencePanel.h"
#include "widgets/footage/FootageListPanel.h"
#include "widgets/footage/FootageListWidget.h"
#include "widgets/player/PlayerCanvas.h"
#include "widgets/player/PlayerWidget.h"
#include "models/ProjectSettings.h"
#include "models/TimelinePanel.h"
#include "project/rendering/ProjectPreviewer.h"

namespace studio {

namespace {
constexpr int kElidedTitleWidth = 220;

// The other lens's file of a per-lens recording, empty for other names.
QString otherLensFile(const QString& path) {
    return QString::fromLocal8Bit(knife::LensFileName::OtherLensPath(path.toLocal8Bit().toStdString()).c_str());
}

// Why the file is shown unstitched and cannot be exported; empty for a file that is stitched.
QString cameraDataNote(kelrender::CameraData::Kind kind, const QString& name) {
    using Kind = kelrender::CameraData::Kind;
    switch (kind) {
        case Kind::kDamaged:
            return VelmoraStudio::tr("The camera data of %1 is damaged; it is shown unstitched and cannot be exported.")
                .arg(name);
        case Kind::kUnknownCamera:
            return VelmoraStudio::tr(
                       "%1 is from a camera this version does not know; it is shown unstitched and cannot be exported.")
                .arg(name);
        case Kind::kNoLensData:
            return VelmoraStudio::tr("%1 has no lens data; it is shown unstitched and cannot be exported.").arg(name);
        case Kind::kNone:
            // A plain video or photo, or a camera file whose copy has not reached its trailer yet.
            return VelmoraStudio::tr("%1 has no camera data: shown unstitched, cannot be exported.").arg(name);
        case Kind::kSound: break;
    }
    return {};
}

// What to tell of the clips' motion data: a damage that leaves a clip unstabilised, or the stretches
// left out of a stabilised one. Reads every block as it streams, so it runs off the window's thread;
// it stops between chunks once `stop` is set, with nothing to tell.
QStringList motionDataNotes(const QStringList& videos, const std::atomic<bool>& stop) {
    QStringList notes;
    for (const QString& path : videos) {
        if (stop) return {};
        kelrender::VideoAsset asset(path.toStdString());
        // The trailer alone: the samples are judged as the stabiliser takes them, in its chunks.
        asset.Asset::Load(kelrender::Asset::kMetadata);
        if (const auto data = asset.GetGyroRawData(true))
            data->ReadAll(kelrender::kGyroChunkSamples,
                          [&stop](kelrender::RawGyroItem*, size_t, int, bool& end) { end = stop; });
        if (stop) return {};
        const QString name = QFileInfo(path).fileName();
        const std::string gaps = asset.GyroDataGaps();
        if (!asset.GyroDataFault().empty()) {
            notes
                << VelmoraStudio::tr("The motion data of %1 is damaged; it is shown without stabilization.").arg(name);
        } else if (!gaps.empty()) {
            notes << VelmoraStudio::tr("The motion data of %1 is damaged from %2; that stretch is not stabilized.")
                         .arg(name, QString::fromStdString(gaps));
        }
    }
    return notes;
}

constexpr int kModalRecheckMs = 200;
}  // namespace

void VelmoraStudio::setupFootageWiring() {
    connect(ui->action_open_file, &QAction::triggered, this, &VelmoraStudio::onOpenFile);
    connect(ui->action_save_file, &QAction::triggered, this, &VelmoraStudio::onSaveChanges);
    connect(footageListPanel, &FootageListPanel::previewFile, this, &VelmoraStudio::onPreviewFile);
    connect(footageListPanel, &FootageListPanel::footageListCleared, this, &VelmoraStudio::onFootageListCleared);
    connect(footageListPanel, &FootageListPanel::viewProperties, this, &VelmoraStudio::onFileProperties);
    connect(ui->action_file_properties, &QAction::triggered, this, [this] {
        const QStringList selected = footageListPanel->selectedFiles();
        if (!selected.isEmpty()) onFileProperties(selected.first());
    });
    connect(ui->action_close_file, &QAction::triggered, this, [this] {
        const QStringList selected = footageListPanel->selectedFiles();
        footageListPanel->removeFootages(selected.isEmpty() ? QStringList{currentFile()} : selected);
    });
    connect(playerWidget, &PlayerWidget::previewerModeChanged, this, &VelmoraStudio::onPreviewerModeChanged);
    // Queued: the player is still inside its failed preparation when it reports it.
    connect(
        playerWidget->canvas(), &PlayerCanvas::playerPrepareErrorOccured, this,
        [this](int code) {
            // A player let go for an export that cannot come back fails a file that opened: it stays.
            if (code != ProjectPreviewer::kResumeFailedError) {
                onPreviewFailed();
            } else if (!currentFile().isEmpty()) {
                showStatus(tr("Memory ran out: the preview of %1 could not be shown.")
                               .arg(QFileInfo(currentFile()).fileName()));
            }
        },
        Qt::QueuedConnection);
}

void VelmoraStudio::openFiles(const QString& path) {
    if (!path.isEmpty() && !QFileInfo::exists(path)) {
        LLOG(ERROR) << "File to open does not exist: " << path.toStdString();
        CustomMessageBox::aboutFile(QMessageBox::Critical, this, QCoreApplication::applicationName(),
                                    tr("The file doesn't exist in file system!"), path);
        return;
    }
    footageImported(filterImportable(QStringList{path}));
}

void VelmoraStudio::onOpenFile() {
    if (!maybeSave()) return;
    // A folder that is not there (a home without a desktop folder) would be typed in as a file name.
    QString start = WorkspaceSettings::instance()->lastVisitDir();
    if (!QFileInfo(start).isDir()) start = QDir::homePath();
    const QStringList files =
        QFileDialog::getOpenFileNames(this, tr("Open Files"), start,
                                      tr("Media Files (*.velv *.mp4 *.velp *.jpg *.dng *.velprj)"), nullptr,
                                      QFileDialog::DontResolveSymlinks | QFileDialog::DontUseCustomDirectoryIcons);
    if (files.isEmpty()) return;
    rememberVisitDir(files.first());
    footageImported(filterImportable(files));
}

void VelmoraStudio::onRecentFileClicked() {
    const auto* entry = qobject_cast<QAction*>(sender());
    if (!entry) return;
    const QString path = entry->data().toString();
    if (!QFileInfo::exists(path)) {
        CustomMessageBox::warning(this, QCoreApplication::applicationName(), tr("The file is deleted or moved!"),
                                  QMessageBox::Ok);
        return;
    }
    footageImported(filterImportable(QStringList{path}));
}

void VelmoraStudio::rememberVisitDir(const QString& file) {
    WorkspaceSettings::instance()->setLastVisitDir(QFileInfo(file).absolutePath());
}

void VelmoraStudio::dragEnterEvent(QDragEnterEvent* event) { event->acceptProposedAction(); }
void VelmoraStudio::dragMoveEvent(QDragMoveEvent* event) { event->acceptProposedAction(); }
void VelmoraStudio::dragLeaveEvent(QDragLeaveEvent* event) { event->accept(); }

void VelmoraStudio::dropEvent(QDropEvent* event) {
    if (!maybeSave()) {
        event->ignore();
        return;
    }
    const QMimeData* data = event->mimeData();
    if (data && data->hasUrls()) {
        QStringList files;
        for (const QUrl& url : data->urls()) files << url.toLocalFile();
        QCoreApplication::processEvents();
        footageImported(filterImportable(files));
    }
    event->acceptProposedAction();
}

QStringList VelmoraStudio::filterImportable(const QStringList& paths) {
    if (paths.isEmpty()) return paths;
    QStringList result;
    QStringList refusals;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (info.isFile() && !info.isReadable()) {
            refusals << tr("%1 cannot be read: permission denied.").arg(info.fileName());
            continue;
        }
        const int type = util::PathResolver::fileType(path);
        if (type == 2) {
            result << path;
        } else if (type == 0 || type == 1) {
            const std::vector<QString> streams = util::PathResolver::resolveInputFileNames(path);
            if (streams.empty()) continue;
            const QString first = streams.front();
            if (!result.contains(first, Qt::CaseSensitive) && util::PathResolver::inputFilesExist(first)) {
                result << first;
            } else if (info.isFile() && !result.contains(first, Qt::CaseSensitive)) {
                // One lens of a per-lens recording: name its partner that is missing.
                QString other = streams.size() < 2 ? otherLensFile(path) : QString();
                for (const QString& stream : streams) {
                    if (!QFileInfo::exists(stream)) other = stream;
                }
                if (!other.isEmpty() && !QFileInfo::exists(other)) {
                    refusals << tr("%1 is one lens of a recording; the other lens's file %2 is missing.")
                                    .arg(info.fileName(), QFileInfo(other).fileName());
                }
            }
        }
    }
    if (!refusals.isEmpty()) {
        CustomMessageBox::warning(this, QCoreApplication::applicationName(), refusals.join('\n'), QMessageBox::Ok);
    }
    showStatus(
        tr("%1 footage(s) imported, %2 footage(s) ignored").arg(result.size()).arg(paths.size() - result.size()));
    return result;
}

void VelmoraStudio::footageImported(const QStringList& paths) {
    QCoreApplication::processEvents();
    if (paths.isEmpty()) return;
    const int count = paths.size();
    auto* progress = new ImportProgressDialog(tr("Loading files...(1/%1)").arg(count), tr("Cancel"), 0, count, this);
    progress->show();
    QCoreApplication::processEvents();

    const auto manager = projects();
    QString media;
    QStringList imported;
    int i = 0;
    for (const QString& path : paths) {
        if (progress->wasCanceled()) {
            progress->setValue(count);
            QCoreApplication::processEvents();
            break;
        }
        ++i;
        const int type = util::PathResolver::fileType(path);
        if (type == 2) {
            ProjectSettings project;
            if (project.load(path) != 0) {
                showStatus(tr("Invalid project file: %1").arg(path));
                noteUnreadableProject(path);
                continue;
            }
            media = project.source();
            if (!QFileInfo(media).isFile()) noteMissingMedia(path, media);
        } else {
            media = path;
        }
        if (!media.isEmpty() && QFileInfo(media).isFile() && manager) {
            MetadataCache::instance()->resolveMetadata(media);
            // The copy stays until the edits are saved or discarded: another crash keeps them.
            const bool restored = restoreTemporaryProject(media, progress);
            if (!restored && !manager->loadProject(media))
                LLOG(VERBOSE) << "Error occured while parsing project file, will ignore user preferences.";
            if (restored && !restoredUnsaved.contains(media)) restoredUnsaved << media;
            imported << media;
            const auto project = manager->getProject(media);
            if (project && !project->stitching().calibrateOffset().isEmpty()) {
                const std::string offset = project->stitching().calibrateOffset().toStdString();
                MetadataCache::instance()->setCustomOffset(media, offset);
                MetadataCache::instance()->setOffset(media, offset);
            }
        }
        QCoreApplication::processEvents();
        progress->setValue(i);
        progress->setLabelText(tr("Loading file...(%1/%2)").arg(i).arg(count));
    }
    progress->setValue(count);

    // The render core has logged the reasons; the user learns at once why a file is not stitched
    // (Export stays off for it), and why a clip is not stabilised once its motion data is read.
    QStringList unstitched;
    QStringList videos;
    for (const QString& file : imported) {
        const MediaMetadata meta = MetadataCache::instance()->resolveMetadata(file);
        // A file that gives no picture at all is the player's to report.
        const bool shown = meta.width > 0 && meta.height > 0;
        const QString note = cameraDataNote(meta.cameraData, QFileInfo(file).fileName());
        if (!note.isEmpty() && (shown || meta.cameraData != kelrender::CameraData::Kind::kNone)) unstitched << note;
        if (meta.cameraData == kelrender::CameraData::Kind::kDamaged) continue;
        if (util::PathResolver::isVideoFile(file)) videos << file;
    }
    if (!unstitched.isEmpty()) {
        CustomMessageBox::warning(progress, QCoreApplication::applicationName(), unstitched.join('\n'),
                                  QMessageBox::Ok);
    }
    if (!videos.isEmpty()) checkMotionData(videos);

    if (imported.isEmpty()) {
        showStatus(tr("Invalid projects or media files are ignored."));
    } else {
        updateWindowTitle(imported.first());
        footageListPanel->addFootages(imported);
        // Two instances on one clip would each save over the other's edits without a word.
        if (manager) {
            for (const QString& file : manager->keepOpen(footageListPanel->listWidget()->fileList())) {
                if (!imported.contains(file)) continue;
                LLOG(WARNING) << file.toStdString() << " is open in another instance as well";
                projectProblems << tr("%1 is open in another instance of Velmora Studio as well. Edits saved in "
                                      "one are saved over by the other: keep it open in one of them only.")
                                       .arg(file);
            }
        }
        // Restored edits are not in the project file yet: the window stays marked until they are saved.
        setWindowModified(restoredUnsaved.contains(currentFile()));
    }
    delete progress;
    reportProjectProblems();
}

void VelmoraStudio::checkMotionData(const QStringList& videos) {
    if (!motionCheckPool) {
        motionCheckPool = new QThreadPool(this);
        // One stream read at a time: several would only share the disk.
        motionCheckPool->setMaxThreadCount(1);
    }
    const std::shared_ptr<std::atomic<bool>> stop = motionCheckStop;
    // The window waits for the pool before it goes: it outlives every task's post.
    motionCheckPool->start([this, stop, videos] {
        const QStringList notes = motionDataNotes(videos, *stop);
        if (notes.isEmpty()) return;
        QMetaObject::invokeMethod(
            this,
            [this, notes] {
                pendingMotionNotes << notes;
                showMotionNotes();
            },
            Qt::QueuedConnection);
    });
}

void VelmoraStudio::stopMotionChecks() {
    *motionCheckStop = true;
    if (!motionCheckPool) return;
    motionCheckPool->clear();
    motionCheckPool->waitForDone();
}

void VelmoraStudio::showMotionNotes() {
    if (pendingMotionNotes.isEmpty() || *motionCheckStop) return;
    // Not over a question the user is answering: told once no dialog is open.
    if (QApplication::activeModalWidget()) {
        if (!motionNotesWaiting) {
            motionNotesWaiting = true;
            QTimer::singleShot(kModalRecheckMs, this, [this] {
                motionNotesWaiting = false;
                showMotionNotes();
            });
        }
        return;
    }
    const QString text = pendingMotionNotes.join('\n');
    pendingMotionNotes.clear();
    CustomMessageBox::warning(this, QCoreApplication::applicationName(), text, QMessageBox::Ok);
}

void VelmoraStudio::onPreviewFile(QString url) {
    const bool outer = !settingUpPreview;
    settingUpPreview = true;
    showPreview(url);
    if (!outer) return;
    settingUpPreview = false;
    if (previewFailedMeanwhile) {
        previewFailedMeanwhile = false;
        QMetaObject::invokeMethod(this, &VelmoraStudio::onPreviewFailed, Qt::QueuedConnection);
    }
}

void VelmoraStudio::showPreview(const QString& url) {
    if (url != currentFile()) previewedBefore = currentFile();
    // Files closed since are no longer open here.
    if (const auto manager = projects()) manager->keepOpen(footageListPanel->listWidget()->fileList());
    if (StudioApplication* app = studioApp()) app->setCurrentFile(url);
    timelinePanel->onSwitchFile(url);
    ui->action_no_active_project->setText(util::Helpers::elidedText(url, ui->menuBar->font(), kElidedTitleWidth));
    updateWindowTitle(url);
    setFileActionsEnabled(true, url);
    playerWidget->onPreviewFile(url);
    // Restored edits of any file of an import wait for their save or discard, as the first's do.
    if (restoredUnsaved.contains(url)) setWindowModified(true);
    stitchingPreferencePanel->showLogoAsSwitched();
    // A two-lens picture without lens data (a cut-off trailer) would look like a stitch failure.
    const MediaMetadata meta = MetadataCache::instance()->resolveMetadata(url);
    if (!meta.hasOffset && meta.height > 0 && meta.width == 2 * meta.height) {
        showStatus(tr("%1 has no lens data and is shown unstitched.").arg(QFileInfo(url).fileName()));
    }
    if (util::PathResolver::isVideoFile(url)) {
        timelinePanel->previewFile(url);
        setPlaybackActionsDisabled(false);
    } else {
        timelinePanel->reset();
        setPlaybackActionsDisabled(true);
    }
}

void VelmoraStudio::setPlaybackActionsDisabled(bool disabled) {
    ui->audioMenu->setDisabled(disabled);
    for (QAction* action :
         {ui->action_play_pause, ui->action_loop_playback, ui->action_zoom_in, ui->action_zoom_out,
          ui->action_jump_to_start, ui->action_jump_to_end, ui->action_mark_as_trim_end, ui->action_mark_as_trim_start})
        action->setEnabled(!disabled);
}

void VelmoraStudio::onFootageListCleared() {
    playerWidget->onFootageCleared();
    timelinePanel->reset();
    MetadataCache::instance()->clear();
    if (const auto manager = projects()) {
        manager->removeAllProjects();
        manager->keepOpen({});
    }
    restoredUnsaved.clear();
    ui->action_no_active_project->setText(tr("No active project"));
    updateWindowTitle(QString());
    setWindowModified(false);
    setFileActionsEnabled(false, QString());
}

void VelmoraStudio::onPreviewFailed() {
    if (settingUpPreview) {
        previewFailedMeanwhile = true;
        return;
    }
    const QString failed = currentFile();
    FootageListWidget* list = footageListPanel->listWidget();
    if (failed.isEmpty() || !list->fileList().contains(failed)) return;
    LLOG(ERROR) << "Failed to open " << failed.toStdString() << ", removed from the footage list";
    const QString before = previewedBefore;
    previewedBefore.clear();
    const bool modified = isWindowModified();
    if (!before.isEmpty() && before != failed && list->fileList().contains(before)) {
        onPreviewFile(before);
        footageListPanel->removeFootages({failed});
        list->clearSelection();
        list->selectFile(before);
    } else {
        // The only entry: the list empties and the window returns to the no-file state.
        footageListPanel->removeFootages({failed});
    }
    setWindowModified(modified);
    previewedBefore.clear();
}

void VelmoraStudio::onPreviewerModeChanged() {
    timelinePanel->updateForPreviewerMode();
    const MediaMetadata meta = MetadataCache::instance()->resolveMetadata(currentFile());
    StudioApplication* app = studioApp();
    const int mode = app ? app->previewerMode() : 0;
    if (mode != 0) {
        ui->action_add_keyframe->setEnabled(meta.isPanoramicVideo);
    } else {
        ui->action_add_keyframe->setEnabled(meta.hasOffset);
    }
    refreshPasteKeyframe();
}

void VelmoraStudio::onInvalidFilesOpened(QStringList filesList) {
    showStatus(tr("%1 file(s) failed to open").arg(filesList.size()));
}

void VelmoraStudio::onFileProperties(QString fileToParse) {
    PropertiesDialog dialog(fileToParse, this);
    dialog.exec();
}

}  // namespace studio
