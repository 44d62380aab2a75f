// The process-wide holder of the main window, through which models and widgets mark the project
// modified, offer saving, read the player's pose and ask whether it plays, without knowing the
// window's class.
#pragma once

#include <QString>
#include <cstdint>

#include "models/KeyFrame.h"

namespace studio {

// What the main window offers the models; the main window implements it.
class MainWindowOperations {
public:
    virtual ~MainWindowOperations() = default;
    // Sets the title from the application name and the file's name.
    virtual void setProjectModified(const QString& filePath) = 0;
    virtual void markWindowModified(bool modified) = 0;
    // The save prompt for the current file; whether to go on.
    virtual bool maybeSave() = 0;
    // The player's current view at `timeMs`; empty without a previewer or render delegate.
    virtual sp<KeyFrame> cameraKeyFrame(int64_t timeMs) = 0;
    virtual bool isPlaying() = 0;
};

class MainWindowAccessor {
public:
    static MainWindowAccessor& instance();

    void setWindow(MainWindowOperations* window) { window_ = window; }
    MainWindowOperations* window() const { return window_; }

    void setModified(bool modified);
    bool maybeSave();
    sp<KeyFrame> cameraKeyFrame(int64_t timeMs);
    bool isPlaying();

private:
    MainWindowAccessor() = default;
    MainWindowOperations* window_ = nullptr;
};

}  // namespace studio
