// Loading the media library from the program folder, and the plug-in's life cycle.
#include <dlfcn.h>

#include <cstring>
#include <string>

#include "handlers.h"
#include "importer_util.h"

namespace importer {

MediaLibrary& Library() {
    static MediaLibrary library;
    return library;
}

bool LoadMediaLibrary() {
    std::string dir;
    if (!GetInstallDir(&dir)) return false;
    MediaLibrary& library = Library();
    if (library.handle == nullptr) {
        // By absolute path only, never through a search path; the library finds its own
        // dependencies through its run path. It stays mapped after shutting down: it registers
        // process-wide state (its file messages with the protobuf run time) that a second load
        // in the same process would register again and abort on.
        const std::string path = dir + "/libVelMedia.so";
        library.handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (library.handle == nullptr) return false;
    }
    if (auto setGuiLibraryPath = reinterpret_cast<SetGuiLibraryPathFunc>(dlsym(library.handle, "setGuiLibraryPath"))) {
        setGuiLibraryPath(dir);
    }
    library.allocate = reinterpret_cast<MediaSourceAllocatorFunc>(dlsym(library.handle, "mediaSourceAllocator"));
    library.destroy = reinterpret_cast<MediaSourceDeleterFunc>(dlsym(library.handle, "mediaSourceDeleter"));
    return library.allocate != nullptr && library.destroy != nullptr;
}

int32_t Initialize(StdParms* stdParms, ImporterInfoRec* info) {
    if (!LoadMediaLibrary()) return kInitFailed;
    if (info == nullptr) return kNoError;
    info->canSave = 1;
    info->canDelete = 1;
    info->hasSetup = 1;
    info->canCalcSize = 1;
    info->canTrim = 1;
    std::memset(info->cleared, 0, sizeof(info->cleared));
    if (stdParms != nullptr && stdParms->interfaceVersion >= 6) info->version6Flag = 1;
    return kNoError;
}

int32_t Shutdown() {
    MediaLibrary& library = Library();
    if (library.handle != nullptr) {
        dlclose(library.handle);
        library.handle = nullptr;
    }
    return kNoError;
}

}  // namespace importer
