/*
 * Provides the one mutex shared by all poses, created on first use.
 */
#include "models/KeyFrame.h"

namespace studio {

std::mutex& KeyFrame::valuesMutex() {
    static std::mutex mutex;
    return mutex;
}

}  // namespace studio
