/*
 * Turns a notification kind into its name, on a stream or as a string.
 */
#include "editor2/utils/PreviewerNotifyType.h"

#include <sstream>

namespace vel {

std::ostream& PrintPreviewerNotifyType(std::ostream& os, PreviewerNotifyType type) {
    switch (type) {
        case PREPARE: return os << "PREPARE";
        case COMPLETE: return os << "COMPLETE";
        case SEEK: return os << "SEEK";
        case FAIL: return os << "FAIL";
    }
    // Reached by values outside the enumerators, such as 5, which a cast from int can produce.
    return os << "Unknown";
}

std::string PreviewerNotifyTypeToString(PreviewerNotifyType type) {
    std::ostringstream os;
    PrintPreviewerNotifyType(os, type);
    return os.str();
}

}  // namespace vel
