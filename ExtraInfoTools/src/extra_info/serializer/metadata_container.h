#pragma once

#include <memory>
#include <string>

#include "extra_info/serializer/metadata_serializer.h"
#include "extra_info/serializer/metadata_value.h"

namespace extra_info {

// A camera file's metadata as key -> bytes, bound to the serializer of the frame it came from.
class MetadataContainer {
public:
    explicit MetadataContainer(std::shared_ptr<MetadataSerializer> serializer);
    MetadataContainer(const MetadataMap& values, std::shared_ptr<MetadataSerializer> serializer);
    virtual ~MetadataContainer();

    bool Has(const std::string& key) const;
    // Throws std::out_of_range for a missing key; test with Has first.
    MetadataValue& Get(const std::string& key);
    const MetadataValue& Get(const std::string& key) const;
    void Set(const std::string& key, const MetadataValue& value);
    void Erase(const std::string& key);

    const MetadataMap& Values() const { return values_; }

    // Merges the decoded payload into the map. False without a serializer or when the
    // payload does not decode.
    bool Deserialize(const std::string& payload);
    // False without a serializer (the payload is then emptied) or when the serializer cannot
    // write this encoding; a caller writes no frame then. Fields that no key covers are carried
    // over from the payload last read.
    bool Serialize(std::string* payload);

private:
    MetadataMap values_;
    std::shared_ptr<MetadataSerializer> serializer_;
    std::string original_;
};

}  // namespace extra_info
