#include "knife/LensFileName.h"

#include <vector>

namespace knife {

LensFileName LensFileName::Of(const std::string& fileName) {
    std::vector<size_t> bars;
    for (size_t at = fileName.find('_'); at != std::string::npos; at = fileName.find('_', at + 1)) bars.push_back(at);
    LensFileName result;
    if (bars.size() < 4) return result;
    // The next-to-last part lies between the last two bars.
    const size_t start = bars[bars.size() - 2] + 1;
    const size_t length = bars.back() - start;
    const std::string part = fileName.substr(start, length);
    if (part == "00") {
        result.lens = 0;
    } else if (part == "10") {
        result.lens = 1;
    } else {
        return result;
    }
    result.otherLens = fileName;
    result.otherLens.replace(start, length, result.lens == 0 ? "10" : "00");
    return result;
}

}  // namespace knife
