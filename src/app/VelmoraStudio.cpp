// The main window's construction, layout, panel toggles and title; the other concerns live in
// VelmoraStudioImport, VelmoraStudioProject, VelmoraStudioEditing, VelmoraStudioExportQueue and
// VelmoraStudioUpdates.
#include "app/VelmoraStudio.h"

#include <QAbstractButton>
#include <QActionGroup>
#include <QApplication>
#include <QHBoxLayout>
#include <QLocale>
#include <QPointer>
#include <QSplitter>
#include <QStandardPaths>
#include <QTimer>

#include "app/StudioApplication.h"
#include "app/TaskbarButton.h"
#include "app/VelmoraStudioClass.h"
#include "app/gl_test_widget.h"
#include "llog/llog.h"
#include "utilities/WorkspaceSettings.h"
#include "utilities/helpers.h"
#include "utilities/metadata_cache.h"
#include "utilities/path_resolver.h"
#include "widgets/common/CustomMessageBox.h"
#include "widgets/common/CustomButton.h"
#include "widgets/common/ProgressButton.h"
#include "widgets/dialogs/AboutStudio.h"
#include "widgets/dialogs/CodecSettingDialog.h"
#include "widgets/dialogs/ExportTasksList.h"
#include "widgets/docks/StitchingPreferencePanel.h"
#include "widgets/footage/FootageListPanel.h"
#include "widgets/player/PlayerCanvas.h"
#include "widgets/player/PlayerWidget.h"
#include "models/TimelinePanel.h"

namespace studio {

namespace {
constexpr int kAutoSaveIntervalMs = 60000;
// showStatus passes this to QStatusBar::showMessage, so its texts vanish after 3 seconds, while
// the "Ready" of setupActions has no timeout and stays until another message replaces it.
constexpr int kStatusTimeoutMs = 3000;
}  // namespace

// The order of the steps is fixed by what they use: setupUi creates the actions and bars that
// setupActions connects, and setupActions and setupLayout create the export button and the panels
// that setFileActionsEnabled dereferences without a check. Calling it before them would follow
// null pointers.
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
    // Any write of the settings, not only the preferences', tells its first failure.
    WorkspaceSettings::instance()->setWriteFailureListener([window = QPointer<VelmoraStudio>(this)] {
        // The destructor does not take this listener back, so a failed write can call it after the
        // window is gone; the QPointer is null then and the call does nothing.
        if (window) window->syncSettings();
    });
    if (WorkspaceSettings::instance()->checkUpdatesOnStartup()) onCheckUpdates();
    MainWindowAccessor::instance().setWindow(this);
    taskbarButton = new TaskbarButton(this);
    if (StudioApplication* app = qobject_cast<StudioApplication*>(qApp))
        app->setQuitSignalObserver([this](int signal) { quitOnSignal(signal); });
}

VelmoraStudio::~VelmoraStudio() {
    // Its tasks post to the window: none may outlive it.
    stopMotionChecks();
    // Models outlive the window in tests and at exit: leave them no dangling window.
    if (MainWindowAccessor::instance().window() == this) MainWindowAccessor::instance().setWindow(nullptr);
    // The observer holds a raw this, so it must be removed before the window is gone.
    if (StudioApplication* app = qobject_cast<StudioApplication*>(qApp)) app->setQuitSignalObserver(nullptr);
    delete ui;
    ui = nullptr;
    LLOG(INFO) << "Velmora Studio is shutting down...";
}

void VelmoraStudio::setupActions() {
    ui->statusBar->showMessage(tr("Ready"));

    // QActionGroup is exclusive by default, so checking one language unchecks the other, and a
    // single connection to the group serves both.
    languageGroup = new QActionGroup(this);
    connect(languageGroup, &QActionGroup::triggered, this, &VelmoraStudio::onLanguageTriggered);
    // The enum value gives the menu label, and the code becomes the action's data, which is
    // compared with the stored language below. languageToString returns English names, so the
    // labels stay the same whatever language the program runs in.
    const std::pair<QLocale::Language, const char*> languages[] = {{QLocale::Chinese, "zh"}, {QLocale::English, "en"}};
    for (const auto& language : languages) {
        auto* action = new QAction(QLocale::languageToString(language.first), languageGroup);
        action->setCheckable(true);
        action->setData(QString::fromLatin1(language.second));
    }
    ui->languagesMenu->addActions(languageGroup->actions());

    WorkspaceSettings* settings = WorkspaceSettings::instance();
    const QString lang = settings->language();
    // setChecked does not emit triggered, so marking the stored language does not run
    // onLanguageTriggered. With a stored code other than "zh" or "en" no entry is checked.
    for (QAction* action : languageGroup->actions()) {
        if (action->data().toString() == lang) {
            action->setChecked(true);
            break;
        }
    }

    // Runs only while no default logo is stored. All three paths then start from the logo chosen
    // for the current language; once a non-empty path is stored, a later change of language does
    // not alter it here.
    if (settings->defaultLogoPath().isEmpty()) {
        const QString logo = util::PathResolver::defaultLogoPath(lang);
        settings->setDefaultLogoPath(logo);
        settings->setBatchImageLogoPath(logo);
        settings->setBatchVideoLogoPath(logo);
    }

    // Replaces the check mark the form set. It emits no triggered, so onLoopPlayback, which needs
    // the player that setupLayout has yet to create, is not entered.
    ui->action_loop_playback->setChecked(settings->loopPlayback());
    // The form's row for this action has a null shortcut, which retranslateUi skips, so F12
    // survives a change of language.
    ui->action_full_screen->setShortcut(QKeySequence(Qt::Key_F12));

    startExportButton = new CustomButton(tr("Export footages"), QStringLiteral(":/base/export"));
    startExportButton->setMinimumSize(40, 22);
    startExportButton->setObjectName(QStringLiteral("startExport"));

    progressButton = new ProgressButton(0, 0);
    progressButton->setObjectName(QStringLiteral("progressButton"));
    progressButton->setMinimumHeight(22);

    // The container and both buttons are created without a parent. The layout makes the buttons
    // children of corner, and setCornerWidget makes corner a child of the menu bar, which deletes
    // them all with itself.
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
    // triggered carries the new check state, which becomes the slot's show argument. Changing the
    // check mark from code with setChecked does not reach these slots and leaves the panel as it
    // is.
    connect(ui->action_stitching_panel, &QAction::triggered, this, &VelmoraStudio::onStitchingSettingsToggle);
    connect(ui->action_timeline_panel, &QAction::triggered, this, &VelmoraStudio::onTimelineToggle);
    connect(ui->action_footages_panel, &QAction::triggered, this, &VelmoraStudio::onFootageListToggle);
    // Only enters full-screen mode: F12 pressed again while the window is full screen does nothing
    // here.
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
    // The indices follow the addWidget calls above, so the player, index 1, takes the extra width:
    // if the window grows by 200 pixels, the list and the stitching panel keep theirs.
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
    // Empty or unreadable bytes make either restore call return false and change nothing, so the
    // size set before stays. Neither call covers the inner sizes of the splitters.
    restoreGeometry(settings->geometry());
    // The 0 must equal the version given to saveState, or restoreState rejects the data.
    restoreState(settings->windowState(), 0);
}

void VelmoraStudio::setFileActionsEnabled(bool enabled, const QString& path) {
    for (QAction* action :
         {ui->action_export_progress, ui->action_batch_exporting, ui->action_play_pause, ui->action_loop_playback,
          ui->action_file_properties, ui->action_save_file, ui->action_close_file})
        action->setEnabled(enabled);
    ui->editMenu->setEnabled(enabled);
    ui->audioMenu->setEnabled(enabled);
    ui->action_take_snapshot->setEnabled(enabled);

    playerWidget->setControlsEnabled(enabled, path);
    stitchingPreferencePanel->updateForFile(enabled, path);
    footageListPanel->setDeleteEnabled(enabled);
    timelinePanel->setTimelineEnabled(enabled, path);

    const MediaMetadata meta = MetadataCache::instance()->resolveMetadata(path);
    // Exporting a file needs its offset. Enabled without one, both export controls go off while
    // the batch command set above stays on; enabled with one, both go on; disabled, both go off
    // whatever the metadata says.
    if (enabled && !meta.hasOffset) {
        startExportButton->setEnabled(false);
        ui->action_export->setEnabled(false);
    } else {
        startExportButton->setEnabled(enabled);
        ui->action_export->setEnabled(enabled);
    }
}

void VelmoraStudio::showStatus(const QString& text) { ui->statusBar->showMessage(text, kStatusTimeoutMs); }

void VelmoraStudio::onFootageListToggle(bool show) { footageListPanel->setVisible(show); }
void VelmoraStudio::onTimelineToggle(bool show) { timelinePanel->setVisible(show); }
void VelmoraStudio::onStitchingSettingsToggle(bool show) { stitchingPreferencePanel->setVisible(show); }
void VelmoraStudio::onShowStatusBar(bool checked) { ui->statusBar->setVisible(checked); }
void VelmoraStudio::onLoopPlayback(bool checked) {
    WorkspaceSettings::instance()->setLoopPlayback(checked);
    playerWidget->canvas()->onEnableLooping(checked);
}

void VelmoraStudio::updateWindowTitle(const QString& path) {
    const QString app = QCoreApplication::applicationName();
    // Qt shows "[*]" as an asterisk while the window is marked modified and as nothing otherwise.
    // Path and name go in through one arg call, so a "%2" inside a path stays as it is; two
    // chained calls would replace it with the name.
    setWindowTitle(path.isEmpty() ? QStringLiteral("%1").arg(app) : QStringLiteral("%1[*] - %2").arg(path, app));
}

// This and isPlaying answer callers that know the window only as MainWindowOperations. Both
// dereference playerWidget without a check, which is why the constructor registers the window with
// MainWindowAccessor only after setupLayout.
sp<KeyFrame> VelmoraStudio::cameraKeyFrame(int64_t timeMs) { return playerWidget->canvas()->currentCameraPose(timeMs); }

bool VelmoraStudio::isPlaying() { return playerWidget->canvas()->isPlaying(); }

void VelmoraStudio::onAboutStudio() {
    AboutStudio about(nullptr);
    about.exec();
}

void VelmoraStudio::onOpenLogDirectory() {
    const QStringList locations = QStandardPaths::standardLocations(QStandardPaths::AppLocalDataLocation);
    if (locations.isEmpty()) return;
    // Where no file manager or browser is installed nothing would show: say where the logs are.
    if (!util::Helpers::revealInExplorer(locations.first())) {
        CustomMessageBox::warning(this, QCoreApplication::applicationName(),
                                  tr("The log folder could not be opened, it is at:\n%1").arg(locations.first()),
                                  QMessageBox::Ok);
    }
}

void VelmoraStudio::onPreferenceSetting() {
    CodecSettingDialog dialog(0, this);
    dialog.exec();
    syncSettings();
}

}  // namespace studio
