/*
 * Runs the colour adjustment's pixel work on the device: OpenCL C sources held as strings, and
 * host functions that launch one kernel from them. The main path goes from alpha masks to masked
 * row means and on to gain ramps, while the remap kernels turn images between the panorama and the
 * rotated grid and add the radial weights. Arguments are listed in the order of the kernel's
 * parameters, so a change to one side must be made on the other. The kernels compute offsets as y
 * · width + x from the sizes passed in, so buffers must be continuous and agree in size.
 */
#include "ColorAdjustment/OpenclColorAdjustmentImpl.h"

#include <string>
#include <utility>

#include "OpenclLaunch.h"
#include "TemplateBlender/BlenderBase/OpenclTemplateMaps.h"

namespace vel {
namespace opencl_color_adjustment {

using opencl::KernelArgument;
using opencl::launchKernel;

namespace {

// Work items at or past width or height return without touching a buffer, so a launch range larger
// than the image stays within bounds. The kernels further down open with the same kind of test. A
// NaN alpha compares false and gives mask 0.
const char* const kMaskSource = R"CLC(
__kernel void kernel_getMaskFromAlpha(__global const float* alpha, __global uchar* mask, int width, int height) {
    int x = get_global_id(0);
    int y = get_global_id(1);
    if (x >= width || y >= height) return;
    mask[y * width + x] = alpha[y * width + x] > 0.0f ? 255 : 0;
}
)CLC";

// Masked means of the two lenses over a window of rows, for each sample type, and the two passes
// of one row's mean. One work item per row (column 0 of the launch); the window stops at the
// first and last row.
const char* const kMeanSource = R"CLC(
void kernel_meanImage_uchar3(__global const uchar* src1, __global const uchar* src2, __global const uchar* mask,
                             float* sum1, float* sum2, int sy, int ey, int threshold, int width, int height) {
    for (int c = 0; c < 3; ++c) {
        sum1[c] = 0.0f;
        sum2[c] = 0.0f;
    }
    int count = 0;
    for (int y = sy; y < ey; ++y) {
        for (int x = 0; x < width; ++x) {
            int i = y * width + x;
            if (mask[i] == 0) continue;
            int d = 0;
            for (int c = 0; c < 3; ++c) d = max(d, (int)abs((int)src1[i * 3 + c] - (int)src2[i * 3 + c]));
            if (d < threshold) {
                ++count;
                for (int c = 0; c < 3; ++c) {
                    sum1[c] += src1[i * 3 + c];
                    sum2[c] += src2[i * 3 + c];
                }
            }
        }
    }
    if (count > 0) {
        for (int c = 0; c < 3; ++c) {
            sum1[c] /= count;
            sum2[c] /= count;
        }
    }
}
void kernel_meanImage_ushort(__global const ushort* src1, __global const ushort* src2, __global const uchar* mask,
                             float* sum1, float* sum2, int sy, int ey, int threshold, int width, int height) {
    sum1[0] = 0.0f;
    sum2[0] = 0.0f;
    int count = 0;
    for (int y = sy; y < ey; ++y) {
        for (int x = 0; x < width; ++x) {
            int i = y * width + x;
            if (mask[i] == 0) continue;
            int d = (int)abs((int)src1[i] - (int)src2[i]);
            if (d < threshold) {
                ++count;
                sum1[0] += src1[i];
                sum2[0] += src2[i];
            }
        }
    }
    if (count > 0) {
        sum1[0] /= count;
        sum2[0] /= count;
    }
}
void meanRow_uchar3(__global const uchar* left, __global const uchar* right, __global const uchar* mask,
                    __global float* leftMean, __global float* rightMean, int sy, int ey, int width, int height) {
    float l[3], rr[3];
    kernel_meanImage_uchar3(left, right, mask, l, rr, sy, ey, 255, width, height);
    float m = 0.0f;
    for (int c = 0; c < 3; ++c) m = fmax(m, fabs(l[c] - rr[c]));
    kernel_meanImage_uchar3(left, right, mask, l, rr, sy, ey, (int)(m + 30.0f), width, height);
    for (int c = 0; c < 3; ++c) {
        leftMean[c] = l[c];
        rightMean[c] = rr[c];
    }
}
void meanRow_ushort(__global const ushort* left, __global const ushort* right, __global const uchar* mask,
                    __global float* leftMean, __global float* rightMean, int sy, int ey, int width, int height) {
    float l[1], rr[1];
    kernel_meanImage_ushort(left, right, mask, l, rr, sy, ey, 10000, width, height);
    int m = (int)fabs(l[0] - rr[0]);
    kernel_meanImage_ushort(left, right, mask, l, rr, sy, ey, m + 1000, width, height);
    leftMean[0] = l[0];
    leftMean[1] = 0.0f;
    leftMean[2] = 0.0f;
    rightMean[0] = rr[0];
    rightMean[1] = 0.0f;
    rightMean[2] = 0.0f;
}
)CLC";

// The mean kernel of one sample type $T, named after $N: row y's means over a window of a
// twentieth of the height around it, written into its row of the mean vectors.
const char* const kMeanKernelSource = R"CLC(
__kernel void kernel_getMean_$N(__global const $T* left, __global const $T* right, __global const uchar* mask,
                                __global float* leftMean, __global float* rightMean, int leftIndex, int rightIndex,
                                int width, int height, int leftWidth, int leftHeight) {
    int x = get_global_id(0);
    int y = get_global_id(1);
    if (x != 0 || y >= height) return;
    int r = height / 20;
    int sy = max(0, y - r / 2);
    int ey = min(height, y + r / 2);
    meanRow_$N(left, right, mask, leftMean + (y * leftWidth + rightIndex) * 3,
               rightMean + (y * leftWidth + leftIndex) * 3, sy, ey, width, height);
}
)CLC";

// The mean helpers and one mean kernel each for 8-bit BGR and 16-bit one-channel frames.
const std::string& meanSource() {
    // Built once, on the first call; initialisation of a local static is thread safe, and the
    // returned reference stays valid for the callers. The shared helpers come first because OpenCL
    // C needs meanRow_uchar3 and meanRow_ushort declared before the kernels that call them.
    static const std::string source = [] {
        std::string all = kMeanSource;
        // The element type is uchar and not uchar3 because an OpenCL three-component vector takes
        // the space of four elements, while the image packs three bytes per pixel. Only the kernel
        // and helper names carry the uchar3 suffix.
        for (const auto& [type, name] : {std::pair{"uchar", "uchar3"}, std::pair{"ushort", "ushort"}}) {
            std::string one = kMeanKernelSource;
            // Searching from the start again after each replacement ends because neither
            // replacement text contains a placeholder. The names produced here must match those
            // getMean() picks.
            for (size_t at = one.find("$T"); at != std::string::npos; at = one.find("$T")) one.replace(at, 2, type);
            for (size_t at = one.find("$N"); at != std::string::npos; at = one.find("$N")) one.replace(at, 2, name);
            all += one;
        }
        return all;
    }();
    return source;
}

// Both kernels compare each lens mean with the middle of the two and replace a middle that is not
// positive by 1, which avoids a division by zero. They smooth the means differently:
// kernel_getBGRAlphaVect drops rows outside the image and divides by the number it kept, so row 0
// averages 9 rows, while kernel_getBGRAlpha wraps around and can divide by a fixed 21. The wrap
// adds width only once, so width must be at least 10 for the index to stay non-negative.
const char* const kGainSource = R"CLC(
__kernel void kernel_getBGRAlphaVect(__global const float* leftMeans, __global const float* rightMeans,
                                     __global float* leftBGRAlpha, __global float* rightBGRAlpha, int leftIndex,
                                     int rightIndex, int sx0, int ex0, int sx1, int ex1, float addYaw, int size,
                                     int width, int height, int meanWidth, int meanHeight) {
    int gx = get_global_id(0);
    int y = get_global_id(1);
    if (gx != 0 || y >= height) return;
    float L[3] = {0.0f, 0.0f, 0.0f}, R[3] = {0.0f, 0.0f, 0.0f};
    int count = 0;
    for (int k = -8; k <= 8; ++k) {
        int yy = y + k;
        if (yy < 0 || yy >= height) continue;
        for (int c = 0; c < 3; ++c) {
            L[c] += leftMeans[(yy * meanWidth + rightIndex) * 3 + c];
            R[c] += rightMeans[(yy * meanWidth + leftIndex) * 3 + c];
        }
        ++count;
    }
    if (count == 0) return;
    float gain0[3], gain1[3];
    for (int c = 0; c < 3; ++c) {
        L[c] /= count;
        R[c] /= count;
        float median = (L[c] + R[c]) / 2.0f;
        if (!(median > 0.0f)) median = 1.0f;
        gain0[c] = L[c] / median;
        gain1[c] = R[c] / median;
    }
    for (int x = sx1; x >= ex1; --x) {
        float f = (x - sx1) * addYaw / (180.0f / size);
        int xx = x >= width ? x - width : x;
        for (int c = 0; c < 3; ++c) rightBGRAlpha[(y * width + xx) * 3 + c] = 1.0f + f * (1.0f - gain1[c]);
    }
    for (int x = sx0; x <= ex0; ++x) {
        float f = (x - sx0) * addYaw / (180.0f / size);
        int xx = x >= width ? x - width : x;
        for (int c = 0; c < 3; ++c) leftBGRAlpha[(y * width + xx) * 3 + c] = 1.0f + f * (gain0[c] - 1.0f);
    }
}
__kernel void kernel_getBGRAlpha(__global const float* leftMeans, __global const float* rightMeans,
                                 __global float* BGRAlpha, int topIndex, int bottomIndex, int width, int height,
                                 int meanWidth) {
    int x = get_global_id(0);
    int y = get_global_id(1);
    if (x >= width || y >= height) return;
    float L[3] = {0.0f, 0.0f, 0.0f}, R[3] = {0.0f, 0.0f, 0.0f};
    for (int k = -10; k <= 10; ++k) {
        int row = (x + k + width) % width;
        for (int c = 0; c < 3; ++c) {
            L[c] += leftMeans[row * meanWidth * 3 + c];
            R[c] += rightMeans[row * meanWidth * 3 + c];
        }
    }
    int top = max(0, y - height / 4);
    int bottom = max(0, height - 1 - y - height / 4);
    int ti = (y * width + x + topIndex * width * height) * 3;
    int bi = (y * width + x + bottomIndex * width * height) * 3;
    for (int c = 0; c < 3; ++c) {
        L[c] /= 21.0f;
        R[c] /= 21.0f;
        float median = (L[c] + R[c]) / 2.0f;
        if (!(median > 0.0f)) median = 1.0f;
        float g0 = 4.0f * (1.0f - L[c] / median) / (float)height;
        float g1 = 4.0f * (1.0f - R[c] / median) / (float)height;
        float t = 1.0f + top * g0;
        float b = 1.0f + bottom * g1;
        BGRAlpha[ti + c] = t < 0.0f ? 0.0f : t;
        BGRAlpha[bi + c] = b < 0.0f ? 0.0f : b;
    }
}
)CLC";

// After the template samplers (opencl_slerp_floatn, opencl_slerp_ucharn: columns wrap, rows clamp).
const char* const kRemapKernels = R"CLC(
__kernel void kernel_getRotMap(__global float* map, __global const float* sphereMap, __global const float* m,
                               int outWidth, int outHeight, int mapWidth, int mapHeight) {
    int x = get_global_id(0);
    int y = get_global_id(1);
    if (x >= outWidth || y >= outHeight) return;
    float4 d = opencl_slerp_floatn(sphereMap, mapWidth, mapHeight, 3, (float)x, (float)y);
    float r0 = m[0] * d.x + m[1] * d.y + m[2] * d.z;
    float r1 = m[3] * d.x + m[4] * d.y + m[5] * d.z;
    float r2 = m[6] * d.x + m[7] * d.y + m[8] * d.z;
    float n = sqrt(r0 * r0 + r1 * r1 + r2 * r2);
    r0 /= n;
    r1 /= n;
    r2 /= n;
    float twoPi = 2.0f * M_PI_F;
    float theta = acos(clamp(r2, -1.0f, 1.0f));
    float phi = fmod(atan2(r1, r0) + twoPi, twoPi);
    int i = (y * outWidth + x) * 2;
    map[i] = (twoPi - phi) / twoPi * mapWidth;
    map[i + 1] = theta / M_PI_F * (mapHeight - 1.0f);
}
__kernel void kernel_MulCompensate(__global float* bgrAlpha, __global const float* compensate, int outWidth,
                                   int outHeight) {
    int x = get_global_id(0);
    int y = get_global_id(1);
    if (x >= outWidth || y >= outHeight) return;
    int i = y * outWidth + x;
    float w = compensate[i];
    bgrAlpha[i * 3] *= w;
    bgrAlpha[i * 3 + 1] *= w;
    bgrAlpha[i * 3 + 2] *= w;
}
float2 mapPosition(__global const float* map, int x, int y, int outWidth, int outHeight, int mapWidth,
                   int mapHeight) {
    if (mapWidth == outWidth && mapHeight == outHeight) {
        int i = (y * mapWidth + x) * 2;
        return (float2)(map[i], map[i + 1]);
    }
    float4 p = opencl_slerp_floatn(map, mapWidth, mapHeight, 2, (float)(x * mapWidth) / outWidth,
                                   (float)(y * mapHeight) / outHeight);
    return p.xy;
}
__kernel void kernel_getImage_float(__global const float* in, __global float* out, __global const float* map,
                                    int inWidth, int inHeight, int cn, int outWidth, int outHeight, int mapWidth,
                                    int mapHeight) {
    int x = get_global_id(0);
    int y = get_global_id(1);
    if (x >= outWidth || y >= outHeight || cn < 1 || cn > 3) return;
    float2 uv = mapPosition(map, x, y, outWidth, outHeight, mapWidth, mapHeight);
    float4 c = opencl_slerp_floatn(in, inWidth, inHeight, cn, uv.x, uv.y);
    int i = (y * outWidth + x) * cn;
    out[i] = c.x;
    if (cn > 1) out[i + 1] = c.y;
    if (cn > 2) out[i + 2] = c.z;
}
__kernel void kernel_getImage_fromMask(__global const uchar* in, __global uchar* out, __global const float* map,
                                       __global const uchar* mask, int inWidth, int inHeight, int cn, int outWidth,
                                       int outHeight, int mapWidth, int mapHeight) {
    int x = get_global_id(0);
    int y = get_global_id(1);
    if (x >= outWidth || y >= outHeight || mask[y * outWidth + x] == 0 || cn < 1 || cn > 2) return;
    float2 uv = mapPosition(map, x, y, outWidth, outHeight, mapWidth, mapHeight);
    float4 c = opencl_slerp_ucharn(in, inWidth, inHeight, cn, uv.x * inWidth, uv.y * inHeight);
    int i = (y * outWidth + x) * cn;
    out[i] = convert_uchar_sat(c.x + 0.5f);
    if (cn > 1) out[i + 1] = convert_uchar_sat(c.y + 0.5f);
}
__kernel void kernel_setBGRAlphaCompensate(__global const float* fisheyeMap, __global float* left,
                                           __global float* right, int width, int height, int offsetWidth,
                                           int offsetHeight, float cx0, float cy0, float radius0, float cx1,
                                           float cy1, float radius1, float minRadius) {
    int x = get_global_id(0);
    int y = get_global_id(1);
    if (x >= width || y >= height) return;
    int i = y * width + x;
    int j = i + width * height;
    float2 p0 = (float2)(fisheyeMap[i * 2] * offsetWidth, fisheyeMap[i * 2 + 1] * offsetHeight);
    float2 p1 = (float2)(fisheyeMap[j * 2] * offsetWidth, fisheyeMap[j * 2 + 1] * offsetHeight);
    float q0 = length(p0 - (float2)(cx0, cy0)) / radius0;
    float q1 = length(p1 - (float2)(cx1, cy1)) / radius1;
    if (q0 > minRadius) left[i] += (q0 - minRadius) * 1.0f;
    if (q1 > minRadius) right[i] += (q1 - minRadius) * 1.0f;
}
)CLC";

// The sampler source has to stand in front, since the remap kernels call opencl_slerp_floatn and
// opencl_slerp_ucharn and OpenCL C needs them declared first. The text is joined once and then
// shared by all the launches that use a remap kernel.
const std::string& remapSource() {
    static const std::string text = opencl_template::templateSamplerSource() + kRemapKernels;
    return text;
}

// Bundles where a launch was made with its three error texts: for creating the kernel, setting its
// arguments and running it. The line is a parameter because __LINE__ written in here would give
// this function's own line instead of the caller's.
opencl::LaunchSite site(const char* function, int line, const std::string& kernel) {
    return opencl::LaunchSite{llog::PastLastSlash(__FILE__),
                              function,
                              line,
                              "Opencl Kernel Error:" + kernel + "  Create Kernel  error !",
                              "Opencl Kernel Error:" + kernel + "  SetArg  error!",
                              "Opencl Kernel Error :" + kernel + " Run error\n"};
}

}  // namespace

// The alpha's size sets both the launch range and the row stride for the two buffers, so the mask
// must be 8-bit, one-channel and exactly as large as the alpha.
int getMaskFromAlpha(const cv::UMat& alpha, cv::UMat& mask) {
    return launchKernel(kMaskSource, "kernel_getMaskFromAlpha",
                        {KernelArgument::read(alpha), KernelArgument::write(mask), KernelArgument::i(alpha.cols),
                         KernelArgument::i(alpha.rows)},
                        alpha.cols, alpha.rows,
                        site("vel::opencl_color_adjustment::getMaskFromAlpha", __LINE__, "kernel_getMaskFromAlpha"));
}

// Each row runs two passes over a half-open window. With 1024 rows, height / 20 is 51 and half of
// it 25, so row 100 averages rows 75 to 124; below 40 rows the window is empty. The first pass
// finds the largest channel gap between the means, the second keeps only pairs closer than that
// gap plus the margin. With 8-bit means 100 and 110 the limit is 40, so a pair 90 / 135 drops out.
// If no pair counts, the means are 0. For 16-bit images only channel 0 carries a mean; the other
// two are written as 0.
int getMean(const cv::UMat& left, const cv::UMat& right, const cv::UMat& mask, cv::UMat& leftMean, cv::UMat& rightMean,
            int leftIndex, int rightIndex) {
    const char* fn = "vel::opencl_color_adjustment::getMean";
    const int type = opencl::typeCode(left);
    // This test must come before the kernel is chosen, because the choice below treats whatever is
    // not CV_8UC3 as 16-bit.
    if (type != CV_8UC3 && type != CV_16UC1) {
        opencl::logLaunchError(opencl::LaunchSite{llog::PastLastSlash(__FILE__), fn, __LINE__, "", "", ""},
                               "Not Support getMean type :" + std::to_string(type));
        return opencl::kTypeNotSupported;
    }
    // The kernel reads right and the mask at left's size, and writes rows of the mean vectors.
    if (right.type() != left.type() || right.size() != left.size() || mask.type() != CV_8UC1 ||
        mask.size() != left.size() || leftMean.type() != CV_32FC3 || rightMean.type() != CV_32FC3 ||
        leftMean.rows < left.rows || rightMean.rows < left.rows || leftIndex < 0 || rightIndex < 0 ||
        rightIndex >= leftMean.cols || leftIndex >= leftMean.cols || rightMean.cols != leftMean.cols) {
        // Nothing is launched on a mismatch, since the kernel itself checks none of this and would
        // index past a smaller buffer. The mean vectors need equal column counts because the
        // kernel strides both by leftMean's width. They may have more rows than the images; the
        // extra rows are not written.
        opencl::logLaunchError(opencl::LaunchSite{llog::PastLastSlash(__FILE__), fn, __LINE__, "", "", ""},
                               "getMean: images, mask and mean vectors do not fit together");
        return opencl::kArgumentsNotSet;
    }
    const std::string kernel = type == CV_8UC3 ? "kernel_getMean_uchar3" : "kernel_getMean_ushort";
    // The range is one column wide: a work item handles a whole row's window by itself, and those
    // with x other than 0 return. With a wider range they would add nothing.
    return launchKernel(meanSource(), kernel,
                        {KernelArgument::read(left), KernelArgument::read(right), KernelArgument::read(mask),
                         KernelArgument::write(leftMean), KernelArgument::write(rightMean),
                         KernelArgument::i(leftIndex), KernelArgument::i(rightIndex), KernelArgument::i(left.cols),
                         KernelArgument::i(left.rows), KernelArgument::i(leftMean.cols),
                         KernelArgument::i(leftMean.rows)},
                        1, left.rows, site(fn, __LINE__, kernel));
}

// Suits mean vectors of a single column, where 0 is the only index that passes getMean()'s check.
int openclGetMean(const cv::UMat& left, const cv::UMat& right, const cv::UMat& mask, cv::UMat& leftMean,
                  cv::UMat& rightMean) {
    return getMean(left, right, mask, leftMean, rightMean, 0, 0);
}

// One work item fills a whole output row, looping over the columns itself. Left gains start at 1
// in column sx0 and move away from it up to ex0; right gains start at 1 in column sx1 and run
// backwards to ex1. The slope per column is addYaw · size / 180, so size must not be 0. A column
// at or beyond the width has the width subtracted once, so columns must be non-negative and below
// twice the width.
int getBGRAlphaVect(const cv::UMat& leftMeans, const cv::UMat& rightMeans, cv::UMat& leftBGRAlpha,
                    cv::UMat& rightBGRAlpha, int leftIndex, int rightIndex, int sx0, int ex0, int sx1, int ex1,
                    float addYaw, int size) {
    // The means are read with the indices crossed, left at rightIndex and right at leftIndex,
    // which are the columns getMean() wrote them to. Both vectors are strided by leftMeans' width
    // and must share it. The launch and the strides of both outputs come from leftBGRAlpha, so
    // rightBGRAlpha needs the same size.
    return launchKernel(
        kGainSource, "kernel_getBGRAlphaVect",
        {KernelArgument::read(leftMeans), KernelArgument::read(rightMeans), KernelArgument::write(leftBGRAlpha),
         KernelArgument::write(rightBGRAlpha), KernelArgument::i(leftIndex), KernelArgument::i(rightIndex),
         KernelArgument::i(sx0), KernelArgument::i(ex0), KernelArgument::i(sx1), KernelArgument::i(ex1),
         KernelArgument::f(addYaw), KernelArgument::i(size), KernelArgument::i(leftBGRAlpha.cols),
         KernelArgument::i(leftBGRAlpha.rows), KernelArgument::i(leftMeans.cols), KernelArgument::i(leftMeans.rows)},
        1, leftBGRAlpha.rows,
        site("vel::opencl_color_adjustment::getBGRAlphaVect", __LINE__, "kernel_getBGRAlphaVect"));
}

// Each column x gets its own pair of ramps from the means around row x. With means 90 and 110 the
// middle is 100, so lens 0 heads for 1.1 and lens 1 for 0.9, and both colours come to 99. For
// height 512, lens 0 stays at 1 up to row 128, has 1 + 128 · 4 · 0.1 / 512 = 1.1 at row 256 and
// goes on rising below it. Lens 1 mirrors this from the last row upwards and has 0.9 at row 255. A
// ramp that would fall below 0 is held at 0.
int getBGRAlpha(const cv::UMat& leftMeans, const cv::UMat& rightMeans, cv::UMat& bgrAlpha, int topIndex,
                int bottomIndex, int width, int height) {
    // Width and height describe one band, not the stack: a work item writes its pixel in both
    // bands, the second one found by skipping bottomIndex · width · height pixels. The stack must
    // therefore be width columns wide and reach past the higher of the two bands. Means are taken
    // from column 0 and need at least width rows.
    return launchKernel(kGainSource, "kernel_getBGRAlpha",
                        {KernelArgument::read(leftMeans), KernelArgument::read(rightMeans),
                         KernelArgument::write(bgrAlpha), KernelArgument::i(topIndex), KernelArgument::i(bottomIndex),
                         KernelArgument::i(width), KernelArgument::i(height), KernelArgument::i(leftMeans.cols)},
                        width, height,
                        site("vel::opencl_color_adjustment::getBGRAlpha", __LINE__, "kernel_getBGRAlpha"));
}

// Not repeatable without effect: a second call applies the weights again, so the gains have to be
// rebuilt first, as the per-frame update does. The weights are one float per pixel and are indexed
// with the stride of bgrAlpha, so both need the same size.
int openclMulCompensate(cv::UMat& bgrAlpha, cv::UMat compensate) {
    return launchKernel(remapSource(), "kernel_MulCompensate",
                        {KernelArgument::readWrite(bgrAlpha), KernelArgument::read(compensate),
                         KernelArgument::i(bgrAlpha.cols), KernelArgument::i(bgrAlpha.rows)},
                        bgrAlpha.cols, bgrAlpha.rows,
                        site("vel::opencl_color_adjustment::openclMulCompensate", __LINE__, "kernel_MulCompensate"));
}

// Reads the direction stored at each pixel, turns it, normalises it and converts it back to a
// pixel position. For a 1024 × 512 sphere map, the turned direction (−1, 0, 0) has phi = π and
// theta = π / 2, giving column 512 and row 255.5. A phi of 0 gives column 1024, one past the last,
// which the sampler wraps to the first. The clamp before acos matters because rounding can push a
// unit vector's component just above 1, which would give NaN.
int openclGetRotMap(cv::UMat& map, cv::UMat sphereMap, const cv::UMat& rotation) {
    // The sphere map is sampled at the output's own pixel coordinates, so map should have its
    // size. It is read as three floats per pixel and map is written as two. A direction of zero
    // length cannot be normalised.
    return launchKernel(remapSource(), "kernel_getRotMap",
                        {KernelArgument::readWrite(map), KernelArgument::read(sphereMap),
                         KernelArgument::read(rotation), KernelArgument::i(map.cols), KernelArgument::i(map.rows),
                         KernelArgument::i(sphereMap.cols), KernelArgument::i(sphereMap.rows)},
                        map.cols, map.rows,
                        site("vel::opencl_color_adjustment::openclGetRotMap", __LINE__, "kernel_getRotMap"));
}

// Positions in the map are pixels of the input, not fractions, so a map built from a 1024 × 512
// sphere map suits inputs of that size. When map and output differ in size the map itself is
// interpolated: with a 2048-wide output and a 1024-wide map, output column 100 reads map column
// 50. The kernel treats the data as float and takes the channel count from the input, so the
// output needs the same type. With more than 3 channels nothing is written.
int openclGetImage(const cv::UMat& in, cv::UMat& out, const cv::UMat& map) {
    return launchKernel(
        remapSource(), "kernel_getImage_float",
        {KernelArgument::read(in), KernelArgument::write(out), KernelArgument::read(map), KernelArgument::i(in.cols),
         KernelArgument::i(in.rows), KernelArgument::i(in.channels()), KernelArgument::i(out.cols),
         KernelArgument::i(out.rows), KernelArgument::i(map.cols), KernelArgument::i(map.rows)},
        out.cols, out.rows, site("vel::opencl_color_adjustment::openclGetImage", __LINE__, "kernel_getImage_float"));
}

// Here the map holds fractions, which the kernel scales by the input's width and height: 0.25 on a
// 1920-wide input is column 480. Adding 0.5 before the saturating conversion rounds to the nearest
// value, so 127.6 becomes 128 and 255.2 stays 255.
int openclGetImage(const cv::UMat& in, cv::UMat& out, const cv::UMat& map, const cv::UMat& mask) {
    // The output is passed as read-write because pixels with mask 0 are skipped and must keep what
    // the caller put there. The mask is indexed with the output's width, so it needs the output's
    // size.
    return launchKernel(remapSource(), "kernel_getImage_fromMask",
                        {KernelArgument::read(in), KernelArgument::readWrite(out), KernelArgument::read(map),
                         KernelArgument::read(mask), KernelArgument::i(in.cols), KernelArgument::i(in.rows),
                         KernelArgument::i(in.channels()), KernelArgument::i(out.cols), KernelArgument::i(out.rows),
                         KernelArgument::i(map.cols), KernelArgument::i(map.rows)},
                        out.cols, out.rows,
                        site("vel::opencl_color_adjustment::openclGetImage", __LINE__, "kernel_getImage_fromMask"));
}

int openclBGRAlphaCompensate(cv::UMat fisheyeMap, cv::UMat& left, cv::UMat& right, int offsetWidth, int offsetHeight,
                             float cx0, float cy0, float radius0, float cx1, float cy1, float radius1,
                             float minRadius) {
    // Both weight images are read-write because the kernel adds to them; the caller has to fill
    // them first. Lens 1's map entry is found width · height pixels after lens 0's, so the map
    // must hold two blocks of left's size, one above the other.
    return launchKernel(
        remapSource(), "kernel_setBGRAlphaCompensate",
        {KernelArgument::read(fisheyeMap), KernelArgument::readWrite(left), KernelArgument::readWrite(right),
         KernelArgument::i(left.cols), KernelArgument::i(left.rows), KernelArgument::i(offsetWidth),
         KernelArgument::i(offsetHeight), KernelArgument::f(cx0), KernelArgument::f(cy0), KernelArgument::f(radius0),
         KernelArgument::f(cx1), KernelArgument::f(cy1), KernelArgument::f(radius1), KernelArgument::f(minRadius)},
        left.cols, left.rows,
        site("vel::opencl_color_adjustment::openclBGRAlphaCompensate", __LINE__, "kernel_setBGRAlphaCompensate"));
}

}  // namespace opencl_color_adjustment
}  // namespace vel
