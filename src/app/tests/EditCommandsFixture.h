// The main window with its real panels over small generated camera files, shared by the tests of
// its editing, view and lens-offset commands.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QTest>
#include <atomic>
#include <functional>
#include <memory>

#include "CameraModel/CameraController.h"
#include "GeneratedFootage.h"
#include "OpenInWindow.h"
#include "StudioState.h"
#include "ModalBoxResponder.h"
#include "QtTestEnvironment.h"
#include "RegionDifference.h"
#include "SettledPicture.h"
#include "RunProcess.h"
#include "RenderModel/SphereRenderModel.h"
#include "Renderer/HybridRender.h"
#include "app/StudioApplication.h"
#include "app/VelmoraStudio.h"
#include "footage/FootageGenerator.h"
#include "footage/PictureCompare.h"
#include "models/KeyframeModel.h"
#include "models/ProjectManager.h"
#include "models/ProjectSettings.h"
#include "models/TimelinePanel.h"
#include "models/TimelineTracksModel.h"
#include "models/TimelineWidget.h"
#include "project/rendering/ProjectPreviewer.h"
#include "project/rendering/ProjectRenderDelegate.h"
#include "utilities/WorkspaceSettings.h"
#include "utilities/path_resolver.h"
#include "widgets/common/ToastWidget.h"
#include "widgets/dialogs/ExportTasksList.h"
#include "widgets/player/PlayerCanvas.h"
#include "widgets/player/PlayerToolBar.h"
#include "widgets/player/PlayerWidget.h"
#include "widgets/player/RenderingWidget.h"

namespace vel_testing {

// PSNR of two pictures scaled to one small size: what a person sees of them, not their pixels.
inline double scaledPsnr(const QImage& a, const QImage& b) {
    const QSize size(320, 180);
    const QImage x =
        a.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB888);
    const QImage y =
        b.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB888);
    const auto mat = [](const QImage& image) {
        return cv::Mat(image.height(), image.width(), CV_8UC3, const_cast<uchar*>(image.constBits()),
                       size_t(image.bytesPerLine()));
    };
    return PictureCompare::Psnr(mat(x), mat(y));
}

inline studio::StudioApplication* app() { return static_cast<studio::StudioApplication*>(qApp); }
inline const QString kApp = QStringLiteral("Velmora Studio for ARC X");

// A small camera file of the generator: a still camera, no sound.
struct Made {
    QString path;
    std::string offset;  // the offset the pictures were made with
};

inline Made make(const QString& folder, bool video,
                 const std::function<void(vel_testing::FootageConfig&)>& tweak = {}) {
    vel_testing::FootageConfig config;
    config.width = 320;
    config.height = 160;
    config.duration = 2.0;
    config.fps = 10;
    config.audio = false;
    config.motion = vel_testing::MotionConfig{};
    if (tweak) tweak(config);
    Made file;
    file.path = generatedFrom(folder, video, config, &file.offset);
    return file;
}

class EditCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        QDir().mkpath(studio::util::PathResolver::defaultProjectDir());
        studio::WorkspaceSettings::instance()->setLoopPlayback(true);
        window = std::make_unique<studio::VelmoraStudio>();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override {
        if (window) window->setWindowModified(false);
        window.reset();
        resetStudioState();
    }

    studio::PlayerWidget* player() { return window->findChild<studio::PlayerWidget*>(); }
    studio::PlayerCanvas* canvas() { return player()->canvas(); }
    studio::TimelinePanel* timeline() { return window->findChild<studio::TimelinePanel*>(); }
    studio::KeyframeModel* keyframes() { return timeline()->timelineWidget()->keyframeModel(); }
    studio::TimelineTracksModel* tracks() { return timeline()->timelineWidget()->tracksModel(); }
    QAction* action(const char* name) { return window->findChild<QAction*>(name); }
    QString status() { return window->findChild<QStatusBar*>()->currentMessage(); }
    QString markedTitle(const QString& path) { return path + "[*] - " + kApp; }

    // Opens the file and waits until a video plays or a still shows.
    void open(const QString& path, bool video) { openInWindow(*window, path, video); }
    void pause() {
        if (canvas()->isPlaying()) player()->toolBar()->onFakePlayClicked();
        ASSERT_FALSE(canvas()->isPlaying());
    }
    // Seeks the paused player and waits for the seek to land.
    void seek(int64_t ms) {
        QSignalSpy done(canvas(), &studio::PlayerCanvas::playerSeekCompleted);
        canvas()->onSeekPlayer(ms);
        ASSERT_TRUE(PumpUntil([&] { return done.count() > 0; }));
    }
    void setTrims(double in, double out) {
        tracks()->setTrimOut(tracks()->duration());
        tracks()->setTrimIn(in);
        tracks()->setTrimOut(out);
    }
    int keyframeCount() {
        int count = 0;
        for (const auto& row : keyframes()->rows()) count += row.type == 0 ? 1 : 0;
        return count;
    }
    void clearKeyframes() {
        keyframes()->removeAllKeyframeNodes();
        keyframes()->syncToProject();
        app()->setCopiedKeyframe(QString());
    }
    // The text of the warning (or question) a slot showed, answered with the caption; empty when
    // none showed.
    QString shownBy(const char* slot, const QString& caption = "OK") {
        ModalBoxResponder responder;
        responder.arm(caption);
        EXPECT_TRUE(QMetaObject::invokeMethod(window.get(), slot));
        if (!responder.answered()) return QString();
        EXPECT_EQ(responder.seen().title, kApp);
        return responder.seen().text;
    }
    // The picture the player shows once it no longer changes.
    QImage settledGrab() {
        QImage grab;
        const bool settled = vel_testing::settledPicture(canvas()->renderingWidget(), grab);
        EXPECT_TRUE(settled) << "the view never showed one lit picture three times running";
        return grab;
    }
    // Runs the offscreen stitch of the file with the given offset at the grab's size.
    // A recording stored one file per lens is given by both files.
    QImage offscreen(const QString& path, const std::string& offset, const QSize& size) {
        const QString out = folder.filePath("offscreen.png");
        QFile::remove(out);
        QStringList args;
        for (const QString& file : studio::util::PathResolver::resolveInputFileNames(path)) args << file;
        args << "--out" << out << "--no-stabilize"
             << "--offset" << QString::fromStdString(offset) << "--size"
             << QString("%1x%2").arg(size.width()).arg(size.height());
        std::vector<std::string> argv = {VEL_STITCH_FRAME_PATH};
        for (const QString& arg : args) argv.push_back(arg.toStdString());
        const vel_testing::ProcessResult tool = vel_testing::RunProcess(argv, std::chrono::seconds(60));
        EXPECT_FALSE(tool.timedOut) << tool.describe();
        EXPECT_EQ(tool.exitCode, 0) << tool.describe();
        return QImage(out);
    }
    // The sphere camera's yaw, pitch, distance and field of view, read on the render thread.
    kelrender::CameraTransform cameraPose() {
        const std::shared_ptr<studio::ProjectPreviewer> previewer = canvas()->previewer();
        auto pose = std::make_shared<kelrender::CameraTransform>();
        auto done = std::make_shared<std::atomic<bool>>(false);
        previewer->render->PostTask([pose, done, delegate = previewer->delegate] {
            const auto sphere = std::dynamic_pointer_cast<kelrender::SphereRenderModel>(delegate->GetRootModel());
            if (sphere) {
                kelrender::ICameraController& controller = *sphere->GetCameraController();
                controller.Lock();
                *pose = controller.GetPose();
                controller.Unlock();
            }
            *done = true;
        });
        EXPECT_TRUE(PumpUntil([&] { return done->load(); }));
        return *pose;
    }
    QStringList toasts() {
        QStringList texts;
        for (studio::ToastWidget* toast : window->findChildren<studio::ToastWidget*>())
            texts << toast->findChild<QLabel*>()->text();
        return texts;
    }
    QList<QTimer*> snapshotChecks() {
        QList<QTimer*> checks;
        for (QTimer* timer : window->findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (timer->interval() == 1000 && timer->isActive()) checks << timer;
        }
        return checks;
    }

    // Exports the current file through the window's export command into `file`: a clip at
    // `videoSize`, a photo in the size its dialog offers. Any other dialog is a failure.
    void exportThroughWindow(const QString& file, const QSize& videoSize = QSize()) {
        const auto exported = [&] {
            return QFileInfo::exists(file) && window->runningExportTasks().isEmpty() &&
                   window->pendingExportTasks().empty();
        };
        bool filled = false;
        QElapsedTimer waited;
        waited.start();
        QTimer filler;
        QObject::connect(&filler, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal) return;
            if (qobject_cast<studio::ExportTasksList*>(modal)) {
                // The task list the command shows: closed once the task is through.
                if (exported() || waited.hasExpired(240000)) modal->close();
                return;
            }
            const bool image = modal->objectName() == "exportImage";
            if ((!image && modal->objectName() != "exportVideo") || filled) {
                // Nothing else may ask: shown in the failure, and closed so the test ends.
                auto* box = qobject_cast<QMessageBox*>(modal);
                ADD_FAILURE() << "unexpected dialog " << modal->metaObject()->className() << " "
                              << (box ? box->text().toStdString() : modal->objectName().toStdString());
                if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
                return;
            }
            if (!image) {
                modal->findChild<QLineEdit*>("outWidth")->setText(QString::number(videoSize.width()));
                modal->findChild<QLineEdit*>("outHeight")->setText(QString::number(videoSize.height()));
            }
            modal->findChild<QLineEdit*>("fileName")->setText(QFileInfo(file).fileName());
            modal->findChild<QLineEdit*>("filePath")->setText(QFileInfo(file).absolutePath());
            filled = true;
            modal->findChild<QAbstractButton*>(image ? "imageOkButton" : "videoOkButton")->click();
        });
        filler.start(50);
        action("action_export")->trigger();
        ASSERT_TRUE(filled) << "no export dialog";
        ASSERT_TRUE(PumpUntil(exported, 240000));
    }

    QTemporaryDir folder;
    std::unique_ptr<studio::VelmoraStudio> window;
};

}  // namespace vel_testing
