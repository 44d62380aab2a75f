// Test access to a seamless blender's maps and settings, and the log level for a scope.
#pragma once

#include <string>

#include "BlenderBase/SeamlessBlenderImpl.h"
#include "llog/llog.h"

namespace vel_testing {

template <class Blender>
struct SeamlessProbe : Blender {
    using Blender::baseStripLength;
    using Blender::baseStripWidth;
    using Blender::blenderType;
    using Blender::blendWidth;
    using Blender::blendWidthRatio;
    using Blender::colorAdjustEnabled;
    using Blender::directionMap;
    using Blender::fisheyeMap;
    using Blender::flowLeftToRight;
    using Blender::flowRightToLeft;
    using Blender::lensBlocks;
    using Blender::lensCount;
    using Blender::lensFovs;
    using Blender::lensTypes;
    using Blender::opticalFlow;
    using Blender::stripCoordinates;
    using Blender::stripLength;
    using Blender::stripSamplingLens0;
    using Blender::stripSamplingLens1;
    using Blender::stripWidth;
    using Blender::templateBlender;
};

// Sets the process-wide minimum level for the life of the object, then puts back VERBOSE.
struct LogLevel {
    explicit LogLevel(const char* level) {
        llog::LogConfig::Instance().SetOption(llog::LogConfig::OPTION_MIN_LEVEL, level);
    }
    ~LogLevel() { llog::LogConfig::Instance().SetOption(llog::LogConfig::OPTION_MIN_LEVEL, "VERBOSE"); }
};

}  // namespace vel_testing
