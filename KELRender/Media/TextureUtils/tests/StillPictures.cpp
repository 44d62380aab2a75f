#include "StillPictures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "Gfx/Gfx.h"
#include "Gfx/private/gl/glLoader.h"
#include "LoaderTestSupport.h"
#include "TempDir.h"
#include "TestMedia.h"

namespace vel_testing {

Still Decode(const std::string& path) {
    int exitCode = -1;
    const std::string size = vel_testing::RunProgram({"ffprobe", "-v", "error", "-select_streams", "v:0",
                                                      "-show_entries", "stream=width,height", "-of", "csv=p=0", path},
                                                     &exitCode);
    EXPECT_EQ(exitCode, 0) << size;
    int width = 0;
    int height = 0;
    EXPECT_EQ(std::sscanf(size.c_str(), "%d,%d", &width, &height), 2) << size;
    const std::string raw = path + ".rgb";
    vel_testing::RunFFmpeg(path, {"-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24"}, raw);
    Still still{path, width, height, vel_testing::ReadFileBytes(raw)};
    EXPECT_EQ(still.rgb.size(), size_t(width) * size_t(height) * 3) << path;
    return still;
}

std::string MakePicture(const std::string& path, const std::string& source) {
    int exitCode = -1;
    const std::string said = vel_testing::RunProgram(
        {"ffmpeg", "-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i", source, "-frames:v", "1", path}, &exitCode);
    EXPECT_EQ(exitCode, 0) << said;
    return path;
}

std::vector<uint8_t> ReadTexture(Oryol::Gfx* gfx, const Oryol::Id& texture, int width, int height) {
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 3);
    glBindTexture(GL_TEXTURE_2D, gfx->QueryResourceNativeInfo(texture).Texture);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    gfx->ResetStateCache();
    return pixels;
}

double MeanDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a.size() != b.size() || a.empty()) return 1e9;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) sum += std::abs(int(a[i]) - int(b[i]));
    return sum / double(a.size());
}

}  // namespace vel_testing
