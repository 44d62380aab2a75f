// What the workspace widgets read of the application: the current file and its project settings.
#pragma once

#include <QApplication>
#include <QString>
#include <memory>

#include "app/StudioApplication.h"
#include "models/ProjectSettings.h"

namespace studio {

inline StudioApplication* studioApp() { return qobject_cast<StudioApplication*>(qApp); }

// Empty without an application object or a current file.
inline QString currentFile() {
    StudioApplication* app = studioApp();
    return app ? app->currentFile() : QString();
}

// The project settings of the current file; empty without one.
inline std::shared_ptr<ProjectSettings> currentProject() {
    StudioApplication* app = studioApp();
    return app ? app->currentProject() : nullptr;
}

}  // namespace studio
