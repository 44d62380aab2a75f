/*
 * Gives the metadata map its key texts and, for some keys, the byte layout of the value stored
 * there. PodValue can turn such a struct into a value and As can copy it back, both byte for byte,
 * so writer and reader must agree on field order and width. The map compares keys exactly, case
 * included.
 */
#pragma once

#include <cstdint>

// The fixed texts under which every serializer and every reader of camera metadata stores and
// finds values, in the order the system declares them.
namespace extra_info {
namespace metadata_key {

inline constexpr char kSerialNumber[] = "serial_number";
inline constexpr char kCameraType[] = "camera_type";
inline constexpr char kFwVersion[] = "fw_version";
inline constexpr char kFileType[] = "file_type";
inline constexpr char kOffset[] = "offset";
inline constexpr char kOriginalOffset[] = "original_offset";
inline constexpr char kIp[] = "ip";
inline constexpr char kCreationTime[] = "creation_time";
inline constexpr char kExportTime[] = "export_time";
inline constexpr char kFileSize[] = "file_size";
inline constexpr char kTotalTime[] = "total_time";
inline constexpr char kGyro[] = "gyro";
inline constexpr char kGps[] = "gps";
inline constexpr char kOrientation[] = "orientation";
inline constexpr char kHdrState[] = "hdr_state";
inline constexpr char kHdrIdentifier[] = "hdr_identifier";
inline constexpr char kTriggerSource[] = "trigger_source";
inline constexpr char kDimension[] = "dimension";
inline constexpr char kImageTranslate[] = "image_translate";
inline constexpr char kFrameRate[] = "frame_rate";
inline constexpr char kGammaMode[] = "gamma_mode";
inline constexpr char kThumbnailGyroInfo[] = "thumbnail_gyro_info";
inline constexpr char kFirstFrameTimestamp[] = "first_frame_timestamp";
inline constexpr char kFilter[] = "filter";
inline constexpr char kBefilter[] = "befilter";
inline constexpr char kEuler[] = "euler";
inline constexpr char kEulerEnable[] = "euler_enable";
inline constexpr char kRmPurple[] = "rm_purple";
// The width depends on the encoding it was read from: a JSON true arrives as one byte, the
// protobuf number as four. As<uint32_t> reads both, because it zero-fills short values.
inline constexpr char kGyroCalibrateMode[] = "gyro_calibrate_mode";
inline constexpr char kLogoType[] = "logo_type";
inline constexpr char kAdjustFilters[] = "adjust_filters";
inline constexpr char kLutFilter[] = "lut_filter";
// A bare run of int32 codes without a count; the number of codes is the value's size divided by
// four.
inline constexpr char kOffsetConvertStates[] = "offset_convert_states";
inline constexpr char kSubMediaType[] = "sub_media_type";
inline constexpr char kFileGroupInfoIndex[] = "file_group_info_index";
inline constexpr char kFileGroupInfoIdentify[] = "file_group_info_identify";
inline constexpr char kWindowCropInfo[] = "window_crop_info";
inline constexpr char kGyroDelayTime[] = "gyro_delay_time";
// A double. In the protobuf encoding it is read back only when the frame also marks the gyro delay
// time as present.
inline constexpr char kSweepTime[] = "sweep_time";
inline constexpr char kTimelapseInterval[] = "timelapse_interval";
inline constexpr char kKiteStatusMode[] = "kite_status_mode";
inline constexpr char kKiteStatusId[] = "kite_status_id";
inline constexpr char kOriginalOffset3d[] = "original_offset_3d";

}  // namespace metadata_key

// Record layouts of the keys that carry small structures (little-endian, packed).
#pragma pack(push, 1)
struct MetadataVector2 {  // "dimension", "image_translate"
    int32_t x;
    int32_t y;
};
// Both halves are 64 bits wide, so a negative index must be sign-extended when the record is
// filled.
struct MetadataGyroIndex {  // "thumbnail_gyro_info"
    int64_t index;
    int64_t timestamp;
};
struct MetadataCrop {  // "window_crop_info"
    uint32_t src_width;
    uint32_t src_height;
    uint32_t dst_width;
    uint32_t dst_height;
};
#pragma pack(pop)
// Values are exchanged as raw bytes, so an added field or lost packing would shift stored data;
// these checks stop the build instead.
static_assert(sizeof(MetadataVector2) == 8, "vector2 layout");
static_assert(sizeof(MetadataGyroIndex) == 16, "gyro index layout");
static_assert(sizeof(MetadataCrop) == 16, "crop layout");

}  // namespace extra_info
