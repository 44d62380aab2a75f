/*
 * Builds the settings dialog for one clip, fills it from the parsed arguments and, on Confirm,
 * saves the two choices as JSON in a file under the user's home folder. The constructor creates
 * the widgets and connects the buttons; the arguments are applied afterwards, before the dialog is
 * shown. The widgets hold the only copy of the choices, and saving reads them back from there.
 * Cancel closes without writing.
 */
#include "premiere_dialog.h"

#include "indicator_style.h"

#include <stdio.h>
#include <unistd.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryFile>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace {

// Each declaration but the last is followed by one blank and eight tabs.
QString declarations(const QStringList& parts) { return parts.join(QStringLiteral(" \t\t\t\t\t\t\t\t")); }

}  // namespace

PremiereDialog::PremiereDialog(QWidget* parent)
    : QDialog(parent, Qt::WindowTitleHint | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint) {
    setWindowTitle(tr("Media Settings"));
    setMinimumWidth(250);
    setMaximumWidth(350);
    setStyleSheet(QStringLiteral("background: rgb(35, 35, 35); color: rgb(241,241,241);"));

    auto* layout = new QVBoxLayout(this);

    auto* stitching = new QGroupBox(tr("Stitching"), this);
    auto* caseLayout = new QVBoxLayout(stitching);
    normal_ = new QRadioButton(tr("Normal"), stitching);
    waterproof_ = new QRadioButton(tr("Waterproof Case"), stitching);
    diveAir_ = new QRadioButton(tr("Diving Case In Air"), stitching);
    diveWater_ = new QRadioButton(tr("Diving Case In Water "), stitching);
    // Exclusive by a group, so that a case outside the four can leave all unselected.
    auto* group = new QButtonGroup(this);
    for (QRadioButton* button : {normal_, waterproof_, diveAir_, diveWater_}) {
        // The platform style's indicators are dark on the dark background.
        button->setStyle(importer_dialog::IndicatorStyle::shared());
        button->setStyleSheet(QStringLiteral("QRadioButton::disabled { color: gray; }"));
        group->addButton(button);
        caseLayout->addWidget(button);
    }
    layout->addWidget(stitching);

    auto* stabilizationBox = new QGroupBox(tr("stabilization"), this);
    auto* stabilizationLayout = new QVBoxLayout(stabilizationBox);
    stabilization_ = new QCheckBox(tr("Steadylock"), stabilizationBox);
    stabilization_->setStyle(importer_dialog::IndicatorStyle::shared());
    stabilization_->setStyleSheet(QStringLiteral("QCheckBox::disabled{ color: gray; }"));
    stabilizationLayout->addWidget(stabilization_);
    layout->addWidget(stabilizationBox);

    auto* buttons = new QHBoxLayout();
    confirm_ = new QPushButton(tr("Confirm"), this);
    cancel_ = new QPushButton(tr("Cancel"), this);
    confirm_->setMinimumHeight(35);
    cancel_->setMinimumHeight(35);
    confirm_->setStyleSheet(
        declarations({QStringLiteral("background-color: #FFD200;"), QStringLiteral("color: rgba(0, 0, 0, 70% );"),
                      QStringLiteral("border-radius: 2px;"), QStringLiteral("border: 1px solid #1A1A1A;")}));
    cancel_->setStyleSheet(declarations(
        {QStringLiteral(" background-color: #2E2E2E;"), QStringLiteral("color: rgba(255, 255, 255, 75% );"),
         QStringLiteral("border-radius: 2px;"), QStringLiteral("border: 1px solid #1A1A1A;")}));
    buttons->addWidget(confirm_);
    buttons->addWidget(cancel_);
    layout->addLayout(buttons);

    // Confirm is not connected to close(): ApplySettings closes the dialog itself, once the file
    // is in place.
    connect(confirm_, &QPushButton::clicked, this, &PremiereDialog::ApplySettings);
    connect(cancel_, &QPushButton::clicked, this, &QWidget::close);
}

// The order matters: the requested case is set first, then the camera's limits, which may replace
// it.
void PremiereDialog::applyArguments(const MediaOptions& options, const importer_dialog::SourceDescription& source) {
    sourcePath_ = QString::fromStdString(source.path);
    // Each button is set on its own: the group lets none be checked for a case outside the four.
    const int32_t mediaCase = options.mediaCase;
    auto* group = normal_->group();
    // An exclusive group does not let its checked button be unchecked directly, so the rule is
    // lifted while all four are set. A case of 7, for example, then leaves none checked.
    group->setExclusive(false);
    normal_->setChecked(mediaCase == 0);
    diveAir_->setChecked(mediaCase == 2);
    diveWater_->setChecked(mediaCase == 3);
    waterproof_->setChecked(mediaCase == 1);
    group->setExclusive(true);

    stabilization_->setEnabled(source.stabilizationAvailable);
    // Without stabilisation the box is cleared even if the options ask for it, so Confirm then
    // saves false.
    stabilization_->setChecked(source.stabilizationAvailable && options.stabilizationOn != 0);

    // Model 3 may use the waterproof case, model 5 the diving cases as well; the others are held
    // to Normal.
    const bool arcFamily = source.cameraModel == 3 || source.cameraModel == 5;
    if (arcFamily) {
        waterproof_->setEnabled(true);
        diveAir_->setEnabled(source.cameraModel == 5);
        diveWater_->setEnabled(source.cameraModel == 5);
    } else {
        // The group is exclusive again by now, so this unchecks any other button: case 2 with
        // camera 1 ends as Normal. Moved above setExclusive(true), it would leave two buttons
        // checked.
        normal_->setChecked(true);
        waterproof_->setEnabled(false);
        diveAir_->setEnabled(false);
        diveWater_->setEnabled(false);
    }

    // Only the label changes with the clip; the answer stores the state under the same key in all
    // three cases.
    if (!source.isVideo) {
        stabilization_->setText(tr("Automatic Level Correction"));
    } else if (arcFamily) {
        stabilization_->setText(tr("Steadylock"));
    } else {
        stabilization_->setText(tr("Gyroscopic Stabilization"));
    }
}

// Gives the same words that mediaCaseFromName reads, so a saved case can be passed back on the
// command line.
QString PremiereDialog::checkedMediaCaseWord() const {
    if (normal_->isChecked()) return QStringLiteral("normal");
    if (waterproof_->isChecked()) return QStringLiteral("water_proof");
    if (diveAir_->isChecked()) return QStringLiteral("dive_air");
    if (diveWater_->isChecked()) return QStringLiteral("dive_water");
    // Reached when no button is checked, as after a case outside the four.
    return QStringLiteral("normal");
}

// Returns an empty string when a standard location is missing. The first lookup is just a check;
// the path itself is built from the home folder. If the folder cannot be created, the path is
// still returned and opening the temporary file fails in ApplySettings.
QString PremiereDialog::settingsFilePath() {
    if (QStandardPaths::standardLocations(QStandardPaths::AppLocalDataLocation).isEmpty()) return QString();
    const QStringList homes = QStandardPaths::standardLocations(QStandardPaths::HomeLocation);
    if (homes.isEmpty()) return QString();
    const QString folder = homes.first() + QDir::separator() + QStringLiteral("velmora");
    if (!QDir(folder).exists()) QDir().mkpath(folder);
    return folder + QDir::separator() + QStringLiteral("plugin.share");
}

// Each failure returns before close(), so the dialog stays open and an earlier settings file keeps
// its content.
void PremiereDialog::ApplySettings() {
    QJsonObject answer;
    answer.insert(QStringLiteral("media_case"), checkedMediaCaseWord());
    answer.insert(QStringLiteral("steadylock"), stabilization_->isChecked());
    // One line such as {"media_case":"dive_air","steadylock":true}.
    const QByteArray bytes = QJsonDocument(answer).toJson(QJsonDocument::Compact);

    const QString path = settingsFilePath();
    if (path.isEmpty()) return;
    // Written under a temporary name in the same folder and renamed over the file: the plug-in
    // never reads half an answer, and a link planted at the name is replaced, not followed (a save
    // file would write through the link).
    QTemporaryFile file(path + QStringLiteral(".XXXXXX"));
    if (!file.open()) return;
    // The order counts: flush() hands Qt's buffer to the system and fsync() puts it on the disk,
    // both before the rename, so that a crash cannot leave the final name on an empty file.
    if (file.write(bytes) != bytes.size() || !file.flush() || ::fsync(file.handle()) != 0) return;
    // The system call replaces an existing file in one step, whereas QFile::rename refuses when
    // the target exists.
    if (::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(path).constData()) != 0) return;
    // The temporary name is gone now, so there is nothing left to remove. On the earlier returns
    // auto-remove is still on and deletes the temporary file.
    file.setAutoRemove(false);
    close();
}
