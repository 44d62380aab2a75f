#include "extra_info/serializer/mica_v1_serializer.h"

#include <array>
#include <cstring>
#include <vector>

#include "extra_info/serializer/gyro_data_parser.h"
#include "extra_info/serializer/metadata_keys.h"
#include "extra_info/serializer/offset_text.h"

namespace extra_info {
namespace {

// Record layout (little-endian).
constexpr size_t kWidthAt = 16;
constexpr size_t kHeightAt = 18;
constexpr size_t kLensCodeAt = 20;
constexpr size_t kLensCountAt = 24;
constexpr size_t kFirstLensAt = 32;
constexpr size_t kLensStride = 32;
// The fixed fields start at 96, so the record has room for two lens blocks.
constexpr size_t kMaxLenses = 2;
constexpr size_t kFixedFieldsAt = 96;
constexpr size_t kPhotoGyroRatesAt = 108;
constexpr size_t kPhotoSerialAt = 136;
constexpr size_t kVideoSerialAt = 160;
constexpr int kOffsetPrecision = 3;

// Copies a field out of the payload when all its bytes lie inside.
template <class T>
bool ReadAt(const std::string& payload, size_t at, T* out) {
    if (at > payload.size() || payload.size() - at < sizeof(T)) return false;
    std::memcpy(out, payload.data() + at, sizeof(T));
    return true;
}

// The offset text of the lens fields; false when the lens count does not fit the record or
// the payload.
bool BuildOffsetText(const std::string& payload, std::string* text) {
    uint16_t width = 0;
    uint16_t height = 0;
    uint32_t lens_code = 0;
    uint8_t count = 0;
    if (!ReadAt(payload, kWidthAt, &width) || !ReadAt(payload, kHeightAt, &height) ||
        !ReadAt(payload, kLensCodeAt, &lens_code) || !ReadAt(payload, kLensCountAt, &count)) {
        return false;
    }
    if (count > kMaxLenses) return false;
    std::vector<std::array<double, 6>> lenses(count);
    for (size_t i = 0; i < count; ++i) {
        int32_t raw[6];
        if (!ReadAt(payload, kFirstLensAt + kLensStride * i, &raw)) return false;
        for (size_t k = 0; k < 6; ++k) lenses[i][k] = raw[k] / 1000.0;
    }
    *text = FormatOffsetLenses(lenses, width, height, lens_code, kOffsetPrecision);
    return true;
}

// The text at `at` up to its zero byte or the end of the payload.
bool ReadSerial(const std::string& payload, size_t at, std::string* serial) {
    if (at >= payload.size()) return false;
    const size_t end = payload.find('\0', at);
    *serial = payload.substr(at, end == std::string::npos ? std::string::npos : end - at);
    return true;
}

// Shared by both records: false when not even the lens count is there.
bool DecodeCommon(const std::string& payload, size_t serial_at, MetadataMap* values) {
    if (payload.size() <= kLensCountAt) return false;
    std::string text;
    if (BuildOffsetText(payload, &text)) (*values)[metadata_key::kOffset] = MetadataValue(text);
    if (ReadSerial(payload, serial_at, &text)) (*values)[metadata_key::kSerialNumber] = MetadataValue(text);
    return true;
}

}  // namespace

bool MicaV1PhotoSerializer::Deserialize(const std::string& payload, MetadataMap* values) {
    if (!DecodeCommon(payload, kPhotoSerialAt, values)) return false;
    float accel[3];
    float rates[3];
    if (ReadAt(payload, kFixedFieldsAt, &accel) && ReadAt(payload, kPhotoGyroRatesAt, &rates)) {
        GyroSample sample{};
        sample.ax = accel[0];
        sample.ay = accel[1];
        sample.az = accel[2];
        sample.gx = rates[0];
        sample.gy = rates[1];
        sample.gz = rates[2];
        (*values)[metadata_key::kGyro] = PodValue(sample);
    }
    return true;
}

bool MicaV1PhotoSerializer::Serialize(std::string*, const MetadataMap&) { return false; }

bool MicaV1PhotoSerializer::DebugStringOfBuffer(const std::string&, std::string*) { return false; }

bool MicaV1VideoSerializer::Deserialize(const std::string& payload, MetadataMap* values) {
    if (!DecodeCommon(payload, kVideoSerialAt, values)) return false;
    double gps[3];
    if (ReadAt(payload, kFixedFieldsAt, &gps)) (*values)[metadata_key::kGps] = PodValue(gps);
    return true;
}

bool MicaV1VideoSerializer::Serialize(std::string*, const MetadataMap&) { return false; }

bool MicaV1VideoSerializer::DebugStringOfBuffer(const std::string&, std::string*) { return false; }

}  // namespace extra_info
