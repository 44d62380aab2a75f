// What the single-file export dialogs share: the source's project and the previewer mode, the
// folder choice, and the steps that turn a folder and a name into a destination that can be
// written.
#pragma once

#include <QMessageBox>
#include <QString>
#include <memory>

#include "models/PanoAspectRatio.h"

class QLineEdit;
class QWidget;

namespace studio {

class ProjectSettings;

namespace export_dialog {

// The stacked 3D projection layouts, exported square.
constexpr uint32_t kVerticalLayouts = 4 | 8 | 16 | 32;

// The source's project settings; empty without a project (or outside the studio application).
std::shared_ptr<ProjectSettings> projectOf(const QString& sourceFile);
// 0 panorama view, 1 screen capture.
int previewerMode();

// The folder dialog of the export dialogs; a chosen folder becomes the last visited one and the
// field's text. Cancelling changes nothing.
void chooseFolder(QWidget* parent, QLineEdit* field, const char* context);

// Proposes `wanted` under a name that is free in the folder shown in `pathField`, and proposes it
// again whenever that folder changes, as long as the user has not typed a name of their own.
void proposeFreeName(QLineEdit* pathField, QLineEdit* nameField, const QString& wanted);

// The destination path of a name in a folder, with "/" separators throughout.
QString destinationPath(const QString& folder, const QString& outputName);

// Texts are translated in the calling dialog's context.
// Asks before overwriting an existing destination (a box of the given kind) and creates a missing
// folder; false, after telling the user, when the export should not go on.
bool confirmDestination(QWidget* parent, const QString& folder, const QString& destination,
                        QMessageBox::Icon overwriteKind, const char* context);

}  // namespace export_dialog
}  // namespace studio
