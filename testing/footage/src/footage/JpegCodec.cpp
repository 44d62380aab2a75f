/*
 * Moves pictures between the RGB Image type and compressed files through OpenCV, which works in
 * BGR order. Encoding and decoding each pass through one channel swap, and reading a file is
 * loading its bytes and decoding them. The Exif segment is built by hand, byte by byte,
 * independently of OpenCV.
 */
#include "footage/JpegCodec.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace vel_testing {
namespace {

cv::Mat AsBgr(const Image& image) {
    // This Mat borrows the image's buffer without copying. The const_cast only satisfies the
    // constructor, since cvtColor just reads from it.
    cv::Mat rgb(image.height, image.width, CV_8UC3, const_cast<uint8_t*>(image.rgb.data()));
    cv::Mat bgr;
    cv::cvtColor(rgb, bgr, cv::COLOR_RGB2BGR);
    return bgr;
}

Image FromBgr(const cv::Mat& bgr) {
    Image out(bgr.cols, bgr.rows);
    // The Mat wraps the buffer of out. Its size and type already match the result, so cvtColor
    // fills that buffer instead of allocating another.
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
    // IMREAD_COLOR gives three 8-bit channels even for grey pictures or ones with alpha, which
    // FromBgr needs.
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

std::vector<uint8_t> ExifModelSegment(const std::string& model) {
    // Little-endian TIFF: header (8), IFD0 with one entry (2 + 12 + 4), then the text.
    std::vector<uint8_t> tiff;
    auto put16 = [&](uint32_t v) {
        tiff.push_back(uint8_t(v));
        tiff.push_back(uint8_t(v >> 8));
    };
    auto put32 = [&](uint32_t v) {
        put16(v & 0xFFFF);
        put16(v >> 16);
    };
    // The count includes the terminating zero, so "ABC" counts 4 and still fits inside the entry.
    const uint32_t count = uint32_t(model.size() + 1);
    tiff.insert(tiff.end(), {'I', 'I', 0x2A, 0x00});
    put32(8);
    put16(1);
    put16(0x0110);  // Model
    put16(2);       // ASCII
    put32(count);
    if (count <= 4) {
        std::vector<uint8_t> inline4(4, 0);
        std::copy(model.begin(), model.end(), inline4.begin());
        tiff.insert(tiff.end(), inline4.begin(), inline4.end());
    } else {
        // Longer text is replaced by its offset from the TIFF header, 26, which is where it is
        // appended below.
        put32(8 + 2 + 12 + 4);
    }
    put32(0);  // no next IFD
    if (count > 4) {
        tiff.insert(tiff.end(), model.begin(), model.end());
        tiff.push_back(0);
    }
    std::vector<uint8_t> segment = {0xFF, 0xE1};
    // The length covers its own two bytes and the Exif identifier but not the marker, and is
    // big-endian unlike the TIFF part. For "ABCDE" the TIFF part is 26 + 6 = 32 bytes, so the
    // length is 40.
    const uint32_t length = uint32_t(2 + 6 + tiff.size());
    segment.push_back(uint8_t(length >> 8));
    segment.push_back(uint8_t(length));
    segment.insert(segment.end(), {'E', 'x', 'i', 'f', 0, 0});
    segment.insert(segment.end(), tiff.begin(), tiff.end());
    return segment;
}

}  // namespace vel_testing
