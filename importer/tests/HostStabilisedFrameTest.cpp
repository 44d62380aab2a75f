// One stabilised picture of a camera file wherever it is drawn: the plug-in's frame, the library's
// frame and the render core's own stitch (the stitching tool) of the same moment agree, and all of
// them hold the scene still: the axis marks stay where the first frame shows them, under a brisk
// pan and shake of the camera.
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>

#include "HostedLibrary.h"
#include "ImporterHost.h"
#include "PluginLoadedTest.h"
#include "TempDir.h"
#include "TestMedia.h"
#include "footage/PictureCompare.h"

using namespace importer;
using vel_testing::FixturePath;
using vel_testing::ImporterHost;

namespace {

// Pictures as RGB, top row first.
struct Rgb {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
    const uint8_t* At(int x, int y) const { return &pixels[(size_t(y) * size_t(width) + size_t(x)) * 3]; }
};

// The library's and the plug-in's BGRA, bottom row first.
Rgb FromBgra(const uint8_t* bgra, int width, int height) {
    Rgb image{width, height, std::vector<uint8_t>(size_t(width) * size_t(height) * 3)};
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = bgra + size_t(height - 1 - y) * size_t(width) * 4;
        for (int x = 0; x < width; ++x) {
            uint8_t* out = &image.pixels[(size_t(y) * size_t(width) + size_t(x)) * 3];
            out[0] = row[x * 4 + 2];
            out[1] = row[x * 4 + 1];
            out[2] = row[x * 4];
        }
    }
    return image;
}

Rgb ReadPng(const std::string& path) {
    int width = 0, height = 0, components = 0;
    stbi_uc* data = stbi_load(path.c_str(), &width, &height, &components, 3);
    Rgb image;
    if (data == nullptr) return image;
    image.width = width;
    image.height = height;
    image.pixels.assign(data, data + size_t(width) * size_t(height) * 3);
    stbi_image_free(data);
    return image;
}

double Psnr(const Rgb& a, const Rgb& b) {
    if (a.pixels.empty()) return 0;
    return std::min(99.0, vel_testing::PictureCompare::Psnr(a.pixels, b.pixels, 3));
}

// The scene's red disc on +X and blue disc on +Z, both on the horizon.
struct Mark {
    const char* name;
    int colour[3];
};
const Mark kMarks[] = {{"+X", {230, 40, 40}}, {"+Z", {40, 60, 230}}};

bool IsMark(const uint8_t* p, const Mark& mark) {
    return std::abs(p[0] - mark.colour[0]) + std::abs(p[1] - mark.colour[1]) + std::abs(p[2] - mark.colour[2]) < 60;
}

struct Place {
    double x = NAN;
    double y = NAN;
    bool Found() const { return !std::isnan(x); }
};

// Centre of the mark's pixels within a window around a place (x wraps around); none when too few.
Place MarkInWindow(const Rgb& image, const Mark& mark, Place near, int half) {
    double sx = 0, sy = 0, n = 0;
    for (int y = int(near.y) - half; y <= int(near.y) + half; ++y) {
        if (y < 0 || y >= image.height) continue;
        for (int dx = -half; dx <= half; ++dx) {
            const int x = ((int(near.x) + dx) % image.width + image.width) % image.width;
            if (!IsMark(image.At(x, y), mark)) continue;
            sx += near.x + dx + 0.5;
            sy += y + 0.5;
            ++n;
        }
    }
    if (n < 12) return {};
    return {sx / n, sy / n};
}

// The window follows the centre it finds until the whole disc lies in it.
Place FindMark(const Rgb& image, const Mark& mark, Place near, int half) {
    Place centre = MarkInWindow(image, mark, near, half);
    for (int i = 0; i < 8 && centre.Found(); ++i) {
        const Place next = MarkInWindow(image, mark, centre, half);
        if (!next.Found() || std::hypot(next.x - centre.x, next.y - centre.y) < 0.05) break;
        centre = next;
    }
    return centre;
}

// The mark in a whole picture: the window of the most mark pixels, followed to the disc's centre.
Place FindMarkAnywhere(const Rgb& image, const Mark& mark) {
    const int half = image.height / 12;
    Place best;
    int bestCount = 0;
    for (int y = half; y < image.height; y += half) {
        for (int x = 0; x < image.width; x += half) {
            int count = 0;
            for (int v = y - half; v < std::min(image.height, y + half); ++v) {
                for (int u = x - half; u < x + half; ++u) {
                    count += IsMark(image.At((u + image.width) % image.width, v), mark) ? 1 : 0;
                }
            }
            if (count > bestCount) {
                bestCount = count;
                best = {double(x), double(y)};
            }
        }
    }
    if (bestCount < 12) return {};
    return FindMark(image, mark, best, half);
}

class HostStabilisedFrameTest : public PluginLoadedTest {};

TEST_F(HostStabilisedFrameTest, PlugInLibraryAndStitchAgreeAndHoldTheMarksStill) {
    const int frames[] = {0, 4, 8, 12, 16, 20, 24, 29};
    for (const char* fixture : {"arc2pan", "pan4k"}) {
        SCOPED_TRACE(fixture);
        const std::string path = FixturePath(fixture);
        ImporterHost::File file;
        file.path = path;
        ASSERT_EQ(host_.Open(&file), 0);
        std::vector<uint8_t> bytes(sizeof(FileInfoRec), 0);
        FileInfoRec& info = *reinterpret_cast<FileInfoRec*>(bytes.data());
        ASSERT_EQ(host_.Describe(&file, &info), 0);
        ASSERT_EQ(+info.timeScale, 30);

        vel_testing::SourceHandle source = vel_testing::Allocate(path);
        ASSERT_TRUE(source && source->Prepare());
        ASSERT_TRUE(source->GetOptions()->stabilizationOn) << "the file's gyro gives a stabiliser";
        const int width = source->GetWidth();
        const int height = source->GetHeight();
        ASSERT_EQ(width, 768);
        std::vector<uint8_t> bgra(size_t(width) * size_t(height) * 4);

        vel_testing::TempDir dir;
        // Where each picture shows the marks in the first frame: the library's, the tool's.
        std::vector<Place> first[2];
        double leastPsnr = 99;
        double worstShift = 0;
        for (int k : frames) {
            SCOPED_TRACE("frame " + std::to_string(k));
            // The plug-in's source time of the frame: frame / rate, in whole milliseconds.
            const int64_t timeMs = int64_t(k * 1000.0 / 30.0);
            const ImporterHost::Frame* frame = nullptr;
            ASSERT_EQ(host_.ImportFrame(&file, k * (ImporterHost::kTicksPerSecond / 30), 0, 0, kPixelFormatBgra,
                                        nullptr, &frame),
                      0);
            const Rgb plugIn = FromBgra(frame->pixels.data(), frame->width, frame->height);
            ASSERT_EQ(source->GetVideoFrameBGRA(timeMs, bgra.data()), 0);
            const Rgb library = FromBgra(bgra.data(), width, height);
            const std::string png = dir.File(std::to_string(k) + ".png");
            int code = -1;
            const std::string out = vel_testing::RunProgram(
                {VEL_STITCH_FRAME, path, "--time", std::to_string(timeMs), "--out", png}, &code);
            ASSERT_EQ(code, 0) << out;
            const Rgb stitched = ReadPng(png);
            ASSERT_EQ(stitched.width, width) << out;

            EXPECT_GE(Psnr(plugIn, library), 45.0);
            const double toStitch = Psnr(library, stitched);
            leastPsnr = std::min({leastPsnr, toStitch, Psnr(plugIn, library)});
            EXPECT_GE(toStitch, 45.0) << "library against the stitching tool";

            for (size_t m = 0; m < std::size(kMarks); ++m) {
                const Mark& mark = kMarks[m];
                for (int p = 0; p < 2; ++p) {
                    const Rgb& picture = p == 0 ? library : stitched;
                    std::vector<Place>& places = first[p];
                    if (places.size() <= m) {
                        const Place found = FindMarkAnywhere(picture, mark);
                        ASSERT_TRUE(found.Found()) << mark.name;
                        places.push_back(found);
                    }
                    const Place found = FindMark(picture, mark, places[m], height / 12);
                    ASSERT_TRUE(found.Found()) << mark.name;
                    const double shift =
                        std::hypot(std::remainder(found.x - places[m].x, double(width)), found.y - places[m].y);
                    worstShift = std::max(worstShift, shift);
                    EXPECT_LE(shift, 3.0)
                        << mark.name << (p == 0 ? " in the library's" : " in the stitched") << " picture at " << found.x
                        << "," << found.y << ", first at " << places[m].x << "," << places[m].y;
                }
            }
        }
        std::printf("%s: pictures agree to %.1f dB at least; marks move %.2f px at most\n", fixture, leastPsnr,
                    worstShift);
        source.reset();
        EXPECT_EQ(host_.Close(&file), 0);
    }
}

}  // namespace
