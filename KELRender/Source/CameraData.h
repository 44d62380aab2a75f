// What a file's camera data gives to draw from. Only damage is a fault: a file without a trailer,
// one of a camera this build does not know and a trailer without a lens offset are drawn flat, as
// a plain video or photo is.
#pragma once

#include <string>

namespace kelrender {

struct CameraData {
    enum class Kind {
        kNone,           // no trailer: a plain video or photo, or a camera file not copied whole yet
        kSound,          // a lens offset that can be drawn
        kUnknownCamera,  // a sound offset of a lens code the camera table does not hold
        kNoLensData,     // a trailer that reads and carries no lens offset
        kDamaged,        // a lens offset with a fault, or a trailer that does not read
    };
    Kind kind = Kind::kNone;
    std::string detail;  // what was found, for the last three
};

}  // namespace kelrender
