/*
 * Turns a blend-type code into one concrete blender and passes calls on to it. The constructor
 * picks the blender once, and the forwarding methods reach it through target, which logs and
 * yields nullptr when the code was unknown; the method then does nothing or returns its failure
 * value. The static probes need no instance and only report what the machine or the build offers.
 */
#include "SeamlessBlender.h"

#include <sstream>

#include <opencv2/core/ocl.hpp>

#include "BlenderBGR/SeamlessBlenderBGR.h"
#include "BlenderNV12/SeamlessBlenderNV12.h"
#include "BlenderRaw/SeamlessBlenderRaw.h"
#include "BlenderYUV420P/SeamlessBlenderYUV420P.h"
#include "SeamlessBlender/BlenderBGR/OpenclSeamlessBlenderBGR.h"
#include "SeamlessBlender/BlenderNV12/OpenclSeamlessBlenderNV12.h"
#include "SeamlessBlender/BlenderRaw/OpenclSeamlessBlenderRaw.h"
#include "SeamlessBlender/BlenderYUV420P/OpenclSeamlessBlenderYUV420P.h"
#include "llog/llog.h"

namespace vel {

// The code fixes both the pixel format and the device for the life of the object; choosing another
// means making a new facade.
SeamlessBlender::SeamlessBlender(int type) : blenderType(type) {
    switch (type) {
        case 0: blender = std::make_shared<SeamlessBlenderBGR>(); break;
        case 4: blender = std::make_shared<SeamlessBlenderNV12>(); break;
        case 9: blender = std::make_shared<SeamlessBlenderYUV420P>(); break;
        case 13: blender = std::make_shared<SeamlessBlenderRaw>(); break;
        case 2: blender = std::make_shared<OpenclSeamlessBlenderBGR>(); break;
        case 7: blender = std::make_shared<OpenclSeamlessBlenderNV12>(); break;
        case 11: blender = std::make_shared<OpenclSeamlessBlenderYUV420P>(); break;
        case 15: blender = std::make_shared<OpenclSeamlessBlenderRaw>(); break;
        // Returns rather than breaks, since the call after the switch would go through a null
        // pointer.
        default: LLOG(ERROR) << "not support blender type"; return;
    }
    blender->setBlenderType(type);
}

// The answer is fixed at false, whatever hardware is present.
bool SeamlessBlender::isCudaAvailable() {
    LLOG(INFO) << "not define __USE_CUDA__";
    return false;
}

bool SeamlessBlender::isOpencl2Available() {
    LLOG(INFO) << "not define__USE_OPENCL2__";
    return false;
}

// The shift by 20 bits divides by 1048576 and rounds down: 8589934592 bytes print as 8192M, and
// anything under one mebibyte as 0M.
std::string openclDeviceText(const std::string& name, bool available, bool imageSupport,
                             const std::string& openclCVersion, size_t maxWorkGroupSize, size_t globalMemSize) {
    std::ostringstream text;
    text << "\nGPU name:         " << name << "\navailable:        " << (available ? "true" : "false")
         << "\nimageSupport:     " << (imageSupport ? "true" : "false") << "\nOpenCL_C_Version: " << openclCVersion
         << "\nmaxWorkGroupSize: " << maxWorkGroupSize << "\nglobalMemSize:    " << (globalMemSize >> 20) << "M";
    return text.str();
}

// Goes from the cheapest question to the dearest: without OpenCL it returns after one log line,
// before any context is made. Then a GPU context must be created and hold at least one device.
bool SeamlessBlender::isOpenclAvailable() {
    const bool have = cv::ocl::haveOpenCL();
    LLOG(INFO) << " have OpenCL ? :" << (have ? 1 : 0);
    if (!have) return false;
    cv::ocl::Context context;
    if (!context.create(cv::ocl::Device::TYPE_GPU)) {
        LLOG(ERROR) << "Failed creating the context...\n";
        return false;
    }
    const size_t count = context.ndevices();
    LLOG(INFO) << count << " GPU devices are detected.\n";
    if (count == 0) return false;
    // The loop only logs. A device that reports itself unavailable is still listed and does not
    // change the answer.
    for (size_t i = 0; i < count; ++i) {
        const cv::ocl::Device& device = context.device(i);
        LLOG(INFO) << openclDeviceText(device.name(), device.available(), device.imageSupport(),
                                       device.OpenCL_C_Version(), device.maxWorkGroupSize(),
                                       static_cast<size_t>(device.globalMemSize()));
    }
    return true;
}

// The pointer is borrowed: the facade keeps ownership, so it must not be deleted or kept beyond
// the facade's life.
SeamlessBlenderBase* SeamlessBlender::target(const char* operation) const {
    if (!blender) LLOG(ERROR) << operation << ": no seamless blender for type " << blenderType;
    return blender.get();
}

void SeamlessBlender::setScaleMode(int mode) {
    if (auto* b = target("setScaleMode")) b->setScaleMode(mode);
}

void SeamlessBlender::setProjection(int projection) {
    if (auto* b = target("setProjection")) b->setProjection(projection);
}

void SeamlessBlender::setBlendWidth(float width) {
    if (auto* b = target("setBlendWidth")) b->setBlendWidth(width);
}

// Without a blender the answer is −1.0f.
float SeamlessBlender::setBlendWidthRatio(float ratio) {
    auto* b = target("setBlendWidthRatio");
    return b ? b->setBlendWidthRatio(ratio) : -1.0f;
}

int SeamlessBlender::setColorAdjustEnabled(bool on) {
    auto* b = target("setColorAdjustEnabled");
    return b ? b->setColorAdjustEnabled(on) : -1;
}

void SeamlessBlender::setSeamFinderEnabled(bool on) {
    if (auto* b = target("setSeamFinderEnabled")) b->setSeamFinderEnabled(on);
}

void SeamlessBlender::setLogoImage(cv::InputArray logo) {
    if (auto* b = target("setLogoImage")) b->setLogoImage(logo);
}

void SeamlessBlender::setBayerPattern(int code) {
    if (auto* b = target("setBayerPattern")) b->setBayerPattern(code);
}

// The blender's own result is dropped. With a CPU blender, a three-lens offset still gives 0 here,
// and blendImage then returns −1, so callers have to check the blends.
int SeamlessBlender::init(const std::string& offsetText) {
    if (auto* b = target("init")) b->init(offsetText);
    return 0;
}

void SeamlessBlender::setRotationMatrix(cv::InputArray rotation) {
    if (auto* b = target("setRotationMatrix")) b->setRotationMatrix(rotation);
}

void SeamlessBlender::setFlowMode(int mode) {
    if (auto* b = target("setFlowMode")) b->setFlowMode(mode);
}

float SeamlessBlender::setFactor(const float& value) {
    auto* b = target("setFactor");
    return b ? b->setFactor(value) : -1.0f;
}

void SeamlessBlender::setOutputSize(int width, int height) {
    if (auto* b = target("setOutputSize")) b->setOutputSize(width, height);
}

// On the CPU blenders this must follow a successful init, which would otherwise refuse it, and a
// later init replaces the map with a newly built one. The logo and rotation, by contrast, may be
// set before init.
void SeamlessBlender::setFisheye2SphereMap(cv::InputArray map) {
    if (auto* b = target("setFisheye2SphereMap")) b->setFisheye2SphereMap(map);
}

// −1 is not proof of a missing blender: before init, a blender's own word also reads −1 once it
// has been taken. hasBlender tells the two apart.
int SeamlessBlender::takeStatus() {
    auto* b = target("takeStatus");
    return b ? b->takeStatus() : -1;
}

// Uses the fisheye map as the last match, map change or init left it, so one match can serve
// several blends.
int SeamlessBlender::blendImageWithNotSetImage(cv::InputArray src, cv::OutputArray dst) {
    auto* b = target("blendImageWithNotSetImage");
    return b ? b->blendImageWithNotSetImage(src, dst) : -1;
}

int SeamlessBlender::blendImage(cv::InputArray src, cv::OutputArray dst) {
    auto* b = target("blendImage");
    return b ? b->blendImage(src, dst) : -1;
}

// Like blendImage, but the CPU match smooths its flow with earlier frames, so frames belong here
// in playing order.
int SeamlessBlender::blendFrame(cv::InputArray src, cv::OutputArray dst) {
    auto* b = target("blendFrame");
    return b ? b->blendFrame(src, dst) : -1;
}

int SeamlessBlender::setImage(cv::InputArray src) {
    auto* b = target("setImage");
    return b ? b->setImage(src) : -1;
}

int SeamlessBlender::setFrame(cv::InputArray src) {
    auto* b = target("setFrame");
    return b ? b->setFrame(src) : -1;
}

// The output is left unassigned when there is no blender or, on the CPU, before init succeeds;
// callers should not take it as filled.
void SeamlessBlender::getLeftAlpha(cv::OutputArray alpha) {
    if (auto* b = target("getLeftAlpha")) b->getLeftAlpha(alpha);
}

void SeamlessBlender::getRightAlpha(cv::OutputArray alpha) {
    if (auto* b = target("getRightAlpha")) b->getRightAlpha(alpha);
}

void SeamlessBlender::getLeftMap(cv::OutputArray map) {
    if (auto* b = target("getLeftMap")) b->getLeftMap(map);
}

void SeamlessBlender::getRightMap(cv::OutputArray map) {
    if (auto* b = target("getRightMap")) b->getRightMap(map);
}

void SeamlessBlender::markDirty() {
    if (auto* b = target("markDirty")) b->markDirty();
}

void SeamlessBlender::noOperation2() {
    if (auto* b = target("noOperation2")) b->noOperation2();
}

}  // namespace vel
