/*
 * Edits the stabilization, protective case and projection layout of the current project.
 * updateForFile first brings the controls to a neutral state, then limits them by the file's
 * metadata, and finally calls syncWithProject, which loads the project's values into what is still
 * available. User input goes the other way: a handler writes to the project, marks the main window
 * modified and then emits a signal. Loading must not look like user input, so the check boxes are
 * blocked while they are set, and the radio buttons are connected through a signal that reacts to
 * clicks alone.
 */
#include "widgets/docks/StitchingDock.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "widgets/player/WorkspaceContext.h"
#include "models/MainWindowAccessor.h"
#include "models/ProjectSettings.h"
#include "utilities/metadata_cache.h"
#include "utilities/path_resolver.h"
#include "widgets/common/FootageDelegate.h"

namespace studio {

namespace {

// `value` is what the project stores and `name` is the untranslated text, which the constructor
// passes through tr().
struct Layout {
    int value;
    const char* name;
};

// QT_TRANSLATE_NOOP only marks the names for the translation tools. Its context must match the
// class whose tr() looks them up, or the text stays untranslated.
const Layout kLayouts[] = {
    {1, QT_TRANSLATE_NOOP("studio::StitchingDock", "Horizontal VR180 3D(LR)")},
    {2, QT_TRANSLATE_NOOP("studio::StitchingDock", "Horizontal VR180 3D(RL)")},
    {4, QT_TRANSLATE_NOOP("studio::StitchingDock", "Vertical VR180 3D(LR)")},
    {8, QT_TRANSLATE_NOOP("studio::StitchingDock", "Vertical VR180 3D(RL)")},
    {16, QT_TRANSLATE_NOOP("studio::StitchingDock", "VR360 3D(LR)")},
    {32, QT_TRANSLATE_NOOP("studio::StitchingDock", "VR360 3D(RL)")},
};

// Protective-case codes of the radio buttons.
constexpr int kNormal = 0;
// These codes are both the button ids in caseGroup_ and the shell type kept by the project, so
// changing one changes what an existing setting selects.
constexpr int kWaterproof = 1;
constexpr int kAboveWater = 2;
constexpr int kUnderWater = 3;
// The camera types whose cases the dock offers.
constexpr int kArcCamera = 4;
constexpr int kArc2Camera = 5;

QGroupBox* Group(const QString& title, QWidget* parent) {
    auto* group = new QGroupBox(title, parent);
    return group;
}

}  // namespace

StitchingDock::StitchingDock(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);

    QGroupBox* stabilizationGroup = Group(tr("Stabilization"), this);
    stabilization_ = new QCheckBox(tr("Use Steadylock"), stabilizationGroup);
    auto* help = new QPushButton(stabilizationGroup);
    help->setFixedSize(16, 16);
    help->setIcon(QIcon(QStringLiteral(":/base/whatsthis")));
    help->setToolTip(tr("Enable stabilization can improve \nvisual quality for videos and images"));
    lockDirection_ = new QCheckBox(tr("Directional Stabilization"), stabilizationGroup);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    row->addWidget(stabilization_);
    row->addWidget(help);
    auto* stabilizationLayout = new QVBoxLayout(stabilizationGroup);
    stabilizationLayout->setContentsMargins(10, 15, 10, 5);
    stabilizationLayout->addLayout(row);
    stabilizationLayout->addWidget(lockDirection_);
    stabilization_->installEventFilter(this);
    lockDirection_->installEventFilter(this);

    QGroupBox* stitchingGroup = Group(tr("Stitching"), this);
    stitchingGroup_ = stitchingGroup;
    normal_ = new QRadioButton(tr("Normal"), stitchingGroup);
    waterproof_ = new QRadioButton(tr("Waterproof Case"), stitchingGroup);
    underWater_ = new QRadioButton(tr("Diving Shell(Under water)"), stitchingGroup);
    aboveWater_ = new QRadioButton(tr("Diving Shell(Above water)"), stitchingGroup);
    normal_->setChecked(true);
    caseGroup_ = new QButtonGroup(this);
    // With the code as its id, a button can be turned into a shell type by caseGroup_->id() and
    // found again by caseButton().
    caseGroup_->addButton(normal_, kNormal);
    caseGroup_->addButton(waterproof_, kWaterproof);
    caseGroup_->addButton(underWater_, kUnderWater);
    caseGroup_->addButton(aboveWater_, kAboveWater);
    auto* stitchingLayout = new QVBoxLayout(stitchingGroup);
    stitchingLayout->setContentsMargins(10, 15, 10, 5);
    stitchingLayout->setSpacing(8);
    for (QRadioButton* button : {normal_, waterproof_, underWater_, aboveWater_}) stitchingLayout->addWidget(button);
    notStitchedNote_ = new QLabel(tr("Stitching does not apply: the file has no lens data."), stitchingGroup);
    notStitchedNote_->setWordWrap(true);
    notStitchedNote_->hide();
    stitchingLayout->addWidget(notStitchedNote_);

    projectionGroup_ = Group(tr("Projection Type"), this);
    projectionList_ = new QListWidget(projectionGroup_);
    projectionList_->setCursor(Qt::PointingHandCursor);
    projectionList_->setItemDelegate(new FootageDelegate(projectionList_));
    for (const Layout& entry : kLayouts) {
        const QString name = tr(entry.name);
        projectionNames_.insert(entry.value, name);
        auto* item = new QListWidgetItem(projectionList_);
        // The item itself holds just the layout value; the visible name is in a label placed over
        // it. The combo box therefore finds no item text to display, and the code sets its edit
        // text by hand.
        item->setData(Qt::UserRole, entry.value);
        projectionList_->setItemWidget(item, new QLabel(name, projectionList_));
    }
    projectionCombo_ = new QComboBox(projectionGroup_);
    // An editable combo box has a line edit that can show the chosen name. It is made read-only
    // below so that nothing can be typed into it.
    projectionCombo_->setEditable(true);
    projectionCombo_->setFixedHeight(24);
    // The list's model must be set before the list becomes the view: setView would otherwise try
    // to give the QListWidget another model, which it does not accept.
    projectionCombo_->setModel(projectionList_->model());
    projectionCombo_->setView(projectionList_);
    projectionCombo_->lineEdit()->setReadOnly(true);
    projectionCombo_->lineEdit()->installEventFilter(this);
    auto* projectionLayout = new QVBoxLayout(projectionGroup_);
    projectionLayout->addWidget(projectionCombo_);
    projectionGroup_->hide();

    layout->addWidget(stabilizationGroup);
    layout->addWidget(stitchingGroup);
    layout->addWidget(projectionGroup_);

    // buttonClicked comes from user clicks and not from setChecked, so loading a file can select a
    // case without writing to the project.
    connect(caseGroup_, qOverload<QAbstractButton*>(&QButtonGroup::buttonClicked), this,
            &StitchingDock::onProtectionCaseChanged);
    connect(stabilization_, &QCheckBox::toggled, this, &StitchingDock::onToggleStabilization);
    connect(lockDirection_, &QCheckBox::toggled, this, &StitchingDock::onToggleLockDirection);
    connect(projectionList_, &QListWidget::itemPressed, this, &StitchingDock::onCurrentProjectionTypeChanged);
}

// Returns null for a code that has no button.
QRadioButton* StitchingDock::caseButton(int code) const {
    return qobject_cast<QRadioButton*>(caseGroup_->button(code));
}

void StitchingDock::updateForFile(bool enabled, const QString& path) {
    // Starts from the full choice with Normal selected, so that limits set for the previous file
    // do not carry over.
    for (QAbstractButton* button : caseGroup_->buttons()) button->setEnabled(enabled);
    normal_->setChecked(true);
    stitchingGroup_->setEnabled(true);
    notStitchedNote_->hide();
    if (!enabled || path.isEmpty()) {
        for (QCheckBox* box : {stabilization_, lockDirection_}) {
            // Unchecking without the blocker would run the toggle handlers and clear the settings
            // of the current project.
            QSignalBlocker blocker(box);
            box->setChecked(false);
            box->setEnabled(enabled);
        }
        projectionGroup_->hide();
        return;
    }
    const MediaMetadata meta = MetadataCache::instance()->resolveMetadata(path);
    currentPath_ = meta.path;

    // For this kind of raw photo the gyro data is looked up in a companion file with the velp
    // suffix. The existence test comes first, so metadata is not requested for a file that is not
    // there.
    if (meta.isRawDng && meta.cameraType == kArc2Camera) {
        const QString companion = util::PathResolver::replaceSuffix(path, QStringLiteral("velp"));
        stabilization_->setEnabled(QFileInfo::exists(companion) &&
                                   MetadataCache::instance()->resolveMetadata(companion).hasGyro);
    } else {
        stabilization_->setEnabled(meta.hasGyro);
    }

    if (meta.hasGyro && meta.steadylockCapable)
        stabilization_->setText(meta.isVideo ? tr("Use steadylock") : tr("Automatic horizontal correction"));
    else
        stabilization_->setText(meta.isVideo ? tr("Use gyroscopic stabilization")
                                             : tr("Automatic horizontal correction"));

    // The lens data and the camera decide which cases remain: kArc2Camera keeps the full choice,
    // kArcCamera loses the two diving shells, and other cameras are left with Normal.
    if (meta.hasOffset) {
        if (meta.cameraType == kArcCamera) {
            underWater_->setEnabled(false);
            aboveWater_->setEnabled(false);
        } else if (meta.cameraType != kArc2Camera) {
            underWater_->setEnabled(false);
            aboveWater_->setEnabled(false);
            waterproof_->setEnabled(false);
        }
    } else {
        for (QAbstractButton* button : caseGroup_->buttons()) button->setEnabled(false);
        normal_->setChecked(true);
        // Greyed cases alone look like a choice that is merely unavailable.
        stitchingGroup_->setEnabled(false);
        notStitchedNote_->show();
    }
    // Must come last, since syncWithProject reads whether the stabilization box was enabled above.
    syncWithProject(path);
}

void StitchingDock::syncWithProject(const QString& path) {
    const std::shared_ptr<ProjectSettings> project = currentProject();
    if (!project) return;
    StitchingPrefs& prefs = project->stitching();
    {
        QSignalBlocker blocker(stabilization_);
        // Stabilization is shown as on when the project wants it and the file allows it. Otherwise
        // it is also cleared in the project, so the two agree.
        if (stabilization_->isEnabled() && prefs.stabilization()) {
            stabilization_->setChecked(true);
        } else {
            stabilization_->setChecked(false);
            prefs.setStabilization(false);
        }
    }
    const MediaMetadata meta = MetadataCache::instance()->resolveMetadata(path);
    {
        QSignalBlocker blocker(lockDirection_);
        // Depends on the state the stabilization box has just received, so the two blocks cannot
        // swap places. Photos and bullet time clips get no directional lock.
        lockDirection_->setEnabled(stabilization_->isEnabled() && stabilization_->isChecked() && meta.isVideo &&
                                   !meta.isBulletTime);
        lockDirection_->setChecked(lockDirection_->isEnabled() && prefs.directionalLock());
    }
    if (meta.captureMode == 1) {
        projectionGroup_->hide();
    } else {
        currentLayout_ = int(prefs.projectionLayout());
        // A layout that is not in the table gives an empty name, and the field stays blank.
        projectionCombo_->setEditText(projectionNames_.value(currentLayout_));
        projectionGroup_->show();
    }
    switch (prefs.shellType()) {
        case kWaterproof: waterproof_->setChecked(true); break;
        case kAboveWater: aboveWater_->setChecked(true); break;
        case kUnderWater: underWater_->setChecked(true); break;
        // Any other code keeps Normal, which updateForFile has already selected.
        default: break;
    }
}

void StitchingDock::onToggleStabilization(bool checked) {
    const std::shared_ptr<ProjectSettings> project = currentProject();
    if (!project) return;
    project->stitching().setStabilization(checked);
    if (checked) {
        const MediaMetadata meta = MetadataCache::instance()->resolveMetadata(currentPath_);
        // Turning stabilization on makes the lock available for ordinary videos but does not check
        // it.
        lockDirection_->setEnabled(meta.isVideo && !meta.isBulletTime);
    } else {
        // The lock cannot stay on without stabilization. Its handler is blocked, which avoids a
        // second signal, so the project's lock is cleared explicitly below.
        QSignalBlocker blocker(lockDirection_);
        lockDirection_->setChecked(false);
        lockDirection_->setEnabled(false);
        project->stitching().setDirectionalLock(false);
    }
    MainWindowAccessor::instance().setModified(true);
    emit useStabilizationToggled(checked);
}

void StitchingDock::onToggleLockDirection(bool checked) {
    const std::shared_ptr<ProjectSettings> project = currentProject();
    if (!project) return;
    project->stitching().setDirectionalLock(checked);
    MainWindowAccessor::instance().setModified(true);
    emit useLockDirectionToggled(checked);
}

void StitchingDock::onCurrentProjectionTypeChanged(QListWidgetItem* current) {
    if (!current) return;
    const int value = current->data(Qt::UserRole).toInt();
    // Pressing the layout already in use must not mark the project as modified.
    if (value == currentLayout_) return;
    const std::shared_ptr<ProjectSettings> project = currentProject();
    if (!project) return;
    project->stitching().setProjectionLayout(uint32_t(value));
    currentLayout_ = value;
    // The list items carry no text, so the shown name has to be set here.
    projectionCombo_->setEditText(projectionNames_.value(value));
    projectionCombo_->hidePopup();
    MainWindowAccessor::instance().setModified(true);
    emit projectionTypeChanged();
}

void StitchingDock::onProtectionCaseChanged(QAbstractButton* button) {
    const std::shared_ptr<ProjectSettings> project = currentProject();
    if (!project) return;
    // The button's id is the case code, so it can be stored without a lookup.
    project->stitching().setShellType(caseGroup_->id(button));
    MainWindowAccessor::instance().setModified(true);
    emit optimizationTypeChanged();
}

bool StitchingDock::eventFilter(QObject* watched, QEvent* event) {
    // A click in the read-only line edit does not open the list of an editable combo box by
    // itself, so the release opens it here. Returning false lets the event continue to its target.
    if (watched == projectionCombo_->lineEdit() && event->type() == QEvent::MouseButtonRelease)
        projectionCombo_->showPopup();
    return false;
}

}  // namespace studio
