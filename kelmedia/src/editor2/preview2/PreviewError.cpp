/*
 * Defines the preview's error domain as a prefixed string constant.
 */
#include "editor2/preview2/PreviewError.h"

namespace vel {

const char kPreviewErrorDomain[] = VEL_ERROR_DOMAIN_PREFIX "preview2";

}  // namespace vel
