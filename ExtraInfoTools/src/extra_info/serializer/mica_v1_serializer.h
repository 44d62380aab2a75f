#pragma once

#include <string>

#include "extra_info/serializer/metadata_serializer.h"

namespace extra_info {

// The fixed binary record of the oldest camera model's photos. Decode only: Serialize and
// DebugStringOfBuffer answer false.
class MicaV1PhotoSerializer : public MetadataSerializer {
public:
    // "offset", "gyro" and "serial_number", each when the record holds its bytes. False only
    // for a payload too short to hold the lens count.
    bool Deserialize(const std::string& payload, MetadataMap* values) override;
    bool Serialize(std::string* payload, const MetadataMap& values) override;
    bool DebugStringOfBuffer(const std::string& payload, std::string* text) override;
};

// The same record as the videos carry it: "offset", "gps" and "serial_number".
class MicaV1VideoSerializer : public MetadataSerializer {
public:
    bool Deserialize(const std::string& payload, MetadataMap* values) override;
    bool Serialize(std::string* payload, const MetadataMap& values) override;
    bool DebugStringOfBuffer(const std::string& payload, std::string* text) override;
};

}  // namespace extra_info
