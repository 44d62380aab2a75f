/*
 * Recognises the lens part in a recording's file name and derives the other lens's name by
 * swapping it. Of does the parsing on a bare name; OtherLensPath applies it to the end of a path,
 * and RecordingFiles orders the pair. Only text is examined here: whether the other file is there
 * is asked through the caller's function.
 */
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
    // For "a__b_10_c" the bars are at 1, 2, 4 and 7, so the part starts at 5 with length 2, and
    // the other name is "a__b_00_c".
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

std::string LensFileName::OtherLensPath(const std::string& path) {
    // The rule reads the file name only: a folder's "_" parts name no lens.
    const size_t slash = path.find_last_of('/');
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    const LensFileName name = Of(path.substr(start));
    if (name.lens < 0) return {};
    return path.substr(0, start) + name.otherLens;
}

std::vector<std::string> LensFileName::RecordingFiles(const std::string& path,
                                                      const std::function<bool(const std::string&)>& exists) {
    const std::string other = OtherLensPath(path);
    if (other.empty() || !exists(other)) return {path};
    // Without a "/" npos + 1 wraps to 0 and the whole path is the name. The lens is 0 or 1 here,
    // since `other` is not empty.
    const bool first = Of(path.substr(path.find_last_of('/') + 1)).lens == 0;
    return first ? std::vector<std::string>{path, other} : std::vector<std::string>{other, path};
}

}  // namespace knife
