/*
 * Holds a map of metadata values together with the serializer that reads and writes it.
 * Deserialize fills the map and remembers the payload; Serialize passes both to SerializeMerged,
 * so changes made through Set, Erase or a reference from Get are written against the payload last
 * decoded. Without a serializer both calls return false, while the map can still be used.
 */
#include "extra_info/serializer/metadata_container.h"

#include <stdexcept>
#include <utility>

namespace extra_info {

MetadataContainer::MetadataContainer(std::shared_ptr<MetadataSerializer> serializer)
    : serializer_(std::move(serializer)) {}

MetadataContainer::MetadataContainer(const MetadataMap& values, std::shared_ptr<MetadataSerializer> serializer)
    : values_(values), serializer_(std::move(serializer)) {}

MetadataContainer::~MetadataContainer() = default;

bool MetadataContainer::Has(const std::string& key) const { return values_.count(key) != 0; }

MetadataValue& MetadataContainer::Get(const std::string& key) {
    auto it = values_.find(key);
    // A missing key throws and leaves the map as it was, whereas the operator[] in Set adds one.
    if (it == values_.end()) throw std::out_of_range("invalid map<K, T> key");
    return it->second;
}

const MetadataValue& MetadataContainer::Get(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end()) throw std::out_of_range("invalid map<K, T> key");
    return it->second;
}

void MetadataContainer::Set(const std::string& key, const MetadataValue& value) { values_[key] = value; }

void MetadataContainer::Erase(const std::string& key) { values_.erase(key); }

bool MetadataContainer::Deserialize(const std::string& payload) {
    if (!serializer_) return false;
    if (!serializer_->Deserialize(payload, &values_)) return false;
    // Stored only after a successful decode, so a failed one leaves the earlier payload as the
    // base for Serialize.
    original_ = payload;
    return true;
}

bool MetadataContainer::Serialize(std::string* payload) {
    if (!serializer_) {
        payload->clear();
        return false;
    }
    return serializer_->SerializeMerged(payload, values_, original_);
}

}  // namespace extra_info
