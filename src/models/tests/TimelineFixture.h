// A main window stand-in and a current project for the timeline's models.
#pragma once

#include <QStringList>
#include <memory>

#include "app/StudioApplication.h"
#include "models/MainWindowAccessor.h"
#include "models/ProjectManager.h"
#include "models/ProjectSettings.h"

namespace vel_testing {

// Stands in for the main window and counts the modified marks, while the environment registers it
// with the shared accessor and makes a fresh project current for one path. Code under test reaches
// both through these globals, so the environment must exist before the models do.
class RecordingWindow : public studio::MainWindowOperations {
public:
    void setProjectModified(const QString&) override {}
    void markWindowModified(bool modified) override {
        if (modified) ++modifiedMarks;
    }
    bool maybeSave() override { return true; }
    // Hands out a copy stamped with the asked time, so `view` keeps its own; without a view there
    // is no keyframe.
    studio::sp<studio::KeyFrame> cameraKeyFrame(int64_t timeMs) override {
        if (!view) return nullptr;
        auto frame = std::make_shared<studio::KeyFrame>(*view);
        frame->time = timeMs;
        return frame;
    }
    bool isPlaying() override { return playing; }

    int modifiedMarks = 0;
    bool playing = false;
    std::shared_ptr<studio::KeyFrame> view;
};

// Installs the window and makes `path` the current file with fresh project settings.
class TimelineEnvironment {
public:
    // The application object outlives a single test, so a selected or copied keyframe left by an
    // earlier one is cleared here.
    explicit TimelineEnvironment(const QString& path = "/footage/timeline.mp4") : path_(path) {
        studio::MainWindowAccessor::instance().setWindow(&window);
        app()->setCurrentFile(path);
        project = std::make_shared<studio::ProjectSettings>();
        app()->projectManager()->setProject(path, project);
        app()->setSelectedKeyframe(QString());
        app()->setCopiedKeyframe(QString());
    }
    // Unregisters the window first, because the accessor holds a pointer to a member that is about
    // to be destroyed.
    ~TimelineEnvironment() {
        studio::MainWindowAccessor::instance().setWindow(nullptr);
        app()->projectManager()->removeProject(path_);
        app()->setCurrentFile(QString());
    }
    // The cast is unchecked: the test process must run a StudioApplication, not a plain
    // QApplication.
    static studio::StudioApplication* app() { return static_cast<studio::StudioApplication*>(qApp); }
    studio::RecordingModel& recording() { return project->timeline().recording(); }

    RecordingWindow window;
    std::shared_ptr<studio::ProjectSettings> project;

private:
    QString path_;
};

}  // namespace vel_testing
