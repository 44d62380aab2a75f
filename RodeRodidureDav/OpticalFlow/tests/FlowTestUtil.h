#pragma once

#include <cstring>
#include <functional>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

namespace vel_testing {

inline bool Identical(const cv::Mat& a, const cv::Mat& b) {
    if (a.size() != b.size() || a.type() != b.type()) return false;
    for (int y = 0; y < a.rows; ++y) {
        if (std::memcmp(a.ptr(y), b.ptr(y), a.cols * a.elemSize()) != 0) return false;
    }
    return true;
}

// Runs `call` and expects OpenCV's assertion error from it.
inline void ExpectAssertion(const std::function<void()>& call) {
    try {
        call();
        ADD_FAILURE() << "no error raised";
    } catch (const cv::Exception& e) {
        EXPECT_EQ(e.code, cv::Error::StsAssert) << e.what();
    }
}

// A flow filled with one recognisable vector.
inline cv::Mat Marker(cv::Size size) { return cv::Mat(size, CV_32FC2, cv::Scalar(7.25f, -3.5f)); }

}  // namespace vel_testing
