// Feeds one input to every metadata reader: the protobuf message and gyro payload, the JSON
// document, the oldest camera's records and the offset text, and rewrites what decoded
// through a container.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "extra_info/serializer/cpp_json_serializer.h"
#include "extra_info/serializer/cpp_pb_serializer.h"
#include "extra_info/serializer/gyro_data_parser.h"
#include "extra_info/serializer/metadata_container.h"
#include "extra_info/serializer/mica_v1_serializer.h"
#include "extra_info/serializer/offset_text.h"

namespace {

// Decodes the payload, writes the values back out and decodes the result in a second container, so
// nothing held by the first can help that read. The last result is ignored: a rewrite that fails
// to decode passes, and a run fails only by crashing or by an exception that escapes.
template <class Serializer>
void ReadAndRewrite(const std::string& payload) {
    extra_info::MetadataContainer container(std::make_shared<Serializer>());
    if (!container.Deserialize(payload)) return;
    std::string rewritten;
    // Serialize also gets the payload that Deserialize stored, so this covers merging with the
    // original bytes as well as plain encoding.
    if (!container.Serialize(&rewritten)) return;
    extra_info::MetadataContainer again(std::make_shared<Serializer>());
    again.Deserialize(rewritten);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string payload(reinterpret_cast<const char*>(data), size);
    const std::vector<uint8_t> bytes(data, data + size);

    ReadAndRewrite<extra_info::CppPbSerializer>(payload);
    ReadAndRewrite<extra_info::CppJsonSerializer>(payload);

    std::string text;
    extra_info::CppPbSerializer().DebugStringOfBuffer(payload, &text);
    extra_info::GyroDataParser gyro(std::make_shared<extra_info::CppPbSerializer>());
    if (gyro.Parse(bytes)) {
        extra_info::GyroSample sample;
        // Ends because each successful call moves the cursor on by one, up to the count of whole
        // samples: 120 decoded bytes give two samples of 56, and the last 8 are never read.
        while (gyro.NextSample(&sample)) {
        }
    }

    extra_info::MetadataMap values;
    extra_info::MicaV1PhotoSerializer().Deserialize(payload, &values);
    extra_info::MicaV1VideoSerializer().Deserialize(payload, &values);

    extra_info::OffsetParams params;
    if (extra_info::ParseOffsetText(payload, &params)) extra_info::FormatOffsetText(params, 3);
    extra_info::ParseBase64OffsetText(payload, &params);
    return 0;
}
