// The main window as a user moves between files: clips of several cameras opened one after
// another, files that fail to open, and clips that share a file name, each keeping its own
// picture, project and state.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMessageBox>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>

#include "GeneratedFootage.h"
#include "ModalBoxResponder.h"
#include "OpenInWindow.h"
#include "QtTestEnvironment.h"
#include "RegionDifference.h"
#include "RenderModel/RenderModel.h"
#include "RenderModel/RenderModelFeatures.h"
#include "Renderer/HybridRender.h"
#include "SettledPicture.h"
#include "footage/RawDng.h"
#include "RunProcess.h"
#include "StudioState.h"
#include "app/StudioApplication.h"
#include "app/VelmoraStudio.h"
#include "models/ProjectManager.h"
#include "models/ProjectSettings.h"
#include "models/TimelinePanel.h"
#include "models/TimelineTracksModel.h"
#include "models/TimelineWidget.h"
#include "project/rendering/ProjectPreviewer.h"
#include "project/rendering/ProjectRenderDelegate.h"
#include "utilities/StitchingOptions.h"
#include "utilities/WorkspaceSettings.h"
#include "utilities/metadata_cache.h"
#include "utilities/path_resolver.h"
#include "widgets/docks/LogoDock.h"
#include "widgets/docks/StitchingPreferencePanel.h"
#include "widgets/footage/FootageListPanel.h"
#include "widgets/footage/FootageListWidget.h"
#include "widgets/player/PlayerCanvas.h"
#include "widgets/player/PlayerToolBar.h"
#include "widgets/player/PlayerWidget.h"
#include "widgets/player/RenderingWidget.h"

namespace {

using studio::VelmoraStudio;
using vel_testing::ModalBoxResponder;
using vel_testing::openInWindow;
using vel_testing::PumpUntil;

studio::StudioApplication* app() { return static_cast<studio::StudioApplication*>(qApp); }
const QString kApp = QStringLiteral("Velmora Studio for ARC X");

vel_testing::FootageConfig smallClip(const std::string& camera, vel_testing::PictureLayout layout, double seconds) {
    vel_testing::FootageConfig config;
    config.camera = camera;
    config.width = 320;
    config.height = 160;
    config.layout = layout;
    config.duration = seconds;
    config.fps = 10;
    config.audio = false;
    return config;
}

// What the window shows of the file it previews.
struct Shown {
    QStringList listed;
    QString title;
    QString current;
    double clipSeconds = -1;
};

// Answers the next message box with the caption, letting the import's progress dialog be.
class MessageResponder : public QObject {
public:
    explicit MessageResponder(const QString& caption) : caption(caption) { qApp->installEventFilter(this); }
    ~MessageResponder() override { qApp->removeEventFilter(this); }
    ModalBoxResponder responder;  // installed first, so it filters after this one

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!armed && event->type() == QEvent::Show && qobject_cast<QMessageBox*>(watched)) {
            armed = true;
            responder.arm(caption);
        }
        return false;
    }

private:
    QString caption;
    bool armed = false;
};

class FileSwitchTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        studio::WorkspaceSettings::instance()->setLoopPlayback(true);
        startWindow();
    }
    void TearDown() override {
        // The pictures a failed test saved are what tells its cause.
        if (HasFailure()) {
            folder.setAutoRemove(false);
            std::fprintf(stderr, "pictures kept in %s\n", qPrintable(folder.path()));
        }
        if (window) window->setWindowModified(false);
        window.reset();
        resetStudioState();
    }
    void startWindow() {
        window = std::make_unique<VelmoraStudio>();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    // Ends the window and forgets what a new process would not know; project files stay.
    void restart() {
        window->setWindowModified(false);
        window.reset();
        app()->projectManager()->removeAllProjects();
        studio::MetadataCache::instance()->clear();
        app()->setCurrentFile(QString());
        startWindow();
    }

    studio::PlayerCanvas* canvas() { return window->findChild<studio::PlayerWidget*>()->canvas(); }
    studio::TimelineTracksModel* tracks() {
        return window->findChild<studio::TimelinePanel*>()->timelineWidget()->tracksModel();
    }
    studio::FootageListWidget* list() { return window->findChild<studio::FootageListPanel*>()->listWidget(); }
    Shown shown() {
        Shown now;
        now.listed = list()->fileList();
        now.title = window->windowTitle();
        now.current = app()->currentFile();
        now.clipSeconds = tracks() ? tracks()->duration() : -1;
        return now;
    }

    // Whether the preview's model draws the logo, read on the render thread.
    bool previewedLogoEnabled() {
        const std::shared_ptr<studio::ProjectPreviewer> previewer = canvas()->previewer();
        if (!previewer || !previewer->render || !previewer->delegate) return false;
        auto answer = std::make_shared<std::atomic<int>>(-1);
        previewer->render->PostTask([answer, delegate = previewer->delegate] {
            auto* logo = dynamic_cast<kelrender::LogoFeature*>(delegate->GetRootModel().get());
            *answer = logo && logo->GetLogoSetting().enabled ? 1 : 0;
        });
        PumpUntil([&] { return *answer >= 0; });
        return *answer == 1;
    }
    // Opens the file and waits until a video plays or a still shows.
    void open(const QString& path, bool video) { openInWindow(*window, path, video); }
    QString make(const QString& name, const vel_testing::FootageConfig& config, bool video = true) {
        return generatedFrom(folder.filePath(name), video, config);
    }
    void pause() {
        auto* player = window->findChild<studio::PlayerWidget*>();
        if (canvas()->isPlaying()) player->toolBar()->onFakePlayClicked();
        ASSERT_FALSE(canvas()->isPlaying());
    }
    void seek(int64_t ms) {
        QSignalSpy done(canvas(), &studio::PlayerCanvas::playerSeekCompleted);
        canvas()->onSeekPlayer(ms);
        ASSERT_TRUE(PumpUntil([&] { return done.count() > 0; }));
    }
    // The picture the player shows once it no longer changes.
    QImage settledGrab() {
        QImage grab;
        const bool settled = vel_testing::settledPicture(canvas()->renderingWidget(), grab);
        EXPECT_TRUE(settled) << "the view never showed one lit picture over three presented frames";
        return grab;
    }
    // The paused picture at the time, once the render host draws the frame of that time.
    QImage pictureAt(int64_t timeMs) {
        pause();
        seek(timeMs);
        const bool shown = PumpUntil([&] {
            const std::shared_ptr<studio::ProjectPreviewer> previewer = canvas()->previewer();
            return previewer && previewer->delegate && previewer->delegate->ShownFrameTime() == timeMs;
        });
        EXPECT_TRUE(shown) << "the view never drew the frame at " << timeMs << " ms";
        return settledGrab();
    }
    // The previewed file, paused at the time, shows what the offscreen stitch of that file shows,
    // stabilised as its project says; or, given one, the picture the file showed at a fresh start.
    void expectStitched(const char* step, int64_t timeMs, bool video = true, const QImage& fresh = QImage()) {
        SCOPED_TRACE(step);
        const QString path = app()->currentFile();
        const std::shared_ptr<studio::ProjectSettings> project = app()->currentProject();
        ASSERT_TRUE(project);
        const QImage shownPicture = video ? pictureAt(timeMs) : settledGrab();
        ASSERT_FALSE(shownPicture.isNull());
        shownPicture.save(folder.filePath(QString("%1.png").arg(++grabs)));
        if (!fresh.isNull()) {
            const auto cells = vel_testing::RegionDifference::Compute(shownPicture, fresh);
            EXPECT_LE(vel_testing::RegionDifference::Max(cells), 3.0)
                << path.toStdString() << ": " << vel_testing::RegionDifference::Describe(cells).toStdString();
            return;
        }
        const QString out = folder.filePath("offscreen.png");
        QFile::remove(out);
        QStringList arguments = {path, "--out", out, "--size",
                                 QString("%1x%2").arg(shownPicture.width()).arg(shownPicture.height())};
        if (video) arguments << "--time" << QString::number(timeMs);
        if (!project->stitching().stabilization()) arguments << "--no-stabilize";
        const studio::MediaMetadata meta = studio::MetadataCache::instance()->resolveMetadata(path);
        // A calibrated offset is the preview's; otherwise the tool reads the file's own.
        if (!meta.customOffset.empty()) arguments << "--offset" << QString::fromStdString(meta.customOffset);
        std::vector<std::string> argv = {VEL_STITCH_FRAME_PATH};
        for (const QString& arg : arguments) argv.push_back(arg.toStdString());
        const vel_testing::ProcessResult tool = vel_testing::RunProcess(argv, std::chrono::seconds(60));
        ASSERT_FALSE(tool.timedOut) << tool.describe();
        ASSERT_EQ(tool.exitCode, 0) << tool.describe();
        const auto cells = vel_testing::RegionDifference::Compute(shownPicture, QImage(out));
        EXPECT_LE(vel_testing::RegionDifference::Max(cells), 3.0)
            << path.toStdString() << ": " << vel_testing::RegionDifference::Describe(cells).toStdString();
    }
    void doubleClick(const QString& path) {
        QSignalSpy prepared(canvas(), &studio::PlayerCanvas::playerPrepareFinished);
        for (int row = 0; row < list()->count(); ++row) {
            QListWidgetItem* item = list()->item(row);
            if (item->data(studio::FootageListWidget::kPathRole).toString() == path) list()->onItemDoubleClicked(item);
        }
        ASSERT_EQ(app()->currentFile(), path);
        if (studio::util::PathResolver::isVideoFile(path)) {
            ASSERT_TRUE(PumpUntil([&] { return prepared.count() > 0; }));
        }
        ASSERT_TRUE(PumpUntil([&] { return canvas()->loadingWidget() == nullptr; }));
    }
    void failToOpen(const QString& path) {
        MessageResponder answer("OK");
        window->openFiles(path);
        ASSERT_TRUE(answer.responder.waitAnswered(20000)) << answer.responder.error().toStdString();
        ASSERT_TRUE(PumpUntil([&] { return !list()->fileList().contains(path); }));
    }
    void setPreviewerMode(int mode) {
        app()->setPreviewerMode(mode);
        window->findChild<studio::PlayerWidget*>()->onPreviewerModeChanged(mode);
        ASSERT_TRUE(PumpUntil([&] { return canvas()->loadingWidget() == nullptr; }));
    }
    // What the panel's check box does.
    void setStabilization(bool on) {
        app()->currentProject()->stitching().setStabilization(on);
        StitchingOptions options;
        options.stabilizationChanged = true;
        options.stabilization = on;
        emit window->findChild<studio::StitchingPreferencePanel*>()->stitchingOptionsChanged(
            QVariant::fromValue(options));
    }
    int grabs = 0;

    QTemporaryDir folder;
    std::unique_ptr<VelmoraStudio> window;
};

TEST_F(FileSwitchTest, EverySwitchBetweenMergedPerLensAndPhotoFilesShowsTheNewFilesOwnStitch) {
    // Moving cameras: a stabilised picture differs from an unstabilised one.
    auto mergedConfig = smallClip("Velmora 4K", vel_testing::PictureLayout::kSideBySide, 2.0);
    const QString merged = make("merged", mergedConfig);
    const QString perLens = make("mica", smallClip("Velmora Mica", vel_testing::PictureLayout::kPerLens, 2.0));
    const QString photo = make("photo", smallClip("Velmora Arc2", vel_testing::PictureLayout::kSideBySide, 1.0), false);
    const QString damaged = folder.filePath("VID_damaged.mp4");
    {
        QFile out(damaged);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QByteArray(4096, 'x'));
    }
    ASSERT_TRUE(studio::util::PathResolver::isMultiStreamFile(perLens));

    // The offscreen stitch reads a two-file recording's offset as stored, which the preview converts
    // for the camera: the per-lens recording is held to the picture it shows at a fresh start.
    open(perLens, true);
    const QImage lens700 = pictureAt(700);
    const QImage lens1200 = pictureAt(1200);
    ASSERT_FALSE(lens700.isNull());
    ASSERT_FALSE(lens1200.isNull());
    restart();

    // A failed open first, then merged, per-lens and merged again from the list.
    failToOpen(damaged);
    open(merged, true);
    expectStitched("merged", 700);
    open(perLens, true);
    expectStitched("per-lens after merged", 700, true, lens700);
    doubleClick(merged);
    expectStitched("merged after per-lens", 700);

    // The photo between two clips, and its clip after it.
    open(photo, false);
    expectStitched("photo after merged", 0, false);
    doubleClick(perLens);
    expectStitched("per-lens after the photo", 1200, true, lens1200);
    doubleClick(photo);
    expectStitched("photo after per-lens", 0, false);
    doubleClick(merged);
    expectStitched("merged after the photo", 1200);

    // Capture and back to panorama keeps the stabilisation the panel shows.
    ASSERT_TRUE(app()->currentProject()->stitching().stabilization());
    setPreviewerMode(1);
    setPreviewerMode(0);
    expectStitched("merged after capture and back", 900);
    setStabilization(false);
    expectStitched("merged, unstabilised", 900);
    window->setWindowModified(false);
    doubleClick(perLens);
    doubleClick(merged);
    expectStitched("merged, unstabilised, after per-lens", 900);

    // Resetting the per-lens recording's offset keeps its two-file stitch.
    doubleClick(perLens);
    emit window->findChild<studio::StitchingPreferencePanel*>()->offsetReset();
    expectStitched("per-lens after reset", 700, true, lens700);
    window->setWindowModified(false);
    doubleClick(merged);
    expectStitched("merged after the reset per-lens", 700);
    window->setWindowModified(false);
}

TEST_F(FileSwitchTest, SameNamedClipsInTwoFoldersKeepTheirOwnTrimsAndSettingsAcrossSaveAndRestart) {
    const auto config = smallClip("Velmora 4K", vel_testing::PictureLayout::kSideBySide, 2.0);
    const QString first = make("cardA", config);
    const QString second = make("cardB", config);
    ASSERT_EQ(QFileInfo(first).fileName(), QFileInfo(second).fileName());
    ASSERT_NE(first, second);

    open(first, true);
    app()->currentProject()->timeline().setTrimStart(700);
    app()->currentProject()->stitching().setStabilization(false);
    window->setWindowModified(true);
    window->findChild<QAction*>("action_save_file")->trigger();
    ASSERT_FALSE(window->isWindowModified());

    open(second, true);
    EXPECT_EQ(app()->currentProject()->timeline().trimStart(), 0);
    EXPECT_TRUE(app()->currentProject()->stitching().stabilization());
    EXPECT_DOUBLE_EQ(tracks()->trimIn(), 0.0);

    restart();
    open(second, true);
    EXPECT_EQ(app()->currentProject()->timeline().trimStart(), 0);
    EXPECT_TRUE(app()->currentProject()->stitching().stabilization());
    EXPECT_DOUBLE_EQ(tracks()->trimIn(), 0.0);
    open(first, true);
    EXPECT_EQ(app()->currentProject()->timeline().trimStart(), 700);
    EXPECT_FALSE(app()->currentProject()->stitching().stabilization());
    EXPECT_DOUBLE_EQ(tracks()->trimIn(), 0.7);

    // The autosave copy follows the file too.
    app()->currentProject()->timeline().setTrimStart(900);
    window->setWindowModified(true);
    for (QTimer* timer : window->findChildren<QTimer*>()) {
        if (timer->interval() == 60000) QMetaObject::invokeMethod(timer, "timeout");
    }
    EXPECT_TRUE(QFileInfo::exists(studio::ProjectManager::temporaryProjectOf(first)));
    EXPECT_FALSE(QFileInfo::exists(studio::ProjectManager::temporaryProjectOf(second)));
}

TEST_F(FileSwitchTest, AFileThatFailsToOpenLeavesTheWindowAsItWas) {
    const QString good = make("good", smallClip("Velmora 4K", vel_testing::PictureLayout::kSideBySide, 1.0));
    const QString source = make("source", smallClip("Velmora 4K", vel_testing::PictureLayout::kSideBySide, 1.0));
    QDir().mkpath(folder.filePath("bad"));
    const QString truncated = folder.filePath("bad/VID_truncated.mp4");
    {
        QFile in(source);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        QFile out(truncated);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(in.read(in.size() / 3));
    }
    const QString random = folder.filePath("bad/VID_random.mp4");
    {
        QFile out(random);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        QByteArray bytes(64 * 1024, '\0');
        quint32 state = 12345;
        for (char& byte : bytes) {
            state = state * 1664525u + 1013904223u;
            byte = char(state >> 24);
        }
        out.write(bytes);
    }
    const QString missing = folder.filePath("bad/VID_missing.mp4");

    // A user with the bottom logo on and a picture of their own: opening a file, damaged or not,
    // leaves every setting as it was, byte for byte.
    const QString logo = folder.filePath("my_logo.png");
    {
        QImage picture(16, 16, QImage::Format_RGB32);
        picture.fill(qRgb(250, 20, 200));
        ASSERT_TRUE(picture.save(logo));
    }
    studio::WorkspaceSettings* settings = studio::WorkspaceSettings::instance();
    struct LogoOn {
        explicit LogoOn(studio::WorkspaceSettings* s) : settings(s), path(s->defaultLogoPath()) {}
        ~LogoOn() {
            settings->setDefaultLogoEnabled(false);
            settings->setDefaultLogoPath(path);
        }
        studio::WorkspaceSettings* settings;
        QString path;
    } restoreLogo(settings);
    settings->setDefaultLogoPath(logo);
    settings->setDefaultLogoEnabled(true);
    restart();
    auto* logoSwitch = window->findChild<studio::StitchingPreferencePanel*>()->logoDock()->logoSwitch();
    ASSERT_TRUE(logoSwitch->isChecked());
    const auto startupIni = [settings] {
        settings->sync();
        QFile file(settings->appPath() + "/startup.ini");
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };

    struct Row {
        const char* what;
        QString path;
        QString message;
    };
    const Row table[] = {
        {"truncated", truncated, "Failed to load the file since it's corrupted."},
        {"random bytes", random, "Failed to load the file since it's corrupted."},
        {"missing", missing, "The file doesn't exist in file system!"},
    };
    // From the no-file state, and with a clip previewed.
    for (bool withClip : {false, true}) {
        if (withClip) open(good, true);
        for (const Row& row : table) {
            SCOPED_TRACE(::testing::Message() << row.what << (withClip ? " after a clip" : " first"));
            const Shown before = shown();
            const QByteArray settingsBefore = startupIni();
            ASSERT_TRUE(settingsBefore.contains("default_logo_enabled=true")) << settingsBefore.toStdString();
            MessageResponder answer("OK");
            window->openFiles(row.path);
            ASSERT_TRUE(answer.responder.waitAnswered(20000)) << answer.responder.error().toStdString();
            EXPECT_EQ(answer.responder.seen().text, row.message);
            // A missing file is named below the message.
            EXPECT_EQ(answer.responder.seen().informativeText, row.path == missing ? missing : QString());
            EXPECT_EQ(answer.responder.seen().title, kApp);
            ASSERT_TRUE(PumpUntil([&] { return !list()->fileList().contains(row.path); }));
            ASSERT_TRUE(PumpUntil([&] { return canvas()->loadingWidget() == nullptr; }));
            // The clip previewed before plays again, its timeline as long as before.
            if (withClip) {
                EXPECT_TRUE(PumpUntil([&] { return shown().clipSeconds == before.clipSeconds; }));
            }
            const Shown after = shown();
            EXPECT_EQ(after.listed, before.listed);
            EXPECT_EQ(after.title, before.title);
            EXPECT_EQ(startupIni().toStdString(), settingsBefore.toStdString());
            if (withClip) {
                EXPECT_EQ(after.current, good);
                EXPECT_EQ(after.clipSeconds, before.clipSeconds);
                EXPECT_TRUE(canvas()->currentAsset());
                EXPECT_EQ(list()->selectedFiles(), QStringList{good});
                // The clip previewed again carries the logo: the switch is on and so is the preview's.
                EXPECT_TRUE(logoSwitch->isChecked());
                EXPECT_TRUE(logoSwitch->isEnabled());
                EXPECT_TRUE(PumpUntil([&] { return previewedLogoEnabled(); }));
            } else {
                EXPECT_EQ(after.title, kApp);
                EXPECT_TRUE(after.listed.isEmpty());
                EXPECT_FALSE(window->findChild<QAction*>("action_export")->isEnabled());
            }
            EXPECT_FALSE(window->isWindowModified());
        }
    }
}

// A raw photo cannot carry the bottom logo: its switch shows off, and so does its preview, whether
// it is the first file of the window or follows a clip with the logo on.
TEST_F(FileSwitchTest, ARawPhotosPreviewDrawsNoLogoWhileItsSwitchIsOff) {
    const QString clip = make("clip", smallClip("Velmora 4K", vel_testing::PictureLayout::kSideBySide, 1.0));
    vel_testing::FootageConfig dngConfig = smallClip("Velmora 4K", vel_testing::PictureLayout::kSideBySide, 1.0);
    dngConfig.width = 640;
    dngConfig.height = 320;
    const QString raw = generatedRawPhoto(folder.filePath("dng"), dngConfig);
    ASSERT_FALSE(raw.isEmpty());

    studio::WorkspaceSettings* settings = studio::WorkspaceSettings::instance();
    struct LogoOff {
        ~LogoOff() { studio::WorkspaceSettings::instance()->setDefaultLogoEnabled(false); }
    } restoreLogo;
    settings->setDefaultLogoEnabled(true);
    restart();
    auto* logoSwitch = window->findChild<studio::StitchingPreferencePanel*>()->logoDock()->logoSwitch();
    const struct {
        const char* what;
        QString path;
        bool video;
        bool logo;
    } steps[] = {
        {"the raw photo first", raw, false, false},
        {"a clip", clip, true, true},
        {"the raw photo after the clip", raw, false, false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        open(step.path, step.video);
        EXPECT_EQ(logoSwitch->isChecked(), step.logo);
        EXPECT_EQ(logoSwitch->isEnabled(), step.logo);
        EXPECT_TRUE(PumpUntil([&] { return previewedLogoEnabled() == step.logo; }));
        EXPECT_TRUE(settings->defaultLogoEnabled());
    }
}

TEST_F(FileSwitchTest, AClipWhoseTrailerIsCutOffSaysItIsShownUnstitched) {
    const QString whole = make("whole", smallClip("Velmora 4K", vel_testing::PictureLayout::kSideBySide, 1.0));
    QDir().mkpath(folder.filePath("cut"));
    const QString cut = folder.filePath("cut/" + QFileInfo(whole).fileName());
    {
        QFile in(whole);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        QFile out(cut);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(in.read(in.size() - 64));
    }
    ASSERT_FALSE(studio::MetadataCache::instance()->resolveMetadata(cut).hasOffset);
    // The messages shown, not the one still up: a message lasts a few seconds of wall time.
    QStatusBar* status = window->findChild<QStatusBar*>();
    const auto toldDuring = [&](const std::function<void()>& action) {
        QSignalSpy shown(status, &QStatusBar::messageChanged);
        action();
        QStringList told;
        for (const QList<QVariant>& message : shown) told << message.at(0).toString();
        return told;
    };
    EXPECT_TRUE(toldDuring([&] {
                    open(cut, true);
                }).contains(QFileInfo(cut).fileName() + " has no lens data and is shown unstitched."));
    // With its trailer the same picture says nothing of the kind.
    EXPECT_TRUE(toldDuring([&] { open(whole, true); }).filter("no lens data").isEmpty());
}

// Every picture the view shows from the moment a file is asked for while another plays: nothing
// yet, the picture of the file before, or the new file's level stitch; never the new file's lens
// model over a frame of the file before, which turns an Arc2 or a Mica panorama on its side.
TEST_F(FileSwitchTest, EveryPictureAfterOpeningOrSwitchingToAClipIsLevel) {
    // Still cameras in a still scene: the level pictures of the three cameras look alike.
    const auto still = [](const std::string& camera, vel_testing::PictureLayout layout) {
        vel_testing::FootageConfig config = smallClip(camera, layout, 2.0);
        config.motion = vel_testing::MotionConfig();
        config.motion->duration = 3.0;
        config.scene.movingElement = false;
        return config;
    };
    const QString merged = make("merged", still("Velmora 4K", vel_testing::PictureLayout::kSideBySide));
    const QString arc2 = make("arc2", still("Velmora Arc2", vel_testing::PictureLayout::kSideBySide));
    const QString mica = make("mica", still("Velmora Mica", vel_testing::PictureLayout::kPerLens));
    studio::RenderingWidget* view = canvas()->renderingWidget();
    std::vector<QImage> drawn;
    QObject::connect(view, &QOpenGLWidget::frameSwapped, view, [&] { drawn.push_back(view->grabFramebuffer()); });
    const auto nothingYet = [](const QImage& picture) {
        const QImage small = picture.scaled(64, 32, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        for (int y = 0; y < small.height(); ++y) {
            for (int x = 0; x < small.width(); ++x) {
                if (qGray(small.pixel(x, y)) > 30) return false;
            }
        }
        return true;
    };
    const auto distance = [](const QImage& a, const QImage& b) {
        return b.isNull() ? 1e9 : vel_testing::RegionDifference::Max(vel_testing::RegionDifference::Compute(a, b));
    };
    QImage before;
    const struct {
        const char* what;
        QString path;
        bool opened;
    } steps[] = {
        {"the Arc2 clip opened first", arc2, true},
        {"the Mica clip opened after it", mica, true},
        {"the 4K clip opened after it", merged, true},
        {"a switch from it to the Arc2 clip", arc2, false},
        {"a switch from it to the Mica clip", mica, false},
        {"a switch from it to the 4K clip", merged, false},
        {"a switch from it to the Mica clip again", mica, false},
        {"a switch from it to the Arc2 clip again", arc2, false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        drawn.clear();
        if (step.opened)
            open(step.path, true);
        else
            doubleClick(step.path);
        // Played a while, then held: the settled picture is the level one.
        auto* host = dynamic_cast<kelrender::HybridRender*>(view->GetRenderer());
        ASSERT_TRUE(host);
        const uint64_t shown = host->GetPictureCount();
        ASSERT_TRUE(PumpUntil([&] { return host->GetPictureCount() >= shown + 8; }));
        pause();
        const QImage level = settledGrab();
        ASSERT_FALSE(level.isNull());
        ++grabs;
        level.save(folder.filePath(QString("%1_level.png").arg(grabs)));
        for (size_t i = 0; i < drawn.size(); ++i) {
            if (nothingYet(drawn[i])) continue;
            const double off = std::min(distance(drawn[i], level), distance(drawn[i], before));
            if (off > 10) drawn[i].save(folder.filePath(QString("%1_drawn_%2.png").arg(grabs).arg(i)));
            EXPECT_LE(off, 10) << "picture " << i << " of " << drawn.size() << " differs from the level ones";
        }
        before = level;
        // The next file is asked for while this one plays.
        canvas()->onPlayClicked();
        const uint64_t resumed = host->GetPictureCount();
        ASSERT_TRUE(PumpUntil([&] { return host->GetPictureCount() >= resumed + 3; }));
    }
}

}  // namespace
