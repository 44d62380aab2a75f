#pragma once

#include <string>

#include <opencv2/core.hpp>

namespace vel {

// OpenCV's image file reader, its library loaded on the first read: that library brings some
// sixty more with it (GDAL and the formats behind it), whose loading would otherwise lengthen
// every start of the programs that read a file only now and then.
class ImageFileReader {
public:
    // As cv::imread with the flags given. Empty when the file cannot be read, and when the
    // reader's library cannot be loaded (logged once).
    static cv::Mat Read(const std::string& path, int flags);
};

}  // namespace vel
