// One media file as the render core sees it: a photo or a video named by a path or URI, with the
// camera metadata its trailer carries. Answers what the render core asks of a camera file and
// builds the raw sensor data the stabilisers read. No lock of its own: one caller at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Source/Uri.h"
#include "Stabilization/RawData.h"

namespace extra_info {
class GyroSampleScreen;
class IOSource;
class IOTool;
class MetadataContainer;
class MetadataValue;
}  // namespace extra_info

namespace kelrender {

class VelmoCamera;

class Asset {
public:
    // Bits of Load, HasMetadata and RemoveMetadata.
    static constexpr int kMetadata = 0x1;
    static constexpr int kGyroSample = 0x8;
    static constexpr int kTrailerMask = 0x1d;
    static constexpr int kExif = 0x100;
    static constexpr int kXmp = 0x200;

    // Nothing is read here; a missing file shows only when Load runs.
    explicit Asset(const std::string& pathOrUri);
    // An asset over bytes in memory.
    explicit Asset(const std::vector<uint8_t>& bytes);
    virtual ~Asset();
    Asset(const Asset&) = delete;
    Asset& operator=(const Asset&) = delete;

    // Loads the parts the flags select, each once until Close.
    virtual bool Load(int flags);
    virtual void Close();
    virtual std::string GetOffset();
    virtual bool IsEquirectangular() { return false; }
    virtual bool IsBulletTime() { return false; }
    virtual bool IsVideo() const = 0;
    virtual int GetWidth() = 0;
    virtual int GetHeight() = 0;
    virtual std::shared_ptr<TimelapseRawData> GetTimelapseRawData(bool fileBacked);
    virtual bool HasMetadata(const std::string& key, int flags);
    virtual void RemoveMetadata(const std::string& key, int flags);
    // Writes the metadata store back into the trailer's metadata frame.
    virtual void SaveMetadata();

    std::string GetUri() const { return uri_.text; }
    const Uri& GetParsedUri() const { return uri_; }
    const VelmoCamera* GetCamera() const { return camera_; }
    int GetLoaded() const { return loaded_; }
    // Callers ask HasMetadata with kMetadata first; an absent key throws std::out_of_range.
    extra_info::MetadataValue& GetMetadata(const std::string& key);
    void SetMetadata(const std::string& key, const extra_info::MetadataValue& value);
    // The value of a key of the metadata store as text; empty when absent.
    std::string MetadataText(const std::string& key);
    bool IsVelFormat();
    bool IsKiteStatusMode();
    bool LoadContent();
    const std::vector<uint8_t>& GetContent() const { return content_; }
    int GetTrailerVersion() const;

    // Empty when the file has no usable frame. File-backed buffers serve only assets read from a
    // local file; others hold the frame in memory.
    // The samples are judged as they are read (extra_info::GyroSampleScreen): the data hands on
    // only the sound ones, and a block broken as a whole is refused with a log line.
    std::shared_ptr<GyroRawData> GetGyroRawData(bool fileBacked);
    // Why the samples GetGyroRawData last handed out were refused as a whole; empty when they were
    // not, or have not been read yet.
    std::string GyroDataFault() const;
    // The stretches of those samples left out, in seconds of the clip ("1.20 s to 2.25 s"); empty
    // when none, when the samples were refused, or before they were read.
    std::string GyroDataGaps() const;
    // Reads the samples once as they stream, as a stabiliser takes them, for the two above.
    void ScreenGyroSamples();
    std::shared_ptr<ExposureRawData> GetExposureRawData(bool fileBacked);

protected:
    void ParseExtraMetadata();
    void LoadGyroSample();
    // Whether buffers may read the file by its path.
    bool IsLocalFile() const;
    // The payload of a trailer frame; false when absent, empty or unreadable.
    bool ReadFramePayload(uint8_t type, std::vector<uint8_t>& payload, int64_t* begin, int64_t* end);
    // The records of a trailer frame, from the file or from a copy of its payload.
    template <class T>
    std::shared_ptr<RawDataBuffer<T>> FrameBuffer(uint8_t type, bool fileBacked);
    bool HasStore() const { return metadata_ != nullptr; }
    void ReplaceStore(std::unique_ptr<extra_info::MetadataContainer> store);
    extra_info::MetadataContainer* Store() { return metadata_.get(); }
    void SetCamera(const VelmoCamera* camera) { camera_ = camera; }
    // The screen of a block of `bytes`, kept for GyroDataFault; null when it refuses the block at once.
    std::shared_ptr<extra_info::GyroSampleScreen> ScreenFor(uint64_t bytes, int64_t originMs);

    int loaded_ = 0;

private:
    std::unique_ptr<extra_info::MetadataContainer> metadata_;
    // The trailer tool reads through the source: it goes first.
    std::unique_ptr<extra_info::IOSource> source_;
    std::unique_ptr<extra_info::IOTool> trailer_;
    const VelmoCamera* camera_ = nullptr;
    Uri uri_;
    std::vector<uint8_t> content_;
    bool inMemory_ = false;
    mutable std::mutex faultMutex_;
    std::shared_ptr<extra_info::GyroSampleScreen> gyroScreen_;
};

}  // namespace kelrender
