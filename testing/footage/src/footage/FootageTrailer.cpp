#include "footage/FootageTrailer.h"

#include <memory>

#include <fstream>

#include "extra_info/io_tool.h"
#include "extra_info/memory_source.h"
#include "extra_info/serializer/cpp_json_serializer.h"
#include "extra_info/serializer/cpp_pb_serializer.h"
#include "extra_info/serializer/metadata_container.h"

namespace vel_testing {
namespace {

// Frame types of the trailer.
constexpr uint8_t kMetadata = 1;
constexpr uint8_t kThumbnail = 2;
constexpr uint8_t kGyro = 3;
constexpr uint8_t kExposure = 4;
constexpr uint8_t kFramePts = 6;
constexpr uint8_t kProtobufAux = 1;

bool Write(extra_info::IOTool& tool, uint8_t type, uint8_t aux, const void* data, size_t size, int version,
           std::string* error) {
    if (size == 0) return true;
    if (size > 0x7fffffff) {
        *error = "trailer frame too large";
        return false;
    }
    extra_info::FrameInfo info;
    info.type = type;
    info.aux = aux;
    const int32_t rc = tool.WriteFrame(info, data, int32_t(size), version);
    if (rc != 0) {
        *error = "writing trailer frame " + std::to_string(type) + " failed: " + std::to_string(rc);
        return false;
    }
    return true;
}

}  // namespace

int32_t GyroDataTypeFor(int gyroCode) {
    // The reader takes type 1 as kind 0, type 2 as kind 2 and anything else as kind 1.
    if (gyroCode == 0) return 1;
    if (gyroCode == 2) return 2;
    return 0;
}

namespace {

bool WriteFrames(extra_info::IOTool& tool, const TrailerContent& content, int version, std::string* error) {
    // Readers take the metadata of a version-2 trailer (aux byte 2) as the JSON document.
    std::shared_ptr<extra_info::MetadataSerializer> serializer;
    if (version == 3) {
        serializer = std::make_shared<extra_info::CppPbSerializer>();
    } else {
        serializer = std::make_shared<extra_info::CppJsonSerializer>();
    }
    extra_info::MetadataContainer container(serializer);
    for (const auto& [key, value] : content.metadata) container.Set(key, value);
    std::string metadata;
    container.Serialize(&metadata);
    // A version-2 trailer needs its metadata frame before the gyroscope frame.
    if (!Write(tool, kMetadata, version == 3 ? kProtobufAux : 0, metadata.data(), metadata.size(), version, error)) {
        return false;
    }
    if (version == 2) {
        if (content.gyro.empty()) return true;
        const auto* bytes = reinterpret_cast<const uint8_t*>(content.gyro.data());
        const std::vector<uint8_t> samples(bytes, bytes + content.gyro.size() * sizeof(TrailerGyroRecord));
        std::string message;
        extra_info::CppPbSerializer().SerializeGyro(samples, content.gyroTimeOffset, content.gyroDataType, &message);
        return Write(tool, kGyro, 0, message.data(), message.size(), version, error);
    }
    return Write(tool, kThumbnail, 0, content.thumbnail.data(), content.thumbnail.size(), version, error) &&
           Write(tool, kGyro, 0, content.gyro.data(), content.gyro.size() * sizeof(TrailerGyroRecord), version,
                 error) &&
           Write(tool, kExposure, 0, content.exposure.data(), content.exposure.size() * sizeof(TrailerExposureRecord),
                 version, error) &&
           Write(tool, kFramePts, 0, content.framePts.data(), content.framePts.size() * sizeof(int64_t), version,
                 error);
}

}  // namespace

bool AppendTrailer(const std::string& path, const TrailerContent& content, int version, std::string* error) {
    if (version != 2 && version != 3) {
        *error = "trailer version must be 2 or 3";
        return false;
    }
    // The trailer is made in memory and then appended: the version-2 writer leaves the first
    // metadata block behind when the gyroscope frame goes in, and a camera's file has no such
    // leftover between its media and its trailer.
    extra_info::MemorySource memory(nullptr, 0);
    std::vector<uint8_t> trailer;
    {
        extra_info::IOTool tool(&memory);
        if (!WriteFrames(tool, content, version, error)) return false;
    }
    // A fresh reader finds where the trailer really starts.
    extra_info::IOTool reader(&memory);
    if (reader.SetupReader() != 0) {
        *error = "the trailer just written does not read back";
        return false;
    }
    trailer.resize(size_t(reader.GetTotalLength()));
    if (memory.Read(trailer.data(), int32_t(trailer.size()), reader.GetBaseOffset()) != 0) {
        *error = "reading the trailer back failed";
        return false;
    }
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out.write(reinterpret_cast<const char*>(trailer.data()), std::streamsize(trailer.size()));
    out.close();
    if (!out) {
        *error = "cannot append the trailer to " + path;
        return false;
    }
    return true;
}

}  // namespace vel_testing
