/*
 * Opens a photo with exiv2 and answers questions about its size, projection and tags from the
 * result, with the base asset as fallback. Load runs the base load first, then ParseExif when Exif
 * is asked for or the trailer gave too little. ParseExif keeps the parsed picture in image_, which
 * the other methods share, and, if no metadata store exists yet, tries three tags in turn for a
 * lens offset. The first probe that succeeds fills the store and ends the search. The probes use
 * image_ unchecked, so they may run only after it is set.
 */
#include "Source/ImageAsset.h"

#include <cstdlib>
#include <mutex>

#include <exiv2/exiv2.hpp>

#include "CameraModel/FisheyeModel.h"
#include "CameraModel/VelmoCamera.h"
#include "extra_info/serializer/metadata_container.h"
#include "extra_info/serializer/metadata_value.h"
#include "extra_info/serializer/mica_v1_serializer.h"
#include "extra_info/serializer/offset_text.h"
#include "llog/llog.h"

namespace kelrender {
namespace {

// exiv2's XMP parser must be set up once before any thread uses it.
const bool kXmpReady = (Exiv2::XmpParser::initialize(), true);

// Copies a tag's raw value, with multi-byte numbers least significant byte first. An empty value
// gives empty bytes and still counts as success.
bool ValueBytes(const Exiv2::Metadatum& datum, std::string& bytes) {
    const long size = datum.size();
    if (size <= 0) {
        bytes.clear();
        return true;
    }
    // exiv2 copies size() bytes without knowing the target's length, so the string must have its
    // full size before the copy.
    bytes.assign(static_cast<size_t>(size), '\0');
    datum.copy(reinterpret_cast<Exiv2::byte*>(&bytes[0]), Exiv2::littleEndian);
    return true;
}

// The store gets a null serializer: it holds a value set by hand, not one decoded from a trailer.
std::unique_ptr<extra_info::MetadataContainer> StoreWithOffset(const std::string& offset) {
    auto store = std::make_unique<extra_info::MetadataContainer>(nullptr);
    store->Set("offset", extra_info::MetadataValue(offset));
    return store;
}

}  // namespace

ImageAsset::ImageAsset(const std::string& pathOrUri) : Asset(pathOrUri) {}
ImageAsset::ImageAsset(const std::vector<uint8_t>& bytes) : Asset(bytes) {}
ImageAsset::~ImageAsset() = default;

// The result speaks for the Exif step alone: true when that step was not needed or was done
// before.
bool ImageAsset::Load(int flags) {
    Asset::Load(flags);
    // A trailer that was looked for and has a version below 2 makes the photo's own tags the next
    // place for an offset, so Exif is read even if the caller did not ask for it.
    const bool trailerMissing = (loaded_ & kTrailerMask) != 0 && GetTrailerVersion() < 2;
    if (((flags & kExif) != 0 || trailerMissing) && (loaded_ & kExif) == 0) return ParseExif();
    return true;
}

bool ImageAsset::ParseExif() {
    (void)kXmpReady;
    // Held locally until the metadata have been read, so a failure leaves image_ and loaded_ as
    // they were and a later Load tries again.
    std::unique_ptr<Exiv2::Image> image;
    try {
        const Uri& uri = GetParsedUri();
        if (!uri.text.empty() && !uri.IsHttp()) {
            image.reset(Exiv2::ImageFactory::open(uri.scheme.empty() ? uri.text : uri.path).release());
        } else if (uri.IsHttp() ? LoadContent() : !GetContent().empty()) {
            // Photos over HTTP are read whole once and parsed from memory.
            const std::vector<uint8_t>& bytes = GetContent();
            image.reset(Exiv2::ImageFactory::open(bytes.data(), static_cast<long>(bytes.size())).release());
        } else {
            // Neither a local path, nor a download that worked, nor bytes in memory: there is
            // nothing to parse.
            return false;
        }
        if (!image) return false;
        image->readMetadata();
    } catch (const std::exception& e) {
        LLOG(WARNING) << "image open failed... " << e.what();
        return false;
    } catch (...) {
        LLOG(WARNING) << "image open failed... "
                      << "unknown error";
        return false;
    }
    image_ = std::move(image);
    loaded_ |= kExif | kXmp;
    // A store that is already there, such as one from the trailer, wins over anything the tags
    // hold.
    if (!HasStore()) {
        if (!ProbeModelOffset() && !ProbeMakerNote()) ProbeOffsetTag();
    }
    return true;
}

// The model tag may hold the offset instead of a name. Plain offset text is stored as it stands
// and sets no camera; the Base64 form is rewritten as plain text first, so readers of "offset"
// meet one format, and it also sets the camera.
bool ImageAsset::ProbeModelOffset() {
    Exiv2::ExifData& exif = image_->exifData();
    auto it = exif.findKey(Exiv2::ExifKey("Exif.Image.Model"));
    if (it == exif.end()) return false;
    const std::string text = it->toString();
    if (extra_info::IsValidOffsetText(text)) {
        ReplaceStore(StoreWithOffset(text));
        return true;
    }
    extra_info::OffsetParams params;
    if (extra_info::ParseBase64OffsetText(text, &params)) {
        ReplaceStore(StoreWithOffset(extra_info::FormatOffsetText(params, 3)));
        SetCamera(VelmoCamera::CameraByName("Velmora 4K"));
        return true;
    }
    return false;
}

bool ImageAsset::ProbeMakerNote() {
    Exiv2::ExifData& exif = image_->exifData();
    auto it = exif.findKey(Exiv2::ExifKey("Exif.Photo.MakerNote"));
    // A note of eight bytes or fewer is passed over before any copy is made.
    if (it == exif.end() || it->size() <= 8) return false;
    std::string bytes;
    ValueBytes(*it, bytes);
    // The marker may stand anywhere in the note, not just at its start.
    if (bytes.find("VELMOv1") == std::string::npos) return false;
    auto store = std::make_unique<extra_info::MetadataContainer>(std::make_shared<extra_info::MicaV1PhotoSerializer>());
    store->Deserialize(bytes);
    ReplaceStore(std::move(store));
    SetCamera(VelmoCamera::CameraByName("Velmora Mica"));
    return true;
}

// Reads "offset a_b_c_d_e_f": the offset up to the first space, then three accelerometer and three
// gyro numbers. With "0.1_0.2_9.8_1_2_3" after the space, accel becomes 0.1, 0.2, 9.8 and gyro 1,
// 2, 3.
bool ImageAsset::ProbeOffsetTag() {
    Exiv2::ExifData& exif = image_->exifData();
    auto it = exif.findKey(Exiv2::ExifKey("Exif.Image.0x927c"));
    if (it == exif.end()) return false;
    std::string text;
    ValueBytes(*it, text);
    while (!text.empty() && text.back() == '\0') text.pop_back();
    const size_t space = text.find(' ');
    // Without a space the tag is refused, even if its text would be a valid offset.
    if (space == std::string::npos) return false;
    const std::string offset = text.substr(0, space);
    if (!extra_info::IsValidOffsetText(offset)) return false;
    ReplaceStore(StoreWithOffset(offset));
    FisheyeModel model;
    if (model.ParseOffset(offset)) SetCamera(VelmoCamera::CameraByLensType(model.LensCode()));

    std::vector<double> numbers;
    const std::string rest = text.substr(space + 1);
    size_t start = 0;
    // The last piece ends at rest.size(), which moves start one past it and ends the loop. For
    // "1_2" start goes 0, 2, 4 while the size is 3.
    while (start <= rest.size()) {
        size_t end = rest.find('_', start);
        if (end == std::string::npos) end = rest.size();
        const std::string piece = rest.substr(start, end - start);
        // Empty pieces are skipped, so "1__2" gives two numbers.
        if (!piece.empty()) {
            char* stop = nullptr;
            const double value = std::strtod(piece.c_str(), &stop);
            // A piece that does not begin with a number ends the reading; numbers found before it
            // stay.
            if (stop == piece.c_str()) break;
            numbers.push_back(value);
        }
        start = end + 1;
    }
    // Any other count leaves the gyro value out, while the offset stored above still makes the
    // probe succeed.
    if (numbers.size() == 6) {
        RawGyroItem item{};
        for (int i = 0; i < 3; ++i) {
            item.accel[i] = numbers[i];
            item.gyro[i] = numbers[3 + i];
        }
        // Stored as the raw bytes of the struct; Source::CreateSingleGyroStabilizer reads them
        // back as the same type.
        SetMetadata("gyro", extra_info::MetadataValue(&item, sizeof(item)));
    }
    return true;
}

bool ImageAsset::IsEquirectangular() {
    // The camera's own format is ruled out first, whatever projection the XMP names.
    if (IsVelFormat()) return false;
    if (!HasMetadata("Xmp.GPano.ProjectionType", kXmp)) return false;
    Exiv2::XmpData& xmp = image_->xmpData();
    auto it = xmp.findKey(Exiv2::XmpKey("Xmp.GPano.ProjectionType"));
    return it != xmp.end() && it->toString() == "equirectangular";
}

// Both sizes stay 0 when the photo has not been opened and no usable "dimension" value is loaded.
void ImageAsset::OrientedSize(int& width, int& height) {
    width = 0;
    height = 0;
    if ((loaded_ & kExif) == 0 || !image_) {
        if ((loaded_ & kMetadata) == 0 || !Asset::HasMetadata("dimension", kMetadata)) return;
        const extra_info::MetadataValue& v = GetMetadata("dimension");
        // Two 32-bit numbers are read below, so a shorter value is ignored.
        if (v.Size() < 8) return;
        struct Pair {
            int32_t w;
            int32_t h;
        };
        const Pair p = v.As<Pair>();
        width = p.w;
        height = p.h;
        return;
    }
    width = image_->pixelWidth();
    height = image_->pixelHeight();
    Exiv2::ExifData& exif = image_->exifData();
    auto it = exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
    if (it != exif.end() && it->count() > 0) {
        const long orientation = it->toLong();
        // Orientations 6 and 8 are quarter turns: 4000 x 3000 pixels are then reported as 3000 x
        // 4000.
        if (orientation == 6 || orientation == 8) std::swap(width, height);
    }
}

int ImageAsset::GetWidth() {
    int w = 0;
    int h = 0;
    OrientedSize(w, h);
    return w;
}

int ImageAsset::GetHeight() {
    int w = 0;
    int h = 0;
    OrientedSize(w, h);
    return h;
}

bool ImageAsset::HasMetadata(const std::string& key, int flags) {
    if (image_) {
        // exiv2 throws when a key does not belong to the family it is built for; the lookup then
        // goes on in the base asset.
        try {
            if ((flags & kExif) != 0) {
                Exiv2::ExifData& exif = image_->exifData();
                if (exif.findKey(Exiv2::ExifKey(key)) != exif.end()) return true;
            }
            if ((flags & kXmp) != 0) {
                Exiv2::XmpData& xmp = image_->xmpData();
                if (xmp.findKey(Exiv2::XmpKey(key)) != xmp.end()) return true;
            }
        } catch (...) {
            // Not a key of that family: not present.
        }
    }
    return Asset::HasMetadata(key, flags);
}

// Changes the parsed picture in memory and the base asset's data; nothing is written to the photo
// here.
void ImageAsset::RemoveMetadata(const std::string& key, int flags) {
    if (image_) {
        // Each family has its own try, so a key refused as Exif is still tried as XMP.
        try {
            if ((flags & kExif) != 0) {
                Exiv2::ExifData& exif = image_->exifData();
                auto it = exif.findKey(Exiv2::ExifKey(key));
                if (it != exif.end()) exif.erase(it);
            }
        } catch (...) {
        }
        try {
            if ((flags & kXmp) != 0) {
                Exiv2::XmpData& xmp = image_->xmpData();
                auto it = xmp.findKey(Exiv2::XmpKey(key));
                if (it != xmp.end()) xmp.erase(it);
            }
        } catch (...) {
        }
    }
    Asset::RemoveMetadata(key, flags);
}

}  // namespace kelrender
