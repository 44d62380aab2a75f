#pragma once

#include <opencv2/core.hpp>

// OpenCV's assertion error (code -215) with `text` under the name of the checking function,
// raised before anything changes, as CV_Assert would raise it. Wrappers pass #expr themselves so
// that the message keeps the condition as written.
#define VEL_FLOW_CHECK_TEXT(expr, text, function) \
    do { \
        if (!(expr)) cv::error(cv::Error::StsAssert, text, function, __FILE__, __LINE__); \
    } while (0)
