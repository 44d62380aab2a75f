// The reader opened at run time reads as OpenCV's own, and reports files it cannot read.
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <unistd.h>

#include "calibration/ImageFileReader.h"

namespace vel {
namespace {

// The process id in the folder name keeps test processes running at the same time from deleting
// each other's files.
class ImageFileReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() / ("image-file-reader-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::string Path(const std::string& name) const { return (folder / name).string(); }
    std::filesystem::path folder;
};

TEST_F(ImageFileReaderTest, ReadsAsOpenCvInColourAndGray) {
    cv::Mat picture(24, 48, CV_8UC3);
    cv::randu(picture, 0, 255);
    // PNG keeps the pixels exactly and JPEG does not, so the result is compared with what
    // cv::imread gives for the same file and not with the picture itself.
    for (const std::string name : {"p.png", "p.jpg"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(cv::imwrite(Path(name), picture));
        for (const int flags : {cv::IMREAD_COLOR, cv::IMREAD_GRAYSCALE}) {
            const cv::Mat ours = ImageFileReader::Read(Path(name), flags);
            const cv::Mat theirs = cv::imread(Path(name), flags);
            ASSERT_FALSE(ours.empty());
            // Type and size have to match first, because cv::norm throws on two matrices that
            // differ in either.
            ASSERT_EQ(ours.type(), theirs.type());
            ASSERT_EQ(ours.size(), theirs.size());
            EXPECT_EQ(cv::norm(ours, theirs, cv::NORM_INF), 0);
        }
    }
}

TEST_F(ImageFileReaderTest, MissingAndDamagedFilesReadEmpty) {
    // The temporary stream closes at the end of this statement, so the content is on disk before
    // Read opens the file.
    std::ofstream(Path("damaged.jpg"), std::ios::binary) << "\xff\xd8\xff\xe0 not a picture";
    for (const std::string name : {"missing.png", "damaged.jpg"}) {
        SCOPED_TRACE(name);
        // Both failures, no file and content that cannot be decoded, are reported as an empty
        // matrix and not by an exception.
        EXPECT_TRUE(ImageFileReader::Read(Path(name), cv::IMREAD_COLOR).empty());
    }
}

}  // namespace
}  // namespace vel
