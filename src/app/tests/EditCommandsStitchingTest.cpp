// The stitching panel's lens-offset commands (calibration and reset) and its field of view, with
// the player's pictures checked against the offscreen stitch.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <cmath>

#include <Eigen/Geometry>

#include "EditCommandsFixture.h"
#include "extra_info/serializer/metadata_keys.h"
#include "extra_info/serializer/offset_text.h"
#include "footage/CameraTable.h"
#include "footage/RawDng.h"
#include "utilities/StitchingOptions.h"
#include "utilities/metadata_cache.h"
#include "widgets/docks/StitchingPreferencePanel.h"

namespace vel_testing {
namespace {

namespace key = extra_info::metadata_key;

// A camera whose pictures were made with one offset while its file says another, a few pixels and
// a fraction of a degree off.
Made offTruth(const QString& folder, bool black = false) {
    const vel_testing::CameraSpec& camera = vel_testing::CameraByName("Velmora Arc2");
    const vel_testing::LensOffset truth = vel_testing::SampleOffset(camera, 960, 480).Rounded();
    // The pictures follow the true offset while the file's metadata states this misstated one.
    // Both are rounded, so the difference between them does not come from digits lost when an
    // offset is written as text.
    const std::string storedText = vel_testing::MisstatedOffset(truth).Rounded().ToText();
    Made file = make(folder, false, [&](vel_testing::FootageConfig& c) {
        c.camera = "Velmora Arc2";
        c.width = 960;
        c.height = 480;
        c.offset = truth;
        c.extraMetadata[key::kOffset] = extra_info::MetadataValue(storedText);
    });
    // Replaces the offset that make() filled in: callers get the text stated in the file, not the
    // offset behind the pictures.
    file.offset = storedText;
    if (black && !file.path.isEmpty()) {
        // The same trailer behind a black picture.
        QFile in(file.path);
        // The checks here are EXPECT, not ASSERT, because ASSERT returns without a value and this
        // function returns a Made. After a failure the function therefore runs on.
        EXPECT_TRUE(in.open(QIODevice::ReadOnly));
        const QByteArray bytes = in.readAll();
        in.close();
        const uchar* tail = reinterpret_cast<const uchar*>(bytes.constData()) + bytes.size() - 40;
        // The trailer's length is read as a little-endian 32-bit number that starts 40 bytes
        // before the end of the file, so the bytes 10 27 00 00 (hex) give 10000. The top byte is
        // cast to uint so that its shift cannot run into the sign bit of an int.
        const int total = int(tail[0] | tail[1] << 8 | tail[2] << 16 | uint(tail[3]) << 24);
        EXPECT_GT(total, 0);
        EXPECT_LT(total, bytes.size());
        QImage picture(960, 480, QImage::Format_RGB888);
        picture.fill(Qt::black);
        // Saving writes a bare JPEG over the file, which is why all bytes had to be read
        // beforehand. The last `total` bytes are then appended unchanged, so the metadata ends the
        // file again at the same distance from its end.
        EXPECT_TRUE(picture.save(file.path, "JPG"));
        QFile out(file.path);
        EXPECT_TRUE(out.open(QIODevice::Append));
        out.write(bytes.right(total));
    }
    return file;
}

// The offset a calibration found against the one the pictures were made with, within what the
// calibration can tell apart: circles within a pixel and a half, lens 1's turn against lens 0
// within 0.3 degrees.
void expectNearTruth(const vel_testing::CameraSpec& camera, const std::string& text,
                     const vel_testing::LensOffset& truth) {
    // An ASSERT that fails here leaves only this helper; the calling test carries on with its next
    // check.
    extra_info::OffsetParams params;
    ASSERT_TRUE(extra_info::ParseOffsetText(text, &params)) << text;
    ASSERT_EQ(params.lenses.size(), 2u) << text;
    ASSERT_GT(params.imageWidth, 0u) << text;
    ASSERT_GT(params.imageHeight, 0u) << text;
    // The text may be written for another picture size than the truth. Its first three values per
    // lens are scaled to the truth's size before they are compared: with a truth 1920 wide and a
    // text for 3840, sx is 0.5 and a centre at 1000 becomes 500. The three angles need no scaling.
    const double sx = double(truth.width) / params.imageWidth, sy = double(truth.height) / params.imageHeight;
    // Starts as a copy of the truth, so both offsets share one picture size and only the lens
    // values read from the text can differ.
    vel_testing::LensOffset found = truth;
    for (int lens = 0; lens < 2; ++lens) {
        const auto& v = params.lenses[size_t(lens)];
        found.lenses[lens] = {v[0] * sx, v[1] * sx, v[2] * sy, v[3], v[4], v[5]};
        SCOPED_TRACE("lens " + std::to_string(lens) + ": " + text);
        EXPECT_NEAR(found.lenses[lens].centerX, truth.lenses[lens].centerX, 1.5);
        EXPECT_NEAR(found.lenses[lens].centerY, truth.lenses[lens].centerY, 1.5);
        EXPECT_NEAR(found.lenses[lens].radius, truth.lenses[lens].radius, 1.5);
    }
    // Lens 1's matrix times the transpose of lens 0's. A turn that both matrices share as a
    // right-hand factor cancels out, so only how the lenses stand to each other is measured, not
    // where the panorama as a whole points.
    const auto relative = [&](const vel_testing::LensOffset& o) {
        const vel_testing::LensRig rig(camera, o);
        return Eigen::Matrix3d(rig.Lens(1).Matrix() * rig.Lens(0).Matrix().transpose());
    };
    // If both relative turns agree, their product is the identity and the angle is 0. Otherwise it
    // is the single rotation between them, in degrees: 0.005 rad is about 0.29 and passes, 0.006
    // rad is about 0.34 and fails.
    const double turn = Eigen::AngleAxisd(relative(found) * relative(truth).transpose()).angle() * 180.0 / M_PI;
    EXPECT_LE(turn, 0.3) << text;
}

// Notes, while a calibration runs, whether the GUI thread still handles events and what modal
// window keeps the user out.
struct BusyWatch {
    QTimer timer;
    int ticks = 0;
    QString modal;
    BusyWatch() {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            ++ticks;
            if (QWidget* w = QApplication::activeModalWidget()) modal = w->objectName();
        });
        // A timer of interval 0 fires whenever the event loop has nothing else pending. `ticks`
        // therefore stays 0 if the GUI thread is blocked throughout, and grows if an event loop
        // runs during the calibration.
        timer.start(0);
    }
};

// Answers the first message box with its first button; the busy indicator, modal too, is passed by.
struct MessageBoxAnswer {
    QTimer timer;
    QString text;
    bool answered = false;
    MessageBoxAnswer() {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // The cast yields null for a modal window that is not a message box, so the timer
            // simply looks again 10 ms later. Once a box has been answered, later ones are left
            // open.
            if (answered || !box || !box->isVisible() || box->buttons().isEmpty()) return;
            text = box->text();
            // The text and the flag are stored before the click, because the click closes the box
            // and can run its handlers at once.
            answered = true;
            box->buttons().first()->click();
        });
        timer.start(10);
    }
};

TEST_F(EditCommandsTest, CalibrationStoresTheFoundOffsetAndThePreviewStitchesWithIt) {
    struct Row {
        const char* what;
        const char* camera;
        vel_testing::PictureLayout layout;
    };
    const Row rows[] = {{"sample clip", "Velmora 4K", vel_testing::PictureLayout::kSideBySide},
                        {"Mica recording, one file per lens", "Velmora Mica", vel_testing::PictureLayout::kPerLens}};
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const vel_testing::CameraSpec& camera = vel_testing::CameraByName(row.camera);
        // The truth comes from the generator's own rig, not from the code under test: the sample
        // offset with lens 0 exactly on the rig, since the calibration keeps lens 0 there and the
        // panorama's turn follows lens 0.
        vel_testing::LensOffset truth = vel_testing::SampleOffset(camera, 1920, 960);
        // Roll, yaw and pitch of lens 0 are replaced before the final rounding, so the pictures,
        // the misstated text and the later comparison all start from the same rounded values.
        const vel_testing::NominalRig rig = vel_testing::NominalRigOf(camera.cameraType);
        truth.lenses[0].roll = rig.roll[0];
        truth.lenses[0].yaw = rig.yaw[0];
        truth.lenses[0].pitch = 0;
        truth = truth.Rounded();
        const std::string stated = vel_testing::MisstatedOffset(truth).Rounded().ToText();
        // Each row gets a folder of its own, clip0 and clip1. The metadata cache is asked by path,
        // so the offset stored for the first row cannot answer for the second.
        const Made clip = make(folder.filePath(QString("clip%1").arg(n++)), true, [&](vel_testing::FootageConfig& c) {
            c.camera = row.camera;
            c.width = 1920;
            c.height = 960;
            c.layout = row.layout;
            // At the 10 frames per second set by make() this is about three frames, enough for a
            // test that looks only at the start of the clip.
            c.duration = 0.3;
            c.offset = truth;
            c.extraMetadata[key::kOffset] = extra_info::MetadataValue(stated);
        });
        open(clip.path, true);
        pause();
        seek(0);
        const QImage before = settledGrab();
        window->setWindowModified(false);

        // The watch must exist before the signal is emitted. The checks below read the results
        // without waiting, so the command has to be finished when emit returns. Stopping the timer
        // right away keeps later waits from adding ticks or noting another modal window.
        BusyWatch watch;
        emit window->findChild<studio::StitchingPreferencePanel*>()->offsetNeedUpdate(true);
        watch.timer.stop();
        // The work ran off the GUI thread, behind the modal busy indicator.
        EXPECT_GT(watch.ticks, 0);
        EXPECT_EQ(watch.modal, "calibrationBusy");
        const studio::MediaMetadata meta = studio::MetadataCache::instance()->resolveMetadata(clip.path);
        const std::string result = meta.customOffset;
        ASSERT_FALSE(result.empty()) << status().toStdString();
        // Guards against a calibration that merely hands back the offset already in the file. The
        // found text must then stand in three places: the cache's custom offset, its effective
        // offset and the project's stitching settings.
        EXPECT_NE(result, stated);
        expectNearTruth(camera, result, truth);
        EXPECT_EQ(meta.offset, result);
        EXPECT_EQ(app()->currentProject()->stitching().calibrateOffset(), QString::fromStdString(result));
        EXPECT_TRUE(window->isWindowModified());
        // windowTitle() returns the title with its [*] placeholder still in it, so the expected
        // text holds those characters too, whether or not the window is modified.
        EXPECT_EQ(window->windowTitle(), markedTitle(clip.path));
        EXPECT_EQ(status(), "Lens calibration applied.");
        EXPECT_TRUE(toasts().contains("Lens calibration applied.")) << toasts().join(", ").toStdString();

        // The preview stitches anew, and shows the panorama the true offset gives.
        ASSERT_TRUE(PumpUntil([&] {
            // Waits for a visible change first, since settledGrab() alone could settle on the old
            // picture, which is steady as well. An empty result counts as no change yet.
            const auto cells =
                vel_testing::RegionDifference::Compute(before, canvas()->renderingWidget()->grabFramebuffer());
            return !cells.empty() && vel_testing::RegionDifference::Max(cells) > 1.0;
        }));
        const QImage after = settledGrab();
        // The reference is stitched with the true offset, not the found one, so an error in the
        // calibration shows up as a difference in the picture.
        const auto cells =
            vel_testing::RegionDifference::Compute(after, offscreen(clip.path, truth.ToText(), after.size()));
        // A tenth of a degree of lens 1's turn shows as about three levels at this size.
        EXPECT_LE(vel_testing::RegionDifference::Max(cells), 4.0)
            << vel_testing::RegionDifference::Describe(cells).toStdString() << " with " << result;
        window->setWindowModified(false);
    }
}

TEST_F(EditCommandsTest, AFailedCalibrationChangesNothingAndSaysSo) {
    // Three files on which calibration must fail: a black picture with a valid trailer, a picture
    // without any metadata, and a raw photo. All are opened in turn in the same window.
    const Made black = offTruth(folder.filePath("black"), true);
    QDir().mkpath(folder.filePath("plain"));
    const QString plain = folder.filePath("plain/plain.jpg");
    QImage picture(320, 160, QImage::Format_RGB888);
    picture.fill(Qt::darkGray);
    ASSERT_TRUE(picture.save(plain, "JPG"));
    // A raw photo of a camera whose lens type the raw calibration does not support.
    vel_testing::FootageConfig dngConfig;
    dngConfig.camera = "Velmora 4K";
    dngConfig.width = 640;
    dngConfig.height = 320;
    dngConfig.audio = false;
    const QString raw = generatedRawPhoto(folder.filePath("dng"), dngConfig);
    ASSERT_FALSE(raw.isEmpty());
    for (const QString& path : {black.path, plain, raw}) {
        SCOPED_TRACE(path.toStdString());
        open(path, false);
        ASSERT_TRUE(canvas()->currentAsset());
        // Plain pictures get no project settings.
        const std::shared_ptr<studio::ProjectSettings> project = app()->currentProject();
        // Of the two JPEGs only the black one, which has a trailer, must get a project. For the
        // raw photo either outcome is accepted, so the later project checks depend on the pointer.
        if (path != raw) {
            ASSERT_EQ(bool(project), path == black.path);
        }
        // A black picture never settles lit; the others are compared after the attempt.
        const bool lit = path != black.path;
        const QImage shown = lit ? settledGrab() : QImage();
        // A recognisable marker in both places shows whether the failed attempt overwrote or
        // cleared an earlier calibration. `before` is read after the markers are set, so it holds
        // the state just ahead of the attempt.
        if (project) project->stitching().setCalibrateOffset("earlier");
        studio::MetadataCache::instance()->setCustomOffset(path, "earlier");
        const studio::MediaMetadata before = studio::MetadataCache::instance()->resolveMetadata(path);
        window->setWindowModified(false);

        // Must be running before the signal is emitted, because the warning is modal and has to be
        // answered while the emit is still in progress.
        MessageBoxAnswer answer;
        emit window->findChild<studio::StitchingPreferencePanel*>()->offsetNeedUpdate(true);
        // The warning gives the reason, not only the failure.
        ASSERT_TRUE(answer.answered);
        const QString said = answer.text;
        const QString lead = "Lens calibration failed, the offset is unchanged.\nReason: ";
        // The lead alone is not enough: more than five characters of reason must follow it.
        EXPECT_TRUE(said.startsWith(lead) && said.size() > lead.size() + 5) << said.toStdString();
        const studio::MediaMetadata after = studio::MetadataCache::instance()->resolveMetadata(path);
        EXPECT_EQ(after.offset, before.offset);
        EXPECT_EQ(after.customOffset, "earlier");
        if (project) {
            EXPECT_EQ(project->stitching().calibrateOffset(), "earlier");
        }
        EXPECT_FALSE(window->isWindowModified());
        EXPECT_EQ(status(), "Lens calibration failed, the offset is unchanged.");
        // The picture stays as it was.
        if (lit) {
            const auto cells = vel_testing::RegionDifference::Compute(shown, settledGrab());
            EXPECT_LE(vel_testing::RegionDifference::Max(cells), 1.0)
                << vel_testing::RegionDifference::Describe(cells).toStdString();
        }
    }
}

TEST_F(EditCommandsTest, ResetGivesBackTheOffsetTheFileCameWith) {
    // `other` plays the part of a calibrated offset and `original` the one to return to. They are
    // made for different picture sizes, neither of them the 320x160 of make(), so the test can
    // tell which one came back.
    const std::string other =
        vel_testing::SampleOffset(vel_testing::CameraByName("Velmora 4K"), 640, 320).Rounded().ToText();
    const std::string original =
        vel_testing::SampleOffset(vel_testing::CameraByName("Velmora 4K"), 960, 480).Rounded().ToText();
    const Made withOriginal = make(folder.filePath("original"), false, [&](vel_testing::FootageConfig& c) {
        c.extraMetadata[key::kOriginalOffset] = extra_info::MetadataValue(original);
    });
    const Made plain = make(folder.filePath("plain"), false);
    const Made kite = make(folder.filePath("kite"), true, [&](vel_testing::FootageConfig& c) {
        c.camera = "Velmora KITE";
        c.duration = 0.5;
        c.extraMetadata[key::kKiteStatusMode] = extra_info::MetadataValue(int32_t(1));
        c.extraMetadata[key::kOriginalOffset3d] = extra_info::MetadataValue(
            vel_testing::SampleOffset(vel_testing::CameraByName("Velmora KITE"), 320, 160).Rounded().ToText());
    });
    struct Row {
        const char* what;
        QString path;
        bool video;
        // A function rather than a fixed text, because two of the rows expect a value that is
        // known only once the file's metadata has been resolved.
        std::function<std::string(const studio::MediaMetadata&)> expected;
    };
    const Row rows[] = {
        {"360 file with an original offset", withOriginal.path, false,
         [&](const studio::MediaMetadata&) { return original; }},
        {"file without one", plain.path, false, [](const studio::MediaMetadata& m) { return m.offset; }},
        {"180-degree KITE footage", kite.path, true, [](const studio::MediaMetadata& m) { return m.offset3d; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        open(row.path, row.video);
        // The expected offset must be taken before the calibrated one is written below. For the
        // file without an original offset it is the cache's own `offset`, which would otherwise
        // already read `other`.
        const studio::MediaMetadata opened = studio::MetadataCache::instance()->resolveMetadata(row.path);
        const std::string expected = row.expected(opened);
        ASSERT_FALSE(expected.empty());
        // As after a calibration.
        studio::MetadataCache::instance()->setCustomOffset(row.path, other);
        // Same three places that a successful calibration fills. The reset has to restore this one
        // and empty the other two.
        studio::MetadataCache::instance()->setOffset(row.path, other);
        app()->currentProject()->stitching().setCalibrateOffset(QString::fromStdString(other));
        window->setWindowModified(false);

        emit window->findChild<studio::StitchingPreferencePanel*>()->offsetReset();
        const studio::MediaMetadata reset = studio::MetadataCache::instance()->resolveMetadata(row.path);
        EXPECT_EQ(reset.offset, expected);
        EXPECT_TRUE(reset.customOffset.empty());
        EXPECT_TRUE(app()->currentProject()->stitching().calibrateOffset().isEmpty());
        EXPECT_TRUE(window->isWindowModified());
        EXPECT_EQ(window->windowTitle(), markedTitle(row.path));
        // Said as a calibration is.
        EXPECT_EQ(status(), "Lens calibration reset.");
        EXPECT_TRUE(toasts().contains("Lens calibration reset.")) << toasts().join(", ").toStdString();
    }
}

TEST_F(EditCommandsTest, AFieldOfViewAloneChangesOnlyThePreviewsFieldOfView) {
    // The field of view is the bullet-time preview's own setting.
    const Made bullet = make(folder.filePath("bullet"), true, [](vel_testing::FootageConfig& c) {
        c.width = 640;
        c.height = 320;
        c.duration = 1.0;
        c.extraMetadata[key::kSubMediaType] = extra_info::MetadataValue(int32_t(1));
    });
    // Stops early if the metadata above does not make the file a bullet-time one, as the rest of
    // the test relies on that.
    ASSERT_TRUE(studio::MetadataCache::instance()->resolveMetadata(bullet.path).isBulletTime);
    open(bullet.path, true);
    pause();
    // The offscreen run below asks for the same 500 ms; the two values have to change together.
    seek(500);
    const QImage before = settledGrab();
    const kelrender::CameraTransform start = cameraPose();
    const double degrees = 100;
    StitchingOptions options;
    options.fovChanged = true;
    // The options and the camera pose hold radians, the offscreen tool takes degrees: 100 degrees
    // becomes about 1.745 here and is passed on as 100 below.
    options.fov = float(degrees * M_PI / 180);
    emit window->findChild<studio::StitchingPreferencePanel*>()->stitchingOptionsChanged(QVariant::fromValue(options));
    ASSERT_TRUE(PumpUntil([&] {
        const auto cells =
            vel_testing::RegionDifference::Compute(before, canvas()->renderingWidget()->grabFramebuffer());
        return !cells.empty() && vel_testing::RegionDifference::Max(cells) > 1.0;
    }));
    const QImage after = settledGrab();
    // Only the field of view moved.
    const kelrender::CameraTransform now = cameraPose();
    // The pose holds yaw, pitch, distance and field of view in that order. The first three must
    // equal the pose read before the signal, and the last must be the requested value.
    EXPECT_FLOAT_EQ(std::get<0>(now), std::get<0>(start));
    EXPECT_FLOAT_EQ(std::get<1>(now), std::get<1>(start));
    EXPECT_FLOAT_EQ(std::get<2>(now), std::get<2>(start));
    EXPECT_FLOAT_EQ(std::get<3>(now), options.fov);

    // The same view offscreen, stabilised as the preview is.
    const QString out = folder.filePath("sphere.png");
    // offscreen() does not fit here, since it switches stabilisation off, forces an offset and
    // passes no camera. Yaw, pitch and distance come from the pose just read, with both angles
    // turned into degrees, and the size is that of the grab so that the two pictures line up.
    const QStringList args = {bullet.path,
                              "--out",
                              out,
                              "--time",
                              "500",
                              "--model",
                              "sphere",
                              "--distance",
                              QString::number(std::get<2>(now)),
                              "--mode",
                              "inside",
                              "--yaw",
                              QString::number(std::get<0>(now) * 180 / M_PI),
                              "--pitch",
                              QString::number(std::get<1>(now) * 180 / M_PI),
                              "--fov",
                              QString::number(degrees),
                              "--size",
                              QString("%1x%2").arg(after.width()).arg(after.height())};
    std::vector<std::string> argv = {VEL_STITCH_FRAME_PATH};
    for (const QString& arg : args) argv.push_back(arg.toStdString());
    const vel_testing::ProcessResult tool = vel_testing::RunProcess(argv, std::chrono::seconds(60));
    ASSERT_FALSE(tool.timedOut) << tool.describe();
    // Ends the test before the comparison if the tool failed, as the output picture may then not
    // exist.
    ASSERT_EQ(tool.exitCode, 0) << tool.describe();
    const auto cells = vel_testing::RegionDifference::Compute(after, QImage(out));
    EXPECT_LE(vel_testing::RegionDifference::Max(cells), 3.0)
        << vel_testing::RegionDifference::Describe(cells).toStdString();
}

}  // namespace
}  // namespace vel_testing
