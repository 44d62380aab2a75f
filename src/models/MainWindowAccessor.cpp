/*
 * Forwards calls to the registered window; while none is set, it answers that going on is fine,
 * that nothing plays and that there is no keyframe.
 */
#include "models/MainWindowAccessor.h"

#include "app/StudioApplication.h"

namespace studio {

MainWindowAccessor& MainWindowAccessor::instance() {
    static MainWindowAccessor accessor;
    return accessor;
}

void MainWindowAccessor::setModified(bool modified) {
    if (!window_) return;
    if (modified) {
        // The title is set before the modified mark; clearing the mark sets no title.
        auto* app = qobject_cast<StudioApplication*>(qApp);
        window_->setProjectModified(app ? app->currentFile() : QString());
    }
    window_->markWindowModified(modified);
}

bool MainWindowAccessor::maybeSave() { return window_ ? window_->maybeSave() : true; }

sp<KeyFrame> MainWindowAccessor::cameraKeyFrame(int64_t timeMs) {
    return window_ ? window_->cameraKeyFrame(timeMs) : nullptr;
}

bool MainWindowAccessor::isPlaying() { return window_ ? window_->isPlaying() : false; }

}  // namespace studio
