// The error domain of the preview player's own errors (missing streams, bad sources, image loads).
#pragma once

#include "editor2/utils/Error.h"

namespace vel {

extern const char kPreviewErrorDomain[];

}  // namespace vel
