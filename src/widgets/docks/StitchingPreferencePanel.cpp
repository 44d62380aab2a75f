/*
 * Builds a scrolling column of three collapsible tab sections and funnels the docks' signals into
 * one outgoing record. A logo, stabilisation or lock signal raises its flag in options_, stores
 * the new value if it carries one, and emitOptions() sends the whole record. No flag is lowered
 * afterwards, so an emission also repeats earlier changes. Offset requests bypass the record and
 * go out as signals of their own. A click on a section's tab clamps or frees that section's
 * height.
 */
#include "widgets/docks/StitchingPreferencePanel.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "utilities/WorkspaceSettings.h"
#include "widgets/common/CustomButton.h"
#include "widgets/common/StyledBackground.h"
#include "widgets/docks/CalibDock.h"
#include "widgets/docks/LogoDock.h"
#include "widgets/docks/StitchingDock.h"

namespace studio {

namespace {

// Whether each section is expanded, for the whole process.
bool logoExpanded = true;
bool stitchingExpanded = true;
bool calibrationExpanded = true;

}  // namespace

StitchingPreferencePanel::StitchingPreferencePanel(QWidget* parent) : QWidget(parent) {
    qRegisterMetaType<StitchingOptions>("StitchingOptions");
    setObjectName(QStringLiteral("stitchingPreferencePanel"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);

    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("preferenceCollapseSection"));
    header->setFixedHeight(15);
    collapseButton_ = new CustomButton(tr("Collapse or expand"), QString(), header);
    collapseButton_->setFixedSize(16, 12);
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    headerLayout->setSpacing(0);
    headerLayout->addWidget(collapseButton_, 0, Qt::AlignRight | Qt::AlignVCenter);

    auto* scroll = new QScrollArea(this);
    scroll_ = scroll;
    // With no horizontal bar, content wider than the viewport could not be reached, so
    // minimumSizeHint() reserves the content's full width.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    innerFrame_ = new QFrame(scroll);
    stitchingDock_ = new StitchingDock(innerFrame_);
    calibDock_ = new CalibDock(innerFrame_);
    logoDock_ = new LogoDock(innerFrame_);
    stitchingTab_ = new QTabWidget(innerFrame_);
    stitchingTab_->addTab(stitchingDock_, tr("Application"));
    calibrationTab_ = new QTabWidget(innerFrame_);
    calibrationTab_->addTab(calibDock_, tr("Calibration"));
    logoTab_ = new QTabWidget(innerFrame_);
    logoTab_->addTab(logoDock_, tr("Logo Settings"));
    auto* innerLayout = new QVBoxLayout(innerFrame_);
    innerLayout->setContentsMargins(0, 0, 0, 0);
    innerLayout->setSpacing(0);
    innerLayout->addWidget(stitchingTab_);
    innerLayout->addWidget(calibrationTab_);
    innerLayout->addWidget(logoTab_);
    // Takes up the height that collapsed sections give back, so the tabs stay packed at the top.
    innerLayout->addStretch();
    scroll->setWidget(innerFrame_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    layout->addWidget(header);
    layout->addWidget(scroll);

    // Each tab widget holds a single tab, so a click never changes the current tab and
    // currentChanged would not fire; tabBarClicked does.
    connect(logoTab_, &QTabWidget::tabBarClicked, this, &StitchingPreferencePanel::onCollapseLogo);
    connect(stitchingTab_, &QTabWidget::tabBarClicked, this, &StitchingPreferencePanel::onCollapseStitching);
    connect(calibrationTab_, &QTabWidget::tabBarClicked, this, &StitchingPreferencePanel::onCollapseCalibration);
    connect(logoDock_, &LogoDock::logoEnabled, this, [this](bool enabled) {
        options_.logoEnabledChanged = true;
        options_.logoEnabled = enabled;
        emitOptions();
    });
    connect(logoDock_, &LogoDock::logoPathChanged, this, [this] {
        options_.logoPathChanged = true;
        // The signal carries no path, so the setting must already hold the new one when it
        // arrives.
        options_.logoPath = WorkspaceSettings::instance()->defaultLogoPath().toLocal8Bit().constData();
        emitOptions();
    });
    connect(logoDock_, &LogoDock::logoSizeChanged, this, [this] {
        // Only the flag is set: the record gets no size here.
        options_.logoSizeChanged = true;
        emitOptions();
    });
    connect(stitchingDock_, &StitchingDock::useStabilizationToggled, this, [this](bool on) {
        options_.stabilizationChanged = true;
        options_.stabilization = on;
        emitOptions();
    });
    connect(stitchingDock_, &StitchingDock::useLockDirectionToggled, this, [this](bool on) {
        options_.directionLockChanged = true;
        options_.directionLock = on;
        emitOptions();
    });
    connect(stitchingDock_, &StitchingDock::optimizationTypeChanged, this, [this] { emit offsetNeedUpdate(false); });
    connect(calibDock_, &CalibDock::calibrationClicked, this, [this] { emit offsetNeedUpdate(true); });
    connect(calibDock_, &CalibDock::resetClicked, this, &StitchingPreferencePanel::offsetReset);
}

// Width the column needs beyond its content. The scroll bar counts by its size hint, so its room
// is reserved even while it is hidden. With a frame of 1, a bar of 15 and no margins this gives 2
// * 1 + 15 = 17.
int StitchingPreferencePanel::chromeWidth() const {
    return 2 * scroll_->frameWidth() + scroll_->verticalScrollBar()->sizeHint().width() + contentsMargins().left() +
           contentsMargins().right();
}

QSize StitchingPreferencePanel::minimumSizeHint() const {
    return QSize(innerFrame_->minimumSizeHint().width() + chromeWidth(), QWidget::minimumSizeHint().height());
}

QSize StitchingPreferencePanel::sizeHint() const {
    return QSize(innerFrame_->sizeHint().width() + chromeWidth(), QWidget::sizeHint().height());
}

// The variant holds a copy, so later changes to options_ do not alter what was already sent.
void StitchingPreferencePanel::emitOptions() { emit stitchingOptionsChanged(QVariant::fromValue(options_)); }

void StitchingPreferencePanel::updateForFile(bool enabled, const QString& path) {
    logoDock_->updateForFile(enabled, path);
    stitchingDock_->updateForFile(enabled, path);
    calibDock_->updateForFile(enabled, path);
}

// Sends a fresh record and leaves options_ alone, whose raised flags may date from the previous
// file.
void StitchingPreferencePanel::showLogoAsSwitched() {
    // Only the logo: the other options belong to the new file's project.
    StitchingOptions logo;
    logo.logoEnabledChanged = true;
    logo.logoEnabled = logoDock_->logoSwitch()->isChecked();
    emit stitchingOptionsChanged(QVariant::fromValue(logo));
}

// Kept for the meta-object table; nothing connects or calls it.
void StitchingPreferencePanel::onPreviewerModeChanged() {}

void StitchingPreferencePanel::toggleSection(QTabWidget* tab, bool& expanded) {
    if (expanded) {
        // Leaves just the tab bar showing, which stays clickable to open the section again.
        tab->setMaximumHeight(tab->tabBar()->height());
        tab->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        expanded = false;
    } else {
        // The limit has to go before adjustSize(), or the frame would be measured with the section
        // still clamped. 1000000 is far beyond a real height and so acts as no limit.
        tab->setMaximumHeight(1000000);
        tab->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        innerFrame_->adjustSize();
        expanded = true;
    }
}

void StitchingPreferencePanel::onCollapseLogo(int) { toggleSection(logoTab_, logoExpanded); }

void StitchingPreferencePanel::onCollapseStitching(int) { toggleSection(stitchingTab_, stitchingExpanded); }

void StitchingPreferencePanel::onCollapseCalibration(int) { toggleSection(calibrationTab_, calibrationExpanded); }

void StitchingPreferencePanel::paintEvent(QPaintEvent*) { paintStyledBackground(this); }

}  // namespace studio
