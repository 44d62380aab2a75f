/*
 * Decides how an asset is drawn and steadied. ResolveRenderModelType turns an automatic request
 * into a concrete type and, where a fisheye model is needed, builds one from the text
 * ResolveRenderOffset gives; what cannot be served becomes PLANE. ReadCameraData separately sorts
 * out what a file's lens data are worth, for reporting. The stabiliser functions take motion
 * samples from the same asset, and return null when these do not suffice.
 */
#include "Source/Source.h"

#include <cstring>
#include <optional>

#include "CameraModel/FisheyeModel.h"
#include "Core/AppContext.h"
#include "Core/Assertion.h"
#include "CameraModel/VelmoCamera.h"
#include "Source/Asset.h"
#include "Source/Uri.h"
#include "Source/VideoAsset.h"
#include "extra_info/file_source.h"
#include "extra_info/io_tool.h"
#include "extra_info/serializer/cpp_json_serializer.h"
#include "extra_info/serializer/cpp_pb_serializer.h"
#include "extra_info/serializer/metadata_container.h"
#include "extra_info/serializer/metadata_value.h"
#include "llog/llog.h"

namespace kelrender {
namespace {

bool IsStitchingType(int32_t type) {
    return type == RenderModelType::SPHERE_STITCHING || type == RenderModelType::PLANE_STITCHING;
}

bool IsDewarpType(int32_t type) {
    return type == RenderModelType::SPHERE_FISHEYE_DEWARP || type == RenderModelType::PLANE_FISHEYE_DEWARP;
}

// Whether the render objects can draw the type from this lens model: lenses a fisheye camera can
// have, and the lens a dewarp names.
bool ModelServes(const FisheyeModel& model, const RenderModelType& type) {
    // Checked before the lens counts, so a model with impossible lenses is refused for any type
    // and the reason is logged.
    const std::string fault = model.Fault();
    if (!fault.empty()) {
        LLOG(ERROR) << "lens offset refused: " << fault;
        return false;
    }
    // Stitching joins two pictures, so one lens is not enough.
    if (IsStitchingType(type.GetType()) && model.lenses.size() < 2) return false;
    // The sign is tested before the cast, because a negative index would turn into a huge unsigned
    // number.
    if (IsDewarpType(type.GetType()) &&
        (type.GetLensIndex() < 0 || static_cast<size_t>(type.GetLensIndex()) >= model.lenses.size())) {
        return false;
    }
    return true;
}

constexpr uint8_t kMetadataFrame = 1;

// Why the metadata frame of a version-2+ trailer does not read; empty when it decodes.
std::string MetadataFrameFault(extra_info::IOTool& trailer) {
    extra_info::FrameInfo info;
    if (trailer.ReadFrameInfo(kMetadataFrame, info) != 0) return "no metadata in the trailer";
    // The size comes from the file, so it is held against the trailer's length before memory is
    // taken for it; a negative one would become enormous in the cast below.
    if (info.size <= 0 || info.size > trailer.GetTotalLength()) return "the trailer's metadata size does not fit";
    std::string payload(static_cast<size_t>(info.size), '\0');
    if (trailer.ReadFrame(kMetadataFrame, payload.data(), info.size, 0) < 0) return "the trailer's metadata do not read";
    std::shared_ptr<extra_info::MetadataSerializer> serializer;
    // The frame's aux value names the encoding: 1 is protobuf, anything else is read as JSON.
    if (info.aux == 1) {
        serializer = std::make_shared<extra_info::CppPbSerializer>();
    } else {
        serializer = std::make_shared<extra_info::CppJsonSerializer>();
    }
    extra_info::MetadataContainer metadata(serializer);
    if (!metadata.Deserialize(payload)) return "the trailer's metadata do not decode";
    return {};
}

std::string CameraName(const Asset& asset) { return asset.GetCamera() ? asset.GetCamera()->GetName() : std::string(); }

}  // namespace

Source::~Source() = default;

Oryol::Gfx* Source::gfx() const {
    o_assert(this->appContext);
    return this->appContext->GetGfx();
}

// Works on a copy, so the request stays as it was and its other settings, such as the lens index,
// carry over. An explicit type skips the choice below but still has to pass the lens model check.
RenderModelType Source::ResolveRenderModelType(Asset& asset, const RenderModelType& requested) {
    int32_t t = requested.GetType();
    if (t == RenderModelType::AUTO) t = RenderModelType::SPHERE_AUTO;
    if (t == RenderModelType::SPHERE_AUTO || t == RenderModelType::PLANE_AUTO) {
        const bool sphere = t == RenderModelType::SPHERE_AUTO;
        // Asked before the panorama test, so a file in the camera's format is drawn from its
        // lenses.
        if (asset.IsVelFormat()) {
            // In this mode one lens is straightened instead of two being stitched.
            if (asset.IsKiteStatusMode()) {
                t = sphere ? RenderModelType::SPHERE_FISHEYE_DEWARP : RenderModelType::PLANE_FISHEYE_DEWARP;
            } else {
                t = sphere ? RenderModelType::SPHERE_STITCHING : RenderModelType::PLANE_STITCHING;
            }
        } else if (asset.IsEquirectangular()) {
            t = sphere ? RenderModelType::SPHERE_EQUIRECTANGULAR : RenderModelType::PLANE_EQUIRECTANGULAR;
        } else {
            LLOG(ERROR) << (sphere ? "asset does not fits SPHERE_AUTO, down-grade to PLANE"
                                   : "asset does not fits PLANE_AUTO, down-grade to PLANE");
            t = RenderModelType::PLANE;
        }
    }
    RenderModelType result = requested;
    result.SetType(t);
    if (RenderModelType::NeedsFisheyeModel(t)) {
        // A model the caller supplied is kept. Otherwise the offset is resolved with the default
        // converter, which rewrites for modes 0 and 8 and passes other modes through.
        if (!result.GetFisheyeModel()) {
            const std::string text = ResolveRenderOffset(asset, BasicOffsetConverter::Default(), AccessoryOptions{});
            if (auto model = FisheyeModel::CreateFromOffset(text)) result.SetFisheyeModel(model);
        }
        // A supplied model is checked as well, not just one built here.
        if (!result.GetFisheyeModel() || !ModelServes(*result.GetFisheyeModel(), result)) {
            LLOG(ERROR) << "asset does not contain an valid offset, down-grade to PLANE from" << result.ToString();
            result.SetType(RenderModelType::PLANE);
        }
    }
    return result;
}

// Judges the offset first and opens the trailer only when there is none, to tell a file without
// lens data from a damaged one.
CameraData Source::ReadCameraData(Asset& asset) {
    using Kind = CameraData::Kind;
    const std::string offset = asset.GetOffset();
    if (!offset.empty()) {
        // Comes before the fault check so that a lens code missing from the table is reported as
        // an unknown camera, not as damage.
        if (const int32_t code = FisheyeModel::UnknownLensCode(offset)) {
            return {Kind::kUnknownCamera, "lens code " + std::to_string(code) + " is not in this build's camera table"};
        }
        const std::string fault = FisheyeModel::OffsetFault(offset);
        if (fault.empty()) return {Kind::kSound, {}};
        return {Kind::kDamaged, "damaged lens offset: " + fault};
    }
    const Uri uri(asset.GetUri());
    // The trailer is read from a local file here; a remote asset or one without a path counts as
    // having no camera data.
    if (uri.IsHttp() || uri.path.empty()) return {};
    extra_info::FileSource source(uri.path);
    extra_info::IOTool trailer(&source);
    const int32_t rc = trailer.SetupReader();
    // -1 is the readers' own finding; other codes are the file's (it cannot be read) and no damage.
    if (rc == -1) return {Kind::kDamaged, "damaged trailer"};
    // A file that cannot be read and a trailer below version 2 both end up as kNone.
    if (rc != 0 || trailer.GetVersion() < 2) return {};
    // Without an offset, only metadata that read show the trailer sound: a newer camera may leave
    // the lens data out, a bad card leaves metadata that do not decode.
    const std::string fault = MetadataFrameFault(trailer);
    if (!fault.empty()) return {Kind::kDamaged, fault};
    return {Kind::kNoLensData, "no lens offset in the trailer"};
}

// The other kinds, an unknown camera included, give an empty text, so callers can take any text as
// damage.
std::string Source::CameraDataFault(Asset& asset) {
    CameraData data = ReadCameraData(asset);
    return data.kind == CameraData::Kind::kDamaged ? data.detail : std::string();
}

// Works in two stages: first the offset is matched to the accessory in use, then, for videos, to
// the way the file was recorded. Each conversion starts from the text the one before it left.
// Empty when the asset is not in the camera's format or its offset is missing or does not parse.
std::string Source::ResolveRenderOffset(Asset& asset, OffsetConverter& converter, const AccessoryOptions& options) {
    if (!asset.IsVelFormat()) return {};
    std::string text = asset.GetOffset();
    if (text.empty()) return {};
    const auto model = FisheyeModel::CreateFromOffset(text);
    if (!model) return {};
    const std::string camera = CameraName(asset);

    // Tells which accessory the stored offset was made for: 0 and 1 go with the waterproof case, 2
    // with the diving case in water, 3 with it in air.
    const int g = VelmoCamera::ExtraLensGroupIndex(model->LensCode());
    const bool offsetFitsAccessory = ((g == 0 || g == 1) && options.waterproofCase) ||
                                     (g == 2 && options.divingCaseInWater) || (g == 3 && options.divingCaseInAir);
    // An offset that already fits is left alone. One of group 2 with no accessory set goes back to
    // original_offset; one outside groups 0 to 3 has nothing to undo and goes straight to the
    // conversions.
    if (!offsetFitsAccessory) {
        if (g >= 0 && g <= 3 && asset.HasMetadata("original_offset", Asset::kMetadata)) {
            const std::string original = asset.GetMetadata("original_offset").ToString();
            if (!original.empty()) {
                text = original;
            } else {
                LLOG(ERROR) << "accessory offset, but original_offset is missing";
            }
        }
        // The options are ranked: the waterproof case hides both diving options, and air hides
        // water.
        if (options.waterproofCase) {
            // Modes 4 to 7 have an effect only with a converter that knows them;
            // BasicOffsetConverter returns the text unchanged.
            if (camera == "Velmora ARC") text = converter.Convert(text, 4);
            if (camera == "Velmora Arc2") text = converter.Convert(text, 5);
        } else if (options.divingCaseInAir) {
            if (camera == "Velmora Arc2") text = converter.Convert(text, 7);
        } else if (options.divingCaseInWater) {
            if (camera == "Velmora Arc2") text = converter.Convert(text, 6);
        }
    }

    if (asset.IsVideo()) {
        // Bullet time is applied before any crop conversion, which then works on the halved
        // lenses.
        if (camera == "Velmora ARC" && asset.IsBulletTime()) text = converter.Convert(text, 0);
        const std::string fw = asset.MetadataText("fw_version");
        if (asset.HasMetadata("window_crop_info", Asset::kMetadata)) {
            const extra_info::MetadataValue& crop = asset.GetMetadata("window_crop_info");
            // Three 32-bit numbers are copied out, of which the first and the third are compared
            // below.
            if (crop.Size() >= 12) {
                int32_t parts[3] = {0, 0, 0};
                std::memcpy(parts, crop.Data(), sizeof(parts));
                const int32_t w = parts[0];
                const int32_t h = parts[2];
                if (w == 1520 && h == 1504) {
                    if (camera == "Velmora Arc2") text = converter.Convert(text, 8);
                    if (camera == "Velmora KITE") text = converter.Convert(text, 16);
                } else if (w == 3040 && h == 2880) {
                    if (camera == "Velmora Arc2") text = converter.Convert(text, 10);
                    if (camera == "Velmora KITE") text = converter.Convert(text, 18);
                }
            }
        } else if (camera == "Velmora Arc2" && CompareFirmwareVersions(fw, "v1.13.1") >= 0) {
            // Without crop data the frame rate stands in for it: 100 fps picks mode 8, 30 fps mode
            // 10. An asset that is no VideoAsset counts as 0 fps and gets 10. Firmware text
            // without a number ranks as older and does not reach this branch.
            auto* video = dynamic_cast<VideoAsset*>(&asset);
            const double fps = video ? video->GetFrameRate() : 0.0;
            text = converter.Convert(text, fps > 90 ? 8 : 10);
        }
    }
    return text;
}

VelmoCamera::VideoTiming Source::FileTiming(Asset& asset) {
    std::optional<VelmoCamera::VideoTiming> stated;
    // Both values must be present; one alone is ignored.
    if (asset.HasMetadata("gyro_delay_time", Asset::kMetadata) && asset.HasMetadata("sweep_time", Asset::kMetadata)) {
        stated = VelmoCamera::VideoTiming{static_cast<float>(asset.GetMetadata("gyro_delay_time").As<double>()),
                                          static_cast<float>(asset.GetMetadata("sweep_time").As<double>())};
    }
    // A photo takes the stated values directly, or the default timing.
    if (!asset.IsVideo()) return stated.value_or(VelmoCamera::VideoTiming{});
    const VelmoCamera* camera = asset.GetCamera();
    // For a video the stated values go through the camera record, so without a camera they are not
    // used.
    if (camera == nullptr) return {};
    auto* video = dynamic_cast<VideoAsset*>(&asset);
    // The camera record settles the timing from the frame rate and the stated values, which may be
    // absent.
    return camera->VideoTimingOf(video ? video->GetFrameRate() : 0.0, stated);
}

std::shared_ptr<Stabilizer> Source::CreateSequenceStabilizer(Asset& asset, bool fileBacked) {
    SequenceStabilizerOptions options;
    options.autoMode = true;
    options.mode = 0;
    options.fileBacked = fileBacked;
    // Takes effect only when fileBacked is set; BuildSequenceStabilizer ignores it otherwise.
    options.batchSize = kGyroChunkSamples;
    options.loadNow = true;
    return BuildSequenceStabilizer(asset, options);
}

std::shared_ptr<Stabilizer> Source::BuildSequenceStabilizer(Asset& asset, const SequenceStabilizerOptions& options) {
    int mode = options.mode;
    const bool bulletTime = asset.IsBulletTime();
    if (options.autoMode) {
        // The order matters: a kite_status_mode of 1 is tested afterwards and replaces the 5
        // chosen for bullet time.
        if (bulletTime) mode = 5;
        if (asset.HasMetadata("kite_status_mode", Asset::kMetadata)) {
            const extra_info::MetadataValue& v = asset.GetMetadata("kite_status_mode");
            // The size is checked before the value is read as a 32-bit number.
            if (v.Size() == 4 && v.As<int32_t>() == 1) mode = 1;
        }
    }
    const int type = bulletTime ? 6 : 8;
    auto gyro = asset.GetGyroRawData(options.fileBacked);
    // A sequence needs at least two samples; a file with fewer gives no stabiliser.
    if (!gyro || gyro->Size() <= 1) return nullptr;
    auto stabilizer = std::make_shared<SequenceStabilizer>(gyro, asset.GetExposureRawData(options.fileBacked),
                                                           asset.GetTimelapseRawData(options.fileBacked), mode, type);
    if (options.fileBacked) {
        stabilizer->SetBatchSize(options.batchSize);
        stabilizer->SetBackwardPass(0);
    }
    const VelmoCamera::VideoTiming timing = FileTiming(asset);
    stabilizer->SetGyroDelay(timing.gyroDelay);
    stabilizer->SetSweepTime(timing.sweepTime);
    // Without loadNow the stabiliser is returned before its samples have been judged, so a result
    // that is not null does not yet mean they are usable.
    if (options.loadNow) {
        stabilizer->LoadData();
        // The samples are judged as they load; a block broken as a whole gives no stabiliser.
        if (stabilizer->Refused()) return nullptr;
    }
    return stabilizer;
}

// Builds a stabiliser from one stored reading, as ImageAsset::ProbeOffsetTag sets it; null when it
// is absent, too short or has almost no acceleration.
std::shared_ptr<Stabilizer> Source::CreateSingleGyroStabilizer(Asset& asset,
                                                               const SingleGyroStabilizerOptions& options) {
    if (!asset.HasMetadata("gyro", Asset::kMetadata)) return nullptr;
    const extra_info::MetadataValue& value = asset.GetMetadata("gyro");
    if (value.Size() < sizeof(RawGyroItem)) return nullptr;
    const RawGyroItem item = value.As<RawGyroItem>();
    const double squared =
        item.accel[0] * item.accel[0] + item.accel[1] * item.accel[1] + item.accel[2] * item.accel[2];
    // A near-zero vector has no direction to level by: 0.0001 on each axis sums to 3e-8 and is
    // refused, 0.001 gives 3e-6 and passes. The negated form also refuses NaN, which fails every
    // comparison.
    if (!(squared > 1e-7)) return nullptr;
    auto stabilizer = std::make_shared<SingleGyroStabilizer>(item, asset.GetCamera());
    // With skipMode the stabiliser keeps the mode it was constructed with.
    if (!options.skipMode) stabilizer->SetMode(options.mode);
    stabilizer->LoadData();
    return stabilizer;
}

// A full sequence is preferred for photos and videos alike; the single reading is the fallback for
// photos.
std::shared_ptr<Stabilizer> Source::CreateStabilizer(Asset& asset) {
    if (auto sequence = CreateSequenceStabilizer(asset, false)) return sequence;
    // Only the camera record says how a photo's sensor sits: without one, its reading is no level.
    if (asset.IsVideo() || asset.GetCamera() == nullptr) return nullptr;
    SingleGyroStabilizerOptions options;
    options.skipMode = true;
    return CreateSingleGyroStabilizer(asset, options);
}

}  // namespace kelrender
