#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "extra_info/serializer/metadata_value.h"

namespace extra_info {

using MetadataMap = std::map<std::string, MetadataValue>;

// One encoding of a metadata frame. Implementations hold no state, so one object may serve
// several containers and threads. They are owned through shared pointers made with
// make_shared; the destructor is protected so that nothing deletes them through this base.
class MetadataSerializer {
public:
    // Decodes `payload` and assigns every key it yields in `values`; other keys stay. False
    // when the payload does not decode, and `values` is then unchanged.
    virtual bool Deserialize(const std::string& payload, MetadataMap* values) = 0;
    // Encodes `values` into `payload`, replacing its contents; unknown keys are skipped.
    virtual bool Serialize(std::string* payload, const MetadataMap& values) = 0;
    virtual bool DebugStringOfBuffer(const std::string& payload, std::string* text) = 0;
    // Like Serialize, but fields that no key covers are carried over from `original`, the
    // payload the values were read from, so rewriting a frame keeps what this code does not
    // know. Encodings that cannot carry anything over just serialize.
    virtual bool SerializeMerged(std::string* payload, const MetadataMap& values, const std::string& original) {
        return Serialize(payload, values);
    }

protected:
    ~MetadataSerializer() = default;
};

// The encoding of gyroscope frames: raw 56-byte samples, a time offset and a data type code.
class GyroDataSerializer {
public:
    virtual bool DeserializeGyro(const std::vector<uint8_t>& payload, std::vector<uint8_t>* samples,
                                 int64_t* time_offset, int32_t* type) = 0;
    virtual bool SerializeGyro(const std::vector<uint8_t>& samples, int64_t time_offset, int32_t type,
                               std::string* payload) = 0;

protected:
    ~GyroDataSerializer() = default;
};

}  // namespace extra_info
