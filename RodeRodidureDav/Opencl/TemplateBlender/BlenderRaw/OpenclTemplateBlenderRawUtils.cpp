/*
 * Splits raw colour-filter mosaics into planes and merges them back with OpenCL kernels held here
 * as source text. Two programs share the same access functions: one for a fixed pattern, which
 * works on a padded copy, and one for the pattern codes, which mirrors coordinates at the edges
 * instead. Each host function checks its images first and then launches its kernels, one work item
 * per 2 x 2 block, or per sample in the padded repair. The split and the merge of a frame need the
 * same pattern code, since it decides which plane goes where.
 */
#include "TemplateBlender/BlenderRaw/OpenclTemplateBlenderRawUtils.h"

#include <opencv2/core/ocl.hpp>

#include "OpenclLaunch.h"

namespace vel {
namespace opencl_vel_raw {

using opencl::KernelArgument;
using opencl::launchKernel;

namespace {

// Reads and writes of a mosaic buffer; coordinates at or past the width read column 0, rows at or
// past the last read the last.
const char* const kAccessSource = R"CLC(
ushort load_ushort(__global const ushort* buffer, int x, int y, int width, int height) {
    if (x >= width) x = 0;
    if (y >= height - 1) y = height - 1;
    return buffer[y * width + x];
}
ushort load_ushort_offset(__global const ushort* buffer, int offset, int x, int y, int width, int height) {
    return load_ushort(buffer + offset, x, y, width, height);
}
void store_uhsort(__global ushort* buffer, ushort value, int offset, int x, int y, int width, int height) {
    if (x >= width) x = 0;
    if (y >= height - 1) y = height - 1;
    buffer[offset + y * width + x] = value;
}
)CLC";

// After the access functions.
const char* const kFixedPatternKernels = R"CLC(
__kernel void kernel_fixBadPixels(__global const ushort* source, __global ushort* image, float badPixelRate,
                                  int width, int height) {
    int x = get_global_id(0);
    int y = get_global_id(1);
    if (x < 2 || y < 2 || x >= width - 2 || y >= height - 2) return;
    float t = load_ushort(source, x, y, width, height) / badPixelRate;
    if (t > load_ushort(source, x, y - 1, width, height) && t > load_ushort(source, x - 1, y, width, height) &&
        t > load_ushort(source, x + 1, y, width, height) && t > load_ushort(source, x, y + 1, width, height)) {
        uint sum;
        if ((x & 1) == (y & 1))
            sum = load_ushort(source, x, y - 2, width, height) + load_ushort(source, x - 2, y, width, height) +
                  load_ushort(source, x + 2, y, width, height) + load_ushort(source, x, y + 2, width, height);
        else
            sum = load_ushort(source, x - 1, y - 1, width, height) + load_ushort(source, x + 1, y - 1, width, height) +
                  load_ushort(source, x - 1, y + 1, width, height) + load_ushort(source, x + 1, y + 1, width, height);
        store_uhsort(image, (ushort)(sum / 4), 0, x, y, width, height);
    }
}
__kernel void kernel_splitRaw(__global const ushort* rawBorder, __global ushort* g, __global ushort* r,
                              __global ushort* b, int borderSize, int rawWidth, int rawHeight, int gWidth,
                              int gHeight, int rbWidth, int rbHeight) {
    int x = get_global_id(0);
    int y = get_global_id(1);
    if (x >= rbWidth || y >= rbHeight) return;
    int rx = 2 * x + borderSize, ry = 2 * y + borderSize;
    store_uhsort(r, load_ushort(rawBorder, rx, ry, rawWidth, rawHeight), 0, x, y, rbWidth, rbHeight);
    store_uhsort(b, load_ushort(rawBorder, rx + 1, ry + 1, rawWidth, rawHeight), 0, x, y, rbWidth, rbHeight);
    uint s0 = load_ushort(rawBorder, rx, ry - 1, rawWidth, rawHeight) + load_ushort(rawBorder, rx + 1, ry, rawWidth, rawHeight) +
              load_ushort(rawBorder, rx, ry + 1, rawWidth, rawHeight) + load_ushort(rawBorder, rx - 1, ry, rawWidth, rawHeight);
    uint s1 = load_ushort(rawBorder, rx + 1, ry, rawWidth, rawHeight) +
              load_ushort(rawBorder, rx + 2, ry + 1, rawWidth, rawHeight) +
              load_ushort(rawBorder, rx + 1, ry + 2, rawWidth, rawHeight) +
              load_ushort(rawBorder, rx, ry + 1, rawWidth, rawHeight);
    store_uhsort(g, (ushort)((s0 + 2) / 4), 0, 2 * x, 2 * y, gWidth, gHeight);
    store_uhsort(g, load_ushort(rawBorder, rx + 1, ry, rawWidth, rawHeight), 0, 2 * x + 1, 2 * y, gWidth, gHeight);
    store_uhsort(g, load_ushort(rawBorder, rx, ry + 1, rawWidth, rawHeight), 0, 2 * x, 2 * y + 1, gWidth, gHeight);
    store_uhsort(g, (ushort)((s1 + 2) / 4), 0, 2 * x + 1, 2 * y + 1, gWidth, gHeight);
}
)CLC";


// Even rows hold green at column gOffsetX of each block and br0 at the other; odd rows swap the
// columns and hold br1. splitBR compares a sample with four neighbours of its own colour: at rate
// 1.6 a 1000 gives about 625, so neighbours 500, 520, 510 and 530 replace it by (2060 + 2) / 4 =
// 515, while a single neighbour of 700 would keep it. Mirrored indices stay on the same colour but
// need two entries per axis in each half-size plane, hence the 4 x 4 minimum. fillG averages
// measured greens, so all of them must be written before it runs.
const char* const kCfaSource = R"CLC(
ushort splitBR(__global const ushort* raw, int X, int Y, int ax, int ay, int bx, int by, int cx, int cy, int dx,
               int dy, float badPixelRate, int width, int height) {
    ushort v = load_ushort(raw, X, Y, width, height);
    ushort a = load_ushort(raw, ax, ay, width, height);
    ushort b = load_ushort(raw, bx, by, width, height);
    ushort c = load_ushort(raw, cx, cy, width, height);
    ushort d = load_ushort(raw, dx, dy, width, height);
    float t = v / badPixelRate;
    if (t > a && t > b && t > c && t > d) return (ushort)(((uint)a + b + c + d + 2) / 4);
    return v;
}
int mirrorBack(int i, int n) { return i == 0 ? 1 : i - 1; }
int mirrorOn(int i, int n) { return i == n - 1 ? n - 2 : i + 1; }
void splitG(__global const ushort* raw, __global ushort* g, int X, int Y, float badPixelRate, int width,
            int height) {
    int pX = mirrorBack(X, width), nX = mirrorOn(X, width);
    int pY = mirrorBack(Y, height), nY = mirrorOn(Y, height);
    store_uhsort(g, splitBR(raw, X, Y, pX, pY, pX, nY, nX, pY, nX, nY, badPixelRate, width, height), 0, X, Y,
                 width, height);
}
void fillG(__global ushort* g, int X, int Y, int width, int height) {
    int pX = mirrorBack(X, width), nX = mirrorOn(X, width);
    int pY = mirrorBack(Y, height), nY = mirrorOn(Y, height);
    uint sum = (uint)load_ushort(g, X, pY, width, height) + load_ushort(g, X, nY, width, height) +
               load_ushort(g, pX, Y, width, height) + load_ushort(g, nX, Y, width, height);
    store_uhsort(g, (ushort)((sum + 2) / 4), 0, X, Y, width, height);
}
__kernel void kernel_splitRawWithFixBadPixels(__global const ushort* raw, __global ushort* g, __global ushort* br0,
                                              __global ushort* br1, float badPixelRate, int gOffsetX, int rawWidth,
                                              int rawHeight, int brWidth, int brHeight) {
    int x = get_global_id(0);
    int y = get_global_id(1);
    if (x >= brWidth || y >= brHeight) return;
    int gx = gOffsetX;
    int py = mirrorBack(y, brHeight), ny = mirrorOn(y, brHeight);
    int px = mirrorBack(x, brWidth), nx = mirrorOn(x, brWidth);
    int X = 2 * x + 1 - gx, Y = 2 * y;
    br0[y * brWidth + x] = splitBR(raw, X, Y, X, 2 * py, X, 2 * ny, 2 * px + 1 - gx, Y, 2 * nx + 1 - gx, Y,
                                   badPixelRate, rawWidth, rawHeight);
    X = 2 * x + gx;
    Y = 2 * y + 1;
    br1[y * brWidth + x] = splitBR(raw, X, Y, X, 2 * py + 1, X, 2 * ny + 1, 2 * px + gx, Y, 2 * nx + gx, Y,
                                   badPixelRate, rawWidth, rawHeight);
    splitG(raw, g, 2 * x + gx, 2 * y, badPixelRate, rawWidth, rawHeight);
    splitG(raw, g, 2 * x + 1 - gx, 2 * y + 1, badPixelRate, rawWidth, rawHeight);
}
__kernel void kernel_fillG(__global ushort* g, float badPixelRate, int gOffsetX, int rawWidth, int rawHeight,
                           int brWidth, int brHeight) {
    int x = get_global_id(0);
    int y = get_global_id(1);
    if (x >= brWidth || y >= brHeight) return;
    fillG(g, 2 * x + 1 - gOffsetX, 2 * y, rawWidth, rawHeight);
    fillG(g, 2 * x + gOffsetX, 2 * y + 1, rawWidth, rawHeight);
}
__kernel void kernel_mergeRaw(__global ushort* raw, __global const ushort* g, __global const ushort* br0,
                              __global const ushort* br1, int gOffsetX, int rawWidth, int rawHeight, int brWidth,
                              int brHeight) {
    int x = get_global_id(0);
    int y = get_global_id(1);
    if (x >= brWidth || y >= brHeight) return;
    int X0 = 2 * x + gOffsetX, X1 = 2 * x + 1 - gOffsetX;
    int r0 = 2 * y * rawWidth, r1 = (2 * y + 1) * rawWidth;
    ushort g0 = g[r0 + X0];
    ushort g1 = g[r1 + X1];
    raw[r0 + X0] = g0;
    raw[r0 + X1] = br0[y * brWidth + x];
    raw[r1 + X0] = br1[y * brWidth + x];
    raw[r1 + X1] = g1;
}
)CLC";

// The access functions come first because OpenCL C needs them declared before the kernels call
// them; the text is joined once, on the first call.
const std::string& fixedPatternProgram() {
    static const std::string text = std::string(kAccessSource) + kFixedPatternKernels;
    return text;
}

const std::string& cfaProgram() {
    static const std::string text = std::string(kAccessSource) + kCfaSource;
    return text;
}

std::string createLine(const char* kernel) {
    return std::string("Opencl Kernel Error:") + kernel + "  Create Kernel  error!";
}
std::string argLine(const char* kernel) { return std::string("Opencl Kernel Error:") + kernel + "  set arg  error!"; }
std::string runLine(const char* kernel) { return std::string("Opencl Kernel Error :") + kernel + " run error\n"; }

#define VEL_RAW_SITE(function, kernel) VEL_OCL_SITE(function, createLine(kernel), argLine(kernel), runLine(kernel))

// Returns true when the image cannot be used. evenWidth is set where the kernels use twice the
// half width as row stride: at width 7 that stride would be 6, and each row would be read one
// sample further off than the one before.
bool refused(const char* function, int line, const cv::UMat& raw, bool evenWidth) {
    if (raw.type() == CV_16UC1 && raw.rows >= 4 && raw.cols >= 4 && (!evenWidth || raw.cols % 2 == 0)) return false;
    opencl::logLaunchError(opencl::LaunchSite{llog::PastLastSlash(__FILE__), function, line, "", "", ""},
                           std::string("raw image of ") + std::to_string(raw.cols) + " x " + std::to_string(raw.rows) +
                               " type " + std::to_string(opencl::typeCode(raw)) +
                               " refused: needs one 16-bit channel, at least 4 x 4" +
                               (evenWidth ? ", even width" : ""));
    return true;
}

void ensure(cv::UMat& m, int rows, int cols) {
    if (m.rows != rows || m.cols != cols || m.type() != CV_16UC1 || m.offset != 0 || !m.isContinuous())
        m.create(rows, cols, CV_16UC1);
}

// The plane that receives C0 and the one that receives C1, and the green offset, of a code.
struct Pattern {
    // Column, 0 or 1, of the green sample in the even rows of a block; odd rows have it in the
    // other column.
    int g;
    // C0 is the colour in the even rows and C1 the one in the odd rows; true sends C0 to planeB
    // and C1 to planeA.
    bool c0ToB;
};
// Top row / bottom row of a block, with A and B for the planes: code 0 is G B / A G, code 1 is B G
// / G A, code 2 is A G / G B, and any other code is G A / B G.
Pattern patternOf(int code) {
    switch (code) {
        case 0: return {0, true};
        case 1: return {1, true};
        case 2: return {1, false};
        default: return {0, false};
    }
}

}  // namespace

// The brightness test looks at the four direct neighbours, which are of another colour, but the
// replacement uses the sample's own colour: where column and row are both even or both odd, the
// mean of the samples two steps away, otherwise the mean of the diagonals. The mean is cut down,
// not rounded.
int opencl_fixBadPixels(cv::UMat& image, float badPixelRate) {
    const char* fn = "vel::opencl_vel_raw::opencl_fixBadPixels";
    if (refused(fn, __LINE__, image, false)) return opencl::kTypeNotSupported;
    // The kernel reads this copy while it writes the image, so a repaired sample does not feed the
    // test or mean of a neighbour, whatever order the work items run in.
    const cv::UMat source = image.clone();
    return launchKernel(fixedPatternProgram(), "kernel_fixBadPixels",
                        {KernelArgument::read(source), KernelArgument::readWrite(image),
                         KernelArgument::f(badPixelRate), KernelArgument::i(image.cols), KernelArgument::i(image.rows)},
                        image.cols, image.rows, VEL_RAW_SITE(fn, "kernel_fixBadPixels"));
}

// Odd sizes are taken here, because the kernel strides by the padded copy's true width; 5 rows by
// 7 columns yield 2 x 3 colour planes and a 4 x 6 green, without the last row and column.
int opencl_splitRaw(const cv::UMat& raw, cv::UMat& green, cv::UMat& red, cv::UMat& blue) {
    const char* fn = "vel::opencl_vel_raw::opencl_splitRaw";
    if (refused(fn, __LINE__, raw, false)) return opencl::kTypeNotSupported;
    cv::UMat padded;
    // Reflection without repeating the edge sample keeps the pattern: column -1 copies column 1
    // and column -2 copies column 2, so red stays at even positions.
    cv::copyMakeBorder(raw, padded, 2, 2, 2, 2, cv::BORDER_REFLECT_101);
    // The repair skips two samples on each side, which here is just the padding, so each sample of
    // the mosaic is tested. It has to come before the split, whose green means would spread a
    // bright sample.
    const int fixed = opencl_fixBadPixels(padded, 1.6f);
    if (fixed != 0) return fixed;
    const int a = raw.cols / 2, b = raw.rows / 2;
    ensure(green, 2 * b, 2 * a);
    ensure(red, b, a);
    ensure(blue, b, a);
    // The constant 2 is the border the kernel adds to each coordinate to step over the padding.
    // Red and blue sites get a rounded mean of the four greens around them, some of which may lie
    // in the padding.
    return launchKernel(fixedPatternProgram(), "kernel_splitRaw",
                        {KernelArgument::read(padded), KernelArgument::write(green), KernelArgument::write(red),
                         KernelArgument::write(blue), KernelArgument::i(2), KernelArgument::i(padded.cols),
                         KernelArgument::i(padded.rows), KernelArgument::i(green.cols), KernelArgument::i(green.rows),
                         KernelArgument::i(red.cols), KernelArgument::i(red.rows)},
                        a, b, VEL_RAW_SITE(fn, "kernel_splitRaw"));
}

namespace detail {

// The first kernel writes the repaired colours and the measured greens, the second fills the
// greens in between. With an odd number of rows the last one is ignored.
int splitRawWithFixBadPixels(const cv::UMat& raw, cv::UMat& planeA, cv::UMat& green, cv::UMat& planeB, int cfaCode,
                             float badPixelRate, const std::string& fillKernel) {
    const char* fn = "vel::opencl_vel_raw::opencl_splitRawWithFixBadPixels";
    if (refused(fn, __LINE__, raw, true)) return opencl::kTypeNotSupported;
    // The kernels take the width as row stride and start at the buffer's first sample, so a region
    // of a larger image is copied into a buffer of its own.
    const cv::UMat source = raw.offset == 0 && raw.isContinuous() ? raw : raw.clone();
    const int a = raw.cols / 2, b = raw.rows / 2;
    ensure(green, 2 * b, 2 * a);
    ensure(planeA, b, a);
    ensure(planeB, b, a);
    const Pattern p = patternOf(cfaCode);
    cv::UMat& c0 = p.c0ToB ? planeB : planeA;
    cv::UMat& c1 = p.c0ToB ? planeA : planeB;
    const int code =
        launchKernel(cfaProgram(), "kernel_splitRawWithFixBadPixels",
                     {KernelArgument::read(source), KernelArgument::readWrite(green), KernelArgument::readWrite(c0),
                      KernelArgument::readWrite(c1), KernelArgument::f(badPixelRate), KernelArgument::i(p.g),
                      KernelArgument::i(2 * a), KernelArgument::i(2 * b), KernelArgument::i(a), KernelArgument::i(b)},
                     a, b, VEL_RAW_SITE(fn, "kernel_splitRawWithFixBadPixels"));
    // The fill reads greens that the first kernel writes; after a failure it would average
    // whatever the buffer held.
    if (code != 0) return code;
    // The fill works in place because it writes only at red and blue sites and reads only at green
    // ones. If it fails, green is valid just at its measured samples. The log texts name
    // kernel_fillG even when fillKernel is another name.
    return launchKernel(cfaProgram(), fillKernel,
                        {KernelArgument::readWrite(green), KernelArgument::f(badPixelRate), KernelArgument::i(p.g),
                         KernelArgument::i(2 * a), KernelArgument::i(2 * b), KernelArgument::i(a),
                         KernelArgument::i(b)},
                        a, b, VEL_RAW_SITE(fn, "kernel_fillG"));
}

}  // namespace detail

int opencl_splitRawWithFixBadPixels(const cv::UMat& raw, cv::UMat& planeA, cv::UMat& green, cv::UMat& planeB,
                                    int cfaCode, float badPixelRate) {
    return detail::splitRawWithFixBadPixels(raw, planeA, green, planeB, cfaCode, badPixelRate, "kernel_fillG");
}

// For code 1 each block becomes planeB, green / green, planeA. Passing raw as green works, since
// each work item reads its block's two greens before writing and stores them back in the same
// places.
int opencl_mergeRaw(const cv::UMat& planeA, const cv::UMat& green, const cv::UMat& planeB, cv::UMat& raw, int cfaCode) {
    const char* fn = "vel::opencl_vel_raw::opencl_mergeRaw";
    const int a = raw.cols / 2, b = raw.rows / 2;
    // The width has to match because it is the row stride, while surplus rows at the bottom are
    // simply not read.
    const auto fits = [&](const cv::UMat& m, int rows, int cols) {
        return m.type() == CV_16UC1 && m.rows >= rows && m.cols == cols && m.offset == 0 && m.isContinuous();
    };
    // Zero rows or columns would pass the tests for even sides, so an empty raw needs its own.
    if (raw.type() != CV_16UC1 || raw.empty() || raw.rows % 2 != 0 || raw.cols % 2 != 0 || raw.offset != 0 ||
        !fits(green, raw.rows, raw.cols) || !fits(planeA, b, a) || !fits(planeB, b, a)) {
        opencl::logLaunchError(opencl::LaunchSite{llog::PastLastSlash(__FILE__), fn, __LINE__, "", "", ""},
                               "merge refused: needs a whole 16-bit raw of even sides, green of its size and "
                               "half-size planes");
        return opencl::kTypeNotSupported;
    }
    const Pattern p = patternOf(cfaCode);
    const cv::UMat& c0 = p.c0ToB ? planeB : planeA;
    const cv::UMat& c1 = p.c0ToB ? planeA : planeB;
    return launchKernel(cfaProgram(), "kernel_mergeRaw",
                        {KernelArgument::readWrite(raw), KernelArgument::read(green), KernelArgument::read(c0),
                         KernelArgument::read(c1), KernelArgument::i(p.g), KernelArgument::i(2 * a),
                         KernelArgument::i(2 * b), KernelArgument::i(a), KernelArgument::i(b)},
                        a, b, VEL_RAW_SITE(fn, "kernel_mergeRaw"));
}

}  // namespace opencl_vel_raw
}  // namespace vel
