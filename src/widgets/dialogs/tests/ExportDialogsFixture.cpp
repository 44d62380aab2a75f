/*
 * Prepares what the export dialog tests share: small generated media files, an empty output folder
 * and a reset studio application. SetUpTestSuite makes the files once in a temporary folder and
 * keeps their paths in static members, because generating them for each test would repeat the same
 * work. SetUp and TearDown then handle what a single test may change.
 */
#include "ExportDialogsFixture.h"

#include <QtTest/QTest>

#include "extra_info/serializer/metadata_keys.h"

namespace vel_testing {

// A pointer, so that the folder is created when the suite starts and its deletion, which removes
// the files from disk, happens when the suite ends.
QTemporaryDir* ExportDialogsTest::folder_ = nullptr;
QString ExportDialogsTest::mergedClip_;
QString ExportDialogsTest::pairClip_;
QString ExportDialogsTest::bulletClip_;
QString ExportDialogsTest::photo_;
QString ExportDialogsTest::brokenClip_;

// Sends real key events, so validators apply as they do for a user. The field passes through
// intermediate texts: "1000" is seen as empty, 1, 10, 100 and 1000.
void typeInto(QLineEdit* field, const QString& text) {
    field->clear();
    QTest::keyClicks(field, text);
}

// Half a second at 30 fps is about 15 frames, at a 2:1 picture of 320 by 160, which keeps
// generation short.
vel_testing::FootageConfig ExportDialogsTest::small(const std::string& camera) {
    vel_testing::FootageConfig c;
    c.camera = camera;
    c.width = 320;
    c.height = 160;
    c.duration = 0.5;
    c.fps = 30;
    return c;
}

// Returns the path of the first generated file, or an empty string when generation failed or
// listed no file.
QString generateFootage(const vel_testing::FootageConfig& config, const QString& dir, bool photo) {
    QDir().mkpath(dir);
    vel_testing::FootageResult result;
    std::string error;
    vel_testing::FootageGenerator generator(config);
    const std::string folder = dir.toStdString();
    const bool made =
        photo ? generator.MakePhoto(folder, &result, &error) : generator.MakeVideo(folder, &result, &error);
    EXPECT_TRUE(made) << error;
    return made && !result.files.empty() ? QString::fromStdString(result.files[0]) : QString();
}

QString ExportDialogsTest::makeFootage(const vel_testing::FootageConfig& config, const QString& name, bool photo) {
    return generateFootage(config, folder_->path() + "/" + name, photo);
}

void ExportDialogsTest::SetUpTestSuite() {
    // Must come first, since makeFootage builds its paths from folder_.
    folder_ = new QTemporaryDir;
    mergedClip_ = makeFootage(small("Velmora 4K"), "merged", false);
    auto pair = small("Velmora ARC");
    pair.layout = vel_testing::PictureLayout::kPerLens;
    pairClip_ = makeFootage(pair, "pair", false);
    auto bullet = small("Velmora ARC");
    bullet.extraMetadata[extra_info::metadata_key::kSubMediaType] = extra_info::MetadataValue(int32_t(1));
    bulletClip_ = makeFootage(bullet, "bullet", false);
    auto still = small("Velmora 4K");
    still.width = 640;
    still.height = 320;
    photo_ = makeFootage(still, "photo", true);
    // The file exists and has a video's name, but its content is plain text, for tests that need
    // an unreadable clip.
    brokenClip_ = folder_->path() + "/broken.mp4";
    QFile broken(brokenClip_);
    if (broken.open(QIODevice::WriteOnly)) broken.write("not a video");

    QFile style(":/style/default");
    if (style.open(QIODevice::ReadOnly)) qApp->setStyleSheet(QString::fromUtf8(style.readAll()));
}

void ExportDialogsTest::TearDownTestSuite() {
    // The application outlives the suite and would keep the style sheet.
    qApp->setStyleSheet(QString());
    delete folder_;
    folder_ = nullptr;
}

void ExportDialogsTest::SetUp() {
    outDir_ = folder_->path() + "/out";
    // Wiped before each test, so a file found there was made by that test.
    QDir(outDir_).removeRecursively();
    QDir().mkpath(outDir_);
    studio::WorkspaceSettings::instance()->setLastVisitDir(outDir_);
    studioApp()->setPreviewerMode(0);
}

void ExportDialogsTest::TearDown() {
    studioApp()->setPreviewerMode(0);
    // Projects are registered by path and the clips are shared, so a leftover one would meet the
    // next test that opens the same clip.
    studioApp()->projectManager()->removeAllProjects();
}

std::shared_ptr<studio::ProjectSettings> ExportDialogsTest::projectFor(const QString& path, uint32_t layout,
                                                                       PanoAspectRatio ratio) {
    auto project = std::make_shared<studio::ProjectSettings>();
    project->stitching().setProjectionLayout(layout);
    project->timeline().setAspectRatio(ratio.width, ratio.height);
    studioApp()->projectManager()->setProject(path, project);
    return project;
}

}  // namespace vel_testing
