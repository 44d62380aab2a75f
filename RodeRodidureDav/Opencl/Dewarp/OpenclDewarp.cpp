/*
 * Resamples 8-bit and 16-bit images on the device through per-pixel position maps, and creates
 * fisheye maps of the same kind. Each remap reads type and size from an output the caller has
 * already allocated, refuses what its kernel cannot handle, then passes the arguments to
 * launchKernel in the order of the kernel's parameters. The remap kernels share one program
 * source, while getAlphaIndex and getMapNorm rely on the template blender's code. No state is kept
 * between calls, and failures come back as the launch codes.
 */
#include "Dewarp/OpenclDewarp.h"

#include <cstdio>

#include "OpenclLaunch.h"
#include "TemplateBlender/BlenderBase/OpenclTemplateMaps.h"
#include "calibration/LensModel.h"

namespace vel {
namespace opencl_vel {

using opencl::KernelArgument;
using opencl::launchKernel;

namespace {

// The three samplers blend four neighbours with weights that sum to 1. At x 2.25, y 5.5, rx is
// 0.75 and ry 0.5, giving w0 0.375, w1 0.125, w2 0.375 and w3 0.125. Map reads wrap in x, so the
// last column blends into column 0, while image reads clamp to the borders; non-finite positions
// become 0. Results are truncated by the saturating conversion, so 127.9 is stored as 127. The
// global size is rounded up to multiples of 16, so a 1000-pixel row also starts items 1000 to
// 1007, which each kernel's bounds test must turn away.
const char* const kRemapSource = R"CLC(
float2 slerp10_float2(__global const float* map, int width, int height, float x, float y) {
    if (!isfinite(x)) x = 0.0f;
    if (!isfinite(y)) y = 0.0f;
    if (x < 0.0f) x = fmod(x, (float)width) + width;
    if (x >= width) x = fmod(x, (float)width);
    y = clamp(y, 0.0f, height - 1.0f);
    int ix = (int)x, iy = (int)y;
    int nx = ix + 1 == width ? 0 : ix + 1;
    int ny = min(iy + 1, height - 1);
    float rx = 1.0f - (x - ix), ry = 1.0f - (y - iy);
    float w0 = rx * ry, w1 = ry - rx * ry, w2 = rx - rx * ry, w3 = 1.0f - rx - ry + rx * ry;
    int a = (iy * width + ix) * 2, b = (iy * width + nx) * 2, c = (ny * width + ix) * 2, d = (ny * width + nx) * 2;
    return (float2)(map[a] * w0 + map[b] * w1 + map[c] * w2 + map[d] * w3,
                    map[a + 1] * w0 + map[b + 1] * w1 + map[c + 1] * w2 + map[d + 1] * w3);
}
float4 slerp10_ucharn(__global const uchar* img, int width, int height, int channels, float x, float y) {
    float v[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    if (channels < 1 || channels > 4) return (float4)(0.0f, 0.0f, 0.0f, 0.0f);
    if (!isfinite(x)) x = 0.0f;
    if (!isfinite(y)) y = 0.0f;
    x = clamp(x, 0.0f, width - 1.0f);
    y = clamp(y, 0.0f, height - 1.0f);
    int ix = (int)x, iy = (int)y;
    int nx = min(ix + 1, width - 1), ny = min(iy + 1, height - 1);
    float rx = 1.0f - (x - ix), ry = 1.0f - (y - iy);
    float w0 = rx * ry, w1 = ry - rx * ry, w2 = rx - rx * ry, w3 = 1.0f - rx - ry + rx * ry;
    for (int c = 0; c < channels; ++c)
        v[c] = img[(iy * width + ix) * channels + c] * w0 + img[(iy * width + nx) * channels + c] * w1 +
               img[(ny * width + ix) * channels + c] * w2 + img[(ny * width + nx) * channels + c] * w3;
    return (float4)(v[0], v[1], v[2], v[3]);
}
float slerp00_ushort(__global const ushort* img, int width, int height, float x, float y) {
    if (!isfinite(x)) x = 0.0f;
    if (!isfinite(y)) y = 0.0f;
    x = clamp(x, 0.0f, width - 1.0f);
    y = clamp(y, 0.0f, height - 1.0f);
    int ix = (int)x, iy = (int)y;
    int nx = ix + 1;
    if (nx >= width) nx -= width;
    int ny = min(iy + 1, height - 1);
    float rx = 1.0f - (x - ix), ry = 1.0f - (y - iy);
    float w0 = rx * ry, w1 = ry - rx * ry, w2 = rx - rx * ry, w3 = 1.0f - rx - ry + rx * ry;
    return img[iy * width + ix] * w0 + img[iy * width + nx] * w1 + img[ny * width + ix] * w2 +
           img[ny * width + nx] * w3;
}
__kernel void kernel_mapImage(__global const uchar* input, __global uchar* output, __global const float* map,
                              int inWidth, int inHeight, int outWidth, int outHeight, int channels) {
    int x = get_global_id(0);
    int y = get_global_id(1);
    if (x >= outWidth || y >= outHeight) return;
    int i = y * outWidth + x;
    if (channels != 1 && channels != 3) return;
    float4 c = slerp10_ucharn(input, inWidth, inHeight, channels, map[i * 2], map[i * 2 + 1]);
    output[i * channels] = convert_uchar_sat(c.x);
    if (channels == 3) {
        output[i * 3 + 1] = convert_uchar_sat(c.y);
        output[i * 3 + 2] = convert_uchar_sat(c.z);
    }
}
__kernel void kernel_mapImageNorm(__global const uchar* input, __global uchar* output, __global const float* map,
                                  int inWidth, int inHeight, int outWidth, int outHeight, int mapWidth,
                                  int mapHeight, int channels) {
    int x = get_global_id(0);
    int y = get_global_id(1);
    if (x >= outWidth || y >= outHeight) return;
    if (channels != 1 && channels != 2) return;
    float2 uv;
    if (mapWidth == outWidth && mapHeight == outHeight)
        uv = (float2)(map[(y * mapWidth + x) * 2], map[(y * mapWidth + x) * 2 + 1]);
    else
        uv = slerp10_float2(map, mapWidth, mapHeight, x * (float)mapWidth / outWidth, y * (float)mapHeight / outHeight);
    float4 c = slerp10_ucharn(input, inWidth, inHeight, channels, uv.x * (inWidth - 1), uv.y * (inHeight - 1));
    int i = y * outWidth + x;
    output[i * channels] = convert_uchar_sat(c.x);
    if (channels == 2) output[i * 2 + 1] = convert_uchar_sat(c.y);
}
int maskedPosition(__global const float* map, __global const uchar* mask, int outWidth, int outHeight,
                   int mapWidth, int mapHeight, int block, int x, int y, float2* uv) {
    int S = mapWidth * mapHeight;
    if (mapWidth == outWidth && mapHeight == outHeight) {
        int m = mask[y * mapWidth + x];
        if (m > 0) {
            int i = (block * S + y * mapWidth + x) * 2;
            *uv = (float2)(map[i], map[i + 1]);
        }
        return m;
    }
    float mx = x * (float)mapWidth / outWidth, my = y * (float)mapHeight / outHeight;
    int m = convert_uchar_sat(slerp10_ucharn(mask, mapWidth, mapHeight, 1, mx, my).x);
    if (m > 0) *uv = slerp10_float2(map + block * S * 2, mapWidth, mapHeight, mx, my);
    return m;
}
__kernel void kernel_mapImageNorm_uchar3(__global const uchar* input, __global uchar* output,
                                         __global const float* map, __global const uchar* mask, int inWidth,
                                         int inHeight, int outWidth, int outHeight, int mapWidth, int mapHeight,
                                         int block) {
    int x = get_global_id(0);
    int y = get_global_id(1);
    if (x >= outWidth || y >= outHeight) return;
    float2 uv;
    if (maskedPosition(map, mask, outWidth, outHeight, mapWidth, mapHeight, block, x, y, &uv) <= 0) return;
    float4 c = slerp10_ucharn(input, inWidth, inHeight, 3, uv.x * (inWidth - 1), uv.y * (inHeight - 1));
    int i = (y * outWidth + x) * 3;
    output[i] = convert_uchar_sat(c.x);
    output[i + 1] = convert_uchar_sat(c.y);
    output[i + 2] = convert_uchar_sat(c.z);
}
__kernel void kernel_mapImageNorm_ushort(__global const ushort* input, __global ushort* output,
                                         __global const float* map, __global const uchar* mask, int inWidth,
                                         int inHeight, int outWidth, int outHeight, int mapWidth, int mapHeight,
                                         int block) {
    int x = get_global_id(0);
    int y = get_global_id(1);
    if (x >= outWidth || y >= outHeight) return;
    float2 uv;
    if (maskedPosition(map, mask, outWidth, outHeight, mapWidth, mapHeight, block, x, y, &uv) <= 0) return;
    output[y * outWidth + x] =
        convert_ushort_sat(slerp00_ushort(input, inWidth, inHeight, uv.x * (inWidth - 1), uv.y * (inHeight - 1)));
}
)CLC";

// Leaves the creation and argument messages empty, which logLaunchError skips, so those two
// failures show only in the return code. The line is a parameter because __LINE__ written here
// would name this helper and not the caller.
opencl::LaunchSite runOnly(const char* function, int line, const char* ran) {
    return opencl::LaunchSite{llog::PastLastSlash(__FILE__), function, line, "", "", ran};
}

// Logs one error and hands back kTypeNotSupported, so a caller can refuse in a single return
// statement. The site's own messages stay empty because the text is passed separately.
int refuse(const char* function, int line, const std::string& text) {
    opencl::logLaunchError(runOnly(function, line, ""), text);
    return opencl::kTypeNotSupported;
}

// Checks only for two floats per entry and at least one entry. A view into a larger image passes
// here and is stopped later by launchKernel with kArgumentsNotSet.
bool wholeMap(const cv::UMat& map) { return map.type() == CV_32FC2 && !map.empty(); }

}  // namespace

// The map holds absolute source positions, so nothing is scaled: an entry of (10.5, 4) averages
// columns 10 and 11 of row 4.
int mapImage(const cv::UMat& input, cv::UMat& output, const cv::UMat& map) {
    const char* fn = "vel::opencl_vel::mapImage";
    // Printed before the type check, so refused calls show it too. The text has no newline, hence
    // the explicit flush to make it appear at once.
    std::printf("channels :%d", output.channels());
    std::fflush(stdout);
    // The kernel uses one channel count to index both images, so their types must match. It also
    // looks up the map by the output's row and column, so a map of another size would give wrong
    // entries or reads past its end.
    if (output.depth() != CV_8U || (output.channels() != 1 && output.channels() != 3) ||
        input.type() != output.type() || !wholeMap(map) || map.size() != output.size())
        return refuse(fn, __LINE__, "not supported mapImage type :" + std::to_string(opencl::typeCode(output)));
    // Arguments bind by position, so this list has to change together with the kernel's signature.
    // The two sizes after it set the range of work items, one per output pixel.
    return launchKernel(kRemapSource, "kernel_mapImage",
                        {KernelArgument::read(input), KernelArgument::write(output), KernelArgument::read(map),
                         KernelArgument::i(input.cols), KernelArgument::i(input.rows), KernelArgument::i(output.cols),
                         KernelArgument::i(output.rows), KernelArgument::i(output.channels())},
                        output.cols, output.rows, runOnly(fn, __LINE__, "Opencl Kernel Error :mapImage run error\n"));
}

// Fractions are scaled by the input size less one: 0.5 in a 1921-pixel-wide input reads column
// 960. With a 100-column map over a 400-column output, x 399 falls at map column 99.75, which
// takes a quarter of column 99 and three quarters of column 0.
int mapImageNorm(const cv::UMat& input, cv::UMat& output, const cv::UMat& map) {
    const char* fn = "vel::opencl_vel::mapImageNorm";
    // The map's size is left unchecked here on purpose of the stretching: the kernel receives
    // map.cols and map.rows and interpolates when they differ from the output's.
    if (output.depth() != CV_8U || (output.channels() != 1 && output.channels() != 2) ||
        input.type() != output.type() || !wholeMap(map))
        return refuse(fn, __LINE__, "not supported mapImageNorm type");
    return launchKernel(kRemapSource, "kernel_mapImageNorm",
                        {KernelArgument::read(input), KernelArgument::write(output), KernelArgument::read(map),
                         KernelArgument::i(input.cols), KernelArgument::i(input.rows), KernelArgument::i(output.cols),
                         KernelArgument::i(output.rows), KernelArgument::i(map.cols), KernelArgument::i(map.rows),
                         KernelArgument::i(output.channels())},
                        output.cols, output.rows, runOnly(fn, __LINE__, "Opencl Kernel Error :mapImage run error\n"));
}

// Blocks lie one after another in the map, each with as many entries as the mask. With a 200 x 100
// mask, block 1 starts at entry 20000, which is float 40000. When mask and output sizes differ,
// both mask and block are interpolated at the same position, and a mask value that truncates to 0
// leaves the pixel unwritten.
int mapMaskImageNorm(const cv::UMat& input, cv::UMat& output, const cv::UMat& map, const cv::UMat& mask,
                     int blockIndex) {
    const char* fn = "vel::opencl_vel::mapMaskImageNorm";
    const int type = opencl::typeCode(output);
    // There is one kernel for each of these two types, and each assumes input and output share the
    // element type.
    if ((type != CV_8UC3 && type != CV_16UC1) || input.type() != output.type())
        return refuse(fn, __LINE__, "not supported mapImageNorm type :" + std::to_string(type));
    // The mask is one block of the stacked map; a block beyond the map would be read past its end.
    const int blockArea = mask.cols * mask.rows;
    // An empty mask gives area 0 and is refused. For a 200 x 100 mask and a map of 40000 entries,
    // index 1 needs exactly 40000 and passes, while index 2 needs 60000 and is refused. Only the
    // total is compared; the kernel takes the block's width and height from the mask.
    if (mask.type() != CV_8UC1 || !wholeMap(map) || blockIndex < 0 || blockArea == 0 ||
        static_cast<size_t>(blockIndex + 1) * blockArea > map.total())
        return refuse(fn, __LINE__, "mask or block index does not fit the stacked map");
    // The type check above leaves just two cases, so anything that is not CV_8UC3 is CV_16UC1
    // here.
    const std::string kernel = type == CV_8UC3 ? "kernel_mapImageNorm_uchar3" : "kernel_mapImageNorm_ushort";
    // All three messages are filled in, so unlike the other remaps this one also logs a failed
    // kernel creation or argument. The macro records the line where it is expanded, so it has to
    // stay inside this function.
    const opencl::LaunchSite site = VEL_OCL_SITE(
        fn,
        "Opencl Kernel Error:" + kernel +
            (type == CV_8UC3 ? "  Create Kernel  error (empty)!" : "  Create Kernel  error(empty)!"),
        "Opencl Kernel Error:" + kernel + "  SetArg  error!", "Opencl Kernel Error :" + kernel + " Run error\n");
    // The mask's size is passed as the map size, because the kernel steps through the stacked map
    // in blocks of that size.
    return launchKernel(kRemapSource, kernel,
                        {KernelArgument::read(input), KernelArgument::write(output), KernelArgument::read(map),
                         KernelArgument::read(mask), KernelArgument::i(input.cols), KernelArgument::i(input.rows),
                         KernelArgument::i(output.cols), KernelArgument::i(output.rows), KernelArgument::i(mask.cols),
                         KernelArgument::i(mask.rows), KernelArgument::i(blockIndex)},
                        output.cols, output.rows, site);
}

// Block 0 starts at the map's first entry, so a plain map of the mask's size works here without
// stacking.
int mapMaskImageNorm(const cv::UMat& input, cv::UMat& output, const cv::UMat& map, const cv::UMat& mask) {
    return mapMaskImageNorm(input, output, map, mask, 0);
}

// Delegates to the template blender's helper and adds only a name and a launch site. A pixel where
// planes 0 and 2 are above 0 gets 1 + 4 = 5.
int getAlphaIndex(const cv::UMat& planes, cv::UMat& alphaIndex, int width, int height, int planeCount) {
    const char* fn = "vel::opencl_vel::getAlphaIndex";
    return opencl_template::detail::alphaIndex(
        planes, alphaIndex, width, height, planeCount, "getAlphaIndex",
        runOnly(fn, __LINE__, "Opencl Kernel Error :get AlphaIndex run error\n"));
}

// The rotation is handed over as a device image, so it must be non-empty, continuous and start its
// buffer, or the launch fails with kArgumentsNotSet. The previous map is replaced and not written
// into, so other holders of its buffer keep their values.
int getMapNorm(cv::UMat& map, float cx, float cy, float radius, int lensWidth, int lensHeight, int W, int H,
               int lensType, const cv::UMat& rotation, int windowX, int windowY, int windowWidth, int windowHeight,
               float shownFov) {
    const char* fn = "vel::opencl_vel::getMapNorm";
    const float fov = static_cast<float>(getLensFov(lensType));
    // Exactly 0 selects the lens type's own field of view. The scale below still uses fov, so
    // showing a narrower field does not change it.
    if (shownFov == 0.0f) shownFov = fov;
    // One zero dimension is enough to select the whole panorama, and the window's position is then
    // dropped as well.
    if (windowWidth == 0 || windowHeight == 0) {
        windowX = 0;
        windowY = 0;
        windowWidth = W;
        windowHeight = H;
    }
    // Converts the lens polynomial's value into pixels, taking radius as the distance reached at
    // half the lens's full field of view. If the polynomial gives 1.5 there and radius is 960,
    // ratio is 640.
    const float ratio = radius / lensPolynomialF(fov * 0.5f, lensType);
    // Entries the kernel leaves unwritten must read as 0, hence the fill. A fresh image is also
    // continuous with offset 0, as launchKernel demands.
    map = cv::UMat(windowHeight, windowWidth, CV_32FC2, cv::Scalar::all(0));
    // Work items cover only the window, while W and H still describe the full panorama that the
    // window is cut from.
    return launchKernel(opencl_template::lensMapSource(), "getMapNorm2",
                        {KernelArgument::write(map), KernelArgument::read(rotation), KernelArgument::f(cx),
                         KernelArgument::f(cy), KernelArgument::i(lensWidth), KernelArgument::i(lensHeight),
                         KernelArgument::f(ratio), KernelArgument::i(windowX), KernelArgument::i(windowY),
                         KernelArgument::i(windowWidth), KernelArgument::i(windowHeight), KernelArgument::i(W),
                         KernelArgument::i(H), KernelArgument::f(shownFov), KernelArgument::i(lensType)},
                        windowWidth, windowHeight,
                        runOnly(fn, __LINE__, "Opencl Kernel Error :getMapNorm run error\n"));
}

}  // namespace opencl_vel
}  // namespace vel
