// The program's main window: the form, the workspace of footage list, player, stitching panel and
// timeline, the menu-bar corner buttons, the timers, and the wiring between them.
#pragma once

#include <QMainWindow>
#include <QMessageBox>
#include <QNetworkReply>
#include <QString>
#include <QStringList>
#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "models/MainWindowAccessor.h"
#include "utilities/PersistentExportParam.h"

class QAction;
class QActionGroup;
class QCloseEvent;
class QDragEnterEvent;
class QDragLeaveEvent;
class QDragMoveEvent;
class QDropEvent;
class QKeyEvent;
class QNetworkAccessManager;
class QSplitter;
class QThreadPool;
class QTimer;
class VelmoraStudioClass;
class BatchExportParams;

namespace studio {

class CustomButton;
class ExportTasksList;
class FootageListPanel;
class PlayerWidget;
class ProgressButton;
class RunnableExporter;
class TaskbarProgress;
class StitchingPreferencePanel;
class TaskbarButton;
class TimelinePanel;

class VelmoraStudio : public QMainWindow, public MainWindowOperations {
    Q_OBJECT

public:
    explicit VelmoraStudio(QWidget* parent = nullptr);
    ~VelmoraStudio() override;

    // Enables the commands that need an open file, and hands the state to the panels.
    void setFileActionsEnabled(bool enabled, const QString& path);

    // Title "<path>[*] - <application name>", or the application name alone for no path.
    void updateWindowTitle(const QString& path);

    // Imports one path, as given on the command line.
    void openFiles(const QString& path);
    // Keeps the importable paths (first streams, project files), reporting the counts.
    QStringList filterImportable(const QStringList& paths);
    // Imports under a progress dialog and hands the accepted files to the footage list.
    void footageImported(const QStringList& paths);
    // Offers a file's autosave copies, asking over `questionParent`, and replaces its project
    // settings by the one taken; false when none was taken (the project file is loaded then when
    // the user accepted).
    bool restoreTemporaryProject(const QString& media, QWidget* questionParent);
    void removeTemporaryProject(const QString& media);
    // Project files an import could not use, told in one message once it ends.
    void noteUnreadableProject(const QString& projectPath);
    void noteMissingMedia(const QString& projectPath, const QString& media);
    void reportProjectProblems();
    // Flushes the settings and warns, once per run, when they cannot be written.
    void syncSettings();
    // A termination signal: the edits go to the autosave copy, asking nothing, running exports
    // stop and the window closes as it does on Exit, ending the loop with 128 + the signal.
    void quitOnSignal(int signal);

    // MainWindowOperations
    void setProjectModified(const QString& filePath) override;
    void markWindowModified(bool modified) override;
    bool maybeSave() override;
    sp<KeyFrame> cameraKeyFrame(int64_t timeMs) override;
    bool isPlaying() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private slots:
    void onFootageListToggle(bool show);
    void onTimelineToggle(bool show);
    void onStitchingSettingsToggle(bool show);
    void onLanguageTriggered(QAction* action);
    void onCheckUpdates();
    void onRecordingTutorial();
    void onVelmoraWebsite();
    void onFeedback();
    void onAboutStudio();
    void onInvalidFilesOpened(QStringList filesList);
    void onExportTriggered();
    void onShowStatusBar(bool checked);
    void onPreviewFile(QString url);
    void onExportProgressChanged(int current, int total, int percentage);
    void onAudioLevelUp();
    void onAudioLevelDown();
    void onMute();
    void onLoopPlayback(bool checked);
    void onOpenLogDirectory();
    void onPreferenceSetting();
    void onHasUpdate(QString versionStr, QString releaseNote, QString downloadURL, QNetworkReply::NetworkError error);
    void onReplyFinished(QNetworkReply* reply);
    void onTaskCanceled(QStringList paths);
    void onOffsetCalibration(bool rebuild);
    void onOffsetReset();
    void onAutoSave();
    void onOpenFile();
    void onSaveChanges();
    void onFileProperties(QString fileToParse);
    void onBatchExportingTriggered(QStringList filePaths);
    void onExportClicked();
    void onViewTaskLists();
    // Imports the file named by the data of the recent-files entry that sent the call.
    void onRecentFileClicked();
    void onExitProgram();
    void onFileAboutToShow();
    void onUndo();
    void onRedo();
    void onAddKeyframe();
    void onCopyKeyframe();
    void onPasteKeyframe();
    void onDeleteKeyframe();
    void onClearAllKeyframes();
    void onJumpToTrimStart();
    void onJumpToTrimEnd();
    void onMarkAsTrimStart();
    void onMarkAsTrimEnd();
    void onTakeSnapshot();
    void onEditAboutToShow();
    void onPlayAboutToShow();

private:
    void setupActions();
    void setupFootageWiring();
    void setPlaybackActionsDisabled(bool disabled);
    void rememberVisitDir(const QString& file);
    void onFootageListCleared();
    // A file the player could not open leaves the list, and the window previews what it did
    // before the attempt (or returns to the no-file state).
    void onPreviewFailed();
    void showPreview(const QString& url);
    // Reads the clips' motion data on the window's pool and tells what is damaged.
    void checkMotionData(const QStringList& videos);
    // Cancels the checks not yet done and waits for the one running; at quit.
    void stopMotionChecks();
    // Shows the notes of ended checks once no dialog is open.
    void showMotionNotes();
    // Its tasks post to the window, which waits for them before it goes.
    QThreadPool* motionCheckPool = nullptr;
    std::shared_ptr<std::atomic<bool>> motionCheckStop = std::make_shared<std::atomic<bool>>(false);
    QStringList pendingMotionNotes;
    bool motionNotesWaiting = false;
    void onPreviewerModeChanged();
    void showStatus(const QString& text);
    // Saves the current file's project, as the save command does; `error` takes why it failed.
    bool saveChanges(QString* error);
    void setupLayout();
    void restoreLayout();
    void startExportTimer();
    void startQueuedExports();
    // The update check's message boxes: the window as parent, the application name as title, OK.
    void showCheckMessage(QMessageBox::Icon icon, const QString& text);

    VelmoraStudioClass* ui = nullptr;
    int exitCode = 0;
    QSplitter* topSplitter = nullptr;
    QSplitter* centralSplitter = nullptr;
    TaskbarButton* taskbarButton = nullptr;
    PlayerWidget* playerWidget = nullptr;
    TimelinePanel* timelinePanel = nullptr;
    FootageListPanel* footageListPanel = nullptr;
    StitchingPreferencePanel* stitchingPreferencePanel = nullptr;
    QTimer* autoSaveTimer = nullptr;
    QActionGroup* languageGroup = nullptr;
    ProgressButton* progressButton = nullptr;
    CustomButton* startExportButton = nullptr;
    ExportTasksList* exportTasksList = nullptr;
    QNetworkAccessManager* networkManager = nullptr;
    bool manualUpdateCheck = false;
    QStringList recentFiles;
    // The file previewed before the current one, to go back to when the current one fails to open.
    QString previewedBefore;
    // A failure reported while the preview of a file is still being set up (its message box runs
    // an event loop) is handled once that preview has been set up.
    bool settingUpPreview = false;
    bool previewFailedMeanwhile = false;
    QStringList projectProblems;
    // Files whose restored edits are only in their autosave copy: marked unsaved whenever shown.
    QStringList restoredUnsaved;
    bool autoSaveFailureTold = false;

    // Editing and view commands, and the lens-offset commands.
public:
    // Enters or leaves full-screen mode, hiding the visible panels and the bars, and bringing
    // back exactly those panels.
    void setFullScreen(bool on);

protected:
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void setupEditWiring();
    void markModified();
    // Paste is on in the Capture Mode with a copied keyframe.
    void refreshPasteKeyframe();
    // Adds a keyframe of that name at t inside the trims where none stands yet, or says why not.
    void placeKeyframe(int64_t t, const QString& name, const QString& outsideTrims);
    void warn(const QString& text);
    // Says that a help link has no address, naming its setting.
    void warnNoAddress(const QString& setting);
    // Asks the preview to resolve the current file's offset again.
    void sendOffsetChanged();
    void onPlayerStatusChanged(bool playing);
    void onTrimChanged(bool start);

    // The panels that were visible when full-screen mode was entered.
    bool footageListShownBeforeFullScreen = false;
    bool timelineShownBeforeFullScreen = false;
    bool stitchingShownBeforeFullScreen = false;
    bool maximizedBeforeFullScreen = false;

    // Export tasks: queued, running on their own threads, and ended, all touched on the GUI thread only.
public:
    // Destinations of the tasks whose threads were started and whose ends were not yet handled.
    QStringList runningExportTasks() const;
    // Tasks not yet started, oldest first.
    std::vector<std::shared_ptr<PersistentExportParam>> pendingExportTasks() const;

private:
    void setupExportWiring();
    // The question before an export of unsaved changes; false stops the command.
    bool saveBeforeExport();
    void exportSingleFile(const QString& file);
    void queueBatchTasks(const QStringList& files, const std::shared_ptr<BatchExportParams>& params);
    // Lists a task whose destination the list holds already under the next free "(1)" name.
    void listUnderFreeName(const std::shared_ptr<PersistentExportParam>& task);
    void enqueueExportTask(const std::shared_ptr<PersistentExportParam>& task);
    void startExportTask(const std::shared_ptr<PersistentExportParam>& task);
    // Hands the oldest end to the task list once its thread has stopped.
    void handleExportEnd();
    bool isListedForPendingTask(const QString& destFile) const;
    void showNoActiveFootage(const QString& text);
    void onExportTaskEnded(const QString& destFile, int state, int errorCode, const QString& desc);
    bool askAbortRunningTasks();
    // Cancels every running export and waits for its thread, which removes its temporary.
    void stopRunningExports();
    // Dismisses open dialogs and menus, then closes once none is left.
    void finishSignalQuit(int tries);
    int quitSignal = 0;

    std::deque<std::shared_ptr<PersistentExportParam>> pendingTasks;
    std::map<QString, std::shared_ptr<RunnableExporter>> runningExporters;
    // Running tasks the user removed: asked again at every tick, as a task ignores the request
    // until its export engine exists.
    std::set<QString> cancelledRuns;
    std::deque<ExportFinishedReport> finishedReports;
    TaskbarProgress* taskbarProgress = nullptr;
};

}  // namespace studio
