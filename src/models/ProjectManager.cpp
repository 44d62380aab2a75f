#include "models/ProjectManager.h"

namespace studio {

std::shared_ptr<ProjectSettings> ProjectManager::getProject(const QString& path) {
    if (path.isEmpty()) return nullptr;
    std::shared_ptr<ProjectSettings>& settings = projects_[path];
    if (!settings) {
        settings = std::make_shared<ProjectSettings>();
        settings->setSourcePath(path);
    }
    return settings;
}

void ProjectManager::setProject(const QString& path, const std::shared_ptr<ProjectSettings>& settings) {
    if (path.isEmpty() || !settings) return;
    projects_[path] = settings;
}

void ProjectManager::removeProject(const QString& path) { projects_.remove(path); }

void ProjectManager::removeAllProjects() { projects_.clear(); }

}  // namespace studio
