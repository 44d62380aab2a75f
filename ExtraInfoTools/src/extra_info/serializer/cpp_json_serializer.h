#pragma once

#include <string>

#include "extra_info/serializer/metadata_serializer.h"

namespace extra_info {

// The JSON metadata document of older cameras <-> 17 of the metadata keys. Stateless; make it
// with make_shared.
class CppJsonSerializer : public MetadataSerializer {
public:
    // False, with the map unchanged, for text that is not JSON or a member of the wrong type.
    bool Deserialize(const std::string& payload, MetadataMap* values) override;
    // Always true.
    bool Serialize(std::string* payload, const MetadataMap& values) override;
    // The payload itself.
    bool DebugStringOfBuffer(const std::string& payload, std::string* text) override;
    // Members that no key covers are kept from `original`.
    bool SerializeMerged(std::string* payload, const MetadataMap& values, const std::string& original) override;
};

}  // namespace extra_info
