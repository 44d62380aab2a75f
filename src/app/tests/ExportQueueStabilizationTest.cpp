// Exports of a shaken clip draw every frame with the stabilisation they were queued with, whatever
// the window and the other exports of the file do while they run.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <condition_variable>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "ExportQueueFixture.h"
#include "OpenInWindow.h"
#include "SettledPicture.h"
#include "footage/PictureCompare.h"
#include "motion/MotionGenerator.h"
#include "project/rendering/ProjectExporter.h"
#include "utilities/PersistentExportParam.h"
#include "widgets/player/PlayerSwitcher.h"
#include "widgets/player/RenderingWidget.h"

namespace vel_testing {
namespace {

constexpr int kOutWidth = 256;
constexpr int kOutHeight = 128;
constexpr double kPi = 3.14159265358979323846;

// Holds chosen exports on their render queue at a chosen frame until it is opened. The state
// lives as long as the last export that looked at it.
class ExportGate {
public:
    ExportGate() : state_(std::make_shared<State>()) {
        studio::ProjectExportRender::SetUnitObserver(
            [state = state_](const PersistentExportParam& task, int64_t) { state->Pass(task.destFile); });
    }
    ~ExportGate() {
        studio::ProjectExportRender::SetUnitObserver(nullptr);
        Open();
    }
    // The export to `dest` waits after setting up its frame `frame` (from 0).
    void HoldAt(const QString& dest, int frame) {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->holds[dest] = frame;
    }
    // Pumps events until the export to `dest` waits at its frame.
    bool WaitHeld(const QString& dest) {
        return PumpUntil([&] {
            std::lock_guard<std::mutex> lock(state_->mutex);
            return state_->held.count(dest) != 0;
        });
    }
    void Open() {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->open = true;
        state_->opened.notify_all();
    }

private:
    struct State {
        void Pass(const QString& dest) {
            std::unique_lock<std::mutex> lock(mutex);
            const int frame = frames[dest]++;
            const auto hold = holds.find(dest);
            if (hold == holds.end() || hold->second != frame) return;
            held.insert(dest);
            opened.wait(lock, [this] { return open; });
        }

        std::mutex mutex;
        std::condition_variable opened;
        std::map<QString, int> holds;
        std::map<QString, int> frames;
        std::set<QString> held;
        bool open = false;
    };
    std::shared_ptr<State> state_;
};

class ExportQueueStabilizationTest : public ExportQueueTest {
protected:
    // A second of a hand-held camera that pans quickly: the direction lock follows the pan, the
    // plain stabilisation holds the first heading.
    static const QString& shakenClip() {
        return suiteClip("shaken", [] {
            FootageConfig config = clipConfig("Velmora Arc2", 512, 1.0, 30);
            MotionConfig motion = HandShakeMotion(config.duration + 2 * FootageGenerator::kLeadIn, 500.0);
            motion.panRate = 60.0 * kPi / 180.0;
            motion.panStart = 0.0;
            config.motion = motion;
            return makeClip(config, folder_->filePath("shaken"));
        });
    }
    static const QString& otherClip() {
        return suiteClip("other",
                         [] { return makeClip(clipConfig("Velmora 4K", 320, 0.5, 30), folder_->filePath("other")); });
    }

    studio::PlayerCanvas* canvas() { return window().findChild<studio::PlayerWidget*>()->canvas(); }
    studio::RenderingWidget* view() { return canvas()->renderingWidget(); }
    QCheckBox* checkBox(const QString& text) {
        for (QCheckBox* box : window().findChildren<QCheckBox*>()) {
            if (box->text() == text) return box;
        }
        QStringList texts;
        for (QCheckBox* box : window().findChildren<QCheckBox*>()) texts << box->text();
        ADD_FAILURE() << "no check box " << text.toStdString() << " among " << texts.join(", ").toStdString();
        return nullptr;
    }
    // Pumps events until the preview has drawn again and rests.
    void previewSettles(uint64_t drawsBefore) {
        auto* host = dynamic_cast<kelrender::HybridRender*>(view()->GetRenderer());
        ASSERT_NE(host, nullptr);
        ASSERT_TRUE(PumpUntil([&] { return host->GetDrawCount() > drawsBefore; }));
        QImage grab;
        ASSERT_TRUE(settledPicture(view(), grab));
    }
    uint64_t previewDraws() {
        auto* host = dynamic_cast<kelrender::HybridRender*>(view()->GetRenderer());
        return host ? host->GetDrawCount() : 0;
    }
    void openShaken() {
        ASSERT_NO_FATAL_FAILURE(openInWindow(window(), shakenClip(), true));
        QSignalSpy seeked(canvas(), &studio::PlayerCanvas::playerSeekCompleted);
        canvas()->onSeekPlayer(500);
        ASSERT_TRUE(PumpUntil([&] { return seeked.count() > 0; }));
        QImage grab;
        ASSERT_TRUE(settledPicture(view(), grab));
    }
    // Stabilisation on, and the direction lock on or off, as the user checks the panel's boxes.
    void setDirectionLock(bool lock) {
        QCheckBox* steady = checkBox("Use steadylock");
        QCheckBox* direction = checkBox("Directional Stabilization");
        ASSERT_TRUE(steady && direction);
        if (steady->isChecked() && direction->isChecked() == lock) return;
        const uint64_t draws = previewDraws();
        steady->setChecked(true);
        ASSERT_TRUE(direction->isEnabled());
        direction->setChecked(lock);
        ASSERT_NO_FATAL_FAILURE(previewSettles(draws));
    }
    // Queues the open file's export through the video dialog, at a small size.
    QString queueExport(const QString& name) {
        std::vector<DialogScript::Step> steps;
        // A changed setting is saved first.
        if (window().isWindowModified()) steps.push_back(click("OK"));
        steps.push_back({"", [&](QDialog* dialog) {
                             dialog->findChild<QLineEdit*>("outWidth")->setText(QString::number(kOutWidth));
                             dialog->findChild<QLineEdit*>("outHeight")->setText(QString::number(kOutHeight));
                             dialog->findChild<QLineEdit*>("fileName")->setText(name);
                             dialog->findChild<QPushButton*>("videoOkButton")->click();
                         }});
        DialogScript script(steps);
        window().findChild<QAction*>("action_export")->trigger();
        EXPECT_EQ(script.failure(), "");
        return out_ + "/" + name + ".mp4";
    }
    // Every frame, as packed RGB.
    std::vector<std::vector<uint8_t>> frames(const QString& video) {
        int code = -1;
        const std::string raw = RunProgram({"ffmpeg", "-v", "error", "-i", video.toStdString(), "-f", "rawvideo",
                                            "-pix_fmt", "rgb24", "-"},
                                           &code);
        EXPECT_EQ(code, 0) << video.toStdString();
        const size_t size = size_t(kOutWidth) * kOutHeight * 3;
        std::vector<std::vector<uint8_t>> out;
        for (size_t at = 0; at + size <= raw.size(); at += size) out.emplace_back(raw.begin() + at, raw.begin() + at + size);
        return out;
    }
    // The lowest agreement of the frames of two exports, frame by frame.
    double lowestAgreement(const QString& video, const QString& alone) {
        const auto got = frames(video);
        const auto expected = frames(alone);
        EXPECT_EQ(got.size(), 30u) << video.toStdString();
        EXPECT_EQ(got.size(), expected.size()) << video.toStdString();
        double lowest = std::numeric_limits<double>::infinity();
        for (size_t k = 0; k < std::min(got.size(), expected.size()); ++k) {
            const double db = PictureCompare::Psnr(got[k], expected[k], 3);
            if (db < 50.0) ADD_FAILURE() << video.toStdString() << " frame " << k << ": " << db << " dB";
            lowest = std::min(lowest, db);
        }
        return got.empty() ? 0.0 : lowest;
    }
    // The export of the open file with the lock, made with nothing else going on.
    QString exportAlone(const QString& name) {
        const QString dest = queueExport(name);
        EXPECT_TRUE(waitFinished({dest})) << statusOf(dest).toStdString();
        return dest;
    }
};

TEST_F(ExportQueueStabilizationTest, AnExportKeepsItsDirectionLockWhileTheWindowChangesTheFile) {
    showTaskList();
    ASSERT_NO_FATAL_FAILURE(openShaken());
    ASSERT_NO_FATAL_FAILURE(setDirectionLock(true));
    const QString alone = exportAlone("alone_locked");

    ExportGate gate;
    const QString dest = out_ + "/interfered.mp4";
    gate.HoldAt(dest, 4);
    ASSERT_EQ(queueExport("interfered"), dest);
    ASSERT_TRUE(gate.WaitHeld(dest)) << statusOf(dest).toStdString();

    // The lock off in the preview.
    ASSERT_NO_FATAL_FAILURE(setDirectionLock(false));
    // Another view mode: the preview builds its model anew.
    QAction* asteroid = nullptr;
    for (QAction* action : window().findChild<studio::PlayerSwitcher*>()->findChildren<QAction*>()) {
        if (action->text() == "Asteroid") asteroid = action;
    }
    ASSERT_NE(asteroid, nullptr);
    uint64_t draws = previewDraws();
    asteroid->trigger();
    ASSERT_NO_FATAL_FAILURE(previewSettles(draws));
    // The file opened again, after another one.
    ASSERT_NO_FATAL_FAILURE(openInWindow(window(), otherClip(), true));
    ASSERT_NO_FATAL_FAILURE(openShaken());

    gate.Open();
    ASSERT_TRUE(waitFinished({dest})) << statusOf(dest).toStdString();
    std::cout << "[ export   ] lowest agreement with the export made alone: " << lowestAgreement(dest, alone)
              << " dB\n";
}

TEST_F(ExportQueueStabilizationTest, TwoExportsOfOneFileWithDifferentLocksEachDrawTheirOwn) {
    showTaskList();
    ASSERT_NO_FATAL_FAILURE(openShaken());
    ASSERT_NO_FATAL_FAILURE(setDirectionLock(true));
    const QString lockedAlone = exportAlone("alone_locked");
    ASSERT_NO_FATAL_FAILURE(setDirectionLock(false));
    const QString unlockedAlone = exportAlone("alone_unlocked");
    {
        // The clip must tell the two apart.
        const auto locked = frames(lockedAlone);
        const auto unlocked = frames(unlockedAlone);
        ASSERT_EQ(locked.size(), unlocked.size());
        ASSERT_FALSE(locked.empty());
        EXPECT_LT(PictureCompare::Psnr(locked.back(), unlocked.back(), 3), 30.0);
    }

    studio::WorkspaceSettings::instance()->setMaxExporterThread(2);
    ExportGate gate;
    const QString locked = out_ + "/locked.mp4";
    const QString unlocked = out_ + "/unlocked.mp4";
    // The locked export waits at its fifth frame while the unlocked one starts and ends.
    gate.HoldAt(locked, 4);
    ASSERT_NO_FATAL_FAILURE(setDirectionLock(true));
    ASSERT_EQ(queueExport("locked"), locked);
    ASSERT_TRUE(gate.WaitHeld(locked)) << statusOf(locked).toStdString();
    ASSERT_NO_FATAL_FAILURE(setDirectionLock(false));
    ASSERT_EQ(queueExport("unlocked"), unlocked);
    ASSERT_TRUE(waitFinished({unlocked})) << statusOf(unlocked).toStdString();
    gate.Open();
    ASSERT_TRUE(waitFinished({locked})) << statusOf(locked).toStdString();
    std::cout << "[ export   ] locked: " << lowestAgreement(locked, lockedAlone)
              << " dB, unlocked: " << lowestAgreement(unlocked, unlockedAlone) << " dB at the least\n";
}

}  // namespace
}  // namespace vel_testing
