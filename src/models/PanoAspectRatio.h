// An aspect ratio of the player view, width then height, compared field by field (32:18 is not
// 16:9); 2:1 unless set.
#pragma once

#include <QMetaType>
#include <cstdint>

struct PanoAspectRatio {
    int32_t width = 2;
    int32_t height = 1;
};

inline bool operator==(const PanoAspectRatio& a, const PanoAspectRatio& b) {
    return a.width == b.width && a.height == b.height;
}
inline bool operator!=(const PanoAspectRatio& a, const PanoAspectRatio& b) { return !(a == b); }

Q_DECLARE_METATYPE(PanoAspectRatio)
