/*
 * Checks the tags that ImageMetadata writes into JPEG files by reading them back with the exiv2
 * command line tool. Sources and targets are made on the spot: ffmpeg draws a plain picture, exiv2
 * sets the starting tags, and camera photos carry an extra binary position record. copyExifInfo is
 * tried with a source and a target, addPanoXMPInfo on a single file, and getCameraType on its own.
 * Broken targets and parallel copying follow at the end.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <map>
#include <sstream>
#include <thread>

#include "RunProcess.h"
#include "ShellTestSupport.h"
#include "Source/ImageAsset.h"
#include "extra_info/serializer/metadata_keys.h"
#include "utilities/metadata_writer.h"

namespace {

namespace key = extra_info::metadata_key;
using vel_testing::run;

std::string dir() { return vel_testing::scratch("image_metadata"); }

// Every tag of the file as exiv2 prints it: key to plain value.
std::map<std::string, std::string> tagsOf(const std::string& file) {
    std::map<std::string, std::string> tags;
    const vel_testing::ProcessResult exiv2 = vel_testing::RunProcess({"exiv2", "-Pkv", file});
    // If exiv2 fails, the text is empty and so is the map; a later at() then throws and fails the
    // test.
    std::istringstream text(exiv2.ok() ? exiv2.out : std::string());
    for (std::string line; std::getline(text, line);) {
        // The key ends at the first space and padding may follow, so \"Exif.Image.Orientation
        // 1\" becomes that key with the value 1.
        const size_t space = line.find(' ');
        if (space == std::string::npos) {
            tags[line] = "";
            continue;
        }
        const size_t value = line.find_first_not_of(' ', space);
        // A line with nothing but padding after its key is stored as an empty value, so the tag
        // still counts as present.
        tags[line.substr(0, space)] = value == std::string::npos ? "" : line.substr(value);
    }
    return tags;
}

std::string plainJpeg(const std::string& name, int width, int height) {
    const std::string path = dir() + "/" + name + ".jpg";
    // The lavfi colour source needs no input file, and -y replaces a picture left by an earlier
    // run.
    run({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
         "color=c=blue:s=" + std::to_string(width) + "x" + std::to_string(height), "-frames:v", "1", path});
    return path;
}

void setTags(const std::string& file, const std::vector<std::string>& sets) {
    std::vector<std::string> argv = {"exiv2"};
    // Each whole command, with its key and value, is passed as one argument, so spaces in a value
    // need no quoting.
    for (const std::string& s : sets) argv.push_back("-Mset " + s);
    argv.push_back(file);
    run(argv);
}

// The list mixes tags that must be copied, such as the exposure time, with tags that must be
// dropped, such as the resolution and the maker note. Its position, 1/2/3 north and 4/5/6 east at
// 70/10, differs from the ones given to lla, so a test can tell which source was used.
const std::vector<std::string> kSourceExif = {
    "Exif.Image.Orientation 1",
    "Exif.Image.XResolution 72/1",
    "Exif.Image.YResolution 72/1",
    "Exif.Image.ResolutionUnit 2",
    "Exif.Photo.ExposureTime 1/120",
    "Exif.Photo.ISOSpeedRatings 200",
    "Exif.Photo.MakerNote Undefined 4 1 2 3 4",
    "Exif.Photo.UserComment charset=Ascii from the camera",
    "Exif.GPSInfo.GPSLatitude 1/1 2/1 3/1",
    "Exif.GPSInfo.GPSLatitudeRef N",
    "Exif.GPSInfo.GPSLongitude 4/1 5/1 6/1",
    "Exif.GPSInfo.GPSLongitudeRef E",
    "Exif.GPSInfo.GPSAltitude 70/10",
    "Exif.GPSInfo.GPSAltitudeRef 0",
};

// Builds a photo that can hold two positions: the camera's binary record from gps and the Exif
// position from kSourceExif. The Exif list has no model entry, so setting it afterwards leaves the
// given model alone.
std::string gpsSource(const std::string& name, const std::string& gps, const std::string& model) {
    vel_testing::FootageConfig config = vel_testing::smallConfig("Velmora Arc2", 640, 320);
    config.names = vel_testing::NameStyle::kPlain;
    config.exifModel = model;
    // An empty string adds no record at all, which is a different case from a record that is too
    // short.
    if (!gps.empty()) config.extraMetadata[key::kGps] = extra_info::MetadataValue(gps.data(), gps.size());
    const auto files = vel_testing::makePhoto(config, dir() + "/" + name);
    setTags(files[0], kSourceExif);
    return files[0];
}

// Packs a position as three doubles in the machine's own byte order, 24 bytes in all; a negative
// latitude or longitude means south or west.
std::string lla(double lat, double lon, double alt) {
    const double values[3] = {lat, lon, alt};
    return std::string(reinterpret_cast<const char*>(values), sizeof values);
}

TEST(ImageMetadataTest, CopiesTheSourceExifLessTheDeniedTagsAndMarksThePanorama) {
    const std::string source = plainJpeg("copy_source", 64, 32);
    std::vector<std::string> sets = kSourceExif;
    sets.push_back("Exif.Image.Model Velmora Arc2");
    setTags(source, sets);
    // The target differs in size from the 64x32 source, so the panorama sizes checked below can
    // only come from the target.
    const std::string target = plainJpeg("copy_target", 4000, 2000);
    ASSERT_TRUE(ImageMetadata().copyExifInfo(source, target));

    const auto tags = tagsOf(target);
    EXPECT_EQ(tags.at("Exif.Image.Orientation"), "1");
    EXPECT_EQ(tags.at("Exif.Photo.ExposureTime"), "1/120");
    EXPECT_EQ(tags.at("Exif.Photo.ISOSpeedRatings"), "200");
    // The model is written in its normalised form, not as the source spells it.
    EXPECT_EQ(tags.at("Exif.Image.Model"), "Velmora ARC X");
    for (const char* denied : {"Exif.Image.XResolution", "Exif.Image.YResolution", "Exif.Image.ResolutionUnit",
                               "Exif.Photo.MakerNote", "Exif.Image.JPEGInterchangeFormat"}) {
        EXPECT_EQ(tags.count(denied), 0u) << denied;
    }
    // The comment tag stays present but loses its text; if it were missing, at() would throw.
    EXPECT_EQ(tags.at("Exif.Photo.UserComment"), "");
    // Empty numeric-named tags hold nothing, if exiv2 writes them at all.
    for (const char* empty : {"Exif.Image.0x9286", "Exif.Image.0x927c"}) {
        EXPECT_EQ(tags.count(empty) ? tags.at(empty) : "", "") << empty;
    }
    // An ARC X model carries no Exif position of its own without the camera's "gps".
    EXPECT_EQ(tags.count("Exif.GPSInfo.GPSLatitude"), 0u);

    EXPECT_EQ(tags.at("Xmp.GPano.UsePanoramaViewer"), "True");
    EXPECT_EQ(tags.at("Xmp.GPano.ProjectionType"), "equirectangular");
    // Cropped and full sizes are equal and both offsets are 0, which declares the picture a
    // complete panorama.
    EXPECT_EQ(tags.at("Xmp.GPano.CroppedAreaImageWidthPixels"), "4000");
    EXPECT_EQ(tags.at("Xmp.GPano.CroppedAreaImageHeightPixels"), "2000");
    EXPECT_EQ(tags.at("Xmp.GPano.FullPanoWidthPixels"), "4000");
    EXPECT_EQ(tags.at("Xmp.GPano.FullPanoHeightPixels"), "2000");
    EXPECT_EQ(tags.at("Xmp.GPano.CroppedAreaLeftPixels"), "0");
    EXPECT_EQ(tags.at("Xmp.GPano.CroppedAreaTopPixels"), "0");
    EXPECT_EQ(tags.at("Xmp.GPano.InitialViewVerticalFOVDegrees"), "95");
    EXPECT_EQ(tags.at("Xmp.GPano.CaptureSoftware"), "Velmora ARC X");
    EXPECT_EQ(tags.at("Xmp.GPano.StitchingSoftware"), "Velmora Studio 3.2.2");
    EXPECT_EQ(tags.at("Xmp.GPano.InitialHorizontalFOVDegrees"), "100");
}

TEST(ImageMetadataTest, GpsPositionsFromTheCameraMetadata) {
    struct Row {
        const char* name;
        std::string gps;
        std::string model;
        std::map<std::string, std::string> expected;
        // When false, the latitude must be absent; an empty expected map alone would check
        // nothing.
        bool present;
    };
    const std::string lat = "Exif.GPSInfo.GPSLatitude", latRef = "Exif.GPSInfo.GPSLatitudeRef";
    const std::string lon = "Exif.GPSInfo.GPSLongitude", lonRef = "Exif.GPSInfo.GPSLongitudeRef";
    const std::string alt = "Exif.GPSInfo.GPSAltitude", altRef = "Exif.GPSInfo.GPSAltitudeRef";
    // In the first row 22.5 becomes 22 degrees and 30 minutes north, and -113.25 becomes 113
    // degrees and 15 minutes west, the sign moving into the reference tag. The altitude 12.34 is
    // kept in tenths as 123/10. Zero does not count as positive, so the second row expects S, W
    // and altitude reference 1.
    const Row rows[] = {
        {"position",
         lla(22.5, -113.25, 12.34),
         "Velmora ARC X",
         {{lat, "22/1 30/1 0/10"},
          {latRef, "N"},
          {lon, "113/1 15/1 0/10"},
          {lonRef, "W"},
          {alt, "123/10"},
          {altRef, "0"}},
         true},
        {"zeros",
         lla(0, 0, 0),
         "Velmora ARC X",
         {{lat, "0/1 0/1 0/10"}, {latRef, "S"}, {lon, "0/1 0/1 0/10"}, {lonRef, "W"}, {alt, "0/10"}, {altRef, "1"}},
         true},
        // Too short for a position: the source's own Exif position is copied.
        {"short",
         lla(22.5, -113.25, 12.34).substr(0, 16),
         "Velmora Camera",
         {{lat, "1/1 2/1 3/1"}, {latRef, "N"}, {lon, "4/1 5/1 6/1"}, {lonRef, "E"}, {alt, "70/10"}, {altRef, "0"}},
         true},
        {"no gps, ARC X", "", "Velmora ARC X", {}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string source = gpsSource(row.name, row.gps, row.model);
        kelrender::ImageAsset asset(source);
        ASSERT_TRUE(asset.Load(1));
        // Confirms that the record really reached the photo, so a row cannot pass because its
        // setup failed. The 16-byte record counts as present here too.
        ASSERT_EQ(asset.HasMetadata("gps", 1), !row.gps.empty());
        // At 3000x2000 the target is not 2:1, yet copyExifInfo must still write the panorama tags.
        const std::string target = plainJpeg(std::string(row.name) + "_target", 3000, 2000);
        ASSERT_TRUE(ImageMetadata().copyExifInfo(source, target));
        const auto tags = tagsOf(target);
        // A missing tag reads as \"-\", so it shows up as an ordinary mismatch with its name
        // instead of an exception.
        for (const auto& tag : row.expected)
            EXPECT_EQ(tags.count(tag.first) ? tags.at(tag.first) : "-", tag.second) << tag.first;
        if (!row.present) {
            EXPECT_EQ(tags.count(lat), 0u);
        }
        EXPECT_EQ(tags.count("Xmp.GPano.FullPanoWidthPixels") ? tags.at("Xmp.GPano.FullPanoWidthPixels") : "", "3000");
    }
}

// Both files get the Exif tags, but only the 4000x2000 one gets panorama tags; 3000x2000 is left
// without them. This differs from copyExifInfo, which marks a target of either shape.
TEST(ImageMetadataTest, SnapshotsGetTheStudioTagsAndGPanoOnlyWhenTwoToOne) {
    const std::string wide = plainJpeg("snapshot_wide", 4000, 2000);
    const std::string narrow = plainJpeg("snapshot_narrow", 3000, 2000);
    ASSERT_TRUE(ImageMetadata().addPanoXMPInfo(wide));
    ASSERT_TRUE(ImageMetadata().addPanoXMPInfo(narrow));
    for (const std::string& file : {wide, narrow}) {
        const auto tags = tagsOf(file);
        EXPECT_EQ(tags.at("Exif.Image.Make"), "Kelvane Vision");
        EXPECT_EQ(tags.at("Exif.Image.Model"), "Velmora Camera");
        EXPECT_EQ(tags.at("Exif.Image.Software"), "Velmora Studio 3.2.2");
        // The time itself changes from run to run, so only the length of 19 characters is
        // compared.
        EXPECT_EQ(tags.at("Exif.Image.DateTime").size(), std::string("yyyy:MM:dd HH:mm:ss").size());
    }
    EXPECT_EQ(tagsOf(wide).at("Xmp.GPano.FullPanoWidthPixels"), "4000");
    EXPECT_EQ(tagsOf(wide).at("Xmp.GPano.CaptureSoftware"), "Velmora Camera");
    EXPECT_EQ(tagsOf(narrow).count("Xmp.GPano.FullPanoWidthPixels"), 0u);
}

TEST(ImageMetadataTest, CameraModelTexts) {
    const auto& files = vel_testing::generatedFootage();
    EXPECT_EQ(ImageMetadata().getCameraType(files.at("photo_arcx")), "Velmora ARC X");
    EXPECT_EQ(ImageMetadata().getCameraType(files.at("photo_unknown")), "Someone Else");
    const std::string arc2 = plainJpeg("model_arc2", 64, 32);
    // Odd capitals and a trailing word show that the model is matched loosely, not by the exact
    // text.
    setTags(arc2, {"Exif.Image.Model velmora ARC2 pro"});
    EXPECT_EQ(ImageMetadata().getCameraType(arc2), "Velmora ARC X");
    const std::string none = plainJpeg("model_none", 64, 32);
    // A readable picture without a model gets the default name, while an empty path or a file that
    // is no image gives an empty string.
    EXPECT_EQ(ImageMetadata().getCameraType(none), "Velmora Camera");
    EXPECT_EQ(ImageMetadata().getCameraType(""), "");
    EXPECT_EQ(ImageMetadata().getCameraType(files.at("text")), "");
}

TEST(ImageMetadataTest, BrokenTargetsFailWithOneErrorLine) {
    const std::string source = plainJpeg("broken_source", 64, 32);
    setTags(source, {"Exif.Image.Model Velmora ARC"});
    const std::string truncated = plainJpeg("broken_truncated", 400, 200);
    QFile file(QString::fromStdString(truncated));
    // Forty bytes are too few for the picture, but the file still exists under its name.
    ASSERT_TRUE(file.resize(40));
    // This target is a directory with an image's name, so it exists but cannot be opened as a
    // file.
    const std::string folder = dir() + "/folder_target.jpg";
    QDir().mkpath(QString::fromStdString(folder));
    for (const std::string& target : {truncated, folder}) {
        vel_testing::LogCapture log;
        EXPECT_FALSE(ImageMetadata().copyExifInfo(source, target)) << target;
        EXPECT_EQ(log.count("E", ""), 1) << target;
    }
    EXPECT_FALSE(ImageMetadata().copyExifInfo("", truncated));
    EXPECT_FALSE(ImageMetadata().copyExifInfo(source, ""));
    vel_testing::LogCapture log;
    EXPECT_FALSE(ImageMetadata().addPanoXMPInfo(folder));
    EXPECT_EQ(log.count("E", "open file failed: "), 1);
}

TEST(ImageMetadataTest, FourThreadsCopyAtOnce) {
    const std::string source = gpsSource("threads", lla(22.5, -113.25, 12.34), "Velmora ARC X");
    std::vector<std::string> targets;
    // The targets are created before any thread starts, so only the copying runs in parallel. The
    // source is shared, while each thread has a target of its own.
    for (int i = 0; i < 4; ++i) targets.push_back(plainJpeg("thread_target" + std::to_string(i), 400, 200));
    std::vector<std::thread> threads;
    // Threads may write to separate int elements at once; the packed bits of a vector<bool> would
    // not allow that.
    std::vector<int> ok(4, 0);
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&, i] {
            // Each success adds 1, so five good rounds give 5. Rounds after the first write to a
            // target that already has the tags.
            for (int round = 0; round < 5; ++round) ok[i] += ImageMetadata().copyExifInfo(source, targets[i]);
        });
    }
    // Joining first makes the counters and the files complete before they are read.
    for (std::thread& t : threads) t.join();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(ok[i], 5);
        const auto tags = tagsOf(targets[i]);
        EXPECT_EQ(tags.at("Exif.GPSInfo.GPSLatitude"), "22/1 30/1 0/10");
        EXPECT_EQ(tags.at("Xmp.GPano.FullPanoWidthPixels"), "400");
    }
}

}  // namespace
