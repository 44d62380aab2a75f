#include "app/StudioApplication.h"

#include "models/ProjectManager.h"
#include "widgets/common/TextFit.h"

namespace studio {

StudioApplication::StudioApplication(int& argc, char** argv)
    : QApplication(argc, argv), projectManager_(std::make_shared<ProjectManager>()) {
    TextFit::centreDialogs(this, [this] { return mainWindow_; });
}

StudioApplication::~StudioApplication() = default;

void StudioApplication::setCurrentFile(const QString& path) {
    if (path == currentFile_) return;
    currentFile_ = path;
    copiedKeyframe_.clear();
    selectedKeyframe_.clear();
}

std::shared_ptr<ProjectSettings> StudioApplication::currentProject() const {
    if (currentFile_.isEmpty()) return nullptr;
    return projectManager_->getProject(currentFile_);
}

}  // namespace studio
