/*
 * Holds the kernel sources for the position maps of the seam band and launches them. Two map
 * builders lead from a line pixel to its panorama position, two lead from a band pixel back to its
 * line position, and mapMerge chains two maps into one. The line-sphere launch consumes their
 * results: the fisheye-to-line map, the flow and the line-to-sphere map must be filled before it
 * rewrites a lens block. The left and right map builders share one template text and differ in
 * sign, wrap and turn. Nothing is kept between calls but the expanded kernel texts.
 */
#include "SeamlessBlender/BlenderBase/OpenclSeamlessBlenderUtils.h"

#include <string>

#include "OpenclLaunch.h"
#include "TemplateBlender/BlenderBase/OpenclTemplateMaps.h"
#include "calibration/Geometry.h"

namespace vel {
namespace opencl_seamless {

using opencl::KernelArgument;
using opencl::launchKernel;

namespace {

// Samplers clamped to the grid, and the kernels that move the seam band along the flow and
// compose two maps.
const char* const kLineSphereSource = R"CLC(
void slerp00_taps(int width, int height, float x, float y, int* at, float* w) {
    x = clamp(x, 0.0f, (float)(width - 1));
    y = clamp(y, 0.0f, (float)(height - 1));
    if (!isfinite(x)) x = 0.0f;
    if (!isfinite(y)) y = 0.0f;
    int ix = (int)x, iy = (int)y;
    int nx = min(ix + 1, width - 1), ny = min(iy + 1, height - 1);
    float rx = 1.0f - (x - ix), ry = 1.0f - (y - iy);
    w[0] = rx * ry;
    w[1] = ry - w[0];
    w[2] = rx - w[0];
    w[3] = 1.0f - rx - ry + w[0];
    at[0] = iy * width + ix;
    at[1] = iy * width + nx;
    at[2] = ny * width + ix;
    at[3] = ny * width + nx;
}
float slerp00_float(__global const float* img, int width, int height, float x, float y) {
    int at[4];
    float w[4];
    slerp00_taps(width, height, x, y, at, w);
    return img[at[0]] * w[0] + img[at[1]] * w[1] + img[at[2]] * w[2] + img[at[3]] * w[3];
}
float2 slerp00_float2(__global const float* img, int width, int height, float x, float y) {
    int at[4];
    float w[4];
    slerp00_taps(width, height, x, y, at, w);
    return vload2(at[0], img) * w[0] + vload2(at[1], img) * w[1] + vload2(at[2], img) * w[2] +
           vload2(at[3], img) * w[3];
}
__kernel void getLineSphereMap(__global const float* fisheyeToLine, __global const float* flow,
                               __global const float* alpha, __global const float* lineToSphere,
                               __global float* fisheyeToSphere, int w, int h, int W, int H, int index) {
    int x = get_global_id(0);
    int y = get_global_id(1);
    if (x >= W || y >= H) return;
    int i = y * W + x;
    float a = alpha[i];
    if (!(a > 0.0f && a < 1.0f)) return;
    float2 p = vload2(i, lineToSphere);
    float2 f = slerp00_float2(flow, w, h, p.x, p.y);
    float2 q = p + f * (1.0f - a);
    q.x = clamp(q.x, 0.0f, (float)(w - 1));
    q.y = clamp(q.y, 0.0f, (float)(h - 1));
    float2 m = slerp00_float2(fisheyeToLine, w, h, q.x, q.y);
    vstore2(m, i + index * W * H, fisheyeToSphere);
}
__kernel void mapMerge(__global const float* map0, __global const float* map1, __global float* out, int width0,
                       int height0, int width1, int height1) {
    int x = get_global_id(0);
    int y = get_global_id(1);
    if (x >= width0 || y >= height0) return;
    int i = y * width0 + x;
    float2 p = vload2(i, map0);
    vstore2(slerp00_float2(map1, width1, height1, p.x, p.y), i, out);
}
)CLC";

// Line pixel → panorama position; $SIGN is −1 for the left lens, +1 for the right one.
const char* const kSphere2LineSource = R"CLC(
__kernel void $NAME(__global float* line, __global const float* m, int lineWidth, int lineHeight, float start,
                    float end, float step, float R, float indexAngle, float offsetAngle, int W, int H) {
    int x = get_global_id(0);
    int y = get_global_id(1);
    if (x >= lineWidth || y >= lineHeight) return;
    float phi1 = (y * step + start) * M_PI_F / 180.0f;
    float x1 = $SIGN * -(((lineWidth - 1) / 2.0f - x) / R);
    float y1 = $SIGN * sin(phi1);
    float z1 = cos(phi1);
    float x2 = m[0] * x1 + m[1] * y1 + m[2] * z1;
    float y2 = m[3] * x1 + m[4] * y1 + m[5] * z1;
    float z2 = m[6] * x1 + m[7] * y1 + m[8] * z1;
    float n = sqrt(x2 * x2 + y2 * y2 + z2 * z2);
    x2 /= n;
    y2 /= n;
    z2 /= n;
    float phi2 = atan2(y2, x2);
    float theta2 = acos(clamp(z2, -1.0f, 1.0f));
    float twoPi = 2.0f * M_PI_F;
    int i = (y * lineWidth + x) * 2;
    line[i] = fmod((twoPi - phi2) + 2.0f * twoPi, twoPi) * W / twoPi;
    line[i + 1] = theta2 * (H - 1) / M_PI_F;
}
)CLC";

// Panorama pixel of the seam band → line position; the left form wraps angles into [−180, 180).
const char* const kLine2SphereSource = R"CLC(
__kernel void $NAME(__global float* lineToSphere, __global const float* alpha, __global const float* sphere,
                    __global const float* m, int W, int H, int w, float start, float step, float R) {
    int x = get_global_id(0);
    int y = get_global_id(1);
    if (x >= W || y >= H) return;
    int i = y * W + x;
    float a = alpha[i];
    if (!(a > 0.0f && a < 1.0f)) return;
    float sx = sphere[i * 3], sy = sphere[i * 3 + 1], sz = sphere[i * 3 + 2];
    float x2 = m[0] * sx + m[1] * sy + m[2] * sz;
    float y2 = m[3] * sx + m[4] * sy + m[5] * sz;
    float z2 = m[6] * sx + m[7] * sy + m[8] * sz;
    float n = sqrt(x2 * x2 + y2 * y2 + z2 * z2);
    x2 /= n;
    y2 /= n;
    z2 /= n;
    float x3 = x2 / sqrt(y2 * y2 + z2 * z2);
    float phi2 = fmod(atan2($SIGN * y2, z2) / (M_PI_F / 180.0f) + 360.0f, 360.0f);
    if ($WRAP && phi2 >= 180.0f) phi2 -= 360.0f;
    lineToSphere[i * 2] = (w - 1) / 2.0f + $SIGN * x3 * R;
    lineToSphere[i * 2 + 1] = (phi2 - start) / step;
}
)CLC";

// Restarts the search from the front after each replacement, so a value must not contain its own
// key or the loop would never end. A key that the text lacks is passed over: kSphere2LineSource
// has no $WRAP, and the "0" given for it changes nothing.
std::string fill(std::string text, const std::string& name, const char* sign, const char* wrap) {
    for (const auto& [key, value] :
         {std::pair<std::string, std::string>{"$NAME", name}, {"$SIGN", sign}, {"$WRAP", wrap}})
        for (size_t at = text.find(key); at != std::string::npos; at = text.find(key))
            text.replace(at, key.size(), value);
    return text;
}

// The text is expanded once, on the first call, and holds both kernels. The sign flips x1 and y1
// together, which is a half turn about z. Columns run against the angle: phi2 = 90 degrees lands
// on column 0.75 · W, and theta2 = 90 degrees on row (H − 1) / 2.
const std::string& sphere2LineSource() {
    static const std::string text = fill(kSphere2LineSource, "getLeftSphere2LineMap", "-1.0f", "0") +
                                    fill(kSphere2LineSource, "getRightSphere2LineMap", "1.0f", "0");
    return text;
}

// The left form wraps so that its band may cross 0 degrees: with start = −10 and step = 0.5, an
// angle of 350 becomes −10 and lands on row 0, where unwrapped it would land on row 720. The right
// form keeps 350, so its start and end must be given on the 0 to 360 scale.
const std::string& line2SphereSource() {
    static const std::string text = fill(kLine2SphereSource, "getLeftLine2SphereMap", "-1.0f", "1") +
                                    fill(kLine2SphereSource, "getRightLine2SphereMap", "1.0f", "0");
    return text;
}

// Function and line come in from the public wrapper, because __LINE__ taken here would name this
// helper for each launch. The three messages belong to creating the kernel, setting its arguments
// and running it.
opencl::LaunchSite site(const char* function, int line, const std::string& kernel) {
    return opencl::LaunchSite{llog::PastLastSlash(__FILE__),
                              function,
                              line,
                              "Opencl Kernel Error:" + kernel + "  Create Kernel  error!",
                              "Opencl Kernel Error:" + kernel + "  SetArg  error!",
                              "Opencl Kernel Error :" + kernel + " Run error\n"};
}

// rotateMatZ turns the matrix it is given, so r starts as the identity. The kernels read the
// result row by row as m[0] to m[8].
cv::UMat turnAboutZ(float degrees) {
    float r[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    rotateMatZ(degrees, r);
    return opencl::deviceMatrix(r);
}

// The angles of a line map: degrees per line row, cylinder radius in pixels, the lens's index
// angle (turned by half a sector for blend modes 1 and 2) and the offset angle.
struct LineAngles {
    float step, radius, indexAngle, offsetAngle;
    LineAngles(int h, float start, float end, int index, int lensCount, int blendMode) {
        const float sector = 360.0f / static_cast<float>(lensCount);
        // h must be above 1, since h − 1 divides. With start = 0, end = 360 and h = 361, step is 1
        // degree and radius 57.3 pixels, so near the seam a pixel across the band spans the same
        // arc as a pixel along it.
        step = (end - start) / static_cast<float>(h - 1);
        radius = 360.0f / step / 6.2831855f;
        indexAngle = static_cast<float>(index) * sector;
        // With two lenses a sector is 180 degrees: index 1 gives 180, moved to 270 in mode 1 and
        // to 90 in mode 2.
        if (blendMode == 1) indexAngle += 180.0f / static_cast<float>(lensCount);
        if (blendMode == 2) indexAngle -= 180.0f / static_cast<float>(lensCount);
        // Zero for two lenses; three lenses have sectors of 120 degrees and get 30. The left and
        // right wrappers apply it with opposite signs, but indexAngle with the same sign.
        offsetAngle = (180.0f - sector) * 0.5f;
    }
};

// Both lenses use this one kernel, so index and the maps passed in decide which lens is rewritten.
// The launch spans the whole stack, but the kernel leaves at once for rows from H on and writes at
// i + index · W · H. Pixels with alpha 0 or 1 keep their earlier value, hence the read-write
// stack. At alpha 0.25 a flow of 4 pixels moves the line position by 3; near alpha 1 it hardly
// moves, so the band joins the unmoved part of the map without a step.
int lineSphereMap(const char* function, int line, const cv::UMat& fisheyeToLine, const cv::UMat& flow,
                  const cv::UMat& alpha, const cv::UMat& lineToSphere, cv::UMat& fisheyeToSphere, int w, int h, int W,
                  int H, int index) {
    return launchKernel(kLineSphereSource, "getLineSphereMap",
                        {KernelArgument::read(fisheyeToLine), KernelArgument::read(flow), KernelArgument::read(alpha),
                         KernelArgument::read(lineToSphere), KernelArgument::readWrite(fisheyeToSphere),
                         KernelArgument::i(w), KernelArgument::i(h), KernelArgument::i(W), KernelArgument::i(H),
                         KernelArgument::i(index)},
                        fisheyeToSphere.cols, fisheyeToSphere.rows, site(function, line, "getLineSphereMap"));
}

// Arguments are bound by position and must follow the kernel's parameter list. Each pixel of w × h
// gets a position, so lineMap needs no earlier content, only room for that many two-float pixels.
int sphere2LineMap(const char* function, int line, const std::string& kernel, cv::UMat& lineMap, int W, int H, int w,
                   int h, float start, float end, const LineAngles& angles, float turn) {
    const cv::UMat rotation = turnAboutZ(turn);
    return launchKernel(sphere2LineSource(), kernel,
                        {KernelArgument::readWrite(lineMap), KernelArgument::read(rotation), KernelArgument::i(w),
                         KernelArgument::i(h), KernelArgument::f(start), KernelArgument::f(end),
                         KernelArgument::f(angles.step), KernelArgument::f(angles.radius),
                         KernelArgument::f(angles.indexAngle), KernelArgument::f(angles.offsetAngle),
                         KernelArgument::i(W), KernelArgument::i(H)},
                        w, h, site(function, line, kernel));
}

// Writes only where 0 < alpha < 1, the test that getLineSphereMap repeats, so both must be given
// the same alpha. The seam lies on the middle column: with w = 101 and radius 57.3, x3 = 0 gives
// column 50, and x3 = 0.1 gives 55.73 for the right lens and 44.27 for the left.
int line2SphereMap(const char* function, int line, const std::string& kernel, cv::UMat& lineToSphere,
                   const cv::UMat& alpha, const cv::UMat& sphereMap, int w, int W, int H, float start,
                   const LineAngles& angles, float turn) {
    const cv::UMat rotation = turnAboutZ(turn);
    return launchKernel(line2SphereSource(), kernel,
                        {KernelArgument::readWrite(lineToSphere), KernelArgument::read(alpha),
                         KernelArgument::read(sphereMap), KernelArgument::read(rotation), KernelArgument::i(W),
                         KernelArgument::i(H), KernelArgument::i(w), KernelArgument::f(start),
                         KernelArgument::f(angles.step), KernelArgument::f(angles.radius)},
                        W, H, site(function, line, kernel));
}

}  // namespace

// For a lens type such as 15 the template function gets blendWidth for both widths and type 0, so
// minBlendWidth has no effect.
int getLeftSphereAlpha(cv::UMat& alpha, cv::UMat sphereMap, float blendWidth, float minBlendWidth, int lensType,
                       int lensCount, int index) {
    // The template family's kernel; this family narrows the nadir band only for types 13 and 17.
    const bool narrow = lensType == 13 || lensType == 17;
    return opencl_template::getLeftSphereAlpha(alpha, sphereMap, blendWidth, narrow ? minBlendWidth : blendWidth,
                                               narrow ? lensType : 0, lensCount, index);
}

int getLeftLineSphereMap(const cv::UMat& fisheyeToLine, const cv::UMat& flow, const cv::UMat& alpha,
                         const cv::UMat& lineToSphere, cv::UMat& fisheyeToSphere, int w, int h, int W, int H,
                         int index) {
    return lineSphereMap("vel::opencl_seamless::getLeftLineSphereMap", __LINE__, fisheyeToLine, flow, alpha,
                         lineToSphere, fisheyeToSphere, w, h, W, H, index);
}

int getRightLineSphereMap(const cv::UMat& fisheyeToLine, const cv::UMat& flow, const cv::UMat& alpha,
                          const cv::UMat& lineToSphere, cv::UMat& fisheyeToSphere, int w, int h, int W, int H,
                          int index) {
    return lineSphereMap("vel::opencl_seamless::getRightLineSphereMap", __LINE__, fisheyeToLine, flow, alpha,
                         lineToSphere, fisheyeToSphere, w, h, W, H, index);
}

int getLeftSphere2LineMap(cv::UMat& lineMap, int W, int H, int w, int h, float start, float end, int index,
                          int lensCount, int blendMode) {
    const LineAngles a(h, start, end, index, lensCount, blendMode);
    // The turn is the negative of the one in getLeftLine2SphereMap, so that the two maps undo each
    // other; change both together. Two lenses, index 1, mode 0: −180 here, +180 there.
    return sphere2LineMap("vel::opencl_seamless::getLeftSphere2LineMap", __LINE__, "getLeftSphere2LineMap", lineMap, W,
                          H, w, h, start, end, a, -(a.offsetAngle + a.indexAngle));
}

int getRightSphere2LineMap(cv::UMat& lineMap, int W, int H, int w, int h, float start, float end, int index,
                           int lensCount, int blendMode) {
    // The map's own width: w only reaches the step through h.
    const LineAngles a(h, start, end, index, lensCount, blendMode);
    // The extents come from lineMap but step and radius from h, so lineMap must have h rows for
    // its last row to lie at end.
    return sphere2LineMap("vel::opencl_seamless::getRightSphere2LineMap", __LINE__, "getRightSphere2LineMap", lineMap,
                          W, H, lineMap.cols, lineMap.rows, start, end, a, a.offsetAngle - a.indexAngle);
}

int getLeftLine2SphereMap(cv::UMat& lineToSphere, const cv::UMat& alpha, const cv::UMat& sphereMap, int w, int h, int W,
                          int H, float start, float end, int index, int lensCount, int blendMode) {
    const LineAngles a(h, start, end, index, lensCount, blendMode);
    return line2SphereMap("vel::opencl_seamless::getLeftLine2SphereMap", __LINE__, "getLeftLine2SphereMap",
                          lineToSphere, alpha, sphereMap, w, W, H, start, a, a.offsetAngle + a.indexAngle);
}

int getRightLine2SphereMap(cv::UMat& lineToSphere, const cv::UMat& alpha, const cv::UMat& sphereMap, int w, int h,
                           int W, int H, float start, float end, int index, int lensCount, int blendMode) {
    const LineAngles a(h, start, end, index, lensCount, blendMode);
    // Three lenses, index 1, mode 0: 120 − 30 = 90 degrees, where the left form turns by 150.
    return line2SphereMap("vel::opencl_seamless::getRightLine2SphereMap", __LINE__, "getRightLine2SphereMap",
                          lineToSphere, alpha, sphereMap, w, W, H, start, a, a.indexAngle - a.offsetAngle);
}

int mapMerge(const cv::UMat& map0, const cv::UMat& map1, cv::UMat& output, int width0, int height0, int width1,
             int height1) {
    return launchKernel(kLineSphereSource, "mapMerge",
                        {KernelArgument::read(map0), KernelArgument::read(map1), KernelArgument::write(output),
                         KernelArgument::i(width0), KernelArgument::i(height0), KernelArgument::i(width1),
                         KernelArgument::i(height1)},
                        width0, height0, site("vel::opencl_seamless::mapMerge", __LINE__, "mapMerge"));
}

}  // namespace opencl_seamless
}  // namespace vel
