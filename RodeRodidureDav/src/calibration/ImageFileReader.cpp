#include "calibration/ImageFileReader.h"

#include <dlfcn.h>

#include <type_traits>

// Declarations only: the library itself is opened at run time.
#include <opencv2/imgcodecs.hpp>

#include "llog/llog.h"

namespace vel {

namespace {

using ReadFunction = cv::Mat (*)(const cv::String&, int);
// The symbol below is this signature's name; a header that changed it would fail here.
static_assert(std::is_same_v<decltype(static_cast<ReadFunction>(&cv::imread)), ReadFunction>);
constexpr char kReadSymbol[] = "_ZN2cv6imreadERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEEi";

ReadFunction LoadReader() {
    void* library = dlopen(VEL_OPENCV_IMGCODECS_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        LLOG(ERROR) << "The image reader could not be loaded: " << dlerror();
        return nullptr;
    }
    auto* function = reinterpret_cast<ReadFunction>(dlsym(library, kReadSymbol));
    if (!function) LLOG(ERROR) << "The image reader has no " << kReadSymbol;
    return function;
}

}  // namespace

cv::Mat ImageFileReader::Read(const std::string& path, int flags) {
    static const ReadFunction read = LoadReader();
    return read ? read(path, flags) : cv::Mat();
}

}  // namespace vel
