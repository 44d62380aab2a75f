// The video-editing host as the importer plug-in meets it, for tests and the import tool: loads
// the plug-in by path, hands it memory functions and the suites it asks for (frame creator, a
// frame cache keyed by importer, stream, frame and preference bytes, pixel and planar access to
// frames this host owns, a time suite with a tick rate of its own, an audio suite) and runs the
// file life cycle. One host per process at a time: the suites are plain C functions.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "HostInterface.h"
#include "source.h"

namespace vel_testing {

class ImporterHost {
public:
    static constexpr int64_t kTicksPerSecond = 254016000000;

    // A frame buffer of this host: BGRA rows of width x 4 bytes, or Y, U and V planes with row
    // strides wider than the picture.
    struct Frame {
        int32_t width = 0;
        int32_t height = 0;
        int32_t pixelFormat = 0;
        std::vector<uint8_t> pixels;
        std::vector<uint8_t> planes[3];
        int32_t strides[3] = {0, 0, 0};
        // BGRA as is; YUV as the visible rows of Y, U and V one after another.
        std::vector<uint8_t> Packed() const;
    };

    // One file as the host keeps it.
    struct File {
        std::string path;  // UTF-8
        int32_t fileType = 0;
        int32_t importerId = 0;  // 0: the host gives the file an identifier of its own on open
        importer::FileRef ref = importer::NoFileRef();
        importer::Handle privateData = nullptr;
    };

    ImporterHost();
    ~ImporterHost();
    ImporterHost(const ImporterHost&) = delete;
    ImporterHost& operator=(const ImporterHost&) = delete;

    // dlopen by path and the resource check; false with a message.
    bool Load(const std::string& pluginPath, std::string* error);
    void SetInterfaceVersion(int32_t version) { std_.interfaceVersion = version; }

    int32_t Call(int32_t selector, void* param1, void* param2);
    int32_t Initialize(importer::ImporterInfoRec* info);
    int32_t Shutdown();

    // The file type code of a path's extension among the plug-in's file types; 0 when none.
    int32_t FileTypeOf(const std::string& path);
    // The host path: UTF-16 with the long-path prefix in front.
    static std::u16string HostPath(const std::string& utf8);

    int32_t Open(File* file);
    // The information record is the caller's, zeroed as a host hands it over.
    int32_t Describe(File* file, importer::FileInfoRec* info);
    int32_t Suspend(File* file);
    int32_t Close(File* file);
    // Frame at host ticks; width and height 0 ask for the clip's size. The frame buffer, or null.
    int32_t ImportFrame(File* file, int64_t ticks, int32_t width, int32_t height, int32_t pixelFormat,
                        MediaOptions* prefs, const Frame** frame);
    int32_t ImportAudio(File* file, int64_t start, uint32_t count, int channels, std::vector<std::vector<float>>* out);

    // Lets go of every frame this host made and of its frame cache, as a host does with the frames
    // of clips it closed; frames handed out before are gone.
    void ForgetFrames();

    // Observations.
    int framesCreated() const { return framesCreated_; }
    int cacheHits() const { return cacheHits_; }
    int cacheAdds() const { return cacheAdds_; }
    int cacheFlushes() const { return cacheFlushes_; }
    size_t cachedFrames() const { return cache_.size(); }
    int liveHandles() const { return liveHandles_; }
    int acquired(const std::string& suite) const;
    int released(const std::string& suite) const;
    static int64_t TicksPerFrame(int32_t rateCode);

private:
    friend struct HostCallbacks;
    using CacheKey = std::tuple<int32_t, int32_t, int32_t, std::string>;

    void* plugin_ = nullptr;
    importer::ImportEntryFunc entry_ = nullptr;
    importer::StdParms std_{};
    std::vector<std::unique_ptr<Frame>> frames_;
    std::map<CacheKey, Frame*> cache_;
    std::map<std::string, int> acquired_;
    std::map<std::string, int> released_;
    int framesCreated_ = 0;
    int cacheHits_ = 0;
    int cacheAdds_ = 0;
    int cacheFlushes_ = 0;
    int liveHandles_ = 0;
    int32_t nextImporterId_ = 0;
};

// FNV-1a of bytes, as 16 hex digits.
std::string Checksum(const void* data, size_t size);

}  // namespace vel_testing
