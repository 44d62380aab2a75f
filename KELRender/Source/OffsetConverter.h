// Rewrites a lens offset text for how a file was recorded (bullet time, cropped windows).
#pragma once

#include <string>

namespace kelrender {

class OffsetConverter {
public:
    virtual ~OffsetConverter() = default;
    virtual std::string Convert(const std::string& offset, int mode) = 0;
};

// Mode 0: bullet-time halving; mode 8: the 1520-high crop window rescaled to 3008 x 1504; every
// other mode leaves the text as it is. A text that does not parse gives an empty text.
class BasicOffsetConverter : public OffsetConverter {
public:
    std::string Convert(const std::string& offset, int mode) override;
    static BasicOffsetConverter& Default();
};

// Dotted firmware numbers compared part by part ("v1.9.0" < "v1.13.1"); an empty or unreadable
// version counts as older than any readable one. Negative, 0 or positive like strcmp.
int CompareFirmwareVersions(const std::string& a, const std::string& b);

}  // namespace kelrender
