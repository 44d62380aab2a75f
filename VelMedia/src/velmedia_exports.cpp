// The library's whole outward surface: three functions and one variable with C linkage. Everything
// else, the linked project libraries included, stays hidden (see velmedia.map).
#include <new>

#include <QCoreApplication>
#include <QStringList>

#include "media_source.h"

extern "C" {

__attribute__((visibility("default"))) Source* mediaSourceAllocator(const std::string& path) {
    try {
        return new velmedia::MediaSource(path);
    } catch (...) {
        // Nothing crosses into the host.
        return nullptr;
    }
}

__attribute__((visibility("default"))) void mediaSourceDeleter(Source* source) {
    if (source == nullptr) return;
    source->Close();
    delete source;
}

__attribute__((visibility("default"))) void setGuiLibraryPath(const std::string& directory) {
    QCoreApplication::setLibraryPaths(QStringList{QString::fromLocal8Bit(directory.c_str())});
}

// Asks hybrid-graphics drivers to run the process on the discrete GPU.
__attribute__((visibility("default"))) int32_t NvOptimusEnablementCuda = 1;

}  // extern "C"
