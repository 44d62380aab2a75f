// How the files of a recording filmed as one file per lens are named: the names have at least five
// "_"-separated parts (empty parts count) and differ only in the next-to-last one, "00" for the
// first lens and "10" for the second, e.g. VID_20190101_120000_00_001.velv and
// VID_20190101_120000_10_001.velv. The extension plays no part.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace knife {

struct LensFileName {
    // 0 or 1; -1 for a name of no per-lens recording.
    int lens = -1;
    // The name of the other lens's file; empty with lens -1.
    std::string otherLens;

    // fileName: the last component of a path, without its folder.
    static LensFileName Of(const std::string& fileName);

    // The other lens's file beside `path` (same folder, "/" separated); empty when the file name
    // names no lens.
    static std::string OtherLensPath(const std::string& path);

    // The files of the recording `path` belongs to, lens 0 first: both lenses' files when `path`
    // names one lens and `exists` finds the other beside it, else `path` alone: one file of a pair
    // stands for the recording.
    static std::vector<std::string> RecordingFiles(const std::string& path,
                                                   const std::function<bool(const std::string&)>& exists);
};

}  // namespace knife
