// The plug-in as the host loads it, in this process, started over the media library of the tests'
// own whose sources take their properties from the path and log their calls.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "FilePrivateData.h"
#include "ImporterHost.h"

namespace vel_testing {

inline const std::string kFakeFull = FAKE_LIBRARY_DIR "/fake-full";

// Hits may overlap, because the search resumes one character after the last one: "aa" is found
// twice in "aaa". Pass a non-empty `what`, since an empty one matches at each position, so "ab"
// would give 3.
inline int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

class PluginTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(host_.Load(IMPORTER_PLUGIN, &error)) << error;
    }
    // The environment belongs to the whole process, so the variable is removed here or the next
    // test would inherit this one's directory.
    void TearDown() override {
        host_.Shutdown();
        unsetenv("VELMORA_INSTALL_LOCATION");
    }
    // The variable has to be set before Initialize runs. `scratch` stands in when the test has no
    // use for the info record.
    int32_t InitWith(const std::string& dir, importer::ImporterInfoRec* info = nullptr) {
        setenv("VELMORA_INSTALL_LOCATION", dir.c_str(), 1);
        importer::ImporterInfoRec scratch{};
        return host_.Initialize(info != nullptr ? info : &scratch);
    }
    void InitFake() {
        ASSERT_EQ(InitWith(kFakeFull), 0);
        // RTLD_NOLOAD gives a handle only if the library is already in the process, so the check
        // below proves that Initialize loaded this very file and that the log read here is the one
        // the plug-in writes to.
        void* library = dlopen((kFakeFull + "/libVelMedia.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
        ASSERT_NE(library, nullptr);
        log_ = reinterpret_cast<const char* (*)()>(dlsym(library, "fakeLog"));
        clearLog_ = reinterpret_cast<void (*)()>(dlsym(library, "fakeClearLog"));
        // Drops only the reference taken above. The two function pointers stay valid for as long
        // as something else keeps the library loaded.
        dlclose(library);
        // Forgets the calls made during initialisation, so a test counts only its own.
        clearLog_();
    }
    // Needs a successful InitFake first; until then log_ is null.
    std::string Log() const { return log_(); }

    // Open and describe; the description in *info.
    void OpenDescribed(ImporterHost::File* file, const std::string& filePath, int32_t type,
                       std::vector<uint8_t>* info) {
        file->path = filePath;
        file->fileType = type;
        ASSERT_EQ(host_.Open(file), 0);
        info->assign(sizeof(importer::FileInfoRec), 0);
        ASSERT_EQ(host_.Describe(file, Info(*info)), 0);
    }
    // The pointer refers to the vector's own storage, so it goes stale once the vector is resized
    // or destroyed.
    static importer::FileInfoRec* Info(std::vector<uint8_t>& bytes) {
        return reinterpret_cast<importer::FileInfoRec*>(bytes.data());
    }
    static importer::FilePrivateData* Data(const ImporterHost::File& file) {
        return importer::PrivateData(file.privateData);
    }

    ImporterHost host_;
    const char* (*log_)() = nullptr;
    void (*clearLog_)() = nullptr;
};

}  // namespace vel_testing
