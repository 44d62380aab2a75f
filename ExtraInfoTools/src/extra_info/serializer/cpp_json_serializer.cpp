/*
 * Converts between a JSON metadata text and a map of keyed byte values, with one table saying
 * where each key sits in the document and how it is encoded. Reading parses the text, walks the
 * table and gathers the results in a temporary map, which reaches the caller's map only after the
 * whole walk succeeds. Writing looks up the table row of each map entry and builds a new document.
 * The merged write first removes the table's members from an existing document and then patches
 * the new ones in.
 */
#include "extra_info/serializer/cpp_json_serializer.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <vector>

#include "extra_info/serializer/metadata_keys.h"
#include "llog/llog.h"

namespace extra_info {
namespace {

using nlohmann::json;
namespace key = metadata_key;

// The kinds differ in how strict they are on reading: a wrong type under kText or kBool fails the
// whole document, under kTime it is skipped, and kRecord skips a non-object but fails on an
// incomplete object.
enum class Kind { kText, kTime, kBool, kRecord };

// A record member: named numbers stored as doubles after `lead` zero bytes.
struct Record {
    // The order of the names is the byte order of the doubles, so reordering them changes the
    // binary layout.
    std::vector<const char*> names;
    size_t lead;
};

struct Member {
    const char* key;
    const char* object;  // nullptr: the top level
    const char* name;
    Kind kind;
    Record record;
};

constexpr char kInfo[] = "info";
constexpr char kExtraData[] = "extraData";

// Built on the first call and shared afterwards; callers compare `key` by content, not by pointer.
const std::vector<Member>& Members() {
    static const std::vector<Member> members = {
        {key::kFileType, nullptr, "fileType", Kind::kText, {}},
        {key::kSerialNumber, kInfo, "serialNumber", Kind::kText, {}},
        {key::kCameraType, kInfo, "cameraType", Kind::kText, {}},
        {key::kFwVersion, kInfo, "firmwareVersion", Kind::kText, {}},
        {key::kOffset, kInfo, "offset", Kind::kText, {}},
        {key::kIp, kInfo, "ip", Kind::kText, {}},
        {key::kCreationTime, kInfo, "creationTime", Kind::kTime, {}},
        {key::kExportTime, kInfo, "exportTime", Kind::kTime, {}},
        {key::kGps, kInfo, "gps", Kind::kRecord, {{"latitude", "longitude", "altitude"}, 0}},
        // The gyroscope sample layout: an int64 timestamp (0 here), the accelerations, the rates.
        {key::kGyro, kInfo, "gyro", Kind::kRecord, {{"ax", "ay", "az", "gx", "gy", "gz"}, 8}},
        {key::kOrientation, kInfo, "orientation", Kind::kRecord, {{"x", "y", "z", "w"}, 0}},
        {key::kFilter, kExtraData, "filter", Kind::kText, {}},
        {key::kBefilter, kExtraData, "befilter", Kind::kText, {}},
        {key::kEuler, kExtraData, "euler", Kind::kRecord, {{"pitch", "yaw", "roll"}, 0}},
        {key::kRmPurple, kExtraData, "rmPurple", Kind::kBool, {}},
        {key::kEulerEnable, kExtraData, "eulerEnabled", Kind::kBool, {}},
        {key::kGyroCalibrateMode, kExtraData, "gyroEnabled", Kind::kBool, {}},
    };
    return members;
}

// For example gyro takes 8 + 6 * 8 = 56 bytes and gps takes 0 + 3 * 8 = 24.
size_t RecordSize(const Record& record) { return record.lead + record.names.size() * sizeof(double); }

struct TypeError {
    std::string what;
};

std::string PathOf(const Member& m) {
    return m.object == nullptr ? std::string(m.name) : std::string(m.object) + "." + m.name;
}

// Decodes one member's value into `out`; false when the document does not carry it. Throws
// TypeError for a value of the wrong type.
bool DecodeMember(const Member& m, const json& v, MetadataValue* out) {
    switch (m.kind) {
        case Kind::kText:
            if (v.empty()) return false;  // null, {} and [] count as absent; "" does not
            if (!v.is_string()) throw TypeError{PathOf(m) + " is not a string"};
            *out = MetadataValue(v.get_ref<const std::string&>());
            return true;
        case Kind::kTime:
            // A negative number keeps its bit pattern: -1 is stored as eight 0xFF bytes, and
            // EncodeMember reads it back signed as -1.
            if (!v.is_number_integer()) return false;  // fractions and other types are skipped
            *out = PodValue(v.is_number_unsigned() ? v.get<uint64_t>() : static_cast<uint64_t>(v.get<int64_t>()));
            return true;
        case Kind::kBool:
            if (v.empty()) return false;
            if (!v.is_boolean()) throw TypeError{PathOf(m) + " is not a boolean"};
            *out = MetadataValue(v.get<bool>());
            return true;
        case Kind::kRecord: {
            // An absent record is no error, but once the object has any member, all the names must
            // be there or the loop below throws.
            if (!v.is_object() || v.empty()) return false;
            // The zero fill supplies the `lead` bytes, which the loop never writes.
            std::vector<uint8_t> bytes(RecordSize(m.record), 0);
            size_t at = m.record.lead;
            for (const char* name : m.record.names) {
                auto it = v.find(name);
                double number;
                if (it != v.end() && it->is_number()) {
                    number = it->get<double>();
                } else if (it != v.end() && it->is_null()) {
                    number = std::numeric_limits<double>::quiet_NaN();  // how a NaN is written
                } else {
                    throw TypeError{PathOf(m) + "." + name + " is not a number"};
                }
                std::memcpy(bytes.data() + at, &number, sizeof(number));
                at += sizeof(number);
            }
            *out = MetadataValue(bytes.data(), bytes.size());
            return true;
        }
    }
    return false;
}

json EncodeMember(const Member& m, const MetadataValue& value, bool* skip) {
    *skip = false;
    switch (m.kind) {
        case Kind::kText: return value.ToString();
        case Kind::kTime: return value.As<int64_t>();
        case Kind::kBool: return value.As<uint8_t>() != 0;
        case Kind::kRecord: {
            // A short value leaves the switch and is skipped, as the loop would read past its end;
            // for gyro, 48 bytes are too few for the 56 needed. Bytes beyond the record are
            // ignored.
            if (value.Size() < RecordSize(m.record)) break;
            json record = json::object();
            size_t at = m.record.lead;
            for (const char* name : m.record.names) {
                double number;
                std::memcpy(&number, value.Data() + at, sizeof(number));
                // A NaN stays a number in the document and turns into null only when dumped, so
                // merge_patch does not take it for a removal.
                record[name] = number;
                at += sizeof(number);
            }
            return record;
        }
    }
    *skip = true;
    // The null is only a placeholder; the caller must look at `skip` and not store it, since a
    // null in a merge patch deletes the member.
    return json();
}

// The document up to its first zero byte; false (logged) when it is not JSON text.
bool ParseDocument(const std::string& payload, json* doc, bool log) {
    const size_t end = payload.find('\0');
    try {
        *doc = json::parse(end == std::string::npos ? payload : payload.substr(0, end));
        return true;
    } catch (const json::exception& e) {
        // Merging passes false here because it can go on without the original document.
        if (log) LLOG(ERROR) << "v2 parse json error : " << e.what();
        return false;
    }
}

// Map entries that no table row names are left out without notice. Objects such as "info" appear
// only when one of their members is written.
json BuildDocument(const MetadataMap& values) {
    json doc = json::object();
    doc["version"] = 1;
    for (const auto& entry : values) {
        for (const Member& m : Members()) {
            if (entry.first != m.key) continue;
            bool skip = false;
            json encoded = EncodeMember(m, entry.second, &skip);
            // Leaving before the lookup below keeps a skipped value from creating an empty parent
            // object.
            if (skip) break;
            json& target = m.object == nullptr ? doc : doc[m.object];
            target[m.name] = std::move(encoded);
            break;
        }
    }
    return doc;
}

// Indent -1 gives one line, and false leaves non-ASCII characters unescaped. The replace handler
// writes U+FFFD for invalid bytes, where the default handler would throw.
std::string Dump(const json& doc) {
    // A text value that is not UTF-8 cannot travel in JSON as it is.
    return doc.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace

bool CppJsonSerializer::Deserialize(const std::string& payload, MetadataMap* values) {
    json doc;
    if (!ParseDocument(payload, &doc, true)) return false;
    // Collected apart from `values`, so a type error in a late member cannot leave the earlier
    // ones behind in the caller's map.
    MetadataMap decoded;
    try {
        if (!doc.is_object()) throw TypeError{"the document is not an object"};
        for (const Member& m : Members()) {
            const json* holder = &doc;
            if (m.object != nullptr) {
                auto it = doc.find(m.object);
                // A parent that is missing, empty or not an object just means that its members are
                // absent.
                if (it == doc.end() || !it->is_object() || it->empty()) continue;
                holder = &*it;
            }
            auto it = holder->find(m.name);
            if (it == holder->end()) continue;
            MetadataValue value;
            if (DecodeMember(m, *it, &value)) decoded[m.key] = std::move(value);
        }
    } catch (const TypeError& e) {
        LLOG(ERROR) << "v2 parse json error : " << e.what;
        return false;
    } catch (const json::exception& e) {
        LLOG(ERROR) << "v2 parse json error : " << e.what();
        return false;
    }
    // Only decoded keys are replaced; other entries already in the map stay.
    for (auto& entry : decoded) (*values)[entry.first] = std::move(entry.second);
    return true;
}

bool CppJsonSerializer::Serialize(std::string* payload, const MetadataMap& values) {
    *payload = Dump(BuildDocument(values));
    return true;
}

bool CppJsonSerializer::DebugStringOfBuffer(const std::string& payload, std::string* text) {
    *text = payload;
    return true;
}

bool CppJsonSerializer::SerializeMerged(std::string* payload, const MetadataMap& values, const std::string& original) {
    json doc;
    // Without a usable original object there is nothing to preserve, so the result is a plain new
    // document.
    if (original.empty() || !ParseDocument(original, &doc, false) || !doc.is_object()) {
        return Serialize(payload, values);
    }
    // Drop every keyed member so that the keys alone decide them; the rest stays.
    doc.erase("version");
    for (const Member& m : Members()) {
        if (m.object == nullptr) {
            doc.erase(m.name);
            continue;
        }
        auto it = doc.find(m.object);
        if (it == doc.end()) continue;
        if (it->is_object()) it->erase(m.name);
        // Removes a parent left empty, or one that is no object and could not hold members. For
        // example {"serialNumber":"A","x":1} under "info" loses the serial number and stays as
        // {"x":1}.
        if (!it->is_object() || it->empty()) doc.erase(it);
    }
    // The patch merges objects member by member, so "x" in the example above survives next to the
    // new members of "info".
    doc.merge_patch(BuildDocument(values));
    *payload = Dump(doc);
    return true;
}

}  // namespace extra_info
