/*
 * Gives the export dialogs their common steps between a source file and a destination to write to.
 * A dialog fills its folder field, has a free name proposed for it, and on OK joins the two and
 * has the result confirmed. The folder choice and the name proposal meet in the folder field: a
 * new text there makes the proposal follow. Nothing is kept here between calls apart from the last
 * proposal, which lives in the signal connection.
 */
#include "widgets/dialogs/ExportDialogSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>

#include "app/StudioApplication.h"
#include "models/ProjectManager.h"
#include "utilities/WorkspaceSettings.h"
#include "utilities/path_resolver.h"
#include "widgets/common/CustomMessageBox.h"

namespace studio {
namespace export_dialog {

namespace {

// Null when the running application is of another type; both callers test for it.
StudioApplication* application() { return qobject_cast<StudioApplication*>(qApp); }

// The texts below are translated in their callers' contexts; these marks put them there.
[[maybe_unused]] const char* const kCallerTexts[] = {
    QT_TRANSLATE_NOOP("studio::VideoExportSettings", "Select Save Destination"),
    QT_TRANSLATE_NOOP("studio::VideoExportSettings", "The file alreay exists, continue to overwrite?"),
    QT_TRANSLATE_NOOP("studio::VideoExportSettings",
                      "Failed to create destination folder,\nplease make sure you have right to access!"),
    QT_TRANSLATE_NOOP("studio::ImageExportDialog", "Select Save Destination"),
    QT_TRANSLATE_NOOP("studio::ImageExportDialog", "The file alreay exists, continue to overwrite?"),
    QT_TRANSLATE_NOOP("studio::ImageExportDialog",
                      "Failed to create destination folder,\nplease make sure you have right to access!"),
};

}  // namespace

std::shared_ptr<ProjectSettings> projectOf(const QString& sourceFile) {
    StudioApplication* app = application();
    if (!app || !app->projectManager() || sourceFile.isEmpty()) return nullptr;
    return app->projectManager()->getProject(sourceFile);
}

// Without a studio application the answer is 0, the panorama view.
int previewerMode() {
    StudioApplication* app = application();
    return app ? app->previewerMode() : 0;
}

// The context must be one of those marked in kCallerTexts, or the title stays untranslated.
// Setting the field emits textChanged, which also renews a name proposed by proposeFreeName.
void chooseFolder(QWidget* parent, QLineEdit* field, const char* context) {
    const QString folder = QFileDialog::getExistingDirectory(
        parent, QCoreApplication::translate(context, "Select Save Destination"),
        WorkspaceSettings::instance()->lastVisitDir(), QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    if (folder.isEmpty()) return;
    WorkspaceSettings::instance()->setLastVisitDir(folder);
    field->setText(folder);
}

// The folder field must already hold its text, as the first proposal is made from it at once. The
// proposal is shared with the lambda so that it outlives this call, and the connection ends when
// either field is destroyed. Call it once per pair of fields: each call adds a connection.
void proposeFreeName(QLineEdit* pathField, QLineEdit* nameField, const QString& wanted) {
    auto proposal = std::make_shared<QString>(util::PathResolver::uniqueFileName(pathField->text(), wanted));
    nameField->setText(*proposal);
    QObject::connect(pathField, &QLineEdit::textChanged, nameField, [nameField, wanted, proposal](const QString& folder) {
        // A text that differs from the last proposal counts as the user's own and is left alone.
        if (nameField->text() != *proposal) return;
        *proposal = util::PathResolver::uniqueFileName(folder, wanted);
        nameField->setText(*proposal);
    });
}

// A folder ending in "/", such as "D:/", gets no second separator: "D:/" and "a.jpg" give
// "D:/a.jpg".
QString destinationPath(const QString& folder, const QString& outputName) {
    const QString joined = folder.endsWith('/') ? folder + outputName : folder + QDir::separator() + outputName;
    return QString(joined).replace('\\', '/');
}

// The overwrite question comes before the folder is created, so declining it leaves the disk
// unchanged.
bool confirmDestination(QWidget* parent, const QString& folder, const QString& destination,
                        QMessageBox::Icon overwriteKind, const char* context) {
    const QString title = QCoreApplication::applicationName();
    if (QFileInfo::exists(destination)) {
        const QString text = QCoreApplication::translate(context, "The file alreay exists, continue to overwrite?");
        const auto buttons = QMessageBox::Ok | QMessageBox::Cancel;
        const QMessageBox::StandardButton answer = overwriteKind == QMessageBox::Warning
                                                       ? CustomMessageBox::warning(parent, title, text, buttons)
                                                       : CustomMessageBox::question(parent, title, text, buttons);
        if (answer != QMessageBox::Ok) return false;
    }
    // mkpath also creates missing parent folders.
    if (!QDir(folder).exists() && !QDir().mkpath(folder)) {
        CustomMessageBox::question(
            parent, title,
            QCoreApplication::translate(
                context, "Failed to create destination folder,\nplease make sure you have right to access!"),
            QMessageBox::Ok);
        return false;
    }
    return true;
}

}  // namespace export_dialog
}  // namespace studio
