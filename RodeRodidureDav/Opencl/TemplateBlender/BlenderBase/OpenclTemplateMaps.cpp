/*
 * Builds on the OpenCL device the per-pixel tables of a panorama blender: unit directions, lens
 * maps, alphas, an alpha index and a fade mask. The kernels are program text held in strings, and
 * the builders return the code of the launch that runs them. The sphere map has to exist first,
 * since the lens map, the left alpha and the VR180 mask read directions from it; the alpha index
 * follows the alphas, and the flips edit a finished map in place. Kernels index pixels as y *
 * width + x without a row step, so their buffers need rows without padding.
 */
#include "TemplateBlender/BlenderBase/OpenclTemplateMaps.h"

#include <cstdio>
#include <vector>

#include "OpenclLaunch.h"
#include "calibration/LensModel.h"
#include "marker_stitcher/SphereGeometry.h"

namespace vel {
namespace opencl_template {

using opencl::deviceMatrix;
using opencl::KernelArgument;
using opencl::launchKernel;

namespace {

// Theta runs from 0 at row 0 to pi at the last row, hence the division by height - 1, which needs
// at least two rows. Phi falls from 2 pi as x grows and is divided by the full width, so a column
// after the last would repeat column 0. In a 4 × 3 map, pixel (1, 1) gets theta = pi / 2 and phi =
// 3 pi / 2, the direction (0, -1, 0).
const char* const kSphereMapSource = R"CLC(
__kernel void getSphereMap(__global float* sphere, int width, int height) {
    int x = get_global_id(0);
    int y = get_global_id(1);
    if (x >= width || y >= height) return;
    float theta = y * M_PI_F / (height - 1.0f);
    float phi = 2.0f * M_PI_F - x * 2.0f * M_PI_F / width;
    int i = (y * width + x) * 3;
    sphere[i] = sin(theta) * cos(phi);
    sphere[i + 1] = sin(theta) * sin(phi);
    sphere[i + 2] = cos(theta);
}
)CLC";

// The lens-map kernels after the generated coefficient table.
const char* const kLensMapKernels = R"CLC(
void cl_getCoeff(float* c, int lensType) {
    int id = lensType & 255;
    for (int k = 0; k < 5; ++k) c[k] = cl_lensTable[id * 5 + k];
}
float cl_fov2Radius(float theta, int lensType) {
    float c[5];
    cl_getCoeff(c, lensType);
    float t2 = theta * theta;
    float t3 = t2 * theta;
    float t4 = t3 * theta;
    float sum = c[1] * theta + c[0];
    sum += c[2] * t2;
    sum += c[3] * t3;
    sum += c[4] * t4;
    return sum;
}
__kernel void getMapNorm(__global float* map, __global const float* sphere, __global const float* rot, int W, int H,
                         float cx, float cy, int srcWidth, int srcHeight, float ratio, float fov, int lensType) {
    int x = get_global_id(0);
    int y = get_global_id(1);
    if (x >= W || y >= H) return;
    int i = y * W + x;
    float sx = sphere[i * 3], sy = sphere[i * 3 + 1], sz = sphere[i * 3 + 2];
    float px = rot[0] * sx + rot[1] * sy + rot[2] * sz;
    float py = rot[3] * sx + rot[4] * sy + rot[5] * sz;
    float pz = rot[6] * sx + rot[7] * sy + rot[8] * sz;
    float n = sqrt(px * px + py * py + pz * pz);
    px /= n;
    py /= n;
    pz /= n;
    float theta = acos(clamp(pz, -1.0f, 1.0f)) * 180.0f / M_PI_F;
    float u = 0.0f, v = 0.0f;
    if (theta >= 0.0f && theta <= fov * 0.5f) {
        float phi = atan2(py, px);
        float r = ratio * cl_fov2Radius(theta, lensType);
        u = (r * cos(phi) + cx) / srcWidth;
        v = (r * sin(phi) + cy) / srcHeight;
        u = clamp(u, 0.0f, (srcWidth - 1.0f) / srcWidth);
        v = clamp(v, 0.0f, (srcHeight - 1.0f) / srcHeight);
    }
    map[i * 2] = u;
    map[i * 2 + 1] = v;
}
__kernel void getMapNorm2(__global float* map, __global const float* rot, float cx, float cy, int srcWidth,
                          int srcHeight, float ratio, int winX, int winY, int winWidth, int winHeight, int W, int H,
                          float fov, int lensType) {
    int x = get_global_id(0);
    int y = get_global_id(1);
    if (x >= winWidth || y >= winHeight) return;
    float X = x + winX;
    float Y = y + winY;
    float theta1 = Y * M_PI_F / H;
    float phi1 = 2.0f * M_PI_F - X * 2.0f * M_PI_F / W;
    float sx = sin(theta1) * cos(phi1), sy = sin(theta1) * sin(phi1), sz = cos(theta1);
    float px = rot[0] * sx + rot[1] * sy + rot[2] * sz;
    float py = rot[3] * sx + rot[4] * sy + rot[5] * sz;
    float pz = rot[6] * sx + rot[7] * sy + rot[8] * sz;
    float n = sqrt(px * px + py * py + pz * pz);
    float theta2 = acos(clamp(pz / n, -1.0f, 1.0f)) * 180.0f / M_PI_F;
    if (!(theta2 >= 0.0f && theta2 <= fov * 0.5f)) return;
    float phi2 = atan2(py / n, px / n);
    float r = ratio * cl_fov2Radius(theta2, lensType);
    float u = (r * cos(phi2) + cx) / srcWidth;
    float v = (r * sin(phi2) + cy) / srcHeight;
    int i = (y * winWidth + x) * 2;
    if (u >= 0.0f && u < 1.0f && v >= 0.0f && v < 1.0f) {
        map[i] = u;
        map[i + 1] = v;
    } else {
        map[i] = 0.0f;
        map[i + 1] = 0.0f;
    }
}
)CLC";

// The longitude, shifted by a, picks rot0 for 180 to 360 degrees and rot1 below 180; t is then the
// angle to the negative x axis of that rotated frame. Below the horizon the half width beta goes
// linearly from b to m at the nadir: b = 10, m = 4 and sz = -0.5 give beta = 7, so t = 90 yields 1
// - 7 / 14 = 0.5. With beta = 0 the first case takes every t up to 90, so the ramp never divides
// by zero. Pixels beyond 90 + beta are not written and keep what alpha held before.
const char* const kLeftAlphaSource = R"CLC(
__kernel void kernel_getLeftSphereAlpha(__global float* alpha, __global const float* sphere,
                                        __global const float* rot0, __global const float* rot1, int width,
                                        int height, float b, float m, float a) {
    int x = get_global_id(0);
    int y = get_global_id(1);
    if (x >= width || y >= height) return;
    int i = y * width + x;
    float sx = sphere[i * 3], sy = sphere[i * 3 + 1], sz = sphere[i * 3 + 2];
    float phi1 = fmod(atan2(sy, sx) * 180.0f / M_PI_F + 360.0f + a, 360.0f);
    float beta = b;
    if (sz < 0.0f) beta = b + (b - m) * sz;
    if (phi1 >= 180.0f && phi1 <= 360.0f) {
        float d = -(rot0[0] * sx + rot0[1] * sy + rot0[2] * sz);
        float t = acos(clamp(d, -1.0f, 1.0f)) * 180.0f / M_PI_F;
        if (t >= 0.0f && t <= 90.0f + beta)
            alpha[i] = t <= 90.0f - beta ? 1.0f : 1.0f - (t - (90.0f - beta)) / (2.0f * beta);
    } else if (phi1 >= 0.0f && phi1 < 180.0f) {
        float d = -(rot1[0] * sx + rot1[1] * sy + rot1[2] * sz);
        float t = acos(clamp(d, -1.0f, 1.0f)) * 180.0f / M_PI_F;
        if (t >= 0.0f && t <= 90.0f + beta)
            alpha[i] = t <= 90.0f - beta ? 1.0f : 1.0f - (t - (90.0f - beta)) / (2.0f * beta);
    }
}
)CLC";

// After the template samplers.
const char* const kVR180Kernel = R"CLC(
float kernel_gamma(float t) {
    float g = t <= 0.5f ? 0.5f * pow(2.0f * t, 2.5f) : 1.0f - 0.5f * pow(2.0f * (1.0f - t), 2.5f);
    return pow(g, 1.0f);
}
__kernel void kernel_getVR180MaskAlpha(__global float* mask, __global const float* sphere, int mapWidth,
                                       int mapHeight) {
    int x = get_global_id(0);
    int y = get_global_id(1);
    if (!(x > mapWidth / 4 && x < mapWidth * 3 / 4) || y >= mapHeight) return;
    float4 s = opencl_slerp_floatn(sphere, mapWidth, mapHeight, 3, x, y);
    float angle = acos(clamp(-s.x, -1.0f, 1.0f)) * 2.0f / M_PI_F;
    float d = angle <= 0.8f ? 1.0f : 1.0f - (angle - 0.8f) / (1.0f - 0.8f);
    mask[y * mapWidth + x] = kernel_gamma(clamp(d, 0.0f, 1.0f));
}
)CLC";

// Mirrors u within the left half of a side-by-side frame, so 0.1 becomes 0.4. The result stays in
// 0 to 0.5 just for u in that same range. Entries of 0 are not treated apart: they become 0.5.
const char* const kFlipLeftSource = R"CLC(
__kernel void kernel_flipLeftMap(__global float* map, int width, int height) {
    int x = get_global_id(0);
    int y = get_global_id(1);
    if (x >= width || y >= height) return;
    int i = (y * width + x) * 2;
    map[i] = 0.5f - map[i];
}
)CLC";

// The + 1 selects v, the second float of the pair, and leaves u alone. A v of 0.25 becomes 0.75,
// and 0 becomes 1.
const char* const kFlipTopBottomSource = R"CLC(
__kernel void kernel_flipMapTopBottom(__global float* map, int width, int height) {
    int x = get_global_id(0);
    int y = get_global_id(1);
    if (x >= width || y >= height) return;
    int i = (y * width + x) * 2 + 1;
    map[i] = 1.0f - map[i];
}
)CLC";

// The bilinear samplers of the template kernels: columns wrap, rows are clamped to the last row.
const char* const kTapSource = R"CLC(
void tb_tap(int width, int height, float x, float y, int* at, float* w) {
    if (!isfinite(x)) x = 0.0f;
    if (!isfinite(y)) y = 0.0f;
    if (x < 0.0f) x = fmod(x, (float)width) + width;
    if (x >= width) x = fmod(x, (float)width);
    if (y < 0.0f) y = 0.0f;
    if (y >= height - 1) y = height - 1;
    int ix = (int)x, iy = (int)y;
    int nx = ix + 1;
    if (nx >= width) nx -= width;
    int ny = min(iy + 1, height - 1);
    float rX = 1.0f - x + ix, rY = 1.0f - y + iy;
    w[0] = rX * rY;
    w[1] = rY - w[0];
    w[2] = rX - w[0];
    w[3] = 1.0f - rX - rY + w[0];
    at[0] = iy * width + ix;
    at[1] = iy * width + nx;
    at[2] = ny * width + ix;
    at[3] = ny * width + nx;
}
uchar getImageIndex(__global const uchar* index, int width, int height, float x, float y) {
    int at[4];
    float w[4];
    tb_tap(width, height, x, y, at, w);
    return index[at[0]] | index[at[1]] | index[at[2]] | index[at[3]];
}
)CLC";

// One sampler per sample type $T, named $N, and its form $N_at reading at a tap made before.
const char* const kSamplerSource = R"CLC(
float4 $N_at(__global const $T* img, int channels, const int* at, const float* w) {
    __global const $T* p0 = img + at[0] * channels;
    __global const $T* p1 = img + at[1] * channels;
    __global const $T* p2 = img + at[2] * channels;
    __global const $T* p3 = img + at[3] * channels;
    float4 r = (float4)(0.0f, 0.0f, 0.0f, 0.0f);
    if (channels == 1) {
        r.x = p0[0] * w[0] + p1[0] * w[1] + p2[0] * w[2] + p3[0] * w[3];
    } else if (channels == 2) {
        r.xy = convert_float2(vload2(0, p0)) * w[0] + convert_float2(vload2(0, p1)) * w[1] +
               convert_float2(vload2(0, p2)) * w[2] + convert_float2(vload2(0, p3)) * w[3];
    } else if (channels == 3) {
        r.xyz = convert_float3(vload3(0, p0)) * w[0] + convert_float3(vload3(0, p1)) * w[1] +
                convert_float3(vload3(0, p2)) * w[2] + convert_float3(vload3(0, p3)) * w[3];
    } else if (channels == 4) {
        r = convert_float4(vload4(0, p0)) * w[0] + convert_float4(vload4(0, p1)) * w[1] +
            convert_float4(vload4(0, p2)) * w[2] + convert_float4(vload4(0, p3)) * w[3];
    }
    return r;
}
float4 $N(__global const $T* img, int width, int height, int channels, float x, float y) {
    int at[4];
    float w[4];
    tb_tap(width, height, x, y, at, w);
    return $N_at(img, channels, at, w);
}
)CLC";

}  // namespace

const std::string& templateSamplerSource() {
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid and later calls cost no string work.
    static const std::string text = [] {
        std::string s = kTapSource;
        const char* const samplers[][2] = {
            {"float", "opencl_slerp_floatn"}, {"uchar", "opencl_slerp_ucharn"}, {"ushort", "opencl_slerpUshort_00"}};
        for (const auto& sampler : samplers) {
            std::string one = kSamplerSource;
            // The search restarts from the beginning after each replacement, which ends because no
            // inserted type name contains the marker.
            for (size_t at = one.find("$T"); at != std::string::npos; at = one.find("$T"))
                one.replace(at, 2, sampler[0]);
            // This also names the tap-based form, since $N_at becomes the sampler's name followed
            // by _at.
            for (size_t at = one.find("$N"); at != std::string::npos; at = one.find("$N"))
                one.replace(at, 2, sampler[1]);
            s += one;
        }
        return s;
    }();
    return text;
}

// Puts the generated coefficient table in front of the two lens-map kernels, which look up their
// row by the low byte of the lens type: code 269 reads row 13. getMapNorm writes 0, 0 for
// directions outside the field of view, while getMapNorm2, which computes directions itself for a
// window of the panorama, leaves those entries untouched.
const std::string& lensMapSource() {
    static const std::string text = [] {
        // Every low byte of a lens-type code gets its row, so the kernel reads exactly the
        // coefficients (narrowed to float) that the host's polynomial uses.
        std::string table = "__constant float cl_lensTable[256 * 5] = {";
        std::vector<double> c;
        char number[32];
        for (int id = 0; id < 256; ++id) {
            getDistortionCoeffs(c, id);
            // The kernel steps through the table five values at a time, so a shorter list is
            // padded with zeros and a longer one cut; any other count would shift all later rows.
            c.resize(5, 0.0);
            for (int k = 0; k < 5; ++k) {
                // Ten significant digits are enough to get the same float back from the text, and
                // the f suffix keeps the literal in single precision.
                std::snprintf(number, sizeof number, "%.9ef,", static_cast<double>(static_cast<float>(c[k])));
                table += number;
            }
        }
        // The comma left after the last number is allowed in a C initialiser.
        table += "};\n";
        return table + kLensMapKernels;
    }();
    return text;
}

// The size is taken from the image itself, so the caller has to allocate it before the call.
int getSphereMap(cv::UMat& sphereMap) {
    return launchKernel(
        kSphereMapSource, "getSphereMap",
        {KernelArgument::write(sphereMap), KernelArgument::i(sphereMap.cols), KernelArgument::i(sphereMap.rows)},
        sphereMap.cols, sphereMap.rows,
        VEL_OCL_SITE("vel::opencl_template::getSphereMap", "Opencl Kernel Error:getSphereMap  Create Kernel  error!",
                     "Opencl Kernel Error:getSphereMap  set arg  error!",
                     "Opencl Kernel Error :getSphereMap run error\n"));
}

// Each direction is turned by the nine row-major floats of the rotation, and its angle to the z
// axis becomes a radius through the lens polynomial. The point around the centre is divided by the
// image size and clamped to the last pixel, so u stays at or below (imageWidth - 1) / imageWidth.
// The sphere map has to be W × H, because it is read with the same index as the map.
int ocl_getMap(cv::UMat& map, const cv::UMat& sphereMap, float centreX, float centreY, float radius, int lensType,
               int imageWidth, int imageHeight, int W, int H, const cv::UMat& rotation) {
    const float fov = static_cast<float>(getLensFov(lensType));
    // Scales the polynomial so that the edge of the field of view falls on the given radius: if it
    // yields 800 at half the field of view and the radius is 1200, the ratio is 1.5 and applies to
    // every angle.
    const float ratio = radius / lensPolynomialF(fov * 0.5f, lensType);
    return launchKernel(
        lensMapSource(), "getMapNorm",
        {KernelArgument::write(map), KernelArgument::read(sphereMap), KernelArgument::read(rotation),
         KernelArgument::i(W), KernelArgument::i(H), KernelArgument::f(centreX), KernelArgument::f(centreY),
         KernelArgument::i(imageWidth), KernelArgument::i(imageHeight), KernelArgument::f(ratio),
         KernelArgument::f(fov), KernelArgument::i(lensType)},
        W, H,
        VEL_OCL_SITE("vel::opencl_template::ocl_getMap", "Opencl Kernel Error:getMap Create Kernel  error!",
                     "Opencl Kernel Error:getMap  SetArg  error!", "Opencl Kernel Error :getMap Run error\n"));
}

// Turns lens count and sector into two rotations, one for each side of the lens, and lets the
// kernel choose between them by longitude. The kernel skips pixels outside the lens, so alpha
// should hold 0 there before the call. It takes its size from alpha, which has to match the sphere
// map.
int getLeftSphereAlpha(cv::UMat& alpha, const cv::UMat& sphereMap, float blendAngle, float minBlendAngle, int lensType,
                       int lensCount, int sector) {
    const float b = blendAngle * 0.5f;
    const bool narrowNadir =
        lensType == 13 || lensType == 17 || lensType == 19 || lensType == 24 || lensType == 27 || lensType == 29;
    // With m equal to b the kernel's correction below the horizon vanishes and the ramp keeps one
    // width everywhere.
    const float m = narrowNadir ? minBlendAngle * 0.5f : b;
    // Angle between neighbouring lenses in degrees; the sector counts in these steps, and
    // lensCount has to be at least 1.
    const float f = 360.0f / static_cast<float>(lensCount);
    const float a = static_cast<float>(sector) * f;
    // How far each edge moves in from a half circle. Two lenses give f = 180 and g = 0, so both
    // rotations agree; three lenses in sector 1 give f = 120, a = 120 and g = 30, so the rotations
    // are 150 and 90 degrees.
    const float g = (180.0f - f) * 0.5f;
    float r0[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    float r1[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    rotateMatZd(g + a, r0);
    rotateMatZd(a - g, r1);
    const cv::UMat rot0 = deviceMatrix(r0), rot1 = deviceMatrix(r1);
    return launchKernel(kLeftAlphaSource, "kernel_getLeftSphereAlpha",
                        {KernelArgument::write(alpha), KernelArgument::read(sphereMap), KernelArgument::read(rot0),
                         KernelArgument::read(rot1), KernelArgument::i(alpha.cols), KernelArgument::i(alpha.rows),
                         KernelArgument::f(b), KernelArgument::f(m), KernelArgument::f(a)},
                        alpha.cols, alpha.rows,
                        VEL_OCL_SITE("vel::opencl_template::getLeftSphereAlpha",
                                     "Opencl Kernel Error:kernel_getLeftSphereAlpha  Create Kernel  error!",
                                     "Opencl Kernel Error:kernel_getLeftSphereAlpha  set arg  error!",
                                     "Opencl Kernel Error :kernel_getLeftSphereAlpha run error\n"));
}

namespace detail {

// The alpha-index kernel under the name each family gives it.
std::string alphaIndexSource(const std::string& kernelName) {
    // The name is joined directly to the parameter list that opens the raw string. Band i starts i
    // * width * height floats into the alphas, and the loop stops at eight bands because the
    // result is one byte. Alphas above 0 in bands 0 and 2 give 1 | 4 = 5.
    return "__kernel void " + kernelName + R"CLC((__global const float* alphas, __global uchar* index, int width,
                                     int height, int planes) {
    int x = get_global_id(0);
    int y = get_global_id(1);
    if (x >= width || y >= height) return;
    int value = 0;
    for (int i = 0; i < planes && i < 8; ++i)
        if (alphas[i * width * height + y * width + x] > 0.0f) value |= 1 << i;
    index[y * width + x] = (uchar)value;
}
)CLC";
}

// The alphas must hold at least min(planes, 8) bands of W × H floats, stacked without gaps. Bands
// past the eighth are ignored.
int alphaIndex(const cv::UMat& alphas, cv::UMat& index, int W, int H, int planes, const std::string& kernelName,
               const opencl::LaunchSite& site) {
    // An index that is already allocated is kept as it is, so it has to be W × H bytes already.
    if (index.empty()) index.create(H, W, CV_8UC1);
    // A launch that never runs the kernel thus leaves an index that names no lens, not old or
    // undefined bytes.
    index.setTo(cv::Scalar::all(0));
    static const std::string templateText = alphaIndexSource("kernel_getAlphaIndex");
    static const std::string dewarpText = alphaIndexSource("getAlphaIndex");
    // Any name other than getAlphaIndex selects the text that defines kernel_getAlphaIndex, so a
    // new name needs a text of its own here.
    const std::string& text = kernelName == "getAlphaIndex" ? dewarpText : templateText;
    return launchKernel(text, kernelName,
                        {KernelArgument::read(alphas), KernelArgument::write(index), KernelArgument::i(W),
                         KernelArgument::i(H), KernelArgument::i(planes)},
                        W, H, site);
}

}  // namespace detail

int getAlphaIndex(const cv::UMat& alphas, cv::UMat& alphaIndex, int W, int H, int lensCount) {
    return detail::alphaIndex(alphas, alphaIndex, W, H, lensCount, "kernel_getAlphaIndex",
                              VEL_OCL_SITE("vel::opencl_template::getAlphaIndex", "",
                                           "Opencl Kernel Error:kernel_getAlphaIndex  set arg  error!",
                                           "Opencl Kernel Error : kernel_getAlphaIndex run error\n"));
}

// The angle to the negative x axis is measured in units of 90 degrees: the mask is 1 up to 0.8, or
// 72 degrees, and falls to 0 at 90. An S-shaped curve then softens the ramp while keeping its
// middle, so 81 degrees gives 0.9, then 0.5, and stays 0.5.
int getVR180MaskAlpha(cv::UMat& mask, const cv::UMat& sphereMap) {
    // The zero fill matters because the kernel writes just the columns strictly between a quarter
    // and three quarters of the width; for a width of 8 those are 3 to 5.
    mask = cv::UMat(sphereMap.rows, sphereMap.cols, CV_32FC1, cv::Scalar::all(0));
    // The sampler text has to come first, as the mask kernel calls opencl_slerp_floatn.
    static const std::string text = templateSamplerSource() + kVR180Kernel;
    return launchKernel(text, "kernel_getVR180MaskAlpha",
                        {KernelArgument::write(mask), KernelArgument::read(sphereMap),
                         KernelArgument::i(sphereMap.cols), KernelArgument::i(sphereMap.rows)},
                        sphereMap.cols, sphereMap.rows,
                        VEL_OCL_SITE("vel::opencl_template::getVR180MaskAlpha",
                                     "Opencl Kernel Error:kernel_getVR180MaskAlpha  Create Kernel  error!",
                                     "Opencl Kernel Error:kernel_getVR180MaskAlpha  SetArg  error!",
                                     "Opencl Kernel Error :kernel_getVR180MaskAlpha Run error\n"));
}

// The map is bound for reading and writing, since each new u depends on the old one; a second call
// undoes the first, apart from rounding.
int flipLeftMap(cv::UMat& map) {
    return launchKernel(kFlipLeftSource, "kernel_flipLeftMap",
                        {KernelArgument::readWrite(map), KernelArgument::i(map.cols), KernelArgument::i(map.rows)},
                        map.cols, map.rows,
                        VEL_OCL_SITE("vel::opencl_template::flipLeftMap",
                                     "Opencl Kernel Error:kernel_flipLeftMap  Create Kernel  error!",
                                     "Opencl Kernel Error:kernel_flipLeftMap  set arg  error!",
                                     "Opencl Kernel Error :kernel_flipLeftMap run error\n"));
}

// Changes the map in place, so it has to run once per map: a second run turns it back.
int flipMapTopBottom(cv::UMat& map) {
    return launchKernel(kFlipTopBottomSource, "kernel_flipMapTopBottom",
                        {KernelArgument::readWrite(map), KernelArgument::i(map.cols), KernelArgument::i(map.rows)},
                        map.cols, map.rows, VEL_OCL_SITE("vel::opencl_template::flipMapTopBottom", "", "", ""));
}

}  // namespace opencl_template
}  // namespace vel
