#pragma once

#include <opencv2/core.hpp>

// OpenCV's assertion error (code -215) under the name of the checking function, raised before
// anything changes, as CV_Assert would raise it.
#define VEL_FLOW_CHECK(expr, function)                                                 \
  do {                                                                                 \
    if (!(expr)) cv::error(cv::Error::StsAssert, #expr, function, __FILE__, __LINE__); \
  } while (0)
