// Shared pieces of the workspace widgets' tests: a window standing in for the main window, the
// current file with its project settings, waits and kept grabs.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

#include "QtTestEnvironment.h"
#include "app/StudioApplication.h"
#include "models/MainWindowAccessor.h"
#include "models/ProjectManager.h"
#include "models/ProjectSettings.h"

namespace vel_testing {

inline studio::StudioApplication* App() { return static_cast<studio::StudioApplication*>(qApp); }

// The main window as the widgets reach it: counts modified marks and answers the save offer.
class TestWindow : public QWidget, public studio::MainWindowOperations {
public:
    TestWindow() {
        resize(1200, 900);
        studio::MainWindowAccessor::instance().setWindow(this);
        App()->setMainWindow(this);
    }
    ~TestWindow() override {
        studio::MainWindowAccessor::instance().setWindow(nullptr);
        App()->setMainWindow(nullptr);
    }
    void setProjectModified(const QString&) override {}
    void markWindowModified(bool modified) override {
        if (modified) ++modifiedMarks;
    }
    bool maybeSave() override {
        ++saveOffers;
        return saveAnswer;
    }
    studio::sp<studio::KeyFrame> cameraKeyFrame(int64_t) override { return nullptr; }
    bool isPlaying() override { return false; }

    int modifiedMarks = 0;
    int saveOffers = 0;
    bool saveAnswer = true;
};

// Makes the path the current file; with `withProject` it gets fresh project settings.
inline std::shared_ptr<studio::ProjectSettings> MakeCurrent(const QString& path, bool withProject = true) {
    App()->setCurrentFile(path);
    App()->setPreviewerMode(0);
    if (!withProject || path.isEmpty()) return nullptr;
    auto settings = std::make_shared<studio::ProjectSettings>();
    settings->setSource(path);
    App()->projectManager()->setProject(path, settings);
    return settings;
}

inline bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 20000) {
    return vel_testing::PumpUntil(condition, timeoutMs);
}

// Keeps a grab of the widget beside the test's build folder.
inline QString KeepGrab(QWidget* widget, const QString& name) {
    const QString folder = QString(WORKSPACE_TEST_OUTPUT);
    QDir().mkpath(folder);
    const QString path = folder + "/" + name + ".png";
    // Layouts settle through posted requests: run them so the grab shows what a person would see.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    widget->grab().save(path);
    return path;
}

}  // namespace vel_testing
