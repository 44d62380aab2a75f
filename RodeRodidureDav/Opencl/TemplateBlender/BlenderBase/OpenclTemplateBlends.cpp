/*
 * Writes the OpenCL C source of the template blend kernels at run time and launches one kernel for
 * each blend call. The whole program text is assembled once, with one kernel per mix of pixel
 * type, layout, logo and gains. A blend function checks the output and lens images, builds a
 * kernel name from what it finds, and passes device images and sizes on in a fixed order. That
 * order is written twice, as parameters in the kernel text and as the argument list at launch, so
 * the two must change together. Unfit arrays are logged and refused with a code before anything is
 * launched; otherwise the launch result is returned.
 */
#include "TemplateBlender/BlenderBase/OpenclTemplateBlends.h"

#include <string>

#include "OpenclLaunch.h"
#include "TemplateBlender/BlenderBase/OpenclTemplateMaps.h"

namespace vel {
namespace opencl_template {

using opencl::KernelArgument;
using opencl::launchKernel;

namespace {

// Coordinate helpers, the logo step and the writers shared by every blend kernel (after the
// samplers).
const char* const kHelpers = R"CLC(
void kernel_RotationCoord(__global const float* sphere, __global const float* rot, int mapWidth, int mapHeight,
                          float* X, float* Y) {
    float4 s = opencl_slerp_floatn(sphere, mapWidth, mapHeight, 3, *X, *Y);
    float px = rot[0] * s.x + rot[1] * s.y + rot[2] * s.z;
    float py = rot[3] * s.x + rot[4] * s.y + rot[5] * s.z;
    float pz = rot[6] * s.x + rot[7] * s.y + rot[8] * s.z;
    float n = sqrt(px * px + py * py + pz * pz);
    float theta = acos(clamp(pz / n, -1.0f, 1.0f));
    float phi = fmod(atan2(py / n, px / n) + 2.0f * M_PI_F, 2.0f * M_PI_F);
    *X = (2.0f * M_PI_F - phi) / (2.0f * M_PI_F) * mapWidth;
    *Y = theta / M_PI_F * (mapHeight - 1);
}
void kernel_cube2SphereCoord(int x, int y, int outWidth, __global const float* rot, int rotOn, int mapWidth,
                             int mapHeight, float* X, float* Y) {
    int c = outWidth / 3;
    int col = x < c ? 0 : (x < 2 * c ? 1 : 2);
    int row = y < c ? 0 : 1;
    float tx = ((x - col * c + 0.5f) / c - 0.5f) * 1.01f + 0.5f;
    float ty = ((y - row * c + 0.5f) / c - 0.5f) * 1.01f + 0.5f;
    float d[3];
    int face = row * 3 + col;
    if (face == 0) { d[0] = tx - 0.5f; d[1] = 0.5f; d[2] = 0.5f - ty; }
    else if (face == 1) { d[0] = 0.5f - tx; d[1] = -0.5f; d[2] = 0.5f - ty; }
    else if (face == 2) { d[0] = 0.5f - ty; d[1] = tx - 0.5f; d[2] = 0.5f; }
    else if (face == 3) { d[0] = ty - 0.5f; d[1] = tx - 0.5f; d[2] = -0.5f; }
    else if (face == 4) { d[0] = -0.5f; d[1] = tx - 0.5f; d[2] = 0.5f - ty; }
    else { d[0] = 0.5f; d[1] = 0.5f - tx; d[2] = 0.5f - ty; }
    if (rotOn) {
        float p0 = d[0], p1 = d[1], p2 = d[2];
        for (int k = 0; k < 3; ++k) d[k] = rot[3 * k] * p0 + rot[3 * k + 1] * p1 + rot[3 * k + 2] * p2;
    }
    float n = sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    float f = atan2(-d[1] / n, d[0] / n) / (2.0f * M_PI_F);
    if (f < 0.0f) f += 1.0f;
    *X = f * mapWidth;
    *Y = min(acos(clamp(d[2] / n, -1.0f, 1.0f)) / M_PI_F * (mapHeight - 1), mapHeight - 1.0f);
}
float4 tb_logo(float4 color, float alphaSum, __global const uchar* logo, __global const uchar* logoAlpha,
               int logoWidth, int logoHeight, float X, float Y, int mapWidth, int mapHeight, int channels, float bias,
               float shift) {
    float ratio = logoHeight / (logoWidth / 2.0f);
    float Yl = Y - (1.0f - ratio) * mapHeight;
    float k = (float)logoWidth / mapWidth;
    if (Yl >= 0.0f) {
        float lx = X * k + shift, ly = Yl * k + shift;
        float4 L = opencl_slerp_ucharn(logo, logoWidth, logoHeight, channels, lx, ly);
        float a = opencl_slerp_ucharn(logoAlpha, logoWidth, logoHeight, 1, lx, ly).x / 255.0f;
        color = color * (1.0f - a) + L * alphaSum * a + bias;
    }
    return color;
}
void blend_restore_ucharn(__global uchar* out, float4 color, float alphaSum, int index, int channels) {
    float4 v = color / alphaSum + 0.5f;
    __global uchar* p = out + index * channels;
    p[0] = convert_uchar_sat(v.x);
    if (channels > 1) p[1] = convert_uchar_sat(v.y);
    if (channels > 2) p[2] = convert_uchar_sat(v.z);
    if (channels > 3) p[3] = convert_uchar_sat(v.w);
}
void blend_restore_ushort(__global ushort* out, float4 color, float alphaSum, int index, int channels) {
    out[index] = convert_ushort_sat(color.x / alphaSum + 0.5f);
}
)CLC";

// The lens mix over one pixel type: $T the sample type, $S its sampler.
const char* const kMix = R"CLC(
float4 tb_mix_$T(__global const $T* image0, __global const $T* image1, __global const float* maps,
                 __global const float* alphas, __global const float* gains, int useGains,
                 __global const uchar* alphaIndex, float X, float Y, int mapWidth, int mapHeight, int inWidth,
                 int inHeight, int channels, int circleNum, float* alphaSum) {
    int at[4];
    float w[4];
    tb_tap(mapWidth, mapHeight, X, Y, at, w);
    uchar mask = alphaIndex[at[0]] | alphaIndex[at[1]] | alphaIndex[at[2]] | alphaIndex[at[3]];
    float4 color = (float4)(0.0f, 0.0f, 0.0f, 0.0f);
    float total = 0.0f;
    int S = mapWidth * mapHeight;
    for (int i = 0; i < circleNum && i < 8; ++i) {
        if (!(mask & (1 << i))) continue;
        float a = opencl_slerp_floatn_at(alphas + i * S, 1, at, w).x;
        if (!(a > 0.0f)) continue;
        float4 t = (float4)(0.0f, 0.0f, 0.0f, 0.0f);
        if (i < 2) {
            float4 uv = opencl_slerp_floatn_at(maps + i * S * 2, 2, at, w);
            t = $S(i == 0 ? image0 : image1, inWidth, inHeight, channels, uv.x * inWidth, uv.y * inHeight);
        }
        if (useGains) {
            float4 g = opencl_slerp_floatn_at(gains + i * S * 3, 3, at, w);
            t.x *= g.x;
            t.y *= g.y;
            t.z *= g.z;
        }
        color += t * a;
        total += a;
    }
    *alphaSum = total;
    return color;
}
)CLC";

// Decides how an output pixel becomes a template position: a full panorama, a grid of three by two
// cube faces, or one panorama per lens stacked vertically. The cube kernels have no sphere
// parameter, so their launch must leave that argument out.
enum class Layout { kEquirect, kCube, kTopBottom };

// Replaces in place, left to right. `from` must not be empty, because an empty pattern matches at
// every position and the loop would not end.
void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    // The search resumes behind the inserted text, so a replacement that itself contains `from` is
    // not expanded again.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// One blend kernel over 8-bit ("uchar") or 16-bit ("ushort") pixels.
std::string blendKernel(const std::string& name, const std::string& type, Layout layout, bool logo, bool gains) {
    // The parameters are appended here in the order in which launchBlend pushes its arguments:
    // images, output, logo pair, maps, alphas, gains, index, sphere, rotation, then the integers.
    // Arguments are bound by position, so an optional one present on one side only shifts all that
    // follow.
    std::string k =
        "__kernel void " + name + "(__global const $T* image0, __global const $T* image1, __global $T* out,";
    if (logo) k += " __global const uchar* logo, __global const uchar* logoAlpha,";
    k += " __global const float* maps, __global const float* alphas,";
    if (gains) k += " __global const float* gains,";
    k += " __global const uchar* alphaIndex,";
    if (layout != Layout::kCube) k += " __global const float* sphere,";
    k += " __global const float* rot, int mapWidth, int mapHeight, int inWidth, int inHeight, int outWidth,"
         " int outHeight,";
    if (logo) k += " int logoWidth, int logoHeight,";
    k += " int rotWidth, int rotHeight, int channels, int circleNum, int index_offset) {\n";
    k += "    int x = get_global_id(0);\n    int y = get_global_id(1);\n";
    // The matrix parameter is there even without a rotation; the sizes carry the switch. The
    // launch sends 3 and 3 to turn the picture, 0 and 0 to leave it.
    k += "    int rotOn = rotWidth == 3 && rotHeight == 3;\n";
    // Here outHeight is the height of one half. Subtracting it makes both halves cover the same
    // directions: with outHeight 500, row 700 becomes row 200 of lens 1.
    if (layout == Layout::kTopBottom) {
        k += "    if (x >= outWidth || y >= 2 * outHeight) return;\n";
        k += "    int lens = 0;\n    if (y >= outHeight) { lens = 1; y -= outHeight; }\n";
    } else {
        // Work items outside the picture leave before any address is formed, so a global size
        // larger than the output does not write past it.
        k += "    if (x >= outWidth || y >= outHeight) return;\n";
    }
    if (layout == Layout::kCube) {
        k += "    float X, Y;\n    kernel_cube2SphereCoord(x, y, outWidth, rot, rotOn, mapWidth, mapHeight, &X, &Y);\n";
    } else {
        // Output pixel centres on the template whose rows run pole to pole.
        k += "    float X = (x + 0.5f) * ((float)mapWidth / outWidth);\n";
        // Rows span mapHeight − 1 steps because the first and last template rows are the poles,
        // while columns go round the full circle and use mapWidth. With a 1024 × 513 template and
        // a 2048 × 1024 output, pixel (0, 0) lands at (0.25, 0.25) and row 1023 at 511.75.
        k += "    float Y = (y + 0.5f) * ((mapHeight - 1.0f) / outHeight);\n";
        // The rotation looks up the direction at (X, Y), multiplies it by the matrix and converts
        // it back to a template position. X runs against the angle: a quarter turn from x towards
        // y gives 0.75 · mapWidth. The cube helper follows the same convention, and both must keep
        // it to read the same templates.
        k += "    if (rotOn) kernel_RotationCoord(sphere, rot, mapWidth, mapHeight, &X, &Y);\n";
        // Clamped after the rotation, since rounding in the angle can carry Y slightly past the
        // last row.
        k += "    Y = min(Y, mapHeight - 1.0f);\n";
    }
    if (layout == Layout::kTopBottom) {
        // Each half shows a single lens, so nothing is mixed: alpha only decides whether the pixel
        // is drawn, and the sample is written with weight 1. A pixel the lens does not cover
        // returns early and keeps what the output held before the call.
        k += R"CLC(    if (lens >= circleNum) return;
    uchar mask = getImageIndex(alphaIndex, mapWidth, mapHeight, X, Y);
    int S = mapWidth * mapHeight;
    if (mask == 0) return;
    float a = opencl_slerp_floatn(alphas + lens * S, mapWidth, mapHeight, 1, X, Y).x;
    if (!(a > 0.0f)) return;
    float4 uv = opencl_slerp_floatn(maps + lens * S * 2, mapWidth, mapHeight, 2, X, Y);
    float4 t = $S(lens == 0 ? image0 : image1, inWidth, inHeight, channels, uv.x * inWidth, uv.y * inHeight);
    blend_restore_$T(out + lens * outWidth * outHeight * channels, t, 1.0f, y * outWidth + x + index_offset,
                     channels);
}
)CLC";
    } else {
        k += "    float alphaSum = 0.0f;\n";
        // The mix ORs the index bytes of the four template neighbours and skips a lens whose bit
        // is clear, so the index must mark every lens with a non-zero alpha there. Without gains,
        // `alphas` merely fills the pointer parameter; useGains 0 keeps it from being read as
        // gains.
        k += std::string("    float4 color = tb_mix_$T(image0, image1, maps, alphas, ") +
             (gains ? "gains, 1" : "alphas, 0") +
             ", alphaIndex, X, Y, mapWidth, mapHeight, inWidth, inHeight, channels, circleNum, &alphaSum);\n";
        // The writer divides by the alpha sum, so weights need not add up to 1: 200 at 0.6 and 100
        // at 0.2 sum to 140, and 140 / 0.8 gives 175. Where no lens contributes, the sum becomes
        // 1, which avoids dividing by zero and leaves black when no logo is drawn. This must come
        // before the logo step, which uses the sum too.
        k += "    if (alphaSum <= 0.0f) alphaSum = 1.0f;\n";
        // The logo is scaled by alphaSum so that the writer's division cancels out for it. It
        // spans the template's full width and is anchored at its bottom: a 400 × 50 logo has ratio
        // 0.25 and fills the lowest quarter. X and Y are already rotated here, so the logo stays
        // fixed to the template and moves with it in the output.
        if (logo)
            // The cube rounds once, as the CPU cube does; the panorama's logo step adds its half. The
            // cube reads the logo half a pixel on, the panorama at the template position, as the CPU does.
            k += std::string(
                     "    color = tb_logo(color, alphaSum, logo, logoAlpha, logoWidth, logoHeight, X, Y, mapWidth,"
                     " mapHeight, channels, ") +
                 (layout == Layout::kCube ? "0.0f, 0.5f" : "0.5f, 0.0f") + ");\n";
        // The address takes outWidth as the row length, so output rows must follow each other
        // without padding. index_offset counts pixels, not bytes; the 8-bit writer multiplies the
        // whole index by the channel count.
        k += "    blend_restore_$T(out, color, alphaSum, y * outWidth + x + index_offset, channels);\n}\n";
    }
    // $T has to be filled in first: it turns the mix and writer placeholders into real function
    // names, and the last replacement below searches for one of those.
    replaceAll(k, "$T", type == "uchar" ? "uchar" : "ushort");
    // The sampler names must match those blendSource puts into the mix for the same pixel type.
    replaceAll(k, "$S", type == "uchar" ? "opencl_slerp_ucharn" : "opencl_slerpUshort_00");
    // blend_restore_uchar → the n-channel writer.
    replaceAll(k, "blend_restore_uchar(", "blend_restore_ucharn(");
    return k;
}

// Side-by-side kernel for 8-bit pixels of a fixed channel count. Each half shows the middle 180
// degrees of one lens: at outWidth 4000, columns 0 to 1999 read panorama columns 1000 to 2999 of
// lens 0, and columns 2000 to 3999 the same span of lens 1.
std::string leftRightKernel(int channels) {
    // The mask is sampled before the rotation, so its border stays put in the output while the
    // picture turns beneath it. It fades towards blackVal: sample 200, mask 0.25 and blackVal 16
    // give 50 + 12 = 62.
    std::string k = R"CLC(
__kernel void kernel_template_alphaBlend3d_PanoLeftRight_uchar$C(__global const uchar* image0,
        __global const uchar* image1, __global uchar* out, __global const float* maps, __global const float* mask,
        __global const float* sphere, __global const float* rot, int mapWidth, int mapHeight, int inWidth,
        int inHeight, int outWidth, int outHeight, int rotWidth, int rotHeight, int blackVal, int circleNum) {
    int x = get_global_id(0);
    int y = get_global_id(1);
    if (x >= outWidth || y >= outHeight) return;
    int halfWidth = outWidth / 2;
    int lens = x < halfWidth ? 0 : 1;
    int x0 = x < halfWidth ? x : x - halfWidth;
    if (lens >= circleNum) return;
    float X = (x0 + outWidth / 4 + 0.5f) * ((float)mapWidth / outWidth);
    float Y = (y + 0.5f) * ((mapHeight - 1.0f) / outHeight);
    float m = opencl_slerp_floatn(mask, mapWidth, mapHeight, 1, X, Y).x;
    if (rotWidth == 3 && rotHeight == 3) kernel_RotationCoord(sphere, rot, mapWidth, mapHeight, &X, &Y);
    Y = min(Y, mapHeight - 1.0f);
    int S = mapWidth * mapHeight;
    float4 uv = opencl_slerp_floatn(maps + lens * S * 2, mapWidth, mapHeight, 2, X, Y);
    float4 t = opencl_slerp_ucharn(lens == 0 ? image0 : image1, inWidth, inHeight, $C, uv.x * inWidth,
                                   uv.y * inHeight);
    float4 v = t * m + blackVal * (1.0f - m) + 0.5f;
    __global uchar* p = out + (y * outWidth + x) * $C;
    p[0] = convert_uchar_sat(v.x);
    if ($C > 1) p[1] = convert_uchar_sat(v.y);
    if ($C > 2) p[2] = convert_uchar_sat(v.z);
}
)CLC";
    // $C becomes a literal in the kernel name, the addresses and the channel tests, so each kernel
    // writes exactly its own number of channels.
    replaceAll(k, "$C", std::to_string(channels));
    return k;
}

// Built on the first call and kept for the life of the process. Initialisation of a function-local
// static is thread-safe, so concurrent first blends share one text, and the returned reference
// stays valid.
const std::string& blendSource() {
    static const std::string text = [] {
        // OpenCL C needs a function declared before its use, hence the order: samplers, helpers
        // that call them, the mixes, and the kernels last.
        std::string s = templateSamplerSource() + kHelpers;
        for (const char* type : {"uchar", "ushort"}) {
            std::string mix = kMix;
            replaceAll(mix, "$T", type);
            replaceAll(mix, "$S", std::string(type) == "uchar" ? "opencl_slerp_ucharn" : "opencl_slerpUshort_00");
            s += mix;
        }
        // The launching functions compose these names from a stem and suffixes such as _logo. A
        // name changed on one side still compiles as C++ and fails only when the kernel is
        // created, so change both.
        s += blendKernel("kernel_template_alphaBlend_ucharN", "uchar", Layout::kEquirect, false, false);
        s += blendKernel("kernel_template_alphaBlend_ucharN_logo", "uchar", Layout::kEquirect, true, false);
        s += blendKernel("kernel_template_alphaBlend_ucharN_BGRAlpha", "uchar", Layout::kEquirect, false, true);
        s += blendKernel("kernel_template_alphaBlend_ucharN_BGRAlpha_logo", "uchar", Layout::kEquirect, true, true);
        s += blendKernel("kernel_alphaBlend_template_logo_BGRAlpha", "uchar", Layout::kEquirect, true, true);
        s += blendKernel("kernel_template_alphaBlend_ushort", "ushort", Layout::kEquirect, false, false);
        s += blendKernel("kernel_template_alphaBlend_ushort_logo", "ushort", Layout::kEquirect, true, false);
        s += blendKernel("kernel_template_alphaBlend_ushort_BGRAlpha", "ushort", Layout::kEquirect, false, true);
        s += blendKernel("kernel_template_alphaBlend_ushort_BGRAlpha_logo", "ushort", Layout::kEquirect, true, true);
        s += blendKernel("kernel_template_alphaBlend_cube_ucharN", "uchar", Layout::kCube, false, false);
        s += blendKernel("kernel_template_alphaBlend_cube_ucharN_logo", "uchar", Layout::kCube, true, false);
        s += blendKernel("kernel_template_alphaBlend_cube_ushort", "ushort", Layout::kCube, false, false);
        s += blendKernel("kernel_template_alphaBlend_cube_ushort_logo", "ushort", Layout::kCube, true, false);
        s += blendKernel("kernel_template_alphaBlend3d_ucharN", "uchar", Layout::kTopBottom, false, false);
        s += blendKernel("kernel_template_alphaBlend3d_ushort", "ushort", Layout::kTopBottom, false, false);
        // One kernel for each channel count that alphaBlend3d_PanoLeftRight accepts.
        for (int c = 1; c <= 3; ++c) s += leftRightKernel(c);
        return s;
    }();
    return text;
}

// Four channels is the most the 8-bit writer stores. A default-constructed UMat passes this test,
// as its type reads as CV_8UC1; imagesFit is what rejects an empty output.
bool isEightBit(const cv::UMat& m) { return m.depth() == CV_8U && m.channels() >= 1 && m.channels() <= 4; }
bool isSixteenBit(const cv::UMat& m) { return m.type() == CV_16UC1; }

// The lens images must be of the output's type: they are read as such.
bool imagesFit(const std::vector<cv::UMat>& images, const cv::UMat& out) {
    // Comparing whole types covers channel count as well as depth, since the kernels step through
    // inputs and output with one channel value. Entries after the second are ignored.
    return images.size() >= 2 && !images[0].empty() && !images[1].empty() && images[0].type() == out.type() &&
           images[1].type() == out.type() && !out.empty();
}

// A logo is drawn only with an 8-bit alpha plane of its size and the output's channel count.
bool logoUsable(const cv::UMat& logo, const cv::UMat& logoAlpha, const cv::UMat& out) {
    // A logo that fails here does not fail the blend: the callers switch to the kernel without a
    // logo.
    return !logo.empty() && logo.depth() == CV_8U && logo.channels() == out.channels() && logoAlpha.type() == CV_8UC1 &&
           logoAlpha.size() == logo.size();
}

// Differs from runMessage only in having no space before the colon; the log wording depends on
// which is used.
std::string kernelMessage(const std::string& kernel, const char* tail) {
    return "Opencl Kernel Error:" + kernel + tail;
}
std::string runMessage(const std::string& kernel, const char* tail) { return "Opencl Kernel Error :" + kernel + tail; }

// Prepares the three messages for a failure in creating, binding or running the kernel. Function
// and line are passed in so that the log points at the calling blend function, not at this helper.
opencl::LaunchSite blendSite(const char* function, int line, const std::string& kernel, bool cubeWords) {
    return opencl::LaunchSite{llog::PastLastSlash(__FILE__),
                              function,
                              line,
                              kernelMessage(kernel, "  Create Kernel  error!"),
                              kernelMessage(kernel, cubeWords ? "  SetArg  error!" : "  set arg  error!"),
                              runMessage(kernel, cubeWords ? " Run error\n" : " run error\n")};
}

// The common exit for arrays that cannot be blended. It also serves missing or mismatched lens
// images and outputs that are too small, so the logged output type may be a supported one.
int refuseType(const char* function, int line, const std::string& what, const cv::UMat& out) {
    opencl::logLaunchError(opencl::LaunchSite{llog::PastLastSlash(__FILE__), function, line, "", "", ""},
                           "Not Support " + what + " type :" + std::to_string(opencl::typeCode(out)));
    return opencl::kTypeNotSupported;
}

// The equirectangular, cube and top-bottom launches share their argument order.
int launchBlend(const char* function, int line, const std::string& kernel, bool cubeWords,
                const std::vector<cv::UMat>& images, cv::UMat& out, const cv::UMat* logo, const cv::UMat* logoAlpha,
                const cv::UMat& maps, const cv::UMat& alphas, const cv::UMat* gains, const cv::UMat& alphaIndex,
                const cv::UMat* sphereMap, const cv::UMat& rotation, bool rotationSet, int W, int H, int lensCount,
                int indexOffset, int outHeight, size_t globalRows) {
    // A null logo, gains or sphere pointer omits its arguments altogether. The kernel name must be
    // of the variant declared without them, which is why callers derive name and pointers from the
    // same condition.
    std::vector<KernelArgument> args{KernelArgument::read(images[0]), KernelArgument::read(images[1]),
                                     KernelArgument::write(out)};
    if (logo != nullptr) {
        args.push_back(KernelArgument::read(*logo));
        args.push_back(KernelArgument::read(*logoAlpha));
    }
    // Lens planes lie one behind another with no gap. For W 1024 and H 513 a plane has 525312
    // positions, so lens 1 starts at float 525312 in the alphas, 1050624 in the maps (two floats
    // each) and 1575936 in the gains (three).
    args.push_back(KernelArgument::read(maps));
    args.push_back(KernelArgument::read(alphas));
    if (gains != nullptr) args.push_back(KernelArgument::read(*gains));
    args.push_back(KernelArgument::read(alphaIndex));
    if (sphereMap != nullptr) args.push_back(KernelArgument::read(*sphereMap));
    args.push_back(KernelArgument::read(rotation));
    // The input size is taken from images[0] and used for both lenses, so the two images must be
    // of equal size. outHeight is separate from out.rows because the stacked layout passes half of
    // it.
    for (int v : {W, H, images[0].cols, images[0].rows, out.cols, outHeight}) args.push_back(KernelArgument::i(v));
    if (logo != nullptr) {
        args.push_back(KernelArgument::i(logo->cols));
        args.push_back(KernelArgument::i(logo->rows));
    }
    const int rot = rotationSet ? 3 : 0;
    for (int v : {rot, rot, out.channels(), lensCount, indexOffset}) args.push_back(KernelArgument::i(v));
    // One work item per output pixel; globalRows counts all rows to be written, both halves
    // included in the stacked layout.
    return launchKernel(blendSource(), kernel, args, out.cols, globalRows,
                        blendSite(function, line, kernel, cubeWords));
}

// Serves only as the name in refusal messages; no launch uses it.
const char* const kLogoTexture = "kernel_alphaBlendLogoTexture";

}  // namespace

// Panorama blend without colour gains. The output type and the logo test choose the kernel:
// CV_8UC3 with a usable logo runs kernel_template_alphaBlend_ucharN_logo, CV_16UC1 without one
// runs kernel_template_alphaBlend_ushort.
int alphaBlendLogo(const std::vector<cv::UMat>& images, cv::UMat& out, const cv::UMat& maps, const cv::UMat& alphas,
                   const cv::UMat& alphaIndex, const cv::UMat& sphereMap, const cv::UMat& rotation,
                   const cv::UMat& logo, const cv::UMat& logoAlpha, bool rotationSet, int W, int H, int lensCount,
                   int indexOffset) {
    const char* fn = "vel::opencl_template::alphaBlendLogo";
    if (!(isEightBit(out) || isSixteenBit(out)) || !imagesFit(images, out))
        return refuseType(fn, __LINE__, kLogoTexture, out);
    const bool withLogo = logoUsable(logo, logoAlpha, out);
    std::string kernel = isSixteenBit(out) ? "kernel_template_alphaBlend_ushort" : "kernel_template_alphaBlend_ucharN";
    if (withLogo) kernel += "_logo";
    return launchBlend(fn, __LINE__, kernel, false, images, out, withLogo ? &logo : nullptr,
                       withLogo ? &logoAlpha : nullptr, maps, alphas, nullptr, alphaIndex, &sphereMap, rotation,
                       rotationSet, W, H, lensCount, indexOffset, out.rows, out.rows);
}

// The same blend with each lens sample multiplied by a smoothly sampled gain before mixing. Gains
// act on the first three channels; a fourth passes unchanged.
int alphaBlendLogo(const std::vector<cv::UMat>& images, cv::UMat& out, const cv::UMat& maps, const cv::UMat& alphas,
                   const cv::UMat& gains, const cv::UMat& alphaIndex, const cv::UMat& sphereMap,
                   const cv::UMat& rotation, const cv::UMat& logo, const cv::UMat& logoAlpha, bool rotationSet, int W,
                   int H, int lensCount, int indexOffset) {
    const char* fn = "vel::opencl_template::alphaBlendLogo";
    // Gains that do not hold one 3-float band per lens are not read.
    const bool gainsFit = gains.type() == CV_32FC3 && gains.cols == W && gains.rows >= lensCount * H;
    // Falls back to the overload without gains for 16-bit output or unfit gains, and returns its
    // code, so a 0 does not prove that gains were applied. The width must equal W because the
    // kernel steps by whole template planes; for two lenses and H 513 at least 1026 rows are
    // needed.
    if (isSixteenBit(out) || !gainsFit)
        return alphaBlendLogo(images, out, maps, alphas, alphaIndex, sphereMap, rotation, logo, logoAlpha, rotationSet,
                              W, H, lensCount, indexOffset);
    if (!isEightBit(out) || !imagesFit(images, out)) return refuseType(fn, __LINE__, kLogoTexture, out);
    const bool withLogo = logoUsable(logo, logoAlpha, out);
    const std::string kernel =
        withLogo ? "kernel_template_alphaBlend_ucharN_BGRAlpha_logo" : "kernel_template_alphaBlend_ucharN_BGRAlpha";
    return launchBlend(fn, __LINE__, kernel, false, images, out, withLogo ? &logo : nullptr,
                       withLogo ? &logoAlpha : nullptr, maps, alphas, &gains, alphaIndex, &sphereMap, rotation,
                       rotationSet, W, H, lensCount, indexOffset, out.rows, out.rows);
}

// Stacks the two lens panoramas, lens 0 above lens 1, with neither logo nor gains.
int alphaBlend3d(const std::vector<cv::UMat>& images, cv::UMat& out, const cv::UMat& maps, const cv::UMat& alphas,
                 const cv::UMat& alphaIndex, const cv::UMat& sphereMap, const cv::UMat& rotation, bool rotationSet,
                 int W, int H, int lensCount, int indexOffset) {
    const char* fn = "vel::opencl_template::alphaBlend3d";
    // At least four rows, so that each half has two or more.
    if (!(isEightBit(out) || isSixteenBit(out)) || !imagesFit(images, out) || out.rows < 4)
        return refuseType(fn, __LINE__, kLogoTexture, out);
    const std::string kernel =
        isSixteenBit(out) ? "kernel_template_alphaBlend3d_ushort" : "kernel_template_alphaBlend3d_ucharN";
    // The half height is rounded down and the global size is twice that, so an output of 1001 rows
    // gets two halves of 500 and its last row is left untouched.
    return launchBlend(fn, __LINE__, kernel, false, images, out, nullptr, nullptr, maps, alphas, nullptr, alphaIndex,
                       &sphereMap, rotation, rotationSet, W, H, lensCount, indexOffset, out.rows / 2,
                       2 * (out.rows / 2));
}

// Uses its own argument list, as this kernel takes a mask and a black level in place of alphas,
// index and offset.
int alphaBlend3d_PanoLeftRight(const std::vector<cv::UMat>& images, cv::UMat& out, const cv::UMat& mask,
                               const cv::UMat& maps, const cv::UMat& sphereMap, const cv::UMat& rotation,
                               bool rotationSet, int W, int H, int lensCount, int blackVal) {
    const char* fn = "vel::opencl_template::alphaBlend3d_PanoLeftRight";
    if (out.depth() != CV_8U || out.channels() > 3 || !imagesFit(images, out))
        return refuseType(fn, __LINE__, kLogoTexture, out);
    const std::string kernel = "kernel_template_alphaBlend3d_PanoLeftRight_uchar" + std::to_string(out.channels());
    const int rot = rotationSet ? 3 : 0;
    // The kernel expects maps before mask, the reverse of this function's parameters. Both are
    // float buffers, so a swap would not show up as a type error.
    return launchKernel(blendSource(), kernel,
                        {KernelArgument::read(images[0]), KernelArgument::read(images[1]), KernelArgument::write(out),
                         KernelArgument::read(maps), KernelArgument::read(mask), KernelArgument::read(sphereMap),
                         KernelArgument::read(rotation), KernelArgument::i(W), KernelArgument::i(H),
                         KernelArgument::i(images[0].cols), KernelArgument::i(images[0].rows),
                         KernelArgument::i(out.cols), KernelArgument::i(out.rows), KernelArgument::i(rot),
                         KernelArgument::i(rot), KernelArgument::i(blackVal), KernelArgument::i(lensCount)},
                        out.cols, out.rows, blendSite(fn, __LINE__, kernel, false));
}

int alphaCubeBlendLogo(const std::vector<cv::UMat>& images, cv::UMat& out, const cv::UMat& maps, const cv::UMat& alphas,
                       const cv::UMat& alphaIndex, const cv::UMat& sphereMap, const cv::UMat& rotation,
                       const cv::UMat& logo, const cv::UMat& logoAlpha, bool rotationSet, int W, int H, int lensCount,
                       int indexOffset) {
    (void)sphereMap;
    const char* fn = "vel::opencl_template::alphaCubeBlendLogo";
    // With fewer than three columns the face size would be 0, and the kernel divides by it.
    if (!(isEightBit(out) || isSixteenBit(out)) || !imagesFit(images, out) || out.cols < 3)
        return refuseType(fn, __LINE__, "kernel_template_alphaBlend_cube_ushort_logo", out);
    const bool withLogo = logoUsable(logo, logoAlpha, out);
    std::string kernel =
        isSixteenBit(out) ? "kernel_template_alphaBlend_cube_ushort" : "kernel_template_alphaBlend_cube_ucharN";
    if (withLogo) kernel += "_logo";
    // The sphere map is passed as null because the cube kernel computes directions from the face
    // geometry and applies the rotation to them directly.
    return launchBlend(fn, __LINE__, kernel, true, images, out, withLogo ? &logo : nullptr,
                       withLogo ? &logoAlpha : nullptr, maps, alphas, nullptr, alphaIndex, nullptr, rotation,
                       rotationSet, W, H, lensCount, indexOffset, out.rows, out.rows);
}

}  // namespace opencl_template
}  // namespace vel
