// The application object: the current file with the keyframe names that belong to it, the
// previewer mode, the main window and the project manager. GUI thread only.
#pragma once

#include <QApplication>
#include <QString>
#include <functional>
#include <memory>

namespace studio {

class ProjectManager;
class ProjectSettings;

class StudioApplication : public QApplication {
    Q_OBJECT
public:
    StudioApplication(int& argc, char** argv);
    ~StudioApplication() override;

    QString currentFile() const { return currentFile_; }
    // A different path clears the copied and then the selected keyframe name.
    void setCurrentFile(const QString& path);
    QString selectedKeyframe() const { return selectedKeyframe_; }
    void setSelectedKeyframe(const QString& name) { selectedKeyframe_ = name; }
    QString copiedKeyframe() const { return copiedKeyframe_; }
    void setCopiedKeyframe(const QString& name);
    // Told after every change of the copied keyframe name (the window keeps its paste command in
    // step: a disabled action takes no shortcut). Empty to stop.
    void setCopiedKeyframeObserver(std::function<void()> observer) { copiedKeyframeObserver_ = std::move(observer); }
    int previewerMode() const { return previewerMode_; }
    void setPreviewerMode(int mode) { previewerMode_ = mode; }
    QWidget* mainWindow() const { return mainWindow_; }
    void setMainWindow(QWidget* window) { mainWindow_ = window; }
    std::shared_ptr<ProjectManager> projectManager() const { return projectManager_; }
    // The current file's project settings; empty without a current file.
    std::shared_ptr<ProjectSettings> currentProject() const;

    // Qt paints and composes windows with GL widgets through GL: those events take the process's GL turn.
    bool notify(QObject* receiver, QEvent* event) override;

    // The allocator's policy is the program's alone: set when the application starts, and the
    // memory freed on every thread's heap given back to the system here, at the moments the program
    // chooses (its player let go, its last export ended). Any thread.
    static void giveBackFreedMemory();

    // SIGTERM, SIGINT and SIGHUP (unless started ignoring hang-ups, as under nohup) reach the
    // observer on the GUI thread, from the event loop: the handler itself only notes the number.
    // Without an observer such a signal ends the process as it would by default. Empty to stop.
    void setQuitSignalObserver(std::function<void(int)> observer) { quitSignalObserver_ = std::move(observer); }
    // The first of those signals received, 0 before.
    int quitSignal() const { return quitSignal_; }
    // Through a pipe watched by the event loop where the system has pipes; otherwise, and when
    // asked, a flag the event loop looks at every 100 ms. Installs the handlers.
    void watchQuitSignals(bool portable);

private:
    void takeQuitSignal(int signal);


    QWidget* mainWindow_ = nullptr;
    QString currentFile_;
    QString selectedKeyframe_;
    QString copiedKeyframe_;
    std::function<void()> copiedKeyframeObserver_;
    int previewerMode_ = 0;
    std::shared_ptr<ProjectManager> projectManager_;
    std::function<void(int)> quitSignalObserver_;
    int quitSignal_ = 0;
    QObject* quitSignalWatch_ = nullptr;  // the notifier or the timer of watchQuitSignals
};

}  // namespace studio
