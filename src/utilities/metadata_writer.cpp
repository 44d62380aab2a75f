/*
 * Reads and writes the descriptive tags of still images through Exiv2. Each public file operation
 * opens the image with its metadata loaded, changes the tags in memory and writes them back in one
 * final step, so an error before that step leaves the file on disk as it was. Copying from a
 * source photo runs in a fixed order: general Exif first, then the position, then the panorama
 * tags, because each later step relies on what the earlier one left in the target. Exiv2 reports
 * errors by exceptions, which are caught here and turned into a false or empty result.
 */
#include "utilities/metadata_writer.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exiv2/exiv2.hpp>
#include <iterator>
#include <memory>
#include <mutex>
#include <set>

#include "Source/ImageAsset.h"
#include "extra_info/serializer/metadata_value.h"
#include "llog/llog.h"
#include "utilities/AppVersion.h"

namespace {

using ImagePtr = std::unique_ptr<Exiv2::Image>;

// Exiv2's XMP parser must be initialised once before threads use it, and that call is not
// thread-safe itself. call_once makes threads that arrive together wait until it has finished.
void initializeExiv2() {
    static std::once_flag once;
    std::call_once(once, [] { Exiv2::XmpParser::initialize(); });
}

// Compared with the bare tag name, whatever group the entry is in. Exiv2 names a tag it does not
// know in a group by its hexadecimal number, which is the form of the last two entries.
const std::set<std::string>& deniedTags() {
    static const std::set<std::string> tags = {"XResolution",
                                               "YResolution",
                                               "ResolutionUnit",
                                               "JPEGInterchangeFormat",
                                               "JPEGInterchangeFormatLength",
                                               "MakerNote",
                                               "GPSLatitudeRef",
                                               "GPSLatitude",
                                               "GPSLongitudeRef",
                                               "GPSLongitude",
                                               "GPSAltitude",
                                               "GPSTag",
                                               "UserComment",
                                               "0x9286",
                                               "0x927c"};
    return tags;
}

// The groups of the shot itself. A TIFF-based target (a DNG) keeps its own image directories and
// takes only these from the source: the source's other directories (sub-images, thumbnails, raw
// layout) describe data that the target does not hold.
bool isShotGroup(const std::string& group) { return group == "Photo" || group == "GPSInfo" || group == "Iop"; }

// Exif entries in the source's pixels, untrue of a stitched image of another size.
bool isSourceGeometry(const std::string& name) {
    return name == "PixelXDimension" || name == "PixelYDimension" || name == "SubjectArea" || name == "SubjectLocation";
}

// Opened with its metadata read, or null after the ERROR line.
ImagePtr openImage(const std::string& path) {
    initializeExiv2();
    try {
        // release() hands the image from the owning pointer Exiv2 returns to the std::unique_ptr
        // used here.
        ImagePtr image(Exiv2::ImageFactory::open(path).release());
        if (!image) return nullptr;
        image->readMetadata();
        return image;
    } catch (const std::exception& e) {
        LLOG(ERROR) << "open file failed: " << e.what();
        return nullptr;
    }
}

// Builds the three fractions that Exif uses for degrees, minutes and seconds, with seconds in
// tenths and the rest cut off. For -12.5625 the sign is dropped, 0.5625 * 60 gives 33.75 minutes,
// and 0.75 * 60 * 10 gives 450, so the text is "12/1 33/1 450/10". The sign has to go into the
// matching Ref tag.
std::string degreesText(double value) {
    const double t = std::fabs(value);
    const int d = int(t);
    const double u = (t - d) * 60;
    const int m = int(u);
    const int s = int((u - m) * 60 * 10);
    char text[64];
    std::snprintf(text, sizeof text, "%d/1 %d/1 %d/10", d, m, s);
    return text;
}

std::string studioNameAndVersion() { return std::string("Velmora Studio ") + studio::kStudioVersion; }

}  // namespace

bool ImageMetadata::copyExifInfo(const std::string& source, const std::string& target) {
    if (source.empty() || target.empty()) return false;
    ImagePtr from = openImage(source);
    if (!from) return false;
    ImagePtr to = openImage(target);
    if (!to) return false;
    try {
        // This step removes the target's old Exif entries, so it must run before the position is
        // written. It also stores the camera model in the target, which writePanoXmp then reads
        // back for its CaptureSoftware tag.
        readAllExifInfo(from.get(), to.get());
        copyGpsInfo(source, from.get(), to.get());
        writePanoXmp(to.get());
        to->writeMetadata();
        return true;
    } catch (const std::exception& e) {
        LLOG(ERROR) << "write metadata failed: " << e.what();
        return false;
    }
}

bool ImageMetadata::addPanoXMPInfo(const std::string& path) {
    ImagePtr image = openImage(path);
    if (!image) return false;
    try {
        writeBasicExif(image.get());
        // Tests for exactly 2:1, so 5760x2880 gets the panorama tags and 5760x2882 does not. The
        // basic Exif comes first because writePanoXmp takes the model from it.
        if (image->pixelHeight() * 2 == image->pixelWidth()) writePanoXmp(image.get());
        image->writeMetadata();
        return true;
    } catch (const std::exception& e) {
        LLOG(ERROR) << "write metadata failed: " << e.what();
        return false;
    }
}

std::string ImageMetadata::getCameraType(const std::string& path) {
    if (path.empty()) return std::string();
    ImagePtr image = openImage(path);
    if (!image) return std::string();
    return cameraModel(image.get());
}

void ImageMetadata::readAllExifInfo(Exiv2::Image* source, Exiv2::Image* target) {
    if (!source || !target) return;
    Exiv2::ExifData& out = target->exifData();
    const bool tiff = target->imageType() == Exiv2::ImageType::tiff;
    if (tiff) {
        // The target's own shot entries go before the source's are added: add() does not look for
        // an existing key, so leaving them would give two entries for one tag. erase() returns the
        // next valid iterator, which is why the loop has no increment of its own.
        for (auto i = out.begin(); i != out.end();) i = isShotGroup(i->groupName()) ? out.erase(i) : std::next(i);
    } else {
        out.clear();
    }
    for (const Exiv2::Exifdatum& datum : source->exifData()) {
        const std::string name = datum.tagName();
        // For a TIFF-based target an entry must pass three tests: not denied, in a shot group, and
        // not tied to the source's pixels. An exposure time in the Photo group is copied, while
        // PixelXDimension from the same group is left out.
        if (deniedTags().count(name) || (tiff && (!isShotGroup(datum.groupName()) || isSourceGeometry(name)))) continue;
        LLOG(INFO) << "Tag: " << name;
        out.add(datum);
    }
    out["Exif.Photo.UserComment"] = std::string();
    out["Exif.Image.0x9286"] = std::string();
    out["Exif.Image.0x927c"] = std::string();
    // Set by hand because a TIFF-based target takes nothing from the source's Image group, where
    // the model is stored. This also applies the model text that cameraModel substitutes.
    out["Exif.Image.Model"] = cameraModel(source);
}

// The position in the asset's own metadata wins over the photo's Exif GPS, which is only the
// fallback. The value is read as three doubles, 24 bytes: latitude, longitude, altitude.
void ImageMetadata::copyGpsInfo(const std::string& sourcePath, Exiv2::Image* source, Exiv2::Image* target) {
    if (!source || !target || sourcePath.empty()) return;
    Exiv2::ExifData& out = target->exifData();
    kelrender::ImageAsset asset(sourcePath);
    // A value too short for the three numbers carries no position: the Exif GPS stands.
    if (asset.Load(kelrender::Asset::kMetadata) && asset.HasMetadata("gps", kelrender::Asset::kMetadata) &&
        asset.GetMetadata("gps").Size() >= 24) {
        double lla[3];
        // memcpy reads the doubles without requiring the bytes to be aligned for them.
        std::memcpy(lla, asset.GetMetadata("gps").Data(), sizeof lla);
        out["Exif.GPSInfo.GPSLatitude"] = degreesText(lla[0]);
        out["Exif.GPSInfo.GPSLatitudeRef"] = std::string(lla[0] > 0 ? "N" : "S");
        out["Exif.GPSInfo.GPSLongitude"] = degreesText(lla[1]);
        out["Exif.GPSInfo.GPSLongitudeRef"] = std::string(lla[1] > 0 ? "E" : "W");
        // Altitude is stored in tenths without its sign, which goes into the Ref tag: -12.5
        // becomes "125/10" with Ref "1".
        out["Exif.GPSInfo.GPSAltitude"] = std::to_string(int(std::fabs(lla[2]) * 10)) + "/10";
        out["Exif.GPSInfo.GPSAltitudeRef"] = std::string(lla[2] > 0 ? "0" : "1");
        return;
    }
    // No Exif position is copied when the model text holds a capital X. That includes every model
    // containing "arc2", since cameraModel returns "Velmora ARC X" for those.
    if (cameraModel(source).find('X') != std::string::npos) return;
    for (const char* key :
         {"Exif.GPSInfo.GPSLatitude", "Exif.GPSInfo.GPSLongitude", "Exif.GPSInfo.GPSAltitude",
          "Exif.GPSInfo.GPSLatitudeRef", "Exif.GPSInfo.GPSLongitudeRef", "Exif.GPSInfo.GPSAltitudeRef"}) {
        std::string value;
        if (FindKey(key, value, source)) out[key] = value;
    }
}

void ImageMetadata::writePanoXmp(Exiv2::Image* image) {
    if (!image) return;
    // The longer side is taken as the width whichever way the picture is stored, so 2880x5760 is
    // also described as 5760x2880. The cropped area equals the full panorama and starts at 0,0,
    // which tells viewers that the picture covers the whole sphere.
    const int width = std::max(image->pixelWidth(), image->pixelHeight());
    const int height = std::min(image->pixelWidth(), image->pixelHeight());
    Exiv2::XmpData& xmp = image->xmpData();
    xmp["Xmp.GPano.UsePanoramaViewer"] = std::string("True");
    xmp["Xmp.GPano.ProjectionType"] = std::string("equirectangular");
    xmp["Xmp.GPano.CroppedAreaImageWidthPixels"] = std::to_string(width);
    xmp["Xmp.GPano.CroppedAreaImageHeightPixels"] = std::to_string(height);
    xmp["Xmp.GPano.FullPanoWidthPixels"] = std::to_string(width);
    xmp["Xmp.GPano.FullPanoHeightPixels"] = std::to_string(height);
    xmp["Xmp.GPano.CroppedAreaLeftPixels"] = std::string("0");
    xmp["Xmp.GPano.CroppedAreaTopPixels"] = std::string("0");
    xmp["Xmp.GPano.InitialViewVerticalFOVDegrees"] = std::string("95");
    xmp["Xmp.GPano.CaptureSoftware"] = cameraModel(image);
    xmp["Xmp.GPano.StitchingSoftware"] = studioNameAndVersion();
    xmp["Xmp.GPano.InitialHorizontalFOVDegrees"] = std::string("100");
}

void ImageMetadata::writeBasicExif(Exiv2::Image* image) {
    if (!image) return;
    Exiv2::ExifData& exif = image->exifData();
    exif["Exif.Image.Make"] = std::string("Kelvane Vision");
    exif["Exif.Image.Model"] = std::string("Velmora Camera");
    exif["Exif.Image.Software"] = studioNameAndVersion();
    exif["Exif.Image.DateTime"] = QDateTime::currentDateTime().toString("yyyy:MM:dd HH:mm:ss").toStdString();
}

std::string ImageMetadata::cameraModel(Exiv2::Image* image) {
    std::string model = "Velmora Camera";
    std::string found;
    if (image && FindKey("Exif.Image.Model", found, image)) model = found;
    std::string lower = model;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (lower.find("arc2") != std::string::npos) return "Velmora ARC X";
    return model;
}

// On failure out keeps its former value, so cameraModel can fall back to its default text. findKey
// is used because operator[] would add a missing key to the image. The ExifKey constructor throws
// for a key it cannot parse, which also ends as false.
bool ImageMetadata::FindKey(const std::string& key, std::string& out, Exiv2::Image* image) {
    if (key.empty() || !image) return false;
    try {
        Exiv2::ExifData& exif = image->exifData();
        if (exif.empty()) {
            LLOG(INFO) << "No Exif data found in the file";
            return false;
        }
        auto found = exif.findKey(Exiv2::ExifKey(key));
        if (found == exif.end()) return false;
        out = found->toString();
        return true;
    } catch (const std::exception& e) {
        LLOG(ERROR) << "find exif key error: " << e.what();
        return false;
    }
}
