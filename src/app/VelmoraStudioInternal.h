// What the main window's source files share: the application object and its current file and
// projects. Included by those files only.
#pragma once

#include <QApplication>
#include <QString>
#include <memory>

#include "app/StudioApplication.h"
#include "models/ProjectManager.h"

namespace studio {

namespace {

inline StudioApplication* studioApp() { return qobject_cast<StudioApplication*>(qApp); }

inline QString currentFile() {
    StudioApplication* app = studioApp();
    return app ? app->currentFile() : QString();
}

inline std::shared_ptr<ProjectManager> projects() {
    StudioApplication* app = studioApp();
    return app ? app->projectManager() : nullptr;
}

inline QString temporaryProjectOf(const QString& media) { return ProjectManager::temporaryProjectOf(media); }

}  // namespace

}  // namespace studio
