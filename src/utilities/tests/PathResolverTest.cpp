/*
 * Checks how PathResolver derives file names and folders: partner streams of a recording, free
 * names, suffixes and file types, and the program's data, project and installation folders. Some
 * answers follow from the text of the path alone, others depend on which files exist, so the tests
 * first create empty files in scratch folders of their own. The folder tests compare with Qt's
 * standard locations and also look for folders that must exist after a call. The last test changes
 * an environment variable of the whole process and has to unset it again.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "ShellTestSupport.h"
#include "utilities/path_resolver.h"

namespace {

using studio::util::PathResolver;

// The prefix keeps these folders apart from the scratch folders of other tests.
QString folderFor(const std::string& name) { return QString::fromStdString(vel_testing::scratch("paths_" + name)); }

// Opening for writing is enough to create an empty file. A failing ASSERT leaves only this helper;
// the calling test goes on.
void touch(const QString& path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}

TEST(PathResolverTest, TwoStreamRecordingsResolveFirstStreamFirst) {
    const QString dir = folderFor("streams");
    const QString first = dir + "/VID_20190101_120000_00_001.velv";
    const QString second = dir + "/VID_20190101_120000_10_001.velv";
    const QString lonePhoto = dir + "/IMG_1_2_00_3.JPG";
    const QString photoPartner = dir + "/IMG_1_2_10_3.JPG";
    touch(first);
    touch(second);
    touch(lonePhoto);
    touch(photoPartner);
    const QString loneFirst = dir + "/VID_20200101_120000_00_002.velv";
    touch(loneFirst);
    // Only "00" and "10" name a lens, and only in the file's name.
    const QString notALens = dir + "/VID_1_2_xyz_1.velv";
    // This file is what a careless replacement of the third name part "xyz" by "10" would find, so
    // `notALens` must still resolve to itself alone.
    touch(dir + "/VID_1_2_10_1.velv");
    // Here "_10_" stands in the folder name and the file name has no lens part, so no partner may
    // be looked for.
    const QString inLensLikeFolder = folderFor("a_b_10_c") + "/clip.velv";
    touch(inLensLikeFolder);

    struct Case {
        QString path;
        std::vector<QString> expected;
        int errors;
    };
    // Neither this file nor `loneSecond` is created. A path naming the second stream still yields
    // both names, the first stream leading, and logs one error.
    const QString missingFirst = dir + "/VID_20210101_120000_00_003.velv";
    const QString loneSecond = dir + "/VID_20210101_120000_10_003.velv";
    // The two directions differ: a first stream without its partner resolves quietly to itself,
    // while a second stream without its partner is an error. Names ending in _10_1.jpg or
    // _10_1.mp4 stay alone without an error, and so does lens number "05".
    const Case cases[] = {
        {first, {first, second}, 0},
        {second, {first, second}, 0},
        {loneSecond, {missingFirst, loneSecond}, 1},
        {loneFirst, {loneFirst}, 0},
        {dir + "/A_B_C_D.velv", {dir + "/A_B_C_D.velv"}, 0},
        {dir + "/VID_1_2_05_1.velv", {dir + "/VID_1_2_05_1.velv"}, 0},
        {dir + "/VID_1_2_10_1.jpg", {dir + "/VID_1_2_10_1.jpg"}, 0},
        {dir + "/VID_1_2_10_1.mp4", {dir + "/VID_1_2_10_1.mp4"}, 0},
        {lonePhoto, {lonePhoto, photoPartner}, 0},
        {notALens, {notALens}, 0},
        {inLensLikeFolder, {inLensLikeFolder}, 0},
    };
    for (const Case& c : cases) {
        // Each case gets its own capture, so the error of the `loneSecond` case is not counted for
        // those after it.
        vel_testing::LogCapture log;
        EXPECT_EQ(PathResolver::resolveInputFileNames(c.path), c.expected) << c.path.toStdString();
        EXPECT_EQ(log.count("E", "Missing anther stream file for 5.7k"), c.errors) << c.path.toStdString();
        // A file counts as multi-stream when two names come back, which holds for `loneSecond`
        // even though neither file exists.
        EXPECT_EQ(PathResolver::isMultiStreamFile(c.path), c.expected.size() == 2);
    }
}

TEST(PathResolverTest, UniqueAndDuplicateNames) {
    const QString dir = folderFor("unique");
    touch(dir + "/a.b.mp4");
    touch(dir + "/a(1).b.mp4");
    touch(dir + "/clip");
    // The counter goes before the first dot, not the last. Since a.b.mp4 and a(1).b.mp4 are both
    // taken, the next free name is a(2).b.mp4.
    EXPECT_EQ(PathResolver::uniqueFileName(dir, "a.b.mp4"), "a(2).b.mp4");
    EXPECT_EQ(PathResolver::uniqueFileName(dir, "new.mp4"), "new.mp4");
    EXPECT_EQ(PathResolver::uniqueFileName(dir, "clip"), "clip(1).");
    // Without a folder there is nothing to collide with, so the name comes back unchanged.
    EXPECT_EQ(PathResolver::uniqueFileName(QString(), "a.b.mp4"), "a.b.mp4");
    EXPECT_EQ(PathResolver::uniqueFileName(dir, QString()), QString());

    // Unlike `uniqueFileName`, this does not look at the disk: x.tar.gz was not created, yet the
    // name gets its (1).
    EXPECT_EQ(PathResolver::duplicateFileName(dir + "/x.tar.gz"), dir + "/x(1).tar.gz");
    EXPECT_EQ(PathResolver::duplicateFileName(QString()), QString());
}

TEST(PathResolverTest, SuffixFunctionsAndFileTypes) {
    // Only the part after the last dot is removed, so b.c.jpg keeps its inner dot.
    EXPECT_EQ(PathResolver::removeSuffix("/a/b.c.jpg"), "/a/b.c");
    EXPECT_EQ(PathResolver::removeSuffix("/a/b"), "/a/b");
    EXPECT_EQ(PathResolver::removeSuffix(QString()), QString());
    EXPECT_EQ(PathResolver::replaceSuffix("x.jpg", "velp"), "x.velp");
    EXPECT_EQ(PathResolver::replaceSuffix("x.velp", "velp"), "x.velp");
    EXPECT_EQ(PathResolver::replaceSuffix("x", "velp"), "velp");
    // The dot in the folder name d.1 must not be taken for the start of the suffix.
    EXPECT_EQ(PathResolver::replaceSuffix("d.1/x.jpg", "velp"), "d.1/x.velp");

    struct Type {
        const char* path;
        int type;
    };
    // 0 covers the photo suffixes, 1 the videos, 2 project files and 3 everything else, including
    // an empty path. Case does not matter, and only the last suffix counts: a.velprj.temp is 3,
    // not 2.
    const Type types[] = {{"a.DNG", 0},    {"b.Velp", 0}, {"c.jpg", 0}, {"a.MP4", 1},        {"b.Velv", 1},
                          {"a.VELPRJ", 2}, {"a.png", 3},  {"", 3},      {"a.velprj.temp", 3}};
    for (const Type& t : types) EXPECT_EQ(PathResolver::fileType(t.path), t.type) << t.path;
    EXPECT_TRUE(PathResolver::isVideoFile("a.mp4"));
    EXPECT_FALSE(PathResolver::isVideoFile("a.jpg"));

    EXPECT_TRUE(PathResolver::isDngFile(QString("a.dng")));
    EXPECT_TRUE(PathResolver::isDngFile(std::string("a.DNG")));
    // Stricter than `fileType`: "dng" and "DNG" are accepted, mixed case is not.
    EXPECT_FALSE(PathResolver::isDngFile(QString("a.Dng")));
    EXPECT_FALSE(PathResolver::isDngFile(QString()));

    const QString dir = folderFor("nonjpeg");
    touch(dir + "/a.velv");
    touch(dir + "/b.JPG");
    // Both conditions are needed: a.velv passes, b.JPG exists but is a JPEG, and missing.velv has
    // the right suffix but no file.
    EXPECT_TRUE(PathResolver::isExistingNonJpeg(dir + "/a.velv"));
    EXPECT_FALSE(PathResolver::isExistingNonJpeg(dir + "/b.JPG"));
    EXPECT_FALSE(PathResolver::isExistingNonJpeg(dir + "/missing.velv"));
    EXPECT_FALSE(PathResolver::isExistingNonJpeg(QString()));
}

TEST(PathResolverTest, ProgramFoldersAndFileNames) {
    const QString data = QStandardPaths::standardLocations(QStandardPaths::AppLocalDataLocation).first();
    EXPECT_EQ(PathResolver::appLocalDataDir(), data);
    // Qt builds this location from the organization and application names, so the test depends on
    // the application having set both.
    EXPECT_TRUE(data.endsWith("/Velmora/Velmora Studio for ARC X"));
    EXPECT_EQ(PathResolver::appDataFilePath("crashes", "x.dmp"), data + "/crashes/x.dmp");

    const QString log = PathResolver::logFilePath();
    EXPECT_EQ(log, data + "/log/" + QDate::currentDate().toString("yyyy_MM_dd") + ".log");
    // The folder has to be there once the path has been asked for, so that a log file can be
    // opened directly.
    EXPECT_TRUE(QFileInfo(data + "/log").isDir());

    const QString documents = QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation).first();
    const QString projects = documents + "/Velmora/Studio/Project";
    // Removed first so that the checks below mean something: an empty source path must not create
    // the folder, a real one must.
    QDir(projects).removeRecursively();
    EXPECT_EQ(PathResolver::projectFilePath(QString()), QString());
    EXPECT_FALSE(QFileInfo::exists(projects));
    // The project name keeps the source's suffix and appends its own, so VID_1.velv and VID_1.mp4
    // would get different project files.
    EXPECT_EQ(PathResolver::projectFilePath("/media/VID_1.velv"), projects + "/VID_1.velv.velprj");
    EXPECT_TRUE(QFileInfo(projects).isDir());
    EXPECT_EQ(PathResolver::defaultProjectDir(), projects);
    EXPECT_EQ(PathResolver::temporaryProjectPath(projects + "/VID_1.velv.velprj"),
              projects + "/VID_1.velv.velprj.temp");
    EXPECT_EQ(PathResolver::temporaryProjectPath(QString()), QString());

    // The time is taken before and after the call, since the stamp inside the name cannot be known
    // exactly.
    const QDateTime before = QDateTime::currentDateTime();
    const QString shot = PathResolver::screenshotFileName("/media/VID_1.velv", ".jpg");
    const QDateTime after = QDateTime::currentDateTime();
    const QString prefix = "/media/VID_1_";
    ASSERT_TRUE(shot.startsWith(prefix)) << shot.toStdString();
    ASSERT_TRUE(shot.endsWith("_screenshot.jpg")) << shot.toStdString();
    // The stamp has the same length as its format string, 19 characters, and starts right after
    // the prefix.
    const QString stamp = shot.mid(prefix.size(), QString("yyyy-MM-dd_HH-mm-ss").size());
    const QDateTime taken = QDateTime::fromString(stamp, "yyyy-MM-dd_HH-mm-ss");
    // The stamp has no milliseconds: a call at 12:00:00.700 gives 12:00:00, which is earlier than
    // `before`. The one second of slack allows for that.
    EXPECT_GE(taken, before.addSecs(-1));
    EXPECT_LE(taken, after);
    EXPECT_EQ(PathResolver::screenshotFileName(QString(), ".jpg"), QString());
}

TEST(PathResolverTest, StockLogosAndTheInstallationFolder) {
    // Read while the variable is not yet set by this test, for the logo paths that follow.
    const QString program = PathResolver::programDir();
    EXPECT_EQ(PathResolver::defaultLogoPath("zh"), program + "/resources/zh_logo.png");
    // The language code is compared with its case, so "ZH" falls back to the English logo, just
    // like an empty code.
    EXPECT_EQ(PathResolver::defaultLogoPath("ZH"), program + "/resources/en_logo.png");
    EXPECT_EQ(PathResolver::defaultLogoPath(QString()), program + "/resources/en_logo.png");

    qputenv("VELMORA_INSTALL_LOCATION", "/opt/velmora");
    // The variable takes effect at once, so the folder from the earlier call is not held on to.
    EXPECT_EQ(PathResolver::programDir(), "/opt/velmora");
    EXPECT_EQ(PathResolver::defaultLogoPath("en"), "/opt/velmora/resources/en_logo.png");
    // The environment belongs to the whole process; left set, it would redirect later tests to
    // /opt/velmora. The check after it confirms the return to the executable's folder.
    qunsetenv("VELMORA_INSTALL_LOCATION");
    EXPECT_EQ(PathResolver::programDir(), QCoreApplication::applicationDirPath());
}

}  // namespace
