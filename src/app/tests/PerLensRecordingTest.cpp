// A recording filmed as one file per lens, opened by either file, is one panorama in the window:
// a photo shows and exports both lenses, a clip opens in the view chosen last, its view menu and
// Capture Mode work and its keyframes export.
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <cmath>

#include "EditCommandsFixture.h"
#include "footage/CameraTable.h"
#include "footage/PictureCompare.h"
#include "widgets/player/PlayerSwitcher.h"
#include "widgets/common/CustomButton.h"

namespace vel_testing {
namespace {

// Both layouts of one shot of the camera: the merged file and the two lens files.
struct Shot {
    QString merged;
    QStringList lenses;  // lens 0 first
};

class PerLensRecordingTest : public EditCommandsTest, public ::testing::WithParamInterface<std::string> {
protected:
    Shot shoot(bool video) {
        Shot shot;
        for (const auto layout : {PictureLayout::kSideBySide, PictureLayout::kPerLens}) {
            const bool perLens = layout == PictureLayout::kPerLens;
            const QString where =
                folder.filePath(QString(video ? "clip_" : "photo_") + (perLens ? "lenses" : "merged"));
            const Made made = make(where, video, [&](FootageConfig& config) {
                config.camera = GetParam();
                config.layout = layout;
            });
            if (!perLens) {
                shot.merged = made.path;
                continue;
            }
            for (const QString& name : QDir(where).entryList(QDir::Files, QDir::Name))
                shot.lenses << where + "/" + name;
        }
        EXPECT_EQ(shot.lenses.size(), 2);
        return shot;
    }
    studio::PlayerSwitcher* switcher() { return player()->switcher(); }

    // The sphere view mode the preview draws with, -1 for a flat picture.
    int drawnViewMode() {
        const std::shared_ptr<studio::ProjectPreviewer> previewer = canvas()->previewer();
        auto mode = std::make_shared<std::atomic<int>>(-2);
        previewer->render->PostTask([mode, delegate = previewer->delegate] {
            const auto sphere = std::dynamic_pointer_cast<kelrender::SphereRenderModel>(delegate->GetRootModel());
            auto* controller =
                sphere ? dynamic_cast<kelrender::CameraController*>(sphere->GetCameraController().get()) : nullptr;
            int seen = -1;
            if (controller) {
                controller->Lock();
                seen = controller->GetViewMode().GetType();
                controller->Unlock();
            }
            *mode = seen;
        });
        EXPECT_TRUE(PumpUntil([&] { return mode->load() != -2; }));
        return mode->load();
    }

    // Opens the view menu as a click on its button does; true when it showed and offered the views.
    bool viewMenuOpens() {
        bool shown = false;
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            QMenu* menu = switcher()->projectionMenu();
            if (!menu->isVisible()) return;
            shown = !menu->actions().isEmpty();
            menu->hide();
        });
        closer.start(20);
        if (switcher()->projectionButton()->isEnabled() && switcher()->projectionButton()->isVisible()) {
            QTest::mouseClick(switcher()->projectionButton(), Qt::LeftButton);
        }
        closer.stop();
        return shown;
    }
};

TEST_P(PerLensRecordingTest, APhotoOpenedByEitherFileShowsAndExportsBothLensesAsTheMergedPhotoDoes) {
    const Shot shot = shoot(false);
    ASSERT_EQ(shot.lenses.size(), 2);
    studio::WorkspaceSettings::instance()->setLastPreviewPanoMode(4);
    open(shot.merged, false);
    const QImage merged = settledGrab();
    const QString mergedJpeg = folder.filePath("out/merged.jpg");
    QDir().mkpath(QFileInfo(mergedJpeg).absolutePath());
    exportThroughWindow(mergedJpeg);
    for (const QString& lens : shot.lenses) {
        SCOPED_TRACE(lens.toStdString());
        window->openFiles(lens);
        // Listed and shown once, under the first lens's file.
        EXPECT_EQ(listedFootage(*window), (QStringList{shot.merged, shot.lenses[0]}));
        ASSERT_EQ(app()->currentFile(), shot.lenses[0]);
        ASSERT_TRUE(PumpUntil([&] { return canvas()->loadingWidget() == nullptr; }));
        const QImage pair = settledGrab();
        pair.save(folder.filePath("pair_" + QFileInfo(lens).completeBaseName() + ".png"));
        const double db = scaledPsnr(pair, merged);
        std::cout << "[ per-lens photo ] " << GetParam() << " against the merged photo: " << db << " dB\n";
        EXPECT_GE(db, 25.0);
    }

    // Exported as offered, the pair is the merged photo's panorama.
    const QString pairJpeg = folder.filePath("out/pair.jpg");
    exportThroughWindow(pairJpeg);
    const QImage exportedPair(pairJpeg);
    const QImage exportedMerged(mergedJpeg);
    ASSERT_FALSE(exportedMerged.isNull());
    EXPECT_EQ(exportedPair.size(), exportedMerged.size());
    const double db = scaledPsnr(exportedPair, exportedMerged);
    std::cout << "[ per-lens photo ] " << GetParam() << " exported against the merged photo's export: " << db
              << " dB\n";
    EXPECT_GE(db, 25.0);
}

TEST_P(PerLensRecordingTest, AClipOpensInTheViewChosenLastWithItsViewMenuAndCaptureMode) {
    const Shot shot = shoot(true);
    ASSERT_EQ(shot.lenses.size(), 2);
    studio::WorkspaceSettings::instance()->setLastPreviewPanoMode(4);
    open(shot.merged, true);
    pause();
    // The user picks Crystal View for the merged clip.
    QAction* crystal = nullptr;
    for (QAction* entry : switcher()->projectionMenu()->actions()) {
        if (entry->text() == "Crystal View") crystal = entry;
    }
    ASSERT_NE(crystal, nullptr);
    crystal->trigger();
    int chosen = -1;
    ASSERT_TRUE(PumpUntil([&] { return (chosen = drawnViewMode()) >= 0; }));

    // The second lens's file opens the recording in that view, with the view menu at hand.
    QSignalSpy prepared(canvas(), &studio::PlayerCanvas::playerPrepareFinished);
    window->openFiles(shot.lenses[1]);
    ASSERT_EQ(app()->currentFile(), shot.lenses[0]);
    ASSERT_TRUE(PumpUntil([&] { return prepared.count() > 0 && canvas()->loadingWidget() == nullptr; }));
    pause();
    EXPECT_TRUE(PumpUntil([&] { return drawnViewMode() == chosen; })) << drawnViewMode() << " for " << chosen;
    EXPECT_TRUE(viewMenuOpens());

    // Capture Mode takes it, a keyframe is made, and the export in Capture Mode holds the clip.
    {
        ModalBoxResponder responder;
        responder.arm("OK");
        QTest::mouseClick(switcher()->captureModeButton(), Qt::LeftButton);
        EXPECT_FALSE(responder.answered()) << responder.seen().text.toStdString();
    }
    ASSERT_EQ(app()->previewerMode(), 1);
    seek(500);
    timeline()->clearKeyframeSelection();
    {
        ModalBoxResponder responder;
        responder.arm("OK");
        action("action_add_keyframe")->trigger();
        EXPECT_FALSE(responder.answered()) << responder.seen().text.toStdString();
    }
    ASSERT_EQ(keyframeCount(), 1);
    action("action_save_file")->trigger();
    const QString video = folder.filePath("out/captured.mp4");
    QDir().mkpath(QFileInfo(video).absolutePath());
    exportThroughWindow(video, QSize(320, 160));
    const ProcessResult probe =
        RunProcess({"ffprobe", "-v", "error", "-select_streams", "v:0", "-count_frames", "-show_entries",
                    "stream=width,height,nb_read_frames", "-of", "csv=p=0", video.toStdString()});
    ASSERT_TRUE(probe.ok()) << probe.describe();
    int width = 0, height = 0, frames = 0;
    ASSERT_EQ(std::sscanf(probe.out.c_str(), "%d,%d,%d", &width, &height, &frames), 3) << probe.out;
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 160);
    EXPECT_GE(frames, 18);
}

INSTANTIATE_TEST_SUITE_P(Cameras, PerLensRecordingTest, ::testing::ValuesIn(CameraNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return CameraCaseName(info.param); });

}  // namespace
}  // namespace vel_testing
