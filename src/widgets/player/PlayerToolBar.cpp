/*
 * Builds the row of player buttons, turns their clicks into signals, and shows what the player
 * reports back through the slots. A choice in the aspect-ratio menu runs through
 * onChooseAspectRatio, by way of chooseCustomRatio for the custom entry, to applyAspectRatio,
 * which stores it, marks the window modified, writes the current project and emits
 * aspectRatioChanged. Volume changes come from the VolumeControl inside the volume menu and leave
 * as volumeChanged. Which buttons are enabled or shown depends on the file's metadata and on the
 * application's previewer mode, so setControlsEnabled, setStillImageMode and
 * onPreviewerModeChanged overwrite parts of each other's result.
 */
#include "widgets/player/PlayerToolBar.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QTime>
#include <QWidgetAction>

#include "widgets/player/WorkspaceContext.h"
#include "models/MainWindowAccessor.h"
#include "models/ProjectSettings.h"
#include "utilities/metadata_cache.h"
#include "widgets/common/CustomButton.h"
#include "widgets/common/StyledBackground.h"
#include "widgets/dialogs/CustomRatioDialog.h"
#include "widgets/player/VolumeControl.h"

namespace studio {

namespace {

// One fixed entry of the aspect-ratio menu. The constructor builds an action from it,
// onChooseAspectRatio finds it again by data, and updateAspectRatioIcon finds it by ratio.
struct FixedRatio {
    const char* text;
    const char* icon;
    // Must be unique in the table and not 0, which stands for the custom entry.
    int data;
    PanoAspectRatio ratio;
};

// The order here is the order in the menu. The context named in QT_TRANSLATE_NOOP has to match the
// class, because the constructor translates these texts with its own tr().
const FixedRatio kFixedRatios[] = {
    {QT_TRANSLATE_NOOP("studio::PlayerToolBar", "Ratio 1:1"), ":/player/ratio1", 1, {1, 1}},
    {QT_TRANSLATE_NOOP("studio::PlayerToolBar", "Ratio 4:3"), ":/player/ratio4", 4, {4, 3}},
    {QT_TRANSLATE_NOOP("studio::PlayerToolBar", "Ratio 9:16"), ":/player/ratio9", 9, {9, 16}},
    {QT_TRANSLATE_NOOP("studio::PlayerToolBar", "Ratio 16:9"), ":/player/ratio16", 16, {16, 9}},
    {QT_TRANSLATE_NOOP("studio::PlayerToolBar", "Ratio 2.35:1"), ":/player/ratio235", 235, {235, 100}},
};
// The custom entry's data; the dialog asks for the ratio.
constexpr int kCustomRatioData = 0;
const char kCustomRatioIcon[] = ":/player/custom_ratio";

}  // namespace

PlayerToolBar::PlayerToolBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("playerToolBar"));
    setFixedHeight(50);
    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(10);
    layout->setContentsMargins(8, 0, 8, 0);

    // addButton appends to the layout, so the order of these calls is the order on screen.
    keyFrameButton_ = addButton(tr("Mark as key frame"), ":/timeline/keyframe");
    keyFrameButton_->setDisabled(true);
    timeCode_ = new QLabel(QStringLiteral("00:00:00/00:00:00"), this);
    layout->addWidget(timeCode_);
    layout->addStretch(1);
    trimLeftButton_ = addButton(tr("Trim left"), ":/player/trimleft");
    trimBeginButton_ = addButton(tr("Trim begin position"), ":/player/trimstart");
    playButton_ = addButton(tr("Play or pause"), ":/player/play");
    trimEndButton_ = addButton(tr("Trim end position"), ":/player/trimend");
    trimRightButton_ = addButton(tr("Trim right"), ":/player/trimright");
    snapshotButton_ = addButton(tr("Take snapshot"), ":/player/snapshot");
    aspectRatioButton_ = addButton(tr("Aspect Ratio"), ":/player/ratio16");
    // Shown later, for bullet-time files and in capture mode.
    aspectRatioButton_->hide();
    layout->addStretch(1);
    volumeButton_ = addButton(tr("Play volume"), ":/player/volume");
    volumeButton_->setDisabled(true);
    fullScreenButton_ = addButton(tr("Full screen"), ":/player/fullscreen");

    // The button is just the first parent: setDefaultWidget below hands the control to the widget
    // action, which then owns it.
    volumeControl_ = new VolumeControl(volumeButton_);
    volumeMenu_ = new QMenu(this);
    auto* volumeAction = new QWidgetAction(volumeMenu_);
    volumeAction->setDefaultWidget(volumeControl_);
    volumeMenu_->addAction(volumeAction);
    volumeButton_->setMenu(volumeMenu_);

    aspectRatioMenu_ = new QMenu(this);
    aspectRatioMenu_->setObjectName(QStringLiteral("aspectRatioSwitcher"));
    for (const FixedRatio& entry : kFixedRatios) {
        QAction* action = aspectRatioMenu_->addAction(QIcon(entry.icon), tr(entry.text));
        action->setData(entry.data);
        connect(action, &QAction::triggered, this, &PlayerToolBar::onChooseAspectRatio);
    }
    QAction* custom = aspectRatioMenu_->addAction(QIcon(kCustomRatioIcon), tr("Custom Ratio..."));
    custom->setData(kCustomRatioData);
    connect(custom, &QAction::triggered, this, &PlayerToolBar::onChooseAspectRatio);
    aspectRatioButton_->setMenu(aspectRatioMenu_);
    // Closing the menu enables the button again, also when nothing was chosen.
    connect(aspectRatioMenu_, &QMenu::aboutToHide, this, [this] { aspectRatioButton_->setDisabled(false); });
    // Both menus report their Show event to eventFilter, which places them above their buttons.
    volumeMenu_->installEventFilter(this);
    aspectRatioMenu_->installEventFilter(this);

    connect(keyFrameButton_, &QPushButton::clicked, this, &PlayerToolBar::markAsKeyframe);
    connect(trimLeftButton_, &QPushButton::clicked, this, &PlayerToolBar::trimLeftClicked);
    connect(trimBeginButton_, &QPushButton::clicked, this, &PlayerToolBar::seekToBeginClicked);
    connect(playButton_, &QPushButton::clicked, this, &PlayerToolBar::playClicked);
    connect(trimEndButton_, &QPushButton::clicked, this, &PlayerToolBar::seekToEndClicked);
    connect(trimRightButton_, &QPushButton::clicked, this, &PlayerToolBar::trimRightClicked);
    connect(snapshotButton_, &QPushButton::clicked, this, &PlayerToolBar::takeSnapshotClicked);
    connect(fullScreenButton_, &QPushButton::clicked, this, &PlayerToolBar::fullScreenMode);
    // The slider is the one source of volume changes here, so the button's icon and volumeChanged
    // follow a drag, a mute click and adjustVolumeControl alike.
    connect(volumeControl_, &VolumeControl::adjustVolume, this, [this](int vol) {
        volumeButton_->setIconBasePath(vol == 0 ? ":/player/mute" : ":/player/volume");
        emit volumeChanged(vol);
    });
}

// Needs the layout to be set already, since it appends through layout(). The tool bar is the
// parent and owns the button.
CustomButton* PlayerToolBar::addButton(const QString& toolTip, const QString& icon) {
    auto* button = new CustomButton(toolTip, icon, this);
    button->setFixedSize(24, 24);
    button->setDisabled(false);
    layout()->addWidget(button);
    return button;
}

// Whole seconds are counted from midnight and the rest is cut off: 3725999 ms gives 3725 s, shown
// as 01:02:05. A negative count wraps backwards, so -1000 ms gives 23:59:59.
QString PlayerToolBar::timeOfDay(int64_t ms) { return QTime(0, 0).addSecs(int(ms / 1000)).toString(Qt::TextDate); }

void PlayerToolBar::onPlayerStatusChanged(bool isPlaying) {
    playButton_->setIconBasePath(isPlaying ? ":/player/pause" : ":/player/play");
}

void PlayerToolBar::onPlayerPrepared(int64_t durationMs, bool isPlaying) {
    onPlayerStatusChanged(isPlaying);
    timeCode_->setText(QStringLiteral("00:00:00/%1").arg(timeOfDay(durationMs)));
}

// Kept for the meta-object table; nothing connects or calls it.
void PlayerToolBar::onPlayerSeekCompleted() {}

void PlayerToolBar::onPlayerPreviewerRecreated() { timeCode_->setText(QStringLiteral("00:00:00/00:00:00")); }

void PlayerToolBar::onSetTimeCode(int64_t currentMs, int64_t durationMs) {
    timeCode_->setText(QStringLiteral("%1/%2").arg(timeOfDay(currentMs), timeOfDay(durationMs)));
}

// A prepared player of length 0 that is not playing: both times read zero and the play icon
// returns.
void PlayerToolBar::onResetStates() { onPlayerPrepared(0, false); }

void PlayerToolBar::onFakePlayClicked() { playButton_->click(); }

void PlayerToolBar::setControlsEnabled(bool enabled, const QString& path) {
    for (CustomButton* button :
         {playButton_, trimBeginButton_, trimEndButton_, trimLeftButton_, trimRightButton_, snapshotButton_})
        button->setDisabled(!enabled);
    // Stays off here whatever enabled says; onPreviewerModeChanged turns it on in capture mode.
    keyFrameButton_->setDisabled(true);
    fullScreenButton_->setDisabled(false);
    const MediaMetadata meta = MetadataCache::instance()->resolveMetadata(path);
    // The volume needs a video that is not bullet-time; a still or a bullet-time file leaves the
    // button visible but disabled.
    volumeButton_->setDisabled(!(enabled && meta.isVideo && !meta.isBulletTime));
    if (enabled && meta.isBulletTime) {
        // The icon is brought up to date before the button appears, so it shows the current
        // project's ratio.
        updateAspectRatioIcon();
        aspectRatioButton_->show();
    } else {
        aspectRatioButton_->hide();
    }
    aspectRatioButton_->setDisabled(!enabled);
}

void PlayerToolBar::setStillImageMode(bool still) {
    // Transparent text hides the time code but keeps its place, so the buttons beside it do not
    // shift.
    timeCode_->setStyleSheet(still ? QStringLiteral("color: transparent;")
                                   : QStringLiteral("color: rgba(255, 255, 255, 0.8);"));
    // The snapshot button is left out and keeps its state for a still.
    for (CustomButton* button : {trimBeginButton_, trimEndButton_, trimLeftButton_, trimRightButton_, playButton_})
        button->setDisabled(still);
}

void PlayerToolBar::setFullScreenIcon(bool fullScreen) {
    fullScreenButton_->setIconBasePath(fullScreen ? ":/player/quit_fullscreen" : ":/player/fullscreen");
}

void PlayerToolBar::adjustVolumeControl(int step) {
    if (step == 0)
        volumeControl_->setVolume(0);
    else if (step == 1)
        volumeControl_->volumeUp();
    else
        volumeControl_->volumeDown();
}

void PlayerToolBar::updateAspectRatioIcon() {
    // Without a current project the icon is that of 16:9.
    PanoAspectRatio ratio{16, 9};
    if (const std::shared_ptr<ProjectSettings> project = currentProject())
        ratio = {project->timeline().aspectWidth(), project->timeline().aspectHeight()};
    QString icon = kCustomRatioIcon;
    for (const FixedRatio& entry : kFixedRatios) {
        // The custom icon stays when no entry matches. The sides must equal an entry's sides:
        // 32:18 gets the custom icon although its shape is 16:9.
        if (entry.ratio == ratio) icon = entry.icon;
    }
    aspectRatioButton_->setIconBasePath(icon);
}

void PlayerToolBar::onPreviewerModeChanged() {
    StudioApplication* app = studioApp();
    // The mode is read from the application, which must hold the new one before this slot runs.
    // Without an application object the bar behaves as outside capture mode.
    const bool capture = app && app->previewerMode() == 1;
    keyFrameButton_->setDisabled(!capture);
    if (capture) {
        updateAspectRatioIcon();
        aspectRatioButton_->show();
        // Capture mode shows the ratio button for the project's ratio, so the file's metadata does
        // not matter.
        return;
    }
    const MediaMetadata meta = MetadataCache::instance()->resolveMetadata(currentFile());
    if (meta.isBulletTime) {
        aspectRatioButton_->setIconBasePath(":/player/ratio16");
        aspectRatioButton_->show();
    } else {
        aspectRatioButton_->hide();
    }
}

void PlayerToolBar::onChooseAspectRatio() {
    // The chosen entry is known just through sender(), so a direct call finds no action and
    // returns.
    auto* action = qobject_cast<QAction*>(sender());
    if (!action) return;
    // toInt() gives 0 for missing data, so an action without data would open the custom dialog.
    const int data = action->data().toInt();
    if (data == kCustomRatioData) {
        chooseCustomRatio();
        return;
    }
    for (const FixedRatio& entry : kFixedRatios) {
        if (entry.data == data) applyAspectRatio(entry.ratio, entry.icon);
    }
}

void PlayerToolBar::chooseCustomRatio() {
    CustomRatioDialog dialog(nullptr);
    const int result = dialog.exec();
    // Comes before the result is tested, so a cancelled dialog leaves the button enabled too.
    aspectRatioButton_->setDisabled(false);
    if (result != QDialog::Accepted) return;
    applyAspectRatio(dialog.ratio(), kCustomRatioIcon);
}

// The common end of a fixed and a custom choice. It does not compare with the old ratio: choosing
// the current one again marks the window modified and emits once more.
void PlayerToolBar::applyAspectRatio(const PanoAspectRatio& ratio, const QString& icon) {
    aspectRatio_ = ratio;
    aspectRatioButton_->setIconBasePath(icon);
    MainWindowAccessor::instance().setModified(true);
    aspectRatioButton_->setDisabled(false);
    // Without a project the choice is kept in aspectRatio_ and still emitted.
    if (const std::shared_ptr<ProjectSettings> project = currentProject())
        project->timeline().setAspectRatio(ratio.width, ratio.height);
    // Last, so that a receiver that reads the project finds the new ratio there.
    emit aspectRatioChanged(aspectRatio_);
}

// Moves a menu, as it shows, from below its button to centred above it. In full screen, or when no
// main window is found, the menu stays where Qt put it.
bool PlayerToolBar::eventFilter(QObject* watched, QEvent* event) {
    auto* menu = qobject_cast<QMenu*>(watched);
    if (event->type() == QEvent::Show && menu && (menu == volumeMenu_ || menu == aspectRatioMenu_)) {
        StudioApplication* app = studioApp();
        QWidget* window = app ? app->mainWindow() : nullptr;
        if (!window) window = dynamic_cast<QWidget*>(MainWindowAccessor::instance().window());
        if (window && !window->isFullScreen()) {
            QWidget* button = menu == volumeMenu_ ? static_cast<QWidget*>(volumeButton_) : aspectRatioButton_;
            // The menu's position is the button's lower left corner when it opens below. For a
            // button 24 by 24 at (100, 500) and a menu 80 by 200 at (100, 524), x becomes 100 +
            // (24 - 80) / 2 = 72 and y becomes 524 - 24 - 200 = 300, so the menu ends at 500, the
            // button's top.
            menu->move(menu->x() + (button->width() - menu->width()) / 2,
                       menu->y() - button->height() - menu->height());
            // The Show event stops here and does not reach the menu's own handler.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PlayerToolBar::paintEvent(QPaintEvent*) { paintStyledBackground(this); }

}  // namespace studio
