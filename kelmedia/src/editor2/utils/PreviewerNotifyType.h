// Kinds of the preview player's notifications and the notifier callback that receives them.
#pragma once

#include <functional>
#include <ostream>
#include <string>

#include "editor2/utils/any.h"

namespace vel {

class Previewer2;

// What each kind carries in (value, extra, domain, desc):
//   PREPARE  0, 0, "", "" on success; -2 or the error's code, 0, the error's domain and text on failure
//   COMPLETE 0, 0, "", ""
//   SEEK     0 or the error's code, the seek's serial number, the error's domain and text
//   FAIL     the error's code, the failed seek's serial number (0 during playback), domain, text
enum PreviewerNotifyType : int {
    PREPARE = 1,
    COMPLETE = 2,
    SEEK = 3,
    FAIL = 4,
};

// (player, kind, value, extra, error domain, description, data); the player passes data empty.
using PreviewerNotifier =
    std::function<void(Previewer2*, PreviewerNotifyType, int, int, const std::string&, const std::string&, const any&)>;

// Writes the kind's name, "Unknown" for any other value.
std::ostream& PrintPreviewerNotifyType(std::ostream& os, PreviewerNotifyType type);
std::string PreviewerNotifyTypeToString(PreviewerNotifyType type);

}  // namespace vel
