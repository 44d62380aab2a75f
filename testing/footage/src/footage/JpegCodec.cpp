#include "footage/JpegCodec.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace vel {
namespace testing {
namespace {

cv::Mat AsBgr(const Image& image) {
  cv::Mat rgb(image.height, image.width, CV_8UC3, const_cast<uint8_t*>(image.rgb.data()));
  cv::Mat bgr;
  cv::cvtColor(rgb, bgr, cv::COLOR_RGB2BGR);
  return bgr;
}

Image FromBgr(const cv::Mat& bgr) {
  Image out(bgr.cols, bgr.rows);
  cv::Mat rgb(out.height, out.width, CV_8UC3, out.rgb.data());
  cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
  return out;
}

}  // namespace

std::vector<uint8_t> EncodeJpeg(const Image& image, int quality) {
  std::vector<uint8_t> bytes;
  if (!cv::imencode(".jpg", AsBgr(image), bytes, {cv::IMWRITE_JPEG_QUALITY, quality})) {
    throw std::runtime_error("JPEG encoding failed");
  }
  return bytes;
}

bool DecodePicture(const std::vector<uint8_t>& bytes, Image* image) {
  if (bytes.empty()) return false;
  const cv::Mat bgr = cv::imdecode(bytes, cv::IMREAD_COLOR);
  if (bgr.empty()) return false;
  *image = FromBgr(bgr);
  return true;
}

bool ReadPictureFile(const std::string& path, Image* image) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return DecodePicture(bytes, image);
}

Image Resize(const Image& image, int width, int height) {
  cv::Mat rgb(image.height, image.width, CV_8UC3, const_cast<uint8_t*>(image.rgb.data()));
  Image out(width, height);
  cv::Mat dst(height, width, CV_8UC3, out.rgb.data());
  cv::resize(rgb, dst, dst.size(), 0, 0, cv::INTER_AREA);
  return out;
}

}  // namespace testing
}  // namespace vel
