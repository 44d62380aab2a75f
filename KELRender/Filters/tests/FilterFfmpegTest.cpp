// Sharpen, grey and the 3D table against the ffmpeg command's own filters on the same frame.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "FilterTestSupport.h"
#include "RunProcess.h"
#include "Filters/FilterObjectFactory.h"
#include "Filters/LutFilter.h"

namespace kelrender {
namespace {

using vel_testing::Fragment;
using vel_testing::Picture;

// Runs the same picture through a filter on the GPU and through the ffmpeg command, then compares
// the two within a small tolerance. The command must be on the machine for these tests to pass.
class FilterFfmpegTest : public vel_testing::FilterTest {
protected:
    // The picture through `ffmpeg -vf <chain>`, as RGB with full alpha (rows in picture order).
    Picture Ffmpeg(const Picture& input, const std::string& chain) {
        std::vector<uint8_t> rgb;
        // Alpha is dropped and the rows are packed without padding, as rawvideo in rgb24 expects:
        // 96 by 64 pixels make 18432 bytes.
        for (const glm::u8vec4& p : input.pixels) rgb.insert(rgb.end(), {p.r, p.g, p.b});
        vel_testing::WriteFileBytes(work.File("in.rgb"), rgb);
        const vel_testing::ProcessResult ffmpeg =
            vel_testing::RunProcess({"ffmpeg",
                                     "-v",
                                     "error",
                                     "-nostdin",
                                     "-y",
                                     "-f",
                                     "rawvideo",
                                     "-pix_fmt",
                                     "rgb24",
                                     "-s",
                                     std::to_string(input.width) + "x" + std::to_string(input.height),
                                     "-i",
                                     work.File("in.rgb"),
                                     "-vf",
                                     chain,
                                     "-f",
                                     "rawvideo",
                                     "-pix_fmt",
                                     "rgb24",
                                     work.File("out.rgb")});
        // EXPECT is used because ASSERT returns without a value, which a function returning a
        // Picture cannot do. A failed run therefore goes on to the code below.
        EXPECT_EQ(0, ffmpeg.exitCode) << ffmpeg.describe();
        const std::vector<uint8_t> out = vel_testing::ReadFileBytes(work.File("out.rgb"));
        Picture p{input.width, input.height, std::vector<glm::u8vec4>(input.pixels.size())};
        EXPECT_EQ(out.size(), p.pixels.size() * 3);
        // The second condition stops at the end of a short output, so a failed command yields a
        // wrong picture and not a read past the buffer.
        for (size_t i = 0; i < p.pixels.size() && i * 3 + 2 < out.size(); ++i) {
            p.pixels[i] = glm::u8vec4(out[i * 3], out[i * 3 + 1], out[i * 3 + 2], 255);
        }
        return p;
    }

    // Output row y of the GPU (counted from the bottom) drew input row y.
    static int Worst(const Picture& read, const Picture& reference, int skip) {
        // The reference is scaled from bytes to 0..1 for the comparison, so 255 becomes 1.0.
        return vel_testing::WorstDifference(
            read, [&](const Fragment& f) { return glm::vec4(reference.at(f.x, f.y)) / 255.0f; }, skip);
    }

    // Holds the raw frames and the cube file. Repeated calls reuse the same names, which works
    // because -y lets ffmpeg overwrite.
    vel_testing::TempDir work;
    static constexpr int kW = 96;
    static constexpr int kH = 64;
};

TEST_F(FilterFfmpegTest, SharpenMatchesTheSameConvolution) {
    const Picture input = vel_testing::PatternPicture(kW, kH);
    const std::shared_ptr<FilterObject> sharpen = FilterObjectFactory::Create("Sharpen");
    const Picture read = Run(*sharpen, {CreateTexture(input, true)}, kW, kH);
    // The weights add up to 5 - 4 = 1, so flat areas keep their value: 5 * 100 - 4 * 100 = 100.
    const std::string kernel = "'0 -1 0 -1 5 -1 0 -1 0'";
    // In gbrp each colour has its own plane, and the kernel is given for planes 0, 1 and 2. The
    // last format step restores the packed rgb24 that is read back.
    const Picture reference =
        Ffmpeg(input, "format=gbrp,convolution=0m=" + kernel + ":1m=" + kernel + ":2m=" + kernel + ",format=rgb24");
    // The kernel reaches one pixel to each side, so the result at the border depends on how
    // missing neighbours are filled in; hence the skip of 1.
    EXPECT_LE(Worst(read, reference, 1), 2);
    gfx->CommitFrameWithoutPresent();
}

TEST_F(FilterFfmpegTest, GreyMatchesTheChannelMixerWithTheSameWeights) {
    const Picture input = vel_testing::PatternPicture(kW, kH);
    const std::shared_ptr<FilterObject> grey = FilterObjectFactory::Create("Gray");
    const Picture read = Run(*grey, {CreateTexture(input, true)}, kW, kH);
    std::string mixer = "colorchannelmixer=";
    // Builds rr=0.2125:rg=0.7154:rb=0.0721 and the same for g and b. Equal rows give three equal
    // channels, which is grey.
    for (char row : {'r', 'g', 'b'}) {
        char weights[96];
        std::snprintf(weights, sizeof(weights), "%cr=0.2125:%cg=0.7154:%cb=0.0721", row, row, row);
        mixer += std::string(row == 'r' ? "" : ":") + weights;
    }
    EXPECT_LE(Worst(read, Ffmpeg(input, mixer), 0), 2);
    gfx->CommitFrameWithoutPresent();
}

TEST_F(FilterFfmpegTest, TableMatchesLut3dReadingTheSameCubeFile) {
    const Picture input = vel_testing::PatternPicture(kW, kH);
    const Oryol::Id texture = CreateTexture(input, true);
    constexpr int n = 9;
    for (bool identity : {true, false}) {
        SCOPED_TRACE(identity ? "identity" : "graded");
        std::vector<uint8_t> table = vel_testing::GradedTable(n, identity);
        std::string cube = "LUT_3D_SIZE " + std::to_string(n) + "\n";
        // Three bytes make one line of the cube file. Red varies fastest in both forms, so the
        // table's order is kept as it stands.
        for (size_t i = 0; i < table.size(); i += 3) {
            char line[64];
            // Cube values run from 0 to 1: byte 128 is written as 0.501961.
            std::snprintf(line, sizeof(line), "%.6f %.6f %.6f\n", table[i] / 255.0, table[i + 1] / 255.0,
                          table[i + 2] / 255.0);
            cube += line;
        }
        vel_testing::WriteFileBytes(work.File("table.cube"), std::vector<uint8_t>(cube.begin(), cube.end()));
        // The table is moved into the filter, so the cube text has to be complete by now.
        LutFilter lut(glm::ivec3(n), std::move(table));
        const Picture read = Run(lut, {texture}, kW, kH);
        // Trilinear is asked for by name because lut3d defaults to tetrahedral, which gives other
        // values between the 9 grid points.
        const Picture reference = Ffmpeg(input, "lut3d=file='" + work.File("table.cube") + "':interp=trilinear");
        EXPECT_LE(Worst(read, reference, 0), 2);
        if (identity) {
            // An identity table must also return the input itself, which shows an error that both
            // sides might share.
            EXPECT_LE(Worst(read, input, 0), 1);
        }
        gfx->CommitFrameWithoutPresent();
    }
}

}  // namespace
}  // namespace kelrender
