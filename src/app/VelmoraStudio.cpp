#include "app/VelmoraStudio.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeData>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QUrl>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QStandardPaths>
#include <QWindow>
#include <QLocale>
#include <QSplitter>
#include <QTimer>

#include "app/CalibrationRunner.h"
#include "app/StudioApplication.h"
#include "app/TaskbarButton.h"
#include "app/VelmoraStudioClass.h"
#include "app/gl_test_widget.h"
#include "Source/Asset.h"
#include "llog/llog.h"
#include "utilities/AppVersion.h"
#include "utilities/WorkspaceSettings.h"
#include "utilities/StitchingOptions.h"
#include "utilities/helpers.h"
#include "utilities/metadata_cache.h"
#include "utilities/offset_utils.h"
#include "utilities/path_resolver.h"
#include "widgets/common/CustomButton.h"
#include "widgets/common/CustomMessageBox.h"
#include "widgets/common/ProgressButton.h"
#include "widgets/common/ToastWidget.h"
#include "widgets/dialogs/AboutStudio.h"
#include "widgets/dialogs/CodecSettingDialog.h"
#include "models/ProjectManager.h"
#include "models/ProjectSettings.h"
#include "widgets/dialogs/ExportTasksList.h"
#include "widgets/dialogs/ImportProgressDialog.h"
#include "widgets/dialogs/PropertiesDialog.h"
#include "widgets/dialogs/UpdateDialog.h"
#include "widgets/docks/StitchingPreferencePanel.h"
#include "widgets/footage/FootageListPanel.h"
#include "widgets/footage/FootageListWidget.h"
#include "widgets/player/PlayerCanvas.h"
#include "widgets/player/PlayerToolBar.h"
#include "widgets/player/PlayerWidget.h"
#include "models/KeyframeModel.h"
#include "models/RecordingModel.h"
#include "models/TimelinePanel.h"
#include "models/RunnableExporter.h"
#include "models/TimelineTracksModel.h"
#include "models/TimelineWidget.h"
#include "models/TimelineZoomer.h"
#include "widgets/dialogs/BatchExportDialog.h"
#include "widgets/dialogs/ImageExportDialog.h"
#include "widgets/dialogs/VideoExportSettings.h"

#include <QAbstractButton>
#include <algorithm>
#include <cmath>

namespace studio {

namespace {
constexpr int kAutoSaveIntervalMs = 60000;
constexpr int kExportPumpIntervalMs = 500;
constexpr int kRestartExitCode = 42;
constexpr int kStatusTimeoutMs = 3000;
constexpr int kElidedTitleWidth = 220;
const char kUpdatePath[] = "/app/v1/common/upgrade/studioq_win";
const char kTutorialPath[] = "/support/supportcourse";

// Addresses from settings and from the update service are opened, and asked, only over https.
QUrl httpsUrl(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    if (url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty()) return url;
    return QUrl();
}

void openHttps(const QString& text) {
    const QUrl url = httpsUrl(text);
    if (url.isEmpty()) {
        LLOG(WARNING) << "not opening an address that is not https: " << text.toStdString();
        return;
    }
    QDesktopServices::openUrl(url);
}

StudioApplication* studioApp() { return qobject_cast<StudioApplication*>(qApp); }

QString currentFile() {
    StudioApplication* app = studioApp();
    return app ? app->currentFile() : QString();
}

std::shared_ptr<ProjectManager> projects() {
    StudioApplication* app = studioApp();
    return app ? app->projectManager() : nullptr;
}

QString temporaryProjectOf(const QString& media) {
    return ProjectManager::temporaryProjectOf(media);
}

}  // namespace

VelmoraStudio::VelmoraStudio(QWidget* parent) : QMainWindow(parent) {
    // Ends the process with 1 when OpenGL 3.3 is missing.
    new GLTestWidget(this);
    ui = new VelmoraStudioClass;
    ui->setupUi(this);
    setMinimumSize(1280, 800);
    setWindowIcon(QIcon(QStringLiteral(":/app/logo")));
    setAcceptDrops(true);
    setupActions();
    setupLayout();
    setupFootageWiring();
    setupEditWiring();
    setupExportWiring();
    restoreLayout();
    setFileActionsEnabled(false, QString());
    startExportTimer();
    if (WorkspaceSettings::instance()->checkUpdatesOnStartup()) onCheckUpdates();
    MainWindowAccessor::instance().setWindow(this);
    taskbarButton = new TaskbarButton(this);
}

VelmoraStudio::~VelmoraStudio() {
    // Models outlive the window in tests and at exit: leave them no dangling window.
    if (MainWindowAccessor::instance().window() == this) MainWindowAccessor::instance().setWindow(nullptr);
    delete ui;
    LLOG(INFO) << "Velmora Studio is shutting down...";
}

void VelmoraStudio::setupActions() {
    ui->statusBar->showMessage(tr("Ready"));

    languageGroup = new QActionGroup(this);
    connect(languageGroup, &QActionGroup::triggered, this, &VelmoraStudio::onLanguageTriggered);
    const std::pair<QLocale::Language, const char*> languages[] = {{QLocale::Chinese, "zh"},
                                                                   {QLocale::English, "en"}};
    for (const auto& language : languages) {
        auto* action = new QAction(QLocale::languageToString(language.first), languageGroup);
        action->setCheckable(true);
        action->setData(QString::fromLatin1(language.second));
    }
    ui->languagesMenu->addActions(languageGroup->actions());

    WorkspaceSettings* settings = WorkspaceSettings::instance();
    const QString lang = settings->language();
    for (QAction* action : languageGroup->actions()) {
        if (action->data().toString() == lang) {
            action->setChecked(true);
            break;
        }
    }

    if (settings->defaultLogoPath().isEmpty()) {
        const QString logo = util::PathResolver::defaultLogoPath(lang);
        settings->setDefaultLogoPath(logo);
        settings->setBatchImageLogoPath(logo);
        settings->setBatchVideoLogoPath(logo);
    }

    ui->action_loop_playback->setChecked(settings->loopPlayback());
    ui->action_full_screen->setShortcut(QKeySequence(Qt::Key_F12));

    startExportButton = new CustomButton(tr("Export footages"), QStringLiteral(":/base/export"));
    startExportButton->setMinimumSize(40, 22);
    startExportButton->setObjectName(QStringLiteral("startExport"));

    progressButton = new ProgressButton(0, 0);
    progressButton->setObjectName(QStringLiteral("progressButton"));
    progressButton->setMinimumHeight(22);

    auto* corner = new QWidget;
    corner->setObjectName(QStringLiteral("cornerContainer"));
    corner->setMinimumHeight(ui->menuBar->height());
    auto* cornerLayout = new QHBoxLayout(corner);
    cornerLayout->addWidget(progressButton, 0, Qt::AlignVCenter);
    cornerLayout->addWidget(startExportButton, 0, Qt::AlignVCenter);
    ui->menuBar->setCornerWidget(corner, Qt::TopRightCorner);

    connect(ui->action_check_updates, &QAction::triggered, this, [this] {
        manualUpdateCheck = true;
        onCheckUpdates();
    });
    connect(ui->action_exit, &QAction::triggered, this, &VelmoraStudio::onExitProgram);
    connect(ui->action_show_status_bar, &QAction::triggered, this, &VelmoraStudio::onShowStatusBar);
    connect(ui->action_recording_tutorial, &QAction::triggered, this, &VelmoraStudio::onRecordingTutorial);
    connect(ui->action_official_website, &QAction::triggered, this, &VelmoraStudio::onVelmoraWebsite);
    connect(ui->action_about, &QAction::triggered, this, &VelmoraStudio::onAboutStudio);
    connect(ui->action_export_progress, &QAction::triggered, this, &VelmoraStudio::onViewTaskLists);
    connect(progressButton, &QAbstractButton::clicked, this, &VelmoraStudio::onViewTaskLists);
    connect(ui->action_stitching_panel, &QAction::triggered, this, &VelmoraStudio::onStitchingSettingsToggle);
    connect(ui->action_timeline_panel, &QAction::triggered, this, &VelmoraStudio::onTimelineToggle);
    connect(ui->action_footages_panel, &QAction::triggered, this, &VelmoraStudio::onFootageListToggle);
    connect(ui->action_full_screen, &QAction::triggered, this, [this] {
        if (!isFullScreen()) setFullScreen(true);
    });
    connect(ui->action_loop_playback, &QAction::triggered, this, &VelmoraStudio::onLoopPlayback);
}

void VelmoraStudio::setupLayout() {
    playerWidget = new PlayerWidget(this);
    footageListPanel = new FootageListPanel(this);
    stitchingPreferencePanel = new StitchingPreferencePanel(this);
    timelinePanel = new TimelinePanel(this);

    topSplitter = new QSplitter(Qt::Horizontal, this);
    topSplitter->setHandleWidth(0);
    topSplitter->setOpaqueResize(true);
    topSplitter->addWidget(footageListPanel);
    topSplitter->addWidget(playerWidget);
    topSplitter->addWidget(stitchingPreferencePanel);
    topSplitter->setStretchFactor(0, 0);
    topSplitter->setStretchFactor(1, 1);
    topSplitter->setStretchFactor(2, 0);

    centralSplitter = new QSplitter(Qt::Vertical, this);
    centralSplitter->setHandleWidth(0);
    centralSplitter->addWidget(topSplitter);
    centralSplitter->addWidget(timelinePanel);
    centralSplitter->setStretchFactor(1, 0);
    setCentralWidget(centralSplitter);

    autoSaveTimer = new QTimer(this);
    connect(autoSaveTimer, &QTimer::timeout, this, &VelmoraStudio::onAutoSave);
    autoSaveTimer->start(kAutoSaveIntervalMs);

    exportTasksList = new ExportTasksList(this);
}

void VelmoraStudio::restoreLayout() {
    WorkspaceSettings* settings = WorkspaceSettings::instance();
    restoreGeometry(settings->geometry());
    restoreState(settings->windowState(), 0);
}

void VelmoraStudio::startExportTimer() {
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &VelmoraStudio::startQueuedExports);
    timer->start(kExportPumpIntervalMs);
}

void VelmoraStudio::setFileActionsEnabled(bool enabled, const QString& path) {
    for (QAction* action : {ui->action_export_progress, ui->action_batch_exporting, ui->action_play_pause,
                            ui->action_loop_playback, ui->action_file_properties, ui->action_save_file,
                            ui->action_close_file})
        action->setEnabled(enabled);
    ui->editMenu->setEnabled(enabled);
    ui->audioMenu->setEnabled(enabled);
    ui->action_take_snapshot->setEnabled(enabled);

    playerWidget->setControlsEnabled(enabled, path);
    stitchingPreferencePanel->updateForFile(enabled, path);
    footageListPanel->setDeleteEnabled(enabled);
    timelinePanel->setTimelineEnabled(enabled, path);

    const MediaMetadata meta = MetadataCache::instance()->resolveMetadata(path);
    if (enabled && !meta.hasOffset) {
        startExportButton->setEnabled(false);
        ui->action_export->setEnabled(false);
    } else {
        startExportButton->setEnabled(enabled);
        ui->action_export->setEnabled(enabled);
    }
}

void VelmoraStudio::closeEvent(QCloseEvent* event) {
    if (!askAbortRunningTasks() || !maybeSave()) {
        event->ignore();
        return;
    }
    WorkspaceSettings* settings = WorkspaceSettings::instance();
    settings->setGeometry(saveGeometry());
    settings->setWindowState(saveState(0));
    settings->setRecentFiles(recentFiles);
    settings->sync();
    event->accept();
    QCoreApplication::exit(exitCode);
}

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
    connect(playerWidget->canvas(), &PlayerCanvas::playerPrepareErrorOccured, this, &VelmoraStudio::onPreviewFailed,
            Qt::QueuedConnection);
}

void VelmoraStudio::showStatus(const QString& text) { ui->statusBar->showMessage(text, kStatusTimeoutMs); }

void VelmoraStudio::openFiles(const QString& path) {
    if (!path.isEmpty() && !QFileInfo::exists(path)) {
        LLOG(ERROR) << "File to open does not exist: " << path.toStdString();
        CustomMessageBox::critical(this, QCoreApplication::applicationName(),
                                   tr("The file doesn't exist in file system!"), QMessageBox::Ok);
        return;
    }
    footageImported(filterImportable(QStringList{path}));
}

void VelmoraStudio::onOpenFile() {
    if (!maybeSave()) return;
    const QStringList files = QFileDialog::getOpenFileNames(
        this, tr("Open Files"), WorkspaceSettings::instance()->lastVisitDir(),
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
    for (const QString& path : paths) {
        const int type = util::PathResolver::fileType(path);
        if (type == 2) {
            result << path;
        } else if (type == 0 || type == 1) {
            const std::vector<QString> streams = util::PathResolver::resolveInputFileNames(path);
            if (streams.empty()) continue;
            const QString first = streams.front();
            if (!result.contains(first, Qt::CaseSensitive) && util::PathResolver::inputFilesExist(first))
                result << first;
        }
    }
    showStatus(tr("%1 footage(s) imported, %2 footage(s) ignored").arg(result.size()).arg(paths.size() - result.size()));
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
    bool restoredFirst = false;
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
                continue;
            }
            media = project.source();
        } else {
            media = path;
        }
        if (!media.isEmpty() && QFileInfo(media).isFile() && manager) {
            MetadataCache::instance()->resolveMetadata(media);
            bool restored = false;
            const QString temporary = temporaryProjectOf(media);
            if (QFile::exists(temporary) &&
                CustomMessageBox::question(progress, QCoreApplication::applicationName(),
                                           tr("Detected temporary project file.\nDo you want to restore?"),
                                           QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok) {
                restoreTemporaryProject(media);
                QFile::remove(temporary);
                restored = true;
            }
            if (!restored && !manager->loadProject(media))
                LLOG(VERBOSE) << "Error occured while parsing project file, will ignore user preferences.";
            if (imported.isEmpty()) restoredFirst = restored;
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

    if (imported.isEmpty()) {
        showStatus(tr("Invalid projects or media files are ignored."));
    } else {
        updateWindowTitle(imported.first());
        footageListPanel->addFootages(imported);
        // Restored edits are not in the project file yet: the window stays marked until they are saved.
        setWindowModified(restoredFirst && currentFile() == imported.first());
    }
    delete progress;
}

void VelmoraStudio::restoreTemporaryProject(const QString& media) {
    const auto manager = projects();
    if (media.isEmpty() || !manager) return;
    const QString temporary = temporaryProjectOf(media);
    std::shared_ptr<ProjectSettings> settings;
    if (QFile::exists(temporary)) settings = manager->createProject(media, temporary);
    if (settings) {
        manager->setProject(media, settings);
    } else {
        manager->loadProject(media);
    }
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
    if (StudioApplication* app = studioApp()) app->setCurrentFile(url);
    timelinePanel->onSwitchFile(url);
    ui->action_no_active_project->setText(util::Helpers::elidedText(url, ui->menuBar->font(), kElidedTitleWidth));
    updateWindowTitle(url);
    setFileActionsEnabled(true, url);
    playerWidget->onPreviewFile(url);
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
    for (QAction* action : {ui->action_play_pause, ui->action_loop_playback, ui->action_zoom_in,
                            ui->action_zoom_out, ui->action_jump_to_start, ui->action_jump_to_end,
                            ui->action_mark_as_trim_end, ui->action_mark_as_trim_start})
        action->setEnabled(!disabled);
}

void VelmoraStudio::onFootageListCleared() {
    playerWidget->onFootageCleared();
    timelinePanel->reset();
    MetadataCache::instance()->clear();
    if (const auto manager = projects()) manager->removeAllProjects();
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
}

void VelmoraStudio::onInvalidFilesOpened(QStringList filesList) {
    showStatus(tr("%1 file(s) failed to open").arg(filesList.size()));
}

void VelmoraStudio::onFileProperties(QString fileToParse) {
    PropertiesDialog dialog(fileToParse, this);
    dialog.exec();
}

void VelmoraStudio::removeTemporaryProject(const QString& media) {
    if (media.isEmpty()) return;
    const QString temporary = temporaryProjectOf(media);
    if (QFile::exists(temporary)) QFile::remove(temporary);
}

void VelmoraStudio::onSaveChanges() {
    if (!isWindowModified()) return;
    const QString current = currentFile();
    if (current.isEmpty()) {
        setWindowModified(false);
        LLOG(WARNING) << "No active asset in player.";
        return;
    }
    const auto manager = projects();
    // The flag and the autosave copy go only once the project file holds the edits.
    if (!manager || !manager->saveProject(current)) {
        showStatus(tr("Failed to save project for %1").arg(current));
        return;
    }
    setWindowModified(false);
    showStatus(tr("%1 saved").arg(current));
    updateWindowTitle(current);
    removeTemporaryProject(current);
}

void VelmoraStudio::onFootageListToggle(bool show) { footageListPanel->setVisible(show); }
void VelmoraStudio::onTimelineToggle(bool show) { timelinePanel->setVisible(show); }
void VelmoraStudio::onStitchingSettingsToggle(bool show) { stitchingPreferencePanel->setVisible(show); }
void VelmoraStudio::onShowStatusBar(bool checked) { ui->statusBar->setVisible(checked); }
void VelmoraStudio::onLoopPlayback(bool checked) {
    WorkspaceSettings::instance()->setLoopPlayback(checked);
    playerWidget->canvas()->onEnableLooping(checked);
}

void VelmoraStudio::onAutoSave() {
    const QString current = currentFile();
    const auto manager = projects();
    if (!isWindowModified() || current.isEmpty() || !manager) return;
    manager->saveTemporaryProject(current, temporaryProjectOf(current));
}

void VelmoraStudio::startQueuedExports() {
    for (const QString& destFile : cancelledRuns) runningExporters.at(destFile)->cancel();
    // At most one start and one end per tick; the limit is read anew each time.
    if (int(runningExporters.size()) < WorkspaceSettings::instance()->maxExporterThread() && !pendingTasks.empty()) {
        const std::shared_ptr<PersistentExportParam> task = pendingTasks.front();
        // Two threads never write one file: the task waits at the head until the end of the
        // earlier run of its destination is handled.
        if (task->canceled || runningExporters.count(task->destFile) == 0) {
            pendingTasks.pop_front();
            if (!task->canceled) startExportTask(task);
        }
    }
    if (!finishedReports.empty()) handleExportEnd();
}

void VelmoraStudio::updateWindowTitle(const QString& path) {
    const QString app = QCoreApplication::applicationName();
    setWindowTitle(path.isEmpty() ? QStringLiteral("%1").arg(app) : QStringLiteral("%1[*] - %2").arg(path, app));
}

void VelmoraStudio::setProjectModified(const QString& filePath) { updateWindowTitle(filePath); }

void VelmoraStudio::markWindowModified(bool modified) { setWindowModified(modified); }

bool VelmoraStudio::maybeSave() {
    if (!isWindowModified()) return true;
    const auto answer = CustomMessageBox::warning(
        this, QCoreApplication::applicationName(),
        tr("The changes you made hasn't been saved.\nDo you want to save your changes?"),
        QMessageBox::Save | QMessageBox::Cancel | QMessageBox::Discard, QMessageBox::NoButton);
    if (answer == QMessageBox::Save) {
        onSaveChanges();
        // A failed save leaves the window marked: the edits are still only in memory.
        return !isWindowModified();
    }
    if (answer == QMessageBox::Discard) {
        const QString current = currentFile();
        updateWindowTitle(current);
        removeTemporaryProject(current);
        setWindowModified(false);
        if (const auto manager = projects()) manager->removeProject(current);
        return true;
    }
    return false;
}

sp<KeyFrame> VelmoraStudio::cameraKeyFrame(int64_t timeMs) { return playerWidget->canvas()->currentCameraPose(timeMs); }

bool VelmoraStudio::isPlaying() { return playerWidget->canvas()->isPlaying(); }

void VelmoraStudio::onCheckUpdates() {
    // A check still waiting is dropped with its manager, unanswered.
    if (networkManager) {
        networkManager->disconnect(this);
        delete networkManager;
        networkManager = nullptr;
    }
    delete updateRequest;
    updateRequest = nullptr;

    WorkspaceSettings* settings = WorkspaceSettings::instance();
    const QString base = settings->updateServiceAddress();
    const QUrl url = httpsUrl(base + QLatin1String(kUpdatePath));
    if (base.isEmpty() || url.isEmpty()) {
        if (!base.isEmpty()) LLOG(WARNING) << "update service address is not https, not asked: " << base.toStdString();
        onHasUpdate(QString(), tr("Can't connect to server, please check network configuration."), QString(),
                    QNetworkReply::ConnectionRefusedError);
        return;
    }
    networkManager = new QNetworkAccessManager(this);
    updateRequest = new QNetworkRequest(url);
    updateRequest->setTransferTimeout(settings->updateTimeoutMs());
    networkManager->get(*updateRequest);
    connect(networkManager, &QNetworkAccessManager::finished, this, &VelmoraStudio::onReplyFinished);
}

void VelmoraStudio::onReplyFinished(QNetworkReply* reply) {
    if (reply->error() != QNetworkReply::NoError) {
        // Only the transfer time-out aborts a reply here: it is the service's time-out.
        const QNetworkReply::NetworkError error = reply->error() == QNetworkReply::OperationCanceledError
                                                      ? QNetworkReply::TimeoutError
                                                      : reply->error();
        LLOG(VERBOSE) << "Network request failed, code: " << int(error)
                      << " message: " << reply->errorString().toStdString();
        QString message = reply->errorString();
        if (error == QNetworkReply::ConnectionRefusedError || error == QNetworkReply::HostNotFoundError) {
            message = tr("Can't connect to server, please check network configuration.");
        } else if (error == QNetworkReply::TimeoutError) {
            message = tr("Connection timeout, please check your network configuration.");
        } else if (error == QNetworkReply::UnknownNetworkError) {
            message = tr("Unknown network error, please try again in later.");
        }
        onHasUpdate(QString(), message, QString(), error);
        return;
    }
    const QByteArray body = reply->readAll();
    LLOG(INFO) << "Received from server: " << body.toStdString();
    reply->deleteLater();

    QJsonParseError parse{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &parse);
    if (parse.error != QJsonParseError::NoError) {
        LLOG(VERBOSE) << "Failed to parse server response: " << parse.errorString().toStdString();
        if (manualUpdateCheck) showCheckMessage(QMessageBox::Critical, parse.errorString());
        return;
    }
    const QJsonObject app = document.object().value("data").toObject().value("appVersion").toObject();
    if (!document.isObject() || !app.contains("version")) {
        LLOG(WARNING) << "Invalid json format from server!";
        return;
    }
    const QString latest = app.value("version").toString();
    if (util::Helpers::versionToInt(latest) > util::Helpers::versionToInt(QString::fromLatin1(kStudioVersion))) {
        const QString download = app.value("download_url").toString();
        const QString language =
            WorkspaceSettings::instance()->language() == QLatin1String("zh") ? "zh_cn" : "en_us";
        const QString notes =
            app.value("descriptions").toObject().value(language).toObject().value("html_note").toString();
        onHasUpdate(latest, notes, download, QNetworkReply::NoError);
    } else {
        onHasUpdate(QString(), QString(), QString(), QNetworkReply::NoError);
    }
}

void VelmoraStudio::onHasUpdate(QString versionStr, QString releaseNote, QString downloadURL,
                                QNetworkReply::NetworkError error) {
    if (error != QNetworkReply::NoError) {
        if (manualUpdateCheck) showCheckMessage(QMessageBox::Critical, releaseNote);
        return;
    }
    if (!versionStr.isEmpty()) {
        UpdateDialog dialog(versionStr, releaseNote, this);
        if (dialog.exec() == QDialog::Accepted && !downloadURL.isEmpty()) openHttps(downloadURL);
        return;
    }
    if (manualUpdateCheck) showCheckMessage(QMessageBox::Information, tr("No updates available right now!"));
}

void VelmoraStudio::showCheckMessage(QMessageBox::Icon icon, const QString& text) {
    const QString title = QCoreApplication::applicationName();
    if (icon == QMessageBox::Critical) {
        CustomMessageBox::critical(this, title, text, QMessageBox::Ok);
    } else {
        CustomMessageBox::information(this, title, text, QMessageBox::Ok);
    }
}

void VelmoraStudio::onLanguageTriggered(QAction* action) {
    WorkspaceSettings* settings = WorkspaceSettings::instance();
    const QString current = settings->language();
    const QString chosen = action->data().toString();
    if (chosen == current) return;

    QMessageBox box(QMessageBox::Information, QCoreApplication::applicationName(),
                    tr("You must restart Velmora Studio to switch to the new language.\nDo you want to restart now?"),
                    QMessageBox::Yes | QMessageBox::No, this, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    box.setWindowModality(Qt::ApplicationModal);
    if (box.exec() != QMessageBox::Yes) {
        for (QAction* language : languageGroup->actions()) {
            if (language->data().toString() == current) language->setChecked(true);
        }
        return;
    }
    settings->setLanguage(chosen);
    settings->sync();
    // A logo the user chose stays; the stock logo follows the language.
    if (settings->defaultLogoPath() == util::PathResolver::defaultLogoPath(current)) {
        settings->setDefaultLogoPath(util::PathResolver::defaultLogoPath(settings->language()));
    }
    exitCode = kRestartExitCode;
    QApplication::closeAllWindows();
}

void VelmoraStudio::onRecordingTutorial() {
    const bool chinese = WorkspaceSettings::instance()->language() == QLatin1String("zh");
    openHttps(WorkspaceSettings::instance()->tutorialSite() + QLatin1String(kTutorialPath) +
              (chinese ? QLatin1String("?post_id=11137&activity=velmo") : QLatin1String("?post_id=11139&activity=velmo")));
}

void VelmoraStudio::onVelmoraWebsite() { openHttps(WorkspaceSettings::instance()->websiteHomePage()); }

void VelmoraStudio::onFeedback() { openHttps(WorkspaceSettings::instance()->websiteHomePage()); }

void VelmoraStudio::onAboutStudio() {
    AboutStudio about(nullptr);
    about.exec();
}

void VelmoraStudio::onViewTaskLists() {
    // Modal until the user closes it; the export pump's timer keeps running in its event loop.
    if (!exportTasksList->isVisible()) exportTasksList->exec();
}

void VelmoraStudio::onExitProgram() {
    exitCode = 0;
    QApplication::closeAllWindows();
}

// Editing and view commands, and the lens-offset commands.

namespace {
constexpr int kSnapshotCheckMs = 1000;
constexpr int kSnapshotChecks = 5;
constexpr int kToastMs = 2000;

KeyframeModel* keyframesOf(const TimelinePanel* panel) { return panel->timelineWidget()->keyframeModel(); }
TimelineTracksModel* tracksOf(const TimelinePanel* panel) { return panel->timelineWidget()->tracksModel(); }

// Trim values are seconds; they become milliseconds truncated toward zero.
int64_t trimMs(double seconds) { return int64_t(seconds * 1000); }

// A transition is named by its two keyframes joined with "-".
bool isTransition(const QString& name) { return name.contains(QLatin1Char('-')); }

bool insideTrims(int64_t t, const TimelineTracksModel* tracks) {
    return t >= trimMs(tracks->trimIn()) && t <= trimMs(tracks->trimOut());
}

// What a snapshot file looked like when it was asked for: only a file that differs counts as
// the new picture.
struct FileStamp {
    bool exists = false;
    qint64 size = -1;
    QDateTime modified;

    static FileStamp of(const QString& path) {
        const QFileInfo info(path);
        FileStamp stamp;
        stamp.exists = info.exists();
        if (stamp.exists) {
            stamp.size = info.size();
            stamp.modified = info.lastModified();
        }
        return stamp;
    }
    bool newerThan(const FileStamp& before) const {
        return exists && (!before.exists || size != before.size || modified != before.modified);
    }
};
}  // namespace

void VelmoraStudio::setupEditWiring() {
    connect(ui->action_play_pause, &QAction::triggered, this, [this] { playerWidget->toolBar()->onFakePlayClicked(); });
    connect(ui->action_level_up, &QAction::triggered, this, &VelmoraStudio::onAudioLevelUp);
    connect(ui->action_level_down, &QAction::triggered, this, &VelmoraStudio::onAudioLevelDown);
    connect(ui->action_mute, &QAction::triggered, this, &VelmoraStudio::onMute);
    connect(ui->action_log_directory, &QAction::triggered, this, &VelmoraStudio::onOpenLogDirectory);
    connect(ui->action_preference_settings, &QAction::triggered, this, &VelmoraStudio::onPreferenceSetting);
    connect(ui->action_add_keyframe, &QAction::triggered, this, &VelmoraStudio::onAddKeyframe);
    connect(ui->action_copy_keyframe, &QAction::triggered, this, &VelmoraStudio::onCopyKeyframe);
    connect(ui->action_paste_keyframe, &QAction::triggered, this, &VelmoraStudio::onPasteKeyframe);
    connect(ui->action_delete_keyframe, &QAction::triggered, this, &VelmoraStudio::onDeleteKeyframe);
    connect(ui->action_jump_to_start, &QAction::triggered, this, &VelmoraStudio::onJumpToTrimStart);
    connect(ui->action_jump_to_end, &QAction::triggered, this, &VelmoraStudio::onJumpToTrimEnd);
    connect(ui->action_mark_as_trim_start, &QAction::triggered, this, &VelmoraStudio::onMarkAsTrimStart);
    connect(ui->action_mark_as_trim_end, &QAction::triggered, this, &VelmoraStudio::onMarkAsTrimEnd);
    connect(ui->action_zoom_in, &QAction::triggered, this, [this] { timelinePanel->zoomer()->onZoomInClicked(); });
    connect(ui->action_zoom_out, &QAction::triggered, this, [this] { timelinePanel->zoomer()->onZoomOutClicked(); });
    connect(ui->action_take_snapshot, &QAction::triggered, this, &VelmoraStudio::onTakeSnapshot);
    connect(ui->action_clear_all, &QAction::triggered, this, &VelmoraStudio::onClearAllKeyframes);
    connect(ui->editMenu, &QMenu::aboutToShow, this, &VelmoraStudio::onEditAboutToShow);
    connect(ui->fileMenu, &QMenu::aboutToShow, this, &VelmoraStudio::onFileAboutToShow);
    connect(ui->audioMenu, &QMenu::aboutToShow, this, &VelmoraStudio::onPlayAboutToShow);

    PlayerCanvas* canvas = playerWidget->canvas();
    PlayerToolBar* toolBar = playerWidget->toolBar();
    TimelineWidget* timeline = timelinePanel->timelineWidget();
    KeyFrameSettingsDock* dock = timelinePanel->keyframeDock();
    connect(timelinePanel, &TimelinePanel::panoModeChanged, canvas, &PlayerCanvas::onPanoModeChanged);
    connect(timelinePanel, &TimelinePanel::keyframeModelChanged, this, [canvas] { canvas->notifyKeyframesChanged(); });
    connect(playerWidget, &PlayerWidget::playerStatusChanged, this, &VelmoraStudio::onPlayerStatusChanged);
    connect(dock, &KeyFrameSettingsDock::keyframeParamsChanged, this, [](TransitionKeyFrame keyframe) {
        StudioApplication* app = studioApp();
        if (const auto project = app ? app->currentProject() : nullptr)
            project->timeline().recording().updateKeyframe(keyframe);
    });
    connect(dock, &KeyFrameSettingsDock::transitionParamsChanged, this, [canvas](Transition transition) {
        StudioApplication* app = studioApp();
        if (const auto project = app ? app->currentProject() : nullptr)
            project->timeline().recording().updateTransition(transition);
        canvas->notifyKeyframesChanged();
    });
    connect(dock, &KeyFrameSettingsDock::deleteKeyframeClicked, this, &VelmoraStudio::onDeleteKeyframe);
    connect(timeline, &TimelineWidget::positionChanged, this, [this, canvas](int64_t time) {
        canvas->onSeekPlayer(time);
        timelinePanel->clearKeyframeSelection();
    });
    connect(timeline, &TimelineWidget::loopPlayback, this, [canvas, toolBar](int64_t start) {
        canvas->onSeekPlayer(start);
        if (WorkspaceSettings::instance()->loopPlayback()) toolBar->onFakePlayClicked();
    });
    connect(tracksOf(timelinePanel), &TimelineTracksModel::trimInChanged, this, [this] { onTrimChanged(true); });
    connect(tracksOf(timelinePanel), &TimelineTracksModel::trimOutChanged, this, [this] { onTrimChanged(false); });
    connect(timelinePanel, &TimelinePanel::playerShouldSeek, canvas, &PlayerCanvas::onSeekPlayer);
    connect(playerWidget, &PlayerWidget::timeCodeChanged, timeline, &TimelineWidget::onTimeCodeChanged);
    connect(playerWidget, &PlayerWidget::fullScreenMode, this, [this] { setFullScreen(!isFullScreen()); });
    connect(canvas, &PlayerCanvas::cameraTransformChanged, dock, &KeyFrameSettingsDock::onCameraTransformChanged);
    connect(playerWidget, &PlayerWidget::seekToTrimBegin, this, &VelmoraStudio::onJumpToTrimStart);
    connect(playerWidget, &PlayerWidget::seekToTrimEnd, this, &VelmoraStudio::onJumpToTrimEnd);
    connect(toolBar, &PlayerToolBar::trimLeftClicked, this, &VelmoraStudio::onMarkAsTrimStart);
    connect(toolBar, &PlayerToolBar::trimRightClicked, this, &VelmoraStudio::onMarkAsTrimEnd);
    connect(toolBar, &PlayerToolBar::takeSnapshotClicked, this, &VelmoraStudio::onTakeSnapshot);
    connect(toolBar, &PlayerToolBar::markAsKeyframe, this, &VelmoraStudio::onAddKeyframe);
    connect(stitchingPreferencePanel, &StitchingPreferencePanel::stitchingOptionsChanged, canvas,
            &PlayerCanvas::onStitchingOptionsChanged);
    connect(stitchingPreferencePanel, &StitchingPreferencePanel::offsetNeedUpdate, this,
            &VelmoraStudio::onOffsetCalibration);
    connect(stitchingPreferencePanel, &StitchingPreferencePanel::offsetReset, this, &VelmoraStudio::onOffsetReset);
}

void VelmoraStudio::markModified() {
    updateWindowTitle(currentFile());
    setWindowModified(true);
}

void VelmoraStudio::warn(const QString& text) {
    CustomMessageBox::warning(this, QCoreApplication::applicationName(), text, QMessageBox::Ok);
}

void VelmoraStudio::onPlayerStatusChanged(bool playing) {
    timelinePanel->timelineWidget()->setEnabled(!playing);
    KeyFrameSettingsDock* dock = timelinePanel->keyframeDock();
    // A hidden dock keeps its state.
    if (dock->isVisible()) dock->setEnabled(!playing);
    if (playing) timelinePanel->clearKeyframeSelection();
}

void VelmoraStudio::onTrimChanged(bool start) {
    PlayerCanvas* canvas = playerWidget->canvas();
    // The new range applies to a paused preview.
    if (canvas->isPlaying()) playerWidget->toolBar()->onFakePlayClicked();
    const TimelineTracksModel* tracks = tracksOf(timelinePanel);
    if (start) {
        canvas->setPlayRangeBegin(trimMs(tracks->trimIn()));
    } else {
        canvas->setPlayRangeEnd(trimMs(tracks->trimOut()));
    }
}

void VelmoraStudio::onAudioLevelUp() { playerWidget->onVolumeUp(); }
void VelmoraStudio::onAudioLevelDown() { playerWidget->onVolumeDown(); }
void VelmoraStudio::onMute() { playerWidget->onVolumeMute(); }

void VelmoraStudio::onOpenLogDirectory() {
    const QStringList locations = QStandardPaths::standardLocations(QStandardPaths::AppLocalDataLocation);
    if (!locations.isEmpty()) util::Helpers::revealInExplorer(locations.first());
}

void VelmoraStudio::onPreferenceSetting() {
    CodecSettingDialog dialog(0, this);
    dialog.exec();
}

void VelmoraStudio::onUndo() {
    // Nothing is ever recorded for undoing.
}

void VelmoraStudio::onRedo() {}

void VelmoraStudio::onAddKeyframe() {
    const int64_t t = playerWidget->canvas()->currentTimeMs();
    if (t < 0) return;
    StudioApplication* app = studioApp();
    if (app && !app->selectedKeyframe().isEmpty()) {
        warn(tr("Key frames should not locate at the same time point!"));
        return;
    }
    placeKeyframe(t, QString(), tr("Key frames should be located in the trim range!"));
}

void VelmoraStudio::placeKeyframe(int64_t t, const QString& name, const QString& outsideTrims) {
    if (!insideTrims(t, tracksOf(timelinePanel))) {
        warn(outsideTrims);
        return;
    }
    KeyframeModel* keyframes = keyframesOf(timelinePanel);
    if (!keyframes->canAddKeyframeAt(t)) {
        warn(tr("Key frames should not locate at the same time point!"));
        return;
    }
    keyframes->addKeyframe(t, name);
    markModified();
}

void VelmoraStudio::onCopyKeyframe() {
    StudioApplication* app = studioApp();
    const QString selected = app ? app->selectedKeyframe() : QString();
    if (selected.isEmpty()) {
        warn(tr("No keyframe has been selected."));
    } else if (isTransition(selected)) {
        warn(tr("Transition can't be cloned!"));
    } else {
        app->setCopiedKeyframe(selected);
    }
}

void VelmoraStudio::onPasteKeyframe() {
    const int64_t t = playerWidget->canvas()->currentTimeMs();
    if (t < 0) return;
    StudioApplication* app = studioApp();
    placeKeyframe(t, app ? app->copiedKeyframe() : QString(),
                  tr("Key frames should be pasted in the range of trimmers!"));
}

void VelmoraStudio::onDeleteKeyframe() {
    StudioApplication* app = studioApp();
    if (!app || app->selectedKeyframe().isEmpty()) {
        warn(tr("Please select the key frame you want to delete!"));
        return;
    }
    KeyframeModel* keyframes = keyframesOf(timelinePanel);
    const QString selected = keyframes->selectedKeyframe();
    if (isTransition(selected)) {
        warn(tr("Transition can't be deleted manually!"));
    } else if (!selected.isEmpty()) {
        keyframes->removeKeyframe(selected);
        markModified();
    }
}

void VelmoraStudio::onClearAllKeyframes() {
    StudioApplication* app = studioApp();
    const auto project = app ? app->currentProject() : nullptr;
    if (!project) return;
    if (project->timeline().recording().keyframes().isEmpty()) {
        warn(tr("No keyframes need to be cleared!"));
        return;
    }
    const auto answer = CustomMessageBox::question(this, QCoreApplication::applicationName(),
                                                   tr("Are you sure to clear all keyframes?"),
                                                   QMessageBox::Ok | QMessageBox::Cancel);
    if (answer == QMessageBox::Cancel) return;
    KeyframeModel* keyframes = keyframesOf(timelinePanel);
    keyframes->removeAllKeyframeNodes();
    keyframes->syncToProject();
    markModified();
}

void VelmoraStudio::onJumpToTrimStart() {
    playerWidget->canvas()->onSeekPlayer(trimMs(tracksOf(timelinePanel)->trimIn()));
}

void VelmoraStudio::onJumpToTrimEnd() {
    playerWidget->canvas()->onSeekPlayer(trimMs(tracksOf(timelinePanel)->trimOut()));
}

void VelmoraStudio::onMarkAsTrimStart() {
    const int64_t t = playerWidget->canvas()->currentTimeMs();
    TimelineTracksModel* tracks = tracksOf(timelinePanel);
    const double firstKeyframe = keyframesOf(timelinePanel)->beginKeyframeTime();
    if (firstKeyframe >= 0 && double(t) / 1000 > firstKeyframe) {
        warn(tr("Trimmer range should contain all keyframes!"));
    } else if (trimMs(tracks->trimOut()) >= t) {
        tracks->setTrimIn(double(t) / 1000);
    } else {
        warn(tr("Start trimmer should be larger than end trimmer!"));
    }
}

void VelmoraStudio::onMarkAsTrimEnd() {
    const int64_t t = playerWidget->canvas()->currentTimeMs();
    TimelineTracksModel* tracks = tracksOf(timelinePanel);
    // Without keyframes the last time is -1 s, before any position.
    if (double(t) / 1000 < keyframesOf(timelinePanel)->endKeyframeTime()) {
        warn(tr("Trimmer range should contain all keyframes!"));
    } else if (t >= trimMs(tracks->trimIn())) {
        tracks->setTrimOut(double(t) / 1000);
    } else {
        warn(tr("Start trimmer should be larger than end trimmer!"));
    }
}

void VelmoraStudio::onTakeSnapshot() {
    const QString current = currentFile();
    if (current.isEmpty()) return;
    const QString proposed = util::PathResolver::screenshotFileName(current, QStringLiteral(".jpg"));
    const QString path = QFileDialog::getSaveFileName(this, tr("Save Screenshot"), proposed, tr("Images (*.jpg)"));
    if (path.isEmpty()) return;
    // Taken before the request: a file already standing there counts only once it changed.
    const FileStamp before = FileStamp::of(path);
    playerWidget->canvas()->takeSnapshot(path);

    auto* check = new QTimer(this);
    auto failures = std::make_shared<int>(0);
    connect(check, &QTimer::timeout, this, [this, check, failures, path, before] {
        if (FileStamp::of(path).newerThan(before)) {
            check->stop();
            check->deleteLater();
            (new ToastWidget(this))->showMessage(tr("Screen shot saved successfully"), kToastMs);
            return;
        }
        if (++*failures == kSnapshotChecks) {
            (new ToastWidget(this))->showMessage(tr("Failed to save screen shot!"), kToastMs);
            check->stop();
            check->deleteLater();
        }
    });
    check->start(kSnapshotCheckMs);
}

void VelmoraStudio::setFullScreen(bool on) {
    using BorderFunction = void (*)(QWindow*, bool);
    QAction* const actions[] = {ui->action_footages_panel, ui->action_timeline_panel, ui->action_stitching_panel};
    bool* const shown[] = {&footageListShownBeforeFullScreen, &timelineShownBeforeFullScreen,
                           &stitchingShownBeforeFullScreen};
    if (on) {
        // Only some platforms keep a border on full-screen windows; elsewhere there is none to keep.
        if (auto border = reinterpret_cast<BorderFunction>(
                QGuiApplication::platformFunction(QByteArrayLiteral("WindowsSetHasBorderInFullScreen")))) {
            if (windowHandle()) border(windowHandle(), true);
        }
        showFullScreen();
        const QWidget* panels[] = {footageListPanel, timelinePanel, stitchingPreferencePanel};
        for (int i = 0; i < 3; ++i) *shown[i] = panels[i]->isVisible();
        for (int i = 0; i < 3; ++i) {
            if (!*shown[i]) continue;
            actions[i]->activate(QAction::Trigger);
            actions[i]->setChecked(false);
        }
        ui->menuBar->hide();
        ui->statusBar->hide();
    } else {
        showNormal();
        for (int i = 0; i < 3; ++i) {
            if (!*shown[i]) continue;
            actions[i]->activate(QAction::Trigger);
            actions[i]->setChecked(true);
        }
        ui->menuBar->show();
        ui->statusBar->show();
    }
    playerWidget->toolBar()->setFullScreenIcon(on);
}

void VelmoraStudio::keyReleaseEvent(QKeyEvent* event) {
    const bool control = event->modifiers() & Qt::ControlModifier;
    if (event->key() == Qt::Key_Escape && isFullScreen()) {
        setFullScreen(false);
    } else if (event->key() == Qt::Key_A && control) {
        footageListPanel->setFocus(Qt::OtherFocusReason);
        footageListPanel->listWidget()->selectAll();
    } else if (event->key() == Qt::Key_Backspace && control) {
        onDeleteKeyframe();
    } else {
        event->ignore();
        return;
    }
    event->accept();
}

void VelmoraStudio::onFileAboutToShow() {
    const QString current = currentFile();
    if (current.isEmpty()) return;
    ui->action_batch_exporting->setEnabled(footageListPanel->selectedFiles().size() > 1);
    const MediaMetadata meta = MetadataCache::instance()->resolveMetadata(current);
    StudioApplication* app = studioApp();
    ui->action_export->setEnabled(app && app->previewerMode() == 1 ? meta.isPanoramicVideo : meta.hasOffset);
    ui->action_save_file->setEnabled(isWindowModified());
}

void VelmoraStudio::onEditAboutToShow() {
    StudioApplication* app = studioApp();
    if (!app || app->previewerMode() == 0) {
        for (QAction* action : {ui->action_clear_all, ui->action_add_keyframe, ui->action_copy_keyframe,
                                ui->action_paste_keyframe, ui->action_delete_keyframe})
            action->setEnabled(false);
        return;
    }
    ui->action_paste_keyframe->setEnabled(!app->copiedKeyframe().isEmpty());
    ui->action_clear_all->setEnabled(true);
    ui->action_add_keyframe->setEnabled(true);
    // Without a selection these two keep their state: the commands check the selection themselves.
    if (!app->selectedKeyframe().isEmpty()) {
        ui->action_delete_keyframe->setEnabled(true);
        ui->action_copy_keyframe->setEnabled(true);
    }
}

void VelmoraStudio::onPlayAboutToShow() {
    const MediaMetadata meta = MetadataCache::instance()->resolveMetadata(currentFile());
    const bool audible = meta.isVideo && !meta.isBulletTime;
    for (QAction* action : {ui->action_level_up, ui->action_level_down, ui->action_mute}) action->setEnabled(audible);
}

void VelmoraStudio::sendOffsetChanged() {
    StitchingOptions options;
    options.offsetChanged = true;
    playerWidget->canvas()->onStitchingOptionsChanged(QVariant::fromValue(options));
}

void VelmoraStudio::onOffsetCalibration(bool rebuild) {
    const std::shared_ptr<kelrender::Asset> asset = playerWidget->canvas()->currentAsset();
    if (!asset) {
        LLOG(VERBOSE) << "Current asset path is invalid";
        return;
    }
    const QString path = currentFile();
    if (rebuild) {
        if (CalibrationRunner::running()) return;
        // The file is read here; the calibration itself runs off the GUI thread. The offset in
        // force is the measure a result must reach.
        const std::string inForce = MetadataCache::instance()->resolveMetadata(path).offset;
        OffsetHelper helper(inForce.empty() ? asset->GetOffset() : inForce);
        const bool prepared = util::PathResolver::isDngFile(path)
                                  ? helper.prepareDng(path)
                                  : helper.prepareSnapshot(double(playerWidget->canvas()->currentTimeMs()), path);
        std::string result;
        // A failure leaves the offset in force and the saved calibration, so the stitch stays.
        if (!prepared || !CalibrationRunner::run(helper, result, this, tr("Calibrating the lenses..."))) {
            showStatus(tr("Lens calibration failed, the offset is unchanged."));
            return;
        }
        MetadataCache::instance()->setCustomOffset(path, result);
        MetadataCache::instance()->setOffset(path, result);
        StudioApplication* app = studioApp();
        if (const auto project = app ? app->currentProject() : nullptr)
            project->stitching().setCalibrateOffset(QString::fromStdString(result));
        updateWindowTitle(path);
        setWindowModified(true);
    }
    sendOffsetChanged();
}

void VelmoraStudio::onOffsetReset() {
    const QString path = currentFile();
    const MediaMetadata meta = MetadataCache::instance()->resolveMetadata(path);
    std::string offset = meta.captureMode == 1 ? meta.originalOffset : meta.offset3d;
    if (offset.empty()) offset = meta.offset;
    MetadataCache::instance()->setOffset(path, offset);
    MetadataCache::instance()->setCustomOffset(path, std::string());
    StudioApplication* app = studioApp();
    if (const auto project = app ? app->currentProject() : nullptr) project->stitching().setCalibrateOffset(QString());
    markModified();
    sendOffsetChanged();
}

namespace {

// A task ignores the request until its export engine exists: it is asked again at every step.
void cancelAndWait(RunnableExporter& thread) {
    thread.cancel();
    while (!thread.wait(500)) thread.cancel();
}

}  // namespace

QStringList VelmoraStudio::runningExportTasks() const {
    QStringList destinations;
    for (const auto& entry : runningExporters) destinations << entry.first;
    return destinations;
}

std::vector<std::shared_ptr<PersistentExportParam>> VelmoraStudio::pendingExportTasks() const {
    return {pendingTasks.begin(), pendingTasks.end()};
}

void VelmoraStudio::setupExportWiring() {
    connect(ui->action_export, &QAction::triggered, this, &VelmoraStudio::onExportClicked);
    connect(startExportButton, &QAbstractButton::clicked, this, &VelmoraStudio::onExportClicked);
    connect(ui->action_batch_exporting, &QAction::triggered, this, [this] {
        const QStringList selected = footageListPanel->selectedFiles();
        if (selected.isEmpty()) {
            showNoActiveFootage(tr("No active footage choosed"));
            return;
        }
        onBatchExportingTriggered(selected);
    });
    connect(footageListPanel, &FootageListPanel::startExportClicked, this, [this](QString file) {
        if (saveBeforeExport()) exportSingleFile(file);
    });
    connect(footageListPanel, &FootageListPanel::startBatchExportClicked, this,
            &VelmoraStudio::onBatchExportingTriggered);
    connect(exportTasksList, &ExportTasksList::exportProgressChanged, this, &VelmoraStudio::onExportProgressChanged);
    connect(exportTasksList, &ExportTasksList::taskDeleted, this, &VelmoraStudio::onTaskCanceled);
}

bool VelmoraStudio::saveBeforeExport() {
    if (!isWindowModified()) return true;
    const auto answer = CustomMessageBox::warning(
        this, QCoreApplication::applicationName(),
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
    box.exec();
}

void VelmoraStudio::onExportTriggered() { onExportClicked(); }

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

void VelmoraStudio::exportSingleFile(const QString& file) {
    const QString title = QCoreApplication::applicationName();
    if (!QFileInfo::exists(file)) {
        CustomMessageBox::critical(this, title, tr("The file doesn't exist in file system!"), QMessageBox::Ok);
        return;
    }
    const MediaMetadata meta = MetadataCache::instance()->resolveMetadata(file);
    StudioApplication* app = studioApp();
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

    if (!exportTasksList->addTask(task)) {
        QMessageBox box(QMessageBox::Warning, title, tr("The task already exists! Do you want to export again?"),
                        QMessageBox::Ok | QMessageBox::Cancel, this);
        box.setWindowModality(Qt::WindowModal);
        box.setDefaultButton(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Cancel);
        if (box.exec() != QMessageBox::Ok) return;
        listUnderFreeName(task);
    }
    enqueueExportTask(task);
}

void VelmoraStudio::listUnderFreeName(const std::shared_ptr<PersistentExportParam>& task) {
    // An earlier export's file under the new name is never overwritten; the output name stays.
    do {
        task->destFile = util::PathResolver::duplicateFileName(task->destFile);
    } while (QFileInfo::exists(task->destFile) || !exportTasksList->addTask(task));
}

void VelmoraStudio::enqueueExportTask(const std::shared_ptr<PersistentExportParam>& task) {
    pendingTasks.push_back(task);
    onViewTaskLists();
}

void VelmoraStudio::onBatchExportingTriggered(QStringList filePaths) {
    if (filePaths.isEmpty()) return;
    const QString title = QCoreApplication::applicationName();
    if (isWindowModified() && filePaths.contains(currentFile(), Qt::CaseSensitive)) {
        const auto answer = CustomMessageBox::question(
            this, title, tr("The changes you made hasn't been saved.\nDo you want to save your changes?"),
            QMessageBox::Ok | QMessageBox::Cancel);
        if (answer != QMessageBox::Ok) return;
        onSaveChanges();
    }
    QStringList kept;
    for (const QString& path : filePaths) {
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

void VelmoraStudio::queueBatchTasks(const QStringList& files, const std::shared_ptr<BatchExportParams>& params) {
    if (!params) return;
    WorkspaceSettings* settings = WorkspaceSettings::instance();
    const float quarterTurn = float(M_PI / 2);
    for (const QString& path : files) {
        const MediaMetadata meta = MetadataCache::instance()->resolveMetadata(path);
        auto task = std::make_shared<PersistentExportParam>();
        task->sourceFile = path;
        task->offset = QString::fromStdString(meta.offset);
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
            const int32_t sourceWidth = util::PathResolver::isMultiStreamFile(path) ? 2 * meta.height : meta.width;
            task->sourceWidth = sourceWidth;
            task->sourceHeight = sourceHeight;
            task->spherical = meta.captureMode == 1;
            if (meta.isBulletTime) {
                task->width = 1920;
                task->height = 1080;
                task->frameRate = meta.frameRate / 4;
                task->spherical = false;
            } else {
                task->frameRate = meta.frameRate;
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
            if (task->width == 0 || task->height == 0) {
                task->width = std::max(meta.width, meta.height);
                task->height = std::min(meta.width, meta.height);
            }
        }
        if (!exportTasksList->addTask(task)) listUnderFreeName(task);
        pendingTasks.push_back(task);
    }
}

void VelmoraStudio::startExportTask(const std::shared_ptr<PersistentExportParam>& task) {
    // A thread still running when its owner goes is stopped before it is destroyed.
    std::shared_ptr<RunnableExporter> exporter(new RunnableExporter(task), [](RunnableExporter* thread) {
        if (thread->isRunning()) cancelAndWait(*thread);
        delete thread;
    });
    connect(
        exporter.get(), &RunnableExporter::progressChanged, this,
        [this](QString destFile, double progress) {
            if (!isListedForPendingTask(destFile)) exportTasksList->onSingleTaskProgressChanged(destFile, progress);
        },
        Qt::QueuedConnection);
    connect(
        exporter.get(), &RunnableExporter::exportFinished, this,
        [this](QString destFile, vel::Exporter::State state, int errorCode, QString desc) {
            onExportTaskEnded(destFile, int(state), errorCode, desc);
        },
        Qt::QueuedConnection);
    runningExporters[task->destFile] = exporter;
    exporter->start(QThread::InheritPriority);
}

void VelmoraStudio::onExportTaskEnded(const QString& destFile, int state, int errorCode, const QString& desc) {
    finishedReports.push_back(ExportFinishedReport{destFile, state, errorCode, desc});
}

void VelmoraStudio::handleExportEnd() {
    const ExportFinishedReport report = finishedReports.front();
    finishedReports.pop_front();
    const auto running = runningExporters.find(report.destFile);
    if (running != runningExporters.end()) {
        while (!running->second->wait(100)) {
        }
        runningExporters.erase(running);
        cancelledRuns.erase(report.destFile);
    }
    if (isListedForPendingTask(report.destFile)) return;
    exportTasksList->onExportFinished(report.destFile, vel::Exporter::State(report.state), report.errorCode,
                                      report.desc);
}

bool VelmoraStudio::isListedForPendingTask(const QString& destFile) const {
    // A running task's row, once removed, may be listed again for a new task that waits for the
    // run to end: that row is not the run's.
    for (const auto& task : pendingTasks) {
        if (!task->canceled && task->destFile == destFile) return true;
    }
    return false;
}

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
    progressButton->setProgress(unsigned(std::max(current, 0)), unsigned(std::max(total, 0)));
    if (!taskbarProgress) {
        taskbarButton->setWindow(windowHandle());
        taskbarProgress = taskbarButton->progress();
        taskbarProgress->setRange(0, 100);
    }
    taskbarProgress->setValue(percentage);
    taskbarProgress->setVisible(percentage < 100);
}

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
    if (box.exec() != QMessageBox::Yes) return false;
    for (const auto& entry : runningExporters) cancelAndWait(*entry.second);
    return true;
}

}  // namespace studio
