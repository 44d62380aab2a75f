/*
 * Maps a protobuf metadata message to and from keyed byte values through a table of rules, each
 * pairing a key with one function that reads its field and one that writes it. Reading runs every
 * rule over the parsed message, while writing looks up a rule for each map entry. The merged write
 * clears the keyed fields of an existing message, merges in a message built from the map, and
 * restores the unknown fields of nested messages that still exist. The gyroscope functions handle
 * a separate message and do not use the table.
 */
#include "extra_info/serializer/cpp_pb_serializer.h"

#include <google/protobuf/unknown_field_set.h>

#include <cstring>
#include <memory>
#include <unordered_map>

#include "PBExtraData.pb.h"
#include "extra_info/serializer/gyro_data_parser.h"
#include "extra_info/serializer/metadata_keys.h"
#include "llog/llog.h"
#include "vel_camera_proto/src/extra_info.pb.h"

namespace extra_info {
namespace {

using Msg = velmora::messages::ExtraMetadata;
using UserOptions = velmora::messages::ExtraMetadata_ExtraUserOptions;
namespace key = metadata_key;

// Three doubles, the same size as the euler record that the JSON serializer builds for this key.
constexpr size_t kEulerSize = 24;

// An empty field counts as absent: the key is not stored, and a value already in the map under it
// stays.
void StoreText(MetadataMap* values, const char* k, const std::string& text) {
    if (!text.empty()) (*values)[k] = MetadataValue(text);
}

// Stores zeros too, so a rule that calls this without a condition puts its key in the map even
// when the message never set the field.
template <class T>
void StorePod(MetadataMap* values, const char* k, T v) {
    (*values)[k] = PodValue(v);
}

// Looks at the first byte only; any nonzero value there is true.
bool AsBool(const MetadataValue& v) { return v.As<uint8_t>() != 0; }

// A value too short for both coordinates reads as {0, 0} instead of running past its end.
MetadataVector2 AsVector2(const MetadataValue& v) {
    return v.Size() >= sizeof(MetadataVector2) ? v.As<MetadataVector2>() : MetadataVector2{0, 0};
}

void StoreVector2(MetadataMap* values, const char* k, const Msg::Vector2& m) {
    StorePod(values, k, MetadataVector2{m.x(), m.y()});
}

// How one key reads its field from a message and writes it back. `read` stores the key only
// when its condition holds.
struct KeyRule {
    // Points to a constant from metadata_keys.h; FindRule indexes the rules by its text.
    const char* key;
    // Plain function pointers suffice because the lambdas capture nothing, so everything a rule
    // needs must come in through its parameters.
    void (*read)(const Msg& m, MetadataMap* values, const char* k);
    // Has no condition of its own: BuildMessage calls it only for keys that are in the map.
    void (*write)(Msg* m, const MetadataValue& v);
};

// Rules for scalar fields at the top level mostly store without a condition, while fields of
// nested messages are stored only when that message is present. A write through a mutable_
// accessor creates the nested message, so writing one key also makes its siblings readable. For
// example, writing only kLogoType makes a later read store kEulerEnable as false as well.
const KeyRule kRules[] = {
    {key::kSerialNumber, [](const Msg& m, MetadataMap* out, const char* k) { StoreText(out, k, m.serial_number()); },
     [](Msg* m, const MetadataValue& v) { m->set_serial_number(v.ToString()); }},
    {key::kCameraType, [](const Msg& m, MetadataMap* out, const char* k) { StoreText(out, k, m.camera_type()); },
     [](Msg* m, const MetadataValue& v) { m->set_camera_type(v.ToString()); }},
    {key::kFwVersion, [](const Msg& m, MetadataMap* out, const char* k) { StoreText(out, k, m.fw_version()); },
     [](Msg* m, const MetadataValue& v) { m->set_fw_version(v.ToString()); }},
    {key::kFileType, [](const Msg& m, MetadataMap* out, const char* k) { StoreText(out, k, m.file_type()); },
     [](Msg* m, const MetadataValue& v) { m->set_file_type(v.ToString()); }},
    {key::kOffset, [](const Msg& m, MetadataMap* out, const char* k) { StoreText(out, k, m.offset()); },
     [](Msg* m, const MetadataValue& v) { m->set_offset(v.ToString()); }},
    {key::kOriginalOffset,
     [](const Msg& m, MetadataMap* out, const char* k) { StoreText(out, k, m.original_offset()); },
     [](Msg* m, const MetadataValue& v) { m->set_original_offset(v.ToString()); }},
    {key::kIp, [](const Msg& m, MetadataMap* out, const char* k) { StoreText(out, k, m.ip()); },
     [](Msg* m, const MetadataValue& v) { m->set_ip(v.ToString()); }},
    {key::kCreationTime,
     [](const Msg& m, MetadataMap* out, const char* k) { StorePod<uint64_t>(out, k, m.creation_time()); },
     [](Msg* m, const MetadataValue& v) { m->set_creation_time(v.As<uint64_t>()); }},
    {key::kExportTime,
     [](const Msg& m, MetadataMap* out, const char* k) { StorePod<uint64_t>(out, k, m.export_time()); },
     [](Msg* m, const MetadataValue& v) { m->set_export_time(v.As<uint64_t>()); }},
    {key::kFileSize, [](const Msg& m, MetadataMap* out, const char* k) { StorePod<uint64_t>(out, k, m.file_size()); },
     [](Msg* m, const MetadataValue& v) { m->set_file_size(v.As<uint64_t>()); }},
    {key::kTotalTime, [](const Msg& m, MetadataMap* out, const char* k) { StorePod<uint32_t>(out, k, m.total_time()); },
     [](Msg* m, const MetadataValue& v) { m->set_total_time(v.As<uint32_t>()); }},
    {key::kGyro, [](const Msg& m, MetadataMap* out, const char* k) { StoreText(out, k, m.gyro()); },
     [](Msg* m, const MetadataValue& v) { m->set_gyro(v.ToString()); }},
    {key::kGps, [](const Msg& m, MetadataMap* out, const char* k) { StoreText(out, k, m.gps()); },
     [](Msg* m, const MetadataValue& v) { m->set_gps(v.ToString()); }},
    {key::kOrientation, [](const Msg& m, MetadataMap* out, const char* k) { StoreText(out, k, m.orientation()); },
     [](Msg* m, const MetadataValue& v) { m->set_orientation(v.ToString()); }},
    {key::kHdrState, [](const Msg& m, MetadataMap* out, const char* k) { StorePod<int32_t>(out, k, m.hdr_state()); },
     [](Msg* m, const MetadataValue& v) { m->set_hdr_state(static_cast<Msg::HDR_STATE>(v.As<int32_t>())); }},
    {key::kHdrIdentifier, [](const Msg& m, MetadataMap* out, const char* k) { StoreText(out, k, m.hdr_identifier()); },
     [](Msg* m, const MetadataValue& v) { m->set_hdr_identifier(v.ToString()); }},
    {key::kTriggerSource,
     [](const Msg& m, MetadataMap* out, const char* k) { StorePod<int32_t>(out, k, m.trigger_source()); },
     [](Msg* m, const MetadataValue& v) { m->set_trigger_source(static_cast<Msg::TriggerSource>(v.As<int32_t>())); }},
    {key::kDimension,
     [](const Msg& m, MetadataMap* out, const char* k) {
         // The accessor would return a default {0, 0} for an absent message, so the check keeps
         // "not recorded" apart from a real zero size.
         if (m.has_dimension()) StoreVector2(out, k, m.dimension());
     },
     [](Msg* m, const MetadataValue& v) {
         // The field becomes present even when a short value falls back to {0, 0}.
         const MetadataVector2 xy = AsVector2(v);
         m->mutable_dimension()->set_x(xy.x);
         m->mutable_dimension()->set_y(xy.y);
     }},
    {key::kImageTranslate,
     [](const Msg& m, MetadataMap* out, const char* k) {
         if (m.has_image_translate()) StoreVector2(out, k, m.image_translate());
     },
     [](Msg* m, const MetadataValue& v) {
         const MetadataVector2 xy = AsVector2(v);
         m->mutable_image_translate()->set_x(xy.x);
         m->mutable_image_translate()->set_y(xy.y);
     }},
    {key::kFrameRate, [](const Msg& m, MetadataMap* out, const char* k) { StorePod<int32_t>(out, k, m.frame_rate()); },
     [](Msg* m, const MetadataValue& v) { m->set_frame_rate(v.As<int32_t>()); }},
    {key::kGammaMode, [](const Msg& m, MetadataMap* out, const char* k) { StoreText(out, k, m.gamma_mode()); },
     [](Msg* m, const MetadataValue& v) { m->set_gamma_mode(v.ToString()); }},
    {key::kThumbnailGyroInfo,
     [](const Msg& m, MetadataMap* out, const char* k) {
         // Leaves the key out when the message is absent; otherwise index and timestamp travel
         // together as one struct value.
         if (!m.has_thumbnail_gyro_index()) return;
         const auto& g = m.thumbnail_gyro_index();
         StorePod(out, k, MetadataGyroIndex{g.index(), g.timestamp()});
     },
     [](Msg* m, const MetadataValue& v) {
         MetadataGyroIndex g{0, 0};
         // A value shorter than the struct writes index 0 and timestamp 0, and the nested message
         // is still created.
         if (v.Size() >= sizeof(MetadataGyroIndex)) g = v.As<MetadataGyroIndex>();
         m->mutable_thumbnail_gyro_index()->set_index(static_cast<int32_t>(g.index));
         m->mutable_thumbnail_gyro_index()->set_timestamp(g.timestamp);
     }},
    {key::kFirstFrameTimestamp,
     [](const Msg& m, MetadataMap* out, const char* k) { StorePod<int64_t>(out, k, m.first_frame_timestamp()); },
     [](Msg* m, const MetadataValue& v) { m->set_first_frame_timestamp(v.As<int64_t>()); }},
    {key::kFilter,
     [](const Msg& m, MetadataMap* out, const char* k) {
         if (m.has_user_options()) StoreText(out, k, m.user_options().filter());
     },
     [](Msg* m, const MetadataValue& v) { m->mutable_user_options()->set_filter(v.ToString()); }},
    {key::kBefilter,
     [](const Msg& m, MetadataMap* out, const char* k) {
         if (m.has_user_options()) StoreText(out, k, m.user_options().befilter());
     },
     [](Msg* m, const MetadataValue& v) { m->mutable_user_options()->set_befilter(v.ToString()); }},
    {key::kEuler,
     [](const Msg& m, MetadataMap* out, const char* k) {
         if (!m.has_user_options() || m.user_options().euler().empty()) return;
         const std::string& field = m.user_options().euler();
         uint8_t euler[kEulerSize] = {};
         // The copy always yields 24 bytes: a 16-byte field leaves the third double at 0.0, and of
         // a 30-byte field the last 6 bytes are dropped.
         std::memcpy(euler, field.data(), field.size() < kEulerSize ? field.size() : kEulerSize);
         (*out)[k] = MetadataValue(euler, kEulerSize);
     },
     [](Msg* m, const MetadataValue& v) { m->mutable_user_options()->set_euler(v.ToString()); }},
    {key::kEulerEnable,
     [](const Msg& m, MetadataMap* out, const char* k) {
         // False is stored whenever user_options exists, so the key is missing only when the whole
         // nested message is.
         if (m.has_user_options()) StorePod<bool>(out, k, m.user_options().euler_enable());
     },
     [](Msg* m, const MetadataValue& v) { m->mutable_user_options()->set_euler_enable(AsBool(v)); }},
    {key::kRmPurple,
     [](const Msg& m, MetadataMap* out, const char* k) {
         if (m.has_user_options()) StorePod<bool>(out, k, m.user_options().rm_purple());
     },
     [](Msg* m, const MetadataValue& v) { m->mutable_user_options()->set_rm_purple(AsBool(v)); }},
    {key::kGyroCalibrateMode,
     [](const Msg& m, MetadataMap* out, const char* k) {
         if (m.has_user_options()) StorePod<uint32_t>(out, k, m.user_options().gyro_calibrate_mode());
     },
     [](Msg* m, const MetadataValue& v) { m->mutable_user_options()->set_gyro_calibrate_mode(v.As<uint32_t>()); }},
    {key::kLogoType,
     [](const Msg& m, MetadataMap* out, const char* k) {
         // Enum fields are kept in the map as int32_t and cast back to the enum on writing.
         if (m.has_user_options()) StorePod<int32_t>(out, k, m.user_options().logo_type());
     },
     [](Msg* m, const MetadataValue& v) {
         m->mutable_user_options()->set_logo_type(static_cast<UserOptions::LogoType>(v.As<int32_t>()));
     }},
    {key::kAdjustFilters,
     [](const Msg& m, MetadataMap* out, const char* k) {
         if (m.has_user_options()) StoreText(out, k, m.user_options().adjustfilters());
     },
     [](Msg* m, const MetadataValue& v) { m->mutable_user_options()->set_adjustfilters(v.ToString()); }},
    {key::kLutFilter,
     [](const Msg& m, MetadataMap* out, const char* k) {
         if (m.has_user_options()) StoreText(out, k, m.user_options().lut_filter());
     },
     [](Msg* m, const MetadataValue& v) { m->mutable_user_options()->set_lut_filter(v.ToString()); }},
    {key::kOffsetConvertStates,
     [](const Msg& m, MetadataMap* out, const char* k) {
         // An empty list stores no key, which matches BuildMessage ignoring a value too short to
         // hold a state.
         if (!m.has_user_options() || m.user_options().offset_convert_states_size() == 0) return;
         const auto& states = m.user_options().offset_convert_states();
         // The repeated enum is copied into one contiguous int32_t array so that it can be stored
         // as a single byte value: three states give 12 bytes.
         std::vector<int32_t> list(states.begin(), states.end());
         (*out)[k] = MetadataValue(list.data(), list.size() * sizeof(int32_t));
     },
     [](Msg* m, const MetadataValue& v) {
         // The division drops an incomplete state at the end: 14 bytes give 3 states and the last
         // 2 bytes are ignored.
         const uint64_t count = v.Size() / sizeof(int32_t);
         for (uint64_t i = 0; i < count; ++i) {
             int32_t state;
             // Copied bytewise, so the value's data needs no int32_t alignment.
             std::memcpy(&state, v.Data() + i * sizeof(int32_t), sizeof(state));
             // Appends to the list rather than replacing it, so the message must not hold states
             // from before.
             m->mutable_user_options()->add_offset_convert_states(static_cast<UserOptions::OffsetConvertState>(state));
         }
     }},
    {key::kSubMediaType,
     [](const Msg& m, MetadataMap* out, const char* k) {
         // The three file group keys share one nested message; when it is present, type and index
         // are stored even if 0, but an empty identify is not.
         if (m.has_file_group_info()) StorePod<int32_t>(out, k, m.file_group_info().type());
     },
     [](Msg* m, const MetadataValue& v) {
         m->mutable_file_group_info()->set_type(static_cast<Msg::SubMediaType>(v.As<int32_t>()));
     }},
    {key::kFileGroupInfoIndex,
     [](const Msg& m, MetadataMap* out, const char* k) {
         if (m.has_file_group_info()) StorePod<uint32_t>(out, k, m.file_group_info().index());
     },
     [](Msg* m, const MetadataValue& v) { m->mutable_file_group_info()->set_index(v.As<uint32_t>()); }},
    {key::kFileGroupInfoIdentify,
     [](const Msg& m, MetadataMap* out, const char* k) {
         if (m.has_file_group_info()) StoreText(out, k, m.file_group_info().identify());
     },
     [](Msg* m, const MetadataValue& v) { m->mutable_file_group_info()->set_identify(v.ToString()); }},
    {key::kWindowCropInfo,
     [](const Msg& m, MetadataMap* out, const char* k) {
         // The four sizes form one value, so they are either all in the map or all missing.
         if (!m.has_window_crop_info()) return;
         const auto& c = m.window_crop_info();
         StorePod(out, k, MetadataCrop{c.src_width(), c.src_height(), c.dst_width(), c.dst_height()});
     },
     [](Msg* m, const MetadataValue& v) {
         MetadataCrop c{0, 0, 0, 0};
         // As with the other struct values, too few bytes mean zeros in all four fields.
         if (v.Size() >= sizeof(MetadataCrop)) c = v.As<MetadataCrop>();
         auto* crop = m->mutable_window_crop_info();
         crop->set_src_width(c.src_width);
         crop->set_src_height(c.src_height);
         crop->set_dst_width(c.dst_width);
         crop->set_dst_height(c.dst_height);
     }},
    {key::kGyroDelayTime,
     [](const Msg& m, MetadataMap* out, const char* k) {
         // A separate flag field tells whether the timestamp was recorded, so a delay of 0.0 with
         // the flag set is still stored.
         if (m.is_has_gyro_timestamp()) StorePod<double>(out, k, m.gyro_timestamp());
     },
     [](Msg* m, const MetadataValue& v) {
         m->set_gyro_timestamp(v.As<double>());
         // Without the flag, the rule above would not read the value back.
         m->set_is_has_gyro_timestamp(true);
     }},
    {key::kSweepTime,
     [](const Msg& m, MetadataMap* out, const char* k) {
         // Read under the same flag as the gyro delay, so a message without the flag yields
         // neither key.
         if (m.is_has_gyro_timestamp()) StorePod<double>(out, k, m.rolling_shutter_time());
     },
     [](Msg* m, const MetadataValue& v) { m->set_rolling_shutter_time(v.As<double>()); }},
    {key::kTimelapseInterval,
     [](const Msg& m, MetadataMap* out, const char* k) {
         // Here 0 means that no interval was set, unlike frame_rate, whose 0 is stored.
         if (m.timelapse_interval() != 0) StorePod<uint32_t>(out, k, m.timelapse_interval());
     },
     [](Msg* m, const MetadataValue& v) { m->set_timelapse_interval(v.As<uint32_t>()); }},
    {key::kKiteStatusMode,
     [](const Msg& m, MetadataMap* out, const char* k) { StorePod<int32_t>(out, k, m.kite_status_mode()); },
     [](Msg* m, const MetadataValue& v) {
         m->set_kite_status_mode(static_cast<Msg::KiteStatusMode>(v.As<int32_t>()));
     }},
    {key::kKiteStatusId, [](const Msg& m, MetadataMap* out, const char* k) { StoreText(out, k, m.kite_status_id()); },
     [](Msg* m, const MetadataValue& v) { m->set_kite_status_id(v.ToString()); }},
    {key::kOriginalOffset3d,
     [](const Msg& m, MetadataMap* out, const char* k) { StoreText(out, k, m.original_offset_3d()); },
     [](Msg* m, const MetadataValue& v) { m->set_original_offset_3d(v.ToString()); }},
};
// Only the rows are counted, so adding a metadata key means adding its rule and raising this
// number together.
static_assert(sizeof(kRules) / sizeof(kRules[0]) == 43, "one rule per metadata key");

// The index is built on the first call, and C++ makes that initialization thread-safe. The
// pointers stay valid because kRules is a static array.
const KeyRule* FindRule(const std::string& k) {
    static const std::unordered_map<std::string, const KeyRule*> by_key = [] {
        std::unordered_map<std::string, const KeyRule*> index;
        // Were a key listed twice, emplace would keep the first rule for writing, while
        // Deserialize would run both.
        for (const KeyRule& rule : kRules) index.emplace(rule.key, &rule);
        return index;
    }();
    auto it = by_key.find(k);
    return it == by_key.end() ? nullptr : it->second;
}

// Expects an empty message, because the rule for the offset states appends. Both serializing
// functions pass a new one.
void BuildMessage(const MetadataMap& values, Msg* msg) {
    for (const auto& entry : values) {
        const KeyRule* rule = FindRule(entry.first);
        // Keys without a rule are ignored, so the map may hold entries that this message cannot
        // carry.
        if (rule == nullptr) continue;
        // Fewer than four bytes add no state, so they must not create user_options either.
        if (std::strcmp(rule->key, key::kOffsetConvertStates) == 0 && entry.second.Size() < sizeof(int32_t)) continue;
        rule->write(msg, entry.second);
    }
}

// Logs a failure; SerializeMerged parses directly instead, since an unreadable original only makes
// it fall back to Serialize.
bool ParseMetadata(const std::string& payload, Msg* msg) {
    if (msg->ParseFromString(payload)) return true;
    LLOG(ERROR) << "failed to parse pb metadata";
    return false;
}

// ExtraMetadata fields that no key covers: rewriting a frame carries them over.
bool IsUnkeyedField(int number) {
    return number == Msg::kGyroCalibFieldNumber || number == Msg::kGpsSourcesFieldNumber ||
           number == Msg::kFirstGpsTimestampFieldNumber;
}

}  // namespace

// A payload that fails to parse leaves the map unchanged. On success each rule overwrites its own
// key, and keys whose condition does not hold keep what the map had before.
bool CppPbSerializer::Deserialize(const std::string& payload, MetadataMap* values) {
    Msg msg;
    if (!ParseMetadata(payload, &msg)) return false;
    for (const KeyRule& rule : kRules) rule.read(msg, values, rule.key);
    return true;
}

bool CppPbSerializer::Serialize(std::string* payload, const MetadataMap& values) {
    Msg msg;
    BuildMessage(values, &msg);
    *payload = msg.SerializeAsString();
    return true;
}

// Works in three steps: clear the keyed fields of the original, merge in a message built from the
// map, then put back the unknown fields of nested messages. Fields that stay in `merged`
// throughout need no handling.
bool CppPbSerializer::SerializeMerged(std::string* payload, const MetadataMap& values, const std::string& original) {
    Msg merged;
    // With no original to carry fields over from, the payload is built from the keys alone.
    if (original.empty() || !merged.ParseFromString(original)) return Serialize(payload, values);

    // Clear every keyed field so that the keys alone decide them, but remember what nested
    // messages carried that this schema does not declare.
    const auto* descriptor = Msg::descriptor();
    const auto* reflection = Msg::GetReflection();
    std::vector<std::pair<const google::protobuf::FieldDescriptor*, std::unique_ptr<google::protobuf::UnknownFieldSet>>>
        nested_unknown;
    // The descriptor lists declared fields only, so unknown fields at the top level are not
    // visited and simply stay in `merged`.
    for (int i = 0; i < descriptor->field_count(); ++i) {
        const auto* field = descriptor->field(i);
        if (IsUnkeyedField(field->number())) continue;
        // HasField is for singular fields only, so a repeated message field without a key has to
        // be listed in IsUnkeyedField, which is checked first.
        if (field->cpp_type() == google::protobuf::FieldDescriptor::CPPTYPE_MESSAGE &&
            reflection->HasField(merged, field)) {
            const auto& sub = reflection->GetMessage(merged, field);
            const auto& unknown = sub.GetReflection()->GetUnknownFields(sub);
            if (!unknown.empty()) {
                auto kept = std::make_unique<google::protobuf::UnknownFieldSet>();
                // A copy is needed because ClearField below discards the nested message together
                // with its unknown fields.
                kept->MergeFrom(unknown);
                nested_unknown.emplace_back(field, std::move(kept));
            }
        }
        // Needed for removals as well: a key missing from the map must not leave the original's
        // value in the result.
        reflection->ClearField(&merged, field);
    }

    Msg keyed;
    BuildMessage(values, &keyed);
    // MergeFrom appends repeated fields and overwrites only fields that are set. The clearing
    // above makes this equal to a plain replacement; otherwise two old and two new offset states
    // would end up as four.
    merged.MergeFrom(keyed);
    for (auto& entry : nested_unknown) {
        // A nested message that no key rebuilt stays absent and its unknown fields go with it.
        // Creating it just to hold them would make the next read store its keys with default
        // values.
        if (!reflection->HasField(merged, entry.first)) continue;
        auto* sub = reflection->MutableMessage(&merged, entry.first);
        // The rebuilt message comes from `keyed` and has no unknown fields of its own, so this
        // merge does not duplicate them.
        sub->GetReflection()->MutableUnknownFields(sub)->MergeFrom(*entry.second);
    }
    *payload = merged.SerializeAsString();
    return true;
}

bool CppPbSerializer::DebugStringOfBuffer(const std::string& payload, std::string* text) {
    Msg msg;
    if (!ParseMetadata(payload, &msg)) return false;
    *text = msg.DebugString();
    return true;
}

// A payload that parses but has no gyroscope part still succeeds and gives empty samples. When
// parsing fails, the three outputs are not touched.
bool CppPbSerializer::DeserializeGyro(const std::vector<uint8_t>& payload, std::vector<uint8_t>* samples,
                                      int64_t* time_offset, int32_t* type) {
    PBExtraData data;
    if (!data.ParseFromArray(payload.data(), static_cast<int>(payload.size()))) return false;
    const PBGyroData& gyro = data.gyrodata();  // the all-zero default when absent
    // The raw bytes are copied as they are; the stored count is not consulted, so the length alone
    // tells how many samples there are.
    samples->assign(gyro.gyrodata().begin(), gyro.gyrodata().end());
    *time_offset = gyro.timeoffset();
    *type = gyro.type();
    return true;
}

bool CppPbSerializer::SerializeGyro(const std::vector<uint8_t>& samples, int64_t time_offset, int32_t type,
                                    std::string* payload) {
    PBExtraData data;
    // Creates the nested message at once, so it is present even when there are no samples.
    PBGyroData* gyro = data.mutable_gyrodata();
    // Counts whole samples only; bytes of an incomplete last sample are not counted but are still
    // written below.
    gyro->set_count(static_cast<int32_t>(samples.size() / kGyroSampleSize));
    gyro->set_timeoffset(time_offset);
    gyro->set_type(static_cast<PBGyroDataType>(type));
    // Building the string from iterators keeps zero bytes inside the binary samples, where a C
    // string would end at the first one.
    gyro->set_gyrodata(std::string(samples.begin(), samples.end()));
    *payload = data.SerializeAsString();
    return true;
}

}  // namespace extra_info
