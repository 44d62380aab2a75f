/*
 * Reads a media file's trailer through one source and turns its frames into a metadata store, a
 * camera and raw sensor data. Load sets up the trailer reader, then fills the store, then adds the
 * first gyroscope sample; the getters rely on that order, since they use the trailer version, the
 * store and the camera. Sensor records are handed out either as byte ranges of the local file or
 * as copies in memory. Each gyroscope block gets a screen shared by the returned data and this
 * object, which is how the fault and gap texts become available after reading.
 */
#include "Source/Asset.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>

#include "CameraModel/VelmoCamera.h"
#include "Stabilization/SequenceStabilizer.h"
#include "extra_info/file_source.h"
#include "extra_info/http_source.h"
#include "extra_info/io_tool.h"
#include "extra_info/memory_source.h"
#include "extra_info/serializer/cpp_json_serializer.h"
#include "extra_info/serializer/cpp_pb_serializer.h"
#include "extra_info/serializer/gyro_data_parser.h"
#include "extra_info/serializer/metadata_container.h"
#include "extra_info/serializer/metadata_value.h"
#include "llog/llog.h"

namespace kelrender {
namespace {

// Trailer frame types as stored in the files; with a changed number the lookups below would find
// another frame or none.
constexpr uint8_t kMetadataFrame = 1;
constexpr uint8_t kGyroFrame = 3;
constexpr uint8_t kExposureFrame = 4;

// Compares backwards from the end, so "CLIP.VELV" matches ".velv". The length check must come
// first, or the comparison would run past the start of a shorter text.
bool EndsWithNoCase(const std::string& text, const std::string& tail) {
    if (text.size() < tail.size()) return false;
    return std::equal(tail.rbegin(), tail.rend(), text.rbegin(), [](char a, char b) {
        // std::tolower is undefined for negative values other than EOF, and a plain char may be
        // negative for non-ASCII bytes.
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
}

// Version-2 trailers hold the gyroscope frame as a protobuf message; later ones as packed samples.
std::unique_ptr<extra_info::GyroDataParser> GyroParserFor(int version, int64_t startTime) {
    if (version == 2) {
        // The start time is not passed on here; GetGyroRawData asks the parser for its own start
        // after parsing.
        return std::make_unique<extra_info::GyroDataParser>(std::make_shared<extra_info::CppPbSerializer>());
    }
    return std::make_unique<extra_info::GyroDataParser>(startTime);
}

}  // namespace

Asset::Asset(const std::string& pathOrUri) : uri_(pathOrUri) {
    if (uri_.IsHttp()) {
        source_ = std::make_unique<extra_info::HttpSource>(uri_.text);
    } else {
        source_ = std::make_unique<extra_info::FileSource>(uri_.path);
    }
    trailer_ = std::make_unique<extra_info::IOTool>(source_.get());
}

Asset::Asset(const std::vector<uint8_t>& bytes) : content_(bytes), inMemory_(true) {
    // The source takes a 32-bit count. A block longer than 2,147,483,647 bytes is given as length
    // 0 instead of wrapping to a negative size.
    const int32_t size = bytes.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())
                             ? 0
                             : static_cast<int32_t>(bytes.size());
    source_ = std::make_unique<extra_info::MemorySource>(bytes.data(), size);
    trailer_ = std::make_unique<extra_info::IOTool>(source_.get());
}

// Defined here because the header only forward-declares the types its unique_ptr members must
// delete.
Asset::~Asset() = default;

int Asset::GetTrailerVersion() const { return trailer_->GetVersion(); }

// Metadata comes before the gyroscope sample because LoadGyroSample does nothing without a store.
// A part's bit is set even when nothing was found, so it is not tried again until Close; ask for
// kGyroSample together with kMetadata or after it. Load(0x9) does all three steps, and a following
// Load(0x1) does none. The result is true in every case, so it does not tell whether a trailer
// exists.
bool Asset::Load(int flags) {
    if ((flags & kTrailerMask) != 0 && (loaded_ & kTrailerMask) == 0) trailer_->SetupReader();
    if ((flags & kMetadata) != 0 && (loaded_ & kMetadata) == 0) {
        ParseExtraMetadata();
        loaded_ |= kMetadata;
    }
    if ((flags & kGyroSample) != 0 && (loaded_ & kGyroSample) == 0) {
        LoadGyroSample();
        loaded_ |= kGyroSample;
    }
    return true;
}

// Clearing the flags makes the next Load read the trailer again. The camera, the loaded content
// and the last gyroscope screen are kept.
void Asset::Close() {
    loaded_ = 0;
    metadata_.reset();
}

// The positions are absolute in the file: with base offset 1000, frame offset 200 and size 56,
// begin is 1200 and end, one past the last byte, is 1256. They are set before the read, so use
// them and the payload only when the result is true.
bool Asset::ReadFramePayload(uint8_t type, std::vector<uint8_t>& payload, int64_t* begin, int64_t* end) {
    extra_info::FrameInfo info;
    if (trailer_->ReadFrameInfo(type, info) != 0 || info.size <= 0) return false;
    if (begin != nullptr) *begin = trailer_->GetBaseOffset() + info.offset;
    if (end != nullptr) *end = trailer_->GetBaseOffset() + info.offset + info.size;
    payload.assign(static_cast<size_t>(info.size), 0);
    return trailer_->ReadFrame(type, payload.data(), info.size, 0) == 0;
}

void Asset::ReplaceStore(std::unique_ptr<extra_info::MetadataContainer> store) { metadata_ = std::move(store); }

void Asset::ParseExtraMetadata() {
    // Here and at a missing or empty frame the store and the camera stay as they were.
    if (trailer_->GetVersion() < 2) return;
    extra_info::FrameInfo info;
    if (trailer_->ReadFrameInfo(kMetadataFrame, info) != 0 || info.size <= 0) return;
    std::string payload(static_cast<size_t>(info.size), '\0');
    trailer_->ReadFrame(kMetadataFrame, payload.data(), info.size, 0);
    // The frame's aux value selects the encoding: 1 is protobuf, anything else is read as JSON.
    const bool protobuf = info.aux == 1;
    std::shared_ptr<extra_info::MetadataSerializer> serializer;
    if (protobuf) {
        serializer = std::make_shared<extra_info::CppPbSerializer>();
    } else {
        serializer = std::make_shared<extra_info::CppJsonSerializer>();
    }
    metadata_ = std::make_unique<extra_info::MetadataContainer>(serializer);
    metadata_->Deserialize(payload);
    // A named camera wins. Without a name, JSON metadata falls back to a fixed default camera,
    // while protobuf metadata leaves the camera unset, and GetGyroRawData then has to manage
    // without one.
    if (metadata_->Has("camera_type")) {
        camera_ = VelmoCamera::CameraByName(metadata_->Get("camera_type").ToString());
    } else if (!protobuf) {
        camera_ = VelmoCamera::CameraByName("Velmora Mica");
    }
    LLOG(INFO) << "FileMetaParser: Extra metadata size: " << info.size;
}

void Asset::LoadGyroSample() {
    // A "gyro" value already in the store is kept and not replaced by the trailer's sample.
    if (trailer_->GetVersion() < 2 || !metadata_ || metadata_->Has("gyro")) return;
    // Only the first sample's readings are judged here: whether the block as a whole is sound is
    // the screen's verdict when the samples are read, and nothing here changes it.
    RawGyroItem first{};
    if (trailer_->GetVersion() != 2) {
        // Packed samples: the first one is the frame's first 56 bytes, whatever the frame's length.
        extra_info::FrameInfo info;
        if (trailer_->ReadFrameInfo(kGyroFrame, info) != 0 || info.size < static_cast<int32_t>(sizeof(RawGyroItem))) {
            return;
        }
        if (trailer_->ReadFrame(kGyroFrame, &first, sizeof(first), 0) != 0) return;
    } else {
        std::vector<uint8_t> payload;
        if (!ReadFramePayload(kGyroFrame, payload, nullptr, nullptr)) return;
        const int64_t start =
            metadata_->Has("first_frame_timestamp") ? metadata_->Get("first_frame_timestamp").As<int64_t>() : 0;
        auto parser = GyroParserFor(trailer_->GetVersion(), start);
        if (!parser->Parse(payload)) return;
        const std::vector<uint8_t>& samples = parser->Samples();
        if (samples.size() < sizeof(RawGyroItem)) return;
        std::memcpy(&first, samples.data(), sizeof(first));
    }
    extra_info::GyroSample reading;
    // Copies the raw bytes into the type the check takes, so the two structures must agree in
    // layout.
    std::memcpy(&reading, &first, sizeof(first));
    // An empty text means no fault. A faulty reading leaves "gyro" absent, which callers see
    // through HasMetadata.
    if (!extra_info::GyroReadingFault(reading).empty()) return;
    SetMetadata("gyro", extra_info::MetadataValue(&first, sizeof(first)));
}

std::string Asset::GetOffset() { return MetadataText("offset"); }

std::string Asset::MetadataText(const std::string& key) {
    if (!metadata_ || !metadata_->Has(key)) return {};
    return metadata_->Get(key).ToString();
}

bool Asset::HasMetadata(const std::string& key, int flags) {
    // This store answers only for the kMetadata bit; flags without it give false even when the key
    // exists.
    if ((flags & kMetadata) == 0) return false;
    return metadata_ && metadata_->Has(key);
}

void Asset::RemoveMetadata(const std::string& key, int flags) {
    if ((flags & kMetadata) != 0 && metadata_) metadata_->Erase(key);
}

void Asset::SaveMetadata() {
    std::string payload;
    // Serialising comes before any write, so a store that fails here leaves the file untouched.
    if (metadata_ && !metadata_->Serialize(&payload)) return;
    extra_info::FrameInfo info;
    // Without a metadata frame there is no description (and so no encoding) to write with.
    if (trailer_->ReadFrameInfo(kMetadataFrame, info) != 0) {
        LLOG(WARNING) << "FileMetaParser: no metadata frame to save into";
        return;
    }
    trailer_->WriteFrameCurrentVersion(info, payload.data(), static_cast<int32_t>(payload.size()));
}

// Returns a reference, so callers can change a stored value in place. A missing store throws the
// same exception type as a missing key.
extra_info::MetadataValue& Asset::GetMetadata(const std::string& key) {
    if (!metadata_) throw std::out_of_range("invalid map<K, T> key");
    return metadata_->Get(key);
}

void Asset::SetMetadata(const std::string& key, const extra_info::MetadataValue& value) {
    // Allows values to be set when no metadata was found, in a store that has no serializer.
    // Values set before metadata is loaded are lost if Load then finds a metadata frame, because
    // parsing puts a new store in place.
    if (!metadata_) metadata_ = std::make_unique<extra_info::MetadataContainer>(nullptr);
    metadata_->Set(key, value);
}

// The extension alone is enough for .velv and .velp. Any other name needs an "offset" value, so
// the metadata must be loaded first; "a.MP4" with an offset is logged and still counts.
bool Asset::IsVelFormat() {
    const std::string& path = uri_.path;
    if (EndsWithNoCase(path, ".velv") || EndsWithNoCase(path, ".velp")) return true;
    const std::string offset = GetOffset();
    if (offset.empty()) return false;
    if (EndsWithNoCase(path, ".mp4") || EndsWithNoCase(path, ".jpg")) {
        LLOG(WARNING) << "FileMetaParser: file " << path << " has offset: " << offset;
    }
    return true;
}

bool Asset::IsKiteStatusMode() {
    // The presence check goes first because GetMetadata throws for an absent key. Only the value 1
    // counts as on.
    return HasMetadata("kite_status_mode", kMetadata) && GetMetadata("kite_status_mode").As<int32_t>() == 1;
}

bool Asset::LoadContent() {
    // Content already read, or given to the in-memory constructor, is used as it is. An empty file
    // never counts as loaded.
    if (!content_.empty()) return true;
    uint64_t size = 0;
    if (source_->Open(&size) != 0 || size == 0) return false;
    // One read carries at most a 32-bit count.
    if (size > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return false;
    content_.resize(static_cast<size_t>(size));
    if (source_->Read(content_.data(), static_cast<int32_t>(size), 0) != 0) {
        // Without this the zero-filled buffer would pass for loaded content on the next call.
        content_.clear();
        return false;
    }
    return true;
}

// Everything but HTTP is read through a file source over the URI's path.
bool Asset::IsLocalFile() const { return !inMemory_ && !uri_.IsHttp(); }

// The file-backed form keeps just the path and a byte range, so the file must stay in place and
// unchanged while the buffer is in use. HTTP and in-memory assets get a copy of the payload even
// when fileBacked is true. Null means the frame is absent, empty or unreadable.
template <class T>
std::shared_ptr<RawDataBuffer<T>> Asset::FrameBuffer(uint8_t type, bool fileBacked) {
    if (fileBacked && IsLocalFile()) {
        extra_info::FrameInfo info;
        if (trailer_->ReadFrameInfo(type, info) != 0 || info.size <= 0) return nullptr;
        const int64_t begin = trailer_->GetBaseOffset() + info.offset;
        return std::make_shared<FileBuffer<T>>(uri_.path, begin, begin + info.size);
    }
    std::vector<uint8_t> payload;
    if (!ReadFramePayload(type, payload, nullptr, nullptr)) return nullptr;
    return std::make_shared<MemoryBuffer<T>>(std::move(payload));
}
// The template's body is visible only here, so a record type that is used elsewhere has to be
// instantiated explicitly. The gyroscope and exposure types are instantiated by their use below.
template std::shared_ptr<RawDataBuffer<RawTimelapseItem>> Asset::FrameBuffer<RawTimelapseItem>(uint8_t, bool);

std::string Asset::GyroDataFault() const {
    // The lock covers the screen pointer, which ScreenFor replaces under the same mutex. The text
    // is returned as a copy.
    std::lock_guard<std::mutex> lock(faultMutex_);
    return gyroScreen_ ? gyroScreen_->Fault() : std::string();
}

std::string Asset::GyroDataGaps() const {
    std::lock_guard<std::mutex> lock(faultMutex_);
    // Gaps are reported only once the whole block was read and not refused; before that the list
    // could be incomplete.
    if (!gyroScreen_ || !gyroScreen_->Finished() || !gyroScreen_->Fault().empty()) return {};
    return gyroScreen_->Describe();
}

// Fetching the data installs a new screen, and reading it through lets that screen judge every
// chunk. The callback is empty because only the verdict is wanted. If the block is refused at once
// there is no data to read, but the fault is already available.
void Asset::ScreenGyroSamples() {
    const std::shared_ptr<GyroRawData> data = GetGyroRawData(true);
    // In the chunks the file-backed stabiliser reads.
    if (data) data->ReadAll(kGyroChunkSamples, [](RawGyroItem*, size_t, int, bool&) {});
}

std::shared_ptr<extra_info::GyroSampleScreen> Asset::ScreenFor(uint64_t bytes, int64_t originMs) {
    auto screen =
        std::make_shared<extra_info::GyroSampleScreen>(bytes, SequenceStabilizer::HoldStepMs(), originMs, uri_.text);
    {
        // The screen is stored before its first verdict is looked at, so GyroDataFault can also
        // explain a block refused at once. Each call replaces the previous screen, so the texts
        // describe the latest block only.
        std::lock_guard<std::mutex> lock(faultMutex_);
        gyroScreen_ = screen;
    }
    if (screen->Fault().empty()) return screen;
    // No reader will get this block, so the screen is finished here and whatever it puts out is
    // dropped.
    std::vector<uint8_t> none;
    screen->Finish(&none);
    return nullptr;
}

std::shared_ptr<GyroRawData> Asset::GetGyroRawData(bool fileBacked) {
    const int version = trailer_->GetVersion();
    if (version <= 1) return nullptr;
    int64_t timeOffset =
        HasMetadata("first_frame_timestamp", kMetadata) ? GetMetadata("first_frame_timestamp").As<int64_t>() : 0;
    // Without a camera the kind starts as 0. The file-backed path keeps that value, while the
    // parsed path derives it from the data below.
    int kind = camera_ ? camera_->GetGyroCode() : 0;
    extra_info::FrameInfo info;
    if (trailer_->ReadFrameInfo(kGyroFrame, info) != 0 || info.size < 1) return nullptr;
    // Version 2 cannot be read straight from the file, because its records must first be unpacked
    // from the protobuf message.
    if (fileBacked && version != 2 && IsLocalFile()) {
        // Judged as the stabiliser reads the records from the file in chunks.
        auto screen = ScreenFor(static_cast<uint64_t>(info.size), timeOffset);
        if (!screen) return nullptr;
        return std::make_shared<FixedGyroRawData>(kind, timeOffset, FrameBuffer<RawGyroItem>(kGyroFrame, true),
                                                  std::move(screen));
    }
    std::vector<uint8_t> payload;
    if (!ReadFramePayload(kGyroFrame, payload, nullptr, nullptr)) return nullptr;
    auto parser = GyroParserFor(version, timeOffset);
    if (!parser->Parse(payload)) return nullptr;
    // From here on only the parser's samples are needed. Releasing the raw payload, which clear
    // alone would not do, avoids holding a large block twice.
    payload.clear();
    payload.shrink_to_fit();
    if (!camera_) {
        const int type = parser->DataType();
        // Maps data type 1 to kind 0, type 2 to kind 2 and every other type to kind 1.
        kind = type == 1 ? 0 : type == 2 ? 2 : 1;
    }
    // The parser's start replaces the metadata timestamp, so the screen and the returned data
    // share one origin.
    timeOffset = parser->StartTimestamp();
    // Sized by the unpacked samples, not by the frame, whose length differs for protobuf. The size
    // must be taken before the samples are moved away below.
    auto screen = ScreenFor(parser->Samples().size(), timeOffset);
    if (!screen) return nullptr;
    return std::make_shared<FixedGyroRawData>(
        kind, timeOffset, std::make_shared<MemoryBuffer<RawGyroItem>>(std::move(parser->Samples())), std::move(screen));
}

// Needs trailer version 3 or later, one more than the gyroscope data. Times count from the first
// frame's timestamp, or from 0 when the metadata has none.
std::shared_ptr<ExposureRawData> Asset::GetExposureRawData(bool fileBacked) {
    if (trailer_->GetVersion() < 3) return nullptr;
    const int64_t base =
        HasMetadata("first_frame_timestamp", kMetadata) ? GetMetadata("first_frame_timestamp").As<int64_t>() : 0;
    auto buffer = FrameBuffer<RawExposureItem>(kExposureFrame, fileBacked);
    if (!buffer) return nullptr;
    return std::make_shared<FixedExposureRawData>(base, buffer);
}

// The base class offers no timelapse data; a subclass can override this and build it with
// FrameBuffer.
std::shared_ptr<TimelapseRawData> Asset::GetTimelapseRawData(bool) { return nullptr; }

}  // namespace kelrender
