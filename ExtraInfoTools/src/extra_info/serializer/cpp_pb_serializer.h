#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "extra_info/serializer/metadata_serializer.h"

namespace extra_info {

// The protobuf metadata message (ExtraMetadata) <-> the metadata keys, and the protobuf
// gyroscope payload of version-2 trailers. Stateless; make it with make_shared.
class CppPbSerializer : public MetadataSerializer, public GyroDataSerializer {
public:
    bool Deserialize(const std::string& payload, MetadataMap* values) override;
    // Always true.
    bool Serialize(std::string* payload, const MetadataMap& values) override;
    bool DebugStringOfBuffer(const std::string& payload, std::string* text) override;
    // The keyed fields are written exactly as Serialize writes them; every field that no key
    // covers (gyro_calib, the GPS fields, fields of newer schemas) is kept from `original`.
    bool SerializeMerged(std::string* payload, const MetadataMap& values, const std::string& original) override;

    bool DeserializeGyro(const std::vector<uint8_t>& payload, std::vector<uint8_t>* samples, int64_t* time_offset,
                         int32_t* type) override;
    // Always true.
    bool SerializeGyro(const std::vector<uint8_t>& samples, int64_t time_offset, int32_t type,
                       std::string* payload) override;
};

}  // namespace extra_info
