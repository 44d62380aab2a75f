/*
 * Checks what MetadataCache finds out about generated media files and how it keeps it. Facts are
 * compared with fixed tables, with ffprobe and with offsets computed by the test support code. The
 * cache is one instance for the whole process: resolving a path fills its entry, setters change
 * that entry, and remove or clear drops it so that the next call reads the file again.
 * PathResolver is tested here too, as is setting offsets while other threads resolve.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <cmath>
#include <map>
#include <thread>

#include "ShellTestSupport.h"
#include "calibration/OffsetConversion.h"
#include "utilities/metadata_cache.h"
#include "utilities/path_resolver.h"

namespace {

using studio::MediaMetadata;
using studio::MetadataCache;
using studio::util::PathResolver;
using vel_testing::offsetOf;

using vel_testing::converted;

QString q(const std::string& path) { return QString::fromStdString(path); }

// One table row. The rows are filled by position, so a new or moved field means changing each of
// them; several neighbouring fields are bools, and a mix-up there would still compile.
struct Expected {
    const char* label;
    std::string path;
    bool isVideo;
    bool isPanorama;
    bool isPanoramicVideo;
    bool isBulletTime;
    int captureMode;
    int cameraType;
    std::string cameraName;
    bool steadylock;
    // The conversion the offset and the original offset went through: -1 none, -2 no offset.
    int code;
    // The offset before any conversion; the test applies code to it to get the value it expects.
    std::string sourceOffset;
};

class MetadataCacheTest : public ::testing::Test {
protected:
    // Without this, entries resolved or changed by an earlier test would answer in place of the
    // files.
    void SetUp() override { MetadataCache::instance()->clear(); }

    static std::string offset3d() { return vel_testing::kiteOffset3d(); }

    std::map<std::string, std::string> files_ = vel_testing::generatedFootage();
    std::string dir_ = vel_testing::scratch("metadata_cache");
};

TEST_F(MetadataCacheTest, ResolvesTheFactsOfGeneratedFiles) {
    const std::string arc = offsetOf("Velmora ARC", 640, 320);
    const std::string arc2 = offsetOf("Velmora Arc2", 640, 320);
    const std::string kite = offsetOf("Velmora KITE", 640, 320);
    // For the same 1520 to 1440 crop the firmware decides: v1.13.1 expects conversion 10, while
    // v1.9.0 or no firmware expects none. The 3040 to 2880 crop expects 10 even without firmware.
    // At 100 fps conversion 8 is expected, but only when a crop is recorded.
    const Expected table[] = {
        {"2:1 video", files_["4k"], true, true, true, false, 1, 0, "Velmora 4K", false, -1,
         offsetOf("Velmora 4K", 640, 320)},
        {"first stream of a pair", files_["pair00"], true, true, true, false, 1, 4, "Velmora ARC", true, -1,
         offsetOf("Velmora ARC", 5760, 2880)},
        {"bullet time", files_["bullet"], true, true, false, true, 1, 4, "Velmora ARC", true, 0, arc},
        {"kite status mode", files_["kite"], true, true, false, false, 0, 6, "Velmora KITE", false, -1, kite},
        {"arc2 1520 to 1504, old firmware", files_["arc2_1504_old"], true, true, true, false, 1, 5, "Velmora Arc2",
         true, 8, arc2},
        {"arc2 1520 to 1440, v1.13.1", files_["arc2_1440_new"], true, true, true, false, 1, 5, "Velmora Arc2", true, 10,
         arc2},
        {"arc2 1520 to 1440, v1.9.0", files_["arc2_1440_old"], true, true, true, false, 1, 5, "Velmora Arc2", true, -1,
         arc2},
        {"arc2 1520 to 1440, no firmware", files_["arc2_1440_none"], true, true, true, false, 1, 5, "Velmora Arc2",
         true, -1, arc2},
        {"arc2 3040 to 2880", files_["arc2_2880_none"], true, true, true, false, 1, 5, "Velmora Arc2", true, 10, arc2},
        {"arc2 other crop, v1.13.1", files_["arc2_other_new"], true, true, true, false, 1, 5, "Velmora Arc2", true, 10,
         arc2},
        {"arc2 at 100 fps", files_["arc2_100fps"], true, true, true, false, 1, 5, "Velmora Arc2", true, 8, arc2},
        {"arc2 at 100 fps without crop", files_["arc2_100fps_nocrop"], true, true, true, false, 1, 5, "Velmora Arc2",
         true, -1, arc2},
        {"photo with the ARC X model", files_["photo_arcx"], false, true, false, false, 1, 5, "", false, -1, arc2},
        {"photo with an unknown model", files_["photo_unknown"], false, true, false, false, 1, 0, "", false, -1, arc2},
        {"text file", files_["text"], false, false, false, false, 1, 0, "", false, -2, ""},
    };
    for (const Expected& e : table) {
        SCOPED_TRACE(e.label);
        const MediaMetadata m = MetadataCache::instance()->resolveMetadata(q(e.path));
        EXPECT_EQ(m.path, q(e.path));
        EXPECT_EQ(m.isVideo, e.isVideo);
        EXPECT_EQ(m.isPanorama, e.isPanorama);
        EXPECT_EQ(m.isPanoramicVideo, e.isPanoramicVideo);
        EXPECT_EQ(m.isBulletTime, e.isBulletTime);
        EXPECT_EQ(m.captureMode, e.captureMode);
        EXPECT_EQ(m.cameraType, e.cameraType);
        EXPECT_EQ(m.cameraName, e.cameraName);
        EXPECT_EQ(m.steadylockCapable, e.steadylock);
        EXPECT_FALSE(m.isRawDng);
        EXPECT_TRUE(m.customOffset.empty());
        EXPECT_FALSE(m.waterproofCase || m.divingCaseInAir || m.divingCaseInWater);
        // A file without an offset has no size either, and the checks after this block would not
        // apply to it.
        if (e.code == -2) {
            EXPECT_FALSE(m.hasOffset);
            EXPECT_EQ(m.offset, "");
            EXPECT_EQ(m.width, 0);
            continue;
        }
        EXPECT_TRUE(m.hasOffset);
        // Both offsets are expected in converted form; originalOffset does not keep the text from
        // before the conversion.
        EXPECT_EQ(m.offset, converted(e.sourceOffset, e.code));
        EXPECT_EQ(m.originalOffset, converted(e.sourceOffset, e.code));
        // Guards against a conversion that changes nothing, in which case the comparisons above
        // would pass without proving anything.
        if (e.code >= 0) {
            EXPECT_NE(m.offset, e.sourceOffset);
        }
        if (e.isVideo) {
            // The size is that of the file's own stream. For the pair it therefore covers one
            // lens, although the offset describes 5760x2880.
            EXPECT_EQ(std::to_string(m.width), vel_testing::probe(e.path, "stream=width"));
            EXPECT_EQ(std::to_string(m.height), vel_testing::probe(e.path, "stream=height"));
            const std::string rate = vel_testing::probe(e.path, "stream=r_frame_rate");
            // ffprobe gives the rate as a fraction: 30000/1001 is split at the slash and divided
            // to about 29.97.
            const double num = std::stod(rate.substr(0, rate.find('/')));
            const double den = std::stod(rate.substr(rate.find('/') + 1));
            EXPECT_FLOAT_EQ(m.frameRate, float(num / den));
            // Seconds become whole milliseconds by truncation, so the cache must not round up.
            EXPECT_EQ(m.durationMs, int64_t(std::stod(vel_testing::probe(e.path, "format=duration")) * 1000));
            EXPECT_TRUE(m.hasGyro);
            EXPECT_EQ(m.serialNumber, "VM4K00012345");
        } else {
            EXPECT_EQ(m.width, 640);
            EXPECT_EQ(m.height, 320);
        }
    }
}

TEST_F(MetadataCacheTest, KiteOffsetsIn3d) {
    const MediaMetadata without = MetadataCache::instance()->resolveMetadata(q(files_["kite"]));
    // Without a 3D offset of its own, the file falls back to the plain offset, so offset3d is
    // still filled.
    EXPECT_EQ(without.offset3d, without.offset);
    const MediaMetadata with = MetadataCache::instance()->resolveMetadata(q(files_["kite3d"]));
    EXPECT_EQ(with.offset3d, offset3d());
    EXPECT_NE(with.offset3d, with.offset);
}

TEST_F(MetadataCacheTest, ShellLensTypesSetTheirFlagOnly) {
    struct Row {
        int type;
        bool waterproof, inAir, inWater;
    };
    // Types 17 and 27 share one flag. Checking all three flags per row also catches a type that
    // sets a second one.
    const Row rows[] = {
        {17, true, false, false}, {27, true, false, false}, {29, false, true, false}, {24, false, false, true}};
    for (const Row& row : rows) {
        const MediaMetadata m =
            MetadataCache::instance()->resolveMetadata(q(files_["shell" + std::to_string(row.type)]));
        EXPECT_TRUE(m.hasOffset) << row.type;
        EXPECT_EQ(m.waterproofCase, row.waterproof) << row.type;
        EXPECT_EQ(m.divingCaseInAir, row.inAir) << row.type;
        EXPECT_EQ(m.divingCaseInWater, row.inWater) << row.type;
    }
}

TEST_F(MetadataCacheTest, EmptyPathsDeletedFilesAndUnresolvedSetters) {
    // An empty path gives a default record, in which captureMode is 1 and not 0.
    const MediaMetadata empty = MetadataCache::instance()->resolveMetadata(QString());
    EXPECT_EQ(empty.captureMode, 1);
    EXPECT_FALSE(empty.hasOffset || empty.isVideo || empty.isPanorama);
    EXPECT_TRUE(empty.path.isEmpty());

    const std::string copy = vel_testing::scratch("metadata_deleted") + "/VID_20260101_120000_00_001.velv";
    QFile::remove(q(copy));
    ASSERT_TRUE(QFile::copy(q(files_["4k"]), q(copy)));
    // Setters have no effect on a path that is not resolved yet: the first resolve below must
    // return the file's own offset and an empty custom one.
    MetadataCache::instance()->setOffset(q(copy), "set before resolving");
    MetadataCache::instance()->setCustomOffset(q(copy), "custom before resolving");
    const MediaMetadata first = MetadataCache::instance()->resolveMetadata(q(copy));
    EXPECT_EQ(first.offset, offsetOf("Velmora 4K", 640, 320));
    EXPECT_TRUE(first.customOffset.empty());

    MetadataCache::instance()->setOffset(q(copy), "calibrated");
    MetadataCache::instance()->setCustomOffset(q(copy), "calibrated");
    // With the file gone, the next result can only come from the cache, including the two values
    // set after resolving.
    ASSERT_TRUE(QFile::remove(q(copy)));
    const MediaMetadata again = MetadataCache::instance()->resolveMetadata(q(copy));
    EXPECT_EQ(again.offset, "calibrated");
    EXPECT_EQ(again.customOffset, "calibrated");
    EXPECT_EQ(again.width, first.width);
    EXPECT_EQ(again.durationMs, first.durationMs);

    // Dropping the entry forces a new read, which now finds no file. isVideo still holds, so it
    // does not depend on the contents, while the width and the offset are lost.
    MetadataCache::instance()->remove(q(copy));
    const MediaMetadata gone = MetadataCache::instance()->resolveMetadata(q(copy));
    EXPECT_FALSE(gone.hasOffset);
    EXPECT_TRUE(gone.isVideo);
    EXPECT_EQ(gone.width, 0);
}

TEST_F(MetadataCacheTest, SingleStreamPanoramasAndInputFiles) {
    struct Row {
        const char* label;
        QString path;
        bool single;
        bool exist;
    };
    // The two answers are independent. A missing 2:1 video still counts as single, and so does an
    // empty path, though neither has input files. Both halves of a complete pair count as
    // existing, but a second stream without its first does not.
    const Row rows[] = {
        {"empty", QString(), true, false},
        {"photo", q(files_["photo_arcx"]), true, true},
        {"2:1 video", q(files_["4k"]), true, true},
        {"first of a pair", q(files_["pair00"]), false, true},
        {"second of a pair", q(files_["pair10"]), false, true},
        {"second without its first", q(files_["lone10"]), false, false},
        {"missing 2:1 video", q(dir_ + "/missing.mp4"), true, false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(PathResolver::isSingleStreamPanorama(row.path), row.single) << row.label;
        EXPECT_EQ(PathResolver::inputFilesExist(row.path), row.exist) << row.label;
    }

    // A first stream alone whose record is square with an offset looks like a lost partner.
    const std::string alone = vel_testing::scratch("metadata_alone") + "/VID_20260101_120000_00_001.velv";
    QFile::remove(q(alone));
    ASSERT_TRUE(QFile::copy(q(files_["pair00"]), q(alone)));
    EXPECT_FALSE(PathResolver::isSingleStreamPanorama(q(alone)));
    // The file itself is there, but its pair is incomplete, so the input counts as missing. It
    // still resolves as a panorama.
    EXPECT_FALSE(PathResolver::inputFilesExist(q(alone)));
    EXPECT_TRUE(MetadataCache::instance()->resolveMetadata(q(alone)).isPanorama);
}

// Two threads keep resolving while the main thread sets offsets. A resolve that read a file before
// the offset was set must not write the file's value back over it.
TEST_F(MetadataCacheTest, OffsetsSetWhileOtherThreadsResolveAreKept) {
    std::vector<QString> paths;
    for (const auto& file : files_) {
        if (file.first != "text") paths.push_back(q(file.second));
    }
    std::atomic<bool> stop{false};
    // The threads use paths and stop by reference. The list is complete before they start and does
    // not change while they run.
    auto resolver = [&] {
        while (!stop) {
            for (const QString& path : paths) MetadataCache::instance()->resolveMetadata(path);
        }
    };
    std::thread a(resolver);
    std::thread b(resolver);
    for (size_t i = 0; i < paths.size(); ++i) {
        const std::string mine = "custom offset " + std::to_string(i);
        // The condition resolves the path first, since a setter does nothing without an entry,
        // then the body sets the offset and the condition checks it again. For path 0 the loop
        // ends once \"custom offset 0\" is read back.
        while (MetadataCache::instance()->resolveMetadata(paths[i]).offset != mine) {
            MetadataCache::instance()->setOffset(paths[i], mine);
        }
    }
    // The flag must be set before joining, because the resolvers loop until they see it.
    stop = true;
    a.join();
    b.join();
    // Checks again after both threads have ended, so an offset overwritten by a late resolve would
    // still be noticed.
    for (size_t i = 0; i < paths.size(); ++i) {
        EXPECT_EQ(MetadataCache::instance()->resolveMetadata(paths[i]).offset, "custom offset " + std::to_string(i));
    }
}

}  // namespace
