// The player's switcher, tool bar and resizer: player modes, projection, bullet-time pose,
// time codes, aspect ratios and menu placement.
#include <gtest/gtest.h>

#include <QAction>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include "ModalBoxResponder.h"
#include "ProjectFootage.h"
#include "WorkspaceTestSupport.h"
#include "extra_info/serializer/metadata_keys.h"
#include "utilities/WorkspaceSettings.h"
#include "utilities/metadata_cache.h"
#include "widgets/common/CustomButton.h"
#include "widgets/dialogs/CustomRatioDialog.h"
#include "widgets/player/PlayerCanvas.h"
#include "widgets/player/PlayerResizer.h"
#include "widgets/player/PlayerSwitcher.h"
#include "widgets/player/PlayerToolBar.h"
#include "widgets/player/PlayerWidget.h"

namespace {

using studio::PlayerSwitcher;
using studio::PlayerToolBar;
using studio::PlayerWidget;
using vel_testing::App;
using vel_testing::Footage;
using vel_testing::KeepGrab;
using vel_testing::MakeCurrent;
using vel_testing::TestWindow;
using vel_testing::WaitFor;

// A 180-degree 3D clip of the KITE camera.
QString KiteClip() {
    // The clip is made on the first call and its path kept, so later calls in the same run reuse
    // the file.
    static QString path;
    if (path.isEmpty()) {
        vel_testing::FootageConfig config = vel_testing::TinyClip("Velmora KITE", 30);
        config.extraMetadata[extra_info::metadata_key::kKiteStatusMode] = extra_info::MetadataValue(int32_t(1));
        path = QString::fromStdString(vel_testing::MakeClip(config, "kite").front());
    }
    return path;
}

// Returns the first match or null. Tests that trigger the result at once rely on the entry being
// there.
QAction* ActionWithData(QMenu* menu, int data) {
    for (QAction* action : menu->actions()) {
        if (action->data().toInt() == data) return action;
    }
    return nullptr;
}

// Gives each test its own window and player. The previewer mode and the current file live in the
// application object and outlast a test, so SetUp and TearDown put them back.
class PlayerControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The window is the parent and deletes the player, so the plain pointer needs no cleanup.
        player = new PlayerWidget(&window);
        player->setGeometry(0, 0, 900, 600);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        App()->setPreviewerMode(0);
    }
    void TearDown() override {
        MakeCurrent(QString());
        App()->setPreviewerMode(0);
    }
    void open(const QString& path) {
        // The spy exists before the file is opened, so a signal sent during the call is counted
        // too.
        QSignalSpy prepared(player->canvas(), &studio::PlayerCanvas::playerPrepareFinished);
        player->onPreviewFile(path);
        // A failed ASSERT leaves just this helper, not the test that called it.
        ASSERT_TRUE(WaitFor([&] { return prepared.count() == 1; }));
    }
    PlayerSwitcher* switcher() { return player->switcher(); }
    PlayerToolBar* toolBar() { return player->toolBar(); }

    TestWindow window;
    PlayerWidget* player = nullptr;
};

// Uses bare widgets without a player: the resizer fixes the target's minimum and maximum width to
// its height times the ratio.
TEST(PlayerResizerTest, KeepsTheTargetAtTheRatiosWidth) {
    QWidget parent;
    parent.resize(1600, 900);
    auto* target = new QWidget(&parent);
    studio::PlayerResizer resizer;
    resizer.setTarget(target);
    target->installEventFilter(&resizer);
    target->resize(300, 200);
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    // 0:0 blocks resizes without changing the width.
    EXPECT_EQ(target->width(), 300);
    struct Case {
        PanoAspectRatio ratio;
        int height, width;
    };
    // The widths are height times ratio: 720 * 9 / 16 = 405, 721 * 2 / 1 = 1442 and 100 * 235 /
    // 100 = 235.
    for (const Case& c : {Case{{9, 16}, 720, 405}, Case{{2, 1}, 721, 1442}, Case{{235, 100}, 100, 235}}) {
        // The height is set first, since the size passed to setAspectRatio supplies it.
        target->resize(target->width(), c.height);
        resizer.setAspectRatio(c.ratio, target->size());
        EXPECT_EQ(target->minimumWidth(), c.width);
        EXPECT_EQ(target->maximumWidth(), c.width);
    }
    // The same ratio again changes nothing, even for another height; the filter follows heights.
    resizer.setAspectRatio({235, 100}, QSize(10, 400));
    // Had the height of 400 been used, the width would be 940.
    EXPECT_EQ(target->maximumWidth(), 235);
    target->resize(target->width(), 300);
    // No call to setAspectRatio here: the event filter alone sees the new height and gives 300 *
    // 235 / 100 = 705.
    EXPECT_EQ(target->maximumWidth(), 705);
}

// Follows one click on the capture button through the switcher, the tool bar, the resizer and the
// canvas, and then the way back to pano mode.
TEST_F(PlayerControlsTest, CaptureModeOnAPanoramicVideoSizesToTheProjectAndSeeksToTheTrimStart) {
    const QString path = Footage("video");
    auto project = MakeCurrent(path);
    // 9:16 differs from the 2:1 of pano mode, so both the ratio9 icon and the canvas width below
    // show that the project's ratio was taken.
    project->timeline().setAspectRatio(9, 16);
    project->timeline().setTrimStart(500);
    player->setControlsEnabled(true, path);
    open(path);
    // The layout gives the canvas a height of 720.
    player->resize(player->width(), player->height() - player->canvas()->height() + 720);
    // The two strips keep their heights, so the player's height less the canvas's plus 720 leaves
    // 720 for the canvas. The layout may settle later, hence the wait.
    ASSERT_TRUE(WaitFor([&] { return player->canvas()->height() == 720; }));
    // Both spies are set before the click, which runs the whole mode change before it returns.
    QSignalSpy modes(player, &PlayerWidget::previewerModeChanged);
    QSignalSpy seeked(player->canvas(), &studio::PlayerCanvas::playerSeekCompleted);
    switcher()->captureModeButton()->click();
    EXPECT_EQ(App()->previewerMode(), 1);
    EXPECT_EQ(modes.count(), 1);
    EXPECT_TRUE(toolBar()->keyFrameButton()->isEnabled());
    EXPECT_TRUE(toolBar()->aspectRatioButton()->isVisibleTo(toolBar()));
    EXPECT_EQ(toolBar()->aspectRatioButton()->iconBasePath(), ":/player/ratio9");
    EXPECT_FALSE(switcher()->projectionButton()->isVisibleTo(switcher()));
    // 720 * 9 / 16 = 405.
    EXPECT_EQ(player->canvas()->maximumWidth(), 405);
    // The mode change pauses a running player before it seeks.
    EXPECT_FALSE(player->canvas()->isPlaying());
    ASSERT_TRUE(WaitFor([&] { return seeked.count() >= 1; }));
    // The seek goes to the trim start of 500 ms; landing within 40 ms of it is enough.
    EXPECT_NEAR(double(player->canvas()->currentTimeMs()), 500.0, 40.0);
    KeepGrab(&window, "player_capture_mode");

    // Leaving capture mode takes back what it changed: the key-frame button is disabled, the
    // canvas returns to 2:1 and the projection button shows again.
    switcher()->panoModeButton()->click();
    EXPECT_EQ(App()->previewerMode(), 0);
    EXPECT_FALSE(toolBar()->keyFrameButton()->isEnabled());
    EXPECT_EQ(player->resizer()->aspectRatio(), (PanoAspectRatio{2, 1}));
    EXPECT_TRUE(switcher()->projectionButton()->isVisibleTo(switcher()));
}

// Three kinds of file get the same message, and neither the signal nor the application's mode may
// change for them.
TEST_F(PlayerControlsTest, CaptureModeRefusesStillsBulletTimeAnd180DegreeFiles) {
    for (const QString& path : {Footage("photo"), Footage("bullet"), KiteClip()}) {
        SCOPED_TRACE(path.toStdString());
        MakeCurrent(path);
        QSignalSpy modes(switcher(), &PlayerSwitcher::previewerModeChanged);
        vel_testing::ModalBoxResponder responder;
        // Armed before the click so that it is ready when the message box opens.
        responder.arm("OK");
        switcher()->captureModeButton()->click();
        ASSERT_TRUE(responder.waitAnswered()) << responder.error().toStdString();
        EXPECT_EQ(responder.seen().text,
                  "Screen capture doesn't support images, bullet time videos and non panoramic videos");
        EXPECT_EQ(modes.count(), 0);
        EXPECT_EQ(App()->previewerMode(), 0);
    }
    // Without a file nothing happens at all, and a mode change without project settings neither.
    MakeCurrent(QString());
    // This spy watches the player and not the switcher, because the direct call below skips the
    // switcher and has to stop at the missing project.
    QSignalSpy modes(player, &PlayerWidget::previewerModeChanged);
    switcher()->captureModeButton()->click();
    player->onPreviewerModeChanged(1);
    EXPECT_EQ(modes.count(), 0);
    EXPECT_EQ(App()->previewerMode(), 0);
}

// Triggers the menu entries by their data and checks the stored setting, the signal and the
// button's icon for each.
TEST_F(PlayerControlsTest, TheProjectionMenuStoresAndEmitsTheMode) {
    QSignalSpy projections(switcher(), &PlayerSwitcher::projectionModeChanged);
    struct Case {
        int data, mode;
        const char* icon;
    };
    // An entry's data is not its mode: 3 gives mode 0, 1 gives 1, 4 gives 3 and 5 gives 4.
    for (const Case& c : {Case{3, 0, ":/player/fisheye"}, Case{1, 1, ":/player/asteroid"},
                          Case{4, 3, ":/player/perspective"}, Case{5, 4, ":/player/singlelen"}}) {
        ActionWithData(switcher()->projectionMenu(), c.data)->trigger();
        EXPECT_EQ(studio::WorkspaceSettings::instance()->lastPreviewPanoMode(), c.mode);
        // takeLast also removes the emission, so each round reads its own.
        EXPECT_EQ(projections.takeLast().at(0).toInt(), c.mode);
        EXPECT_EQ(switcher()->projectionButton()->iconBasePath(), c.icon);
    }
}

// First opens a bullet-time file without project settings, which shows the default pose, then with
// them, and at last turns the wheel over both fields.
TEST_F(PlayerControlsTest, BulletTimeShowsTheFixedPoseAndTheWheelMarksModified) {
    const QString path = Footage("bullet");
    // The false leaves the file without project settings.
    MakeCurrent(path, false);
    QSignalSpy fovs(switcher(), &PlayerSwitcher::fovChanged);
    QSignalSpy distances(switcher(), &PlayerSwitcher::distanceChanged);
    player->setControlsEnabled(true, path);
    QDoubleSpinBox* fov = switcher()->fovSpinBox();
    QDoubleSpinBox* distance = switcher()->distanceSpinBox();
    EXPECT_TRUE(fov->isVisibleTo(switcher()));
    EXPECT_TRUE(switcher()->distanceLabel()->isVisibleTo(switcher()));
    switcher()->updateForMetadata(studio::MetadataCache::instance()->resolveMetadata(path));
    EXPECT_FALSE(switcher()->projectionButton()->isVisibleTo(switcher()));
    EXPECT_EQ(switcher()->projectionButton()->iconBasePath(), ":/player/fisheye");
    EXPECT_DOUBLE_EQ(fov->value(), 59.71);
    EXPECT_DOUBLE_EQ(distance->value(), 0.81);
    // The spies have watched since before setControlsEnabled: it and updateForMetadata together
    // emit each value once, as the second call sets what is already there.
    EXPECT_EQ(fovs.count(), 1);
    EXPECT_EQ(distances.count(), 1);

    // With project settings the pose comes from "point0".
    auto project = MakeCurrent(path);
    auto point0 = project->timeline().recording().keyframe("point0");
    ASSERT_NE(point0.keyFrame(), nullptr);
    point0.keyFrame()->info.fov = 1.5f;
    point0.keyFrame()->info.distance = 0.5f;
    // Hands the edited key frame back to the recording; the player then reads it through
    // setControlsEnabled.
    project->timeline().recording().updateKeyframe(point0);
    player->setControlsEnabled(true, path);
    // 1.5 radians are 1.5 * 180 / pi = 85.94 degrees at two decimals.
    EXPECT_DOUBLE_EQ(fov->value(), 85.94);
    EXPECT_DOUBLE_EQ(distance->value(), 0.5);

    // Sends one wheel notch, an angle of 120, straight to the widget. sendEvent returns after it
    // is handled, so the checks can follow at once.
    auto wheel = [&](QWidget* spin) {
        QWheelEvent event(QPointF(5, 5), spin->mapToGlobal(QPoint(5, 5)), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(spin, &event);
    };
    // One notch adds 0.01 to the distance, and the new value must reach "point0" as well.
    distance->setValue(0.81);
    wheel(distance);
    EXPECT_DOUBLE_EQ(distance->value(), 0.82);
    EXPECT_FLOAT_EQ(project->timeline().recording().keyframe("point0").keyFrame()->info.distance, 0.82f);
    // At 179 the field does not go higher, so the notch leaves the value alone. The window is
    // still marked once, which ties the mark to the wheel and not to a changed value. The count is
    // taken after setValue to leave that call out.
    fov->setValue(179.0);
    const int marks = window.modifiedMarks;
    wheel(fov);
    EXPECT_DOUBLE_EQ(fov->value(), 179.0);
    EXPECT_EQ(window.modifiedMarks, marks + 1);
    KeepGrab(switcher(), "switcher_bullet_time");

    // Disabling hides the pose fields even though the file is still a bullet-time one.
    player->setControlsEnabled(false, path);
    EXPECT_FALSE(fov->isVisibleTo(switcher()));
    EXPECT_FALSE(switcher()->captureModeButton()->isEnabled());
}

TEST(PlayerToolBarTimeTest, TimeCodesAreTimesOfDay) {
    // 3725 whole seconds are 1 h, 2 min and 5 s; the remaining 999 ms are dropped, not rounded up.
    EXPECT_EQ(PlayerToolBar::timeOfDay(3725999), "01:02:05");
    EXPECT_EQ(PlayerToolBar::timeOfDay(0), "00:00:00");
    // One second before midnight.
    EXPECT_EQ(PlayerToolBar::timeOfDay(-1000), "23:59:59");
    // A full day falls away and 61 s remain.
    EXPECT_EQ(PlayerToolBar::timeOfDay(86400000 + 61000), "00:01:01");
}

// Checks a choice without a file, a choice with a project, the same choice repeated, and the icon
// for ratios set from outside the menu.
TEST_F(PlayerControlsTest, TheAspectMenuWritesTheProjectAndMarksModified) {
    QSignalSpy ratios(toolBar(), &PlayerToolBar::aspectRatioChanged);
    // Without a file the tool bar follows the choice and stores nothing.
    MakeCurrent(QString());
    ActionWithData(toolBar()->aspectRatioMenu(), 1)->trigger();
    EXPECT_EQ(toolBar()->aspectRatio(), (PanoAspectRatio{1, 1}));
    EXPECT_EQ(ratios.count(), 1);

    auto project = MakeCurrent(Footage("video"));
    // Taken after the choice without a file, which is therefore not in the count.
    const int marks = window.modifiedMarks;
    ActionWithData(toolBar()->aspectRatioMenu(), 235)->trigger();
    EXPECT_EQ(project->timeline().aspectWidth(), 235);
    EXPECT_EQ(project->timeline().aspectHeight(), 100);
    EXPECT_EQ(toolBar()->aspectRatioButton()->iconBasePath(), ":/player/ratio235");
    ActionWithData(toolBar()->aspectRatioMenu(), 235)->trigger();  // the current one again
    // Two choices give two marks, although the second changed nothing in the project.
    EXPECT_EQ(window.modifiedMarks, marks + 2);
    // One emission came without a file and two with the project.
    ASSERT_EQ(ratios.count(), 3);
    EXPECT_EQ(ratios.at(2).at(0).value<PanoAspectRatio>(), (PanoAspectRatio{235, 100}));

    // The same shape as 16:9 but not the same sides, so no fixed entry matches.
    project->timeline().setAspectRatio(32, 18);
    toolBar()->updateAspectRatioIcon();
    EXPECT_EQ(toolBar()->aspectRatioButton()->iconBasePath(), ":/player/custom_ratio");
    project->timeline().setAspectRatio(16, 9);
    toolBar()->updateAspectRatioIcon();
    EXPECT_EQ(toolBar()->aspectRatioButton()->iconBasePath(), ":/player/ratio16");
}

// Answers the custom-ratio dialog once it shows: fills in the sides and clicks OK, or cancels.
class RatioDialogAnswer : public QObject {
public:
    // The dialog is created inside the tool bar's slot, so the test has no pointer to it. A filter
    // on the whole application catches it as it shows. The object must exist before the entry is
    // triggered, because the dialog's exec() blocks until it is answered.
    RatioDialogAnswer(const QString& width, const QString& height, bool accept)
        : width_(width), height_(height), accept_(accept) {
        qApp->installEventFilter(this);
    }
    ~RatioDialogAnswer() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* dialog = qobject_cast<studio::CustomRatioDialog*>(watched);
        // The flag lets the answer be given once, even if the dialog reports Show again.
        if (dialog && event->type() == QEvent::Show && !answered) {
            answered = true;
            // Deferred to the event loop, so the click comes when the dialog is fully shown and
            // exec() is running. With the dialog as context the call is dropped if the dialog is
            // gone by then.
            QTimer::singleShot(0, dialog, [this, dialog] {
                QList<QLineEdit*> edits = dialog->findChildren<QLineEdit*>();
                // Relies on the width field being the dialog's first line edit and the height
                // field its second.
                edits.at(0)->setText(width_);
                edits.at(1)->setText(height_);
                dialog->findChild<QPushButton*>(accept_ ? "aspectRatioDialogOk" : "aspectRatioDialogCancel")->click();
            });
        }
        // Events are just watched and go on to their receivers.
        return false;
    }
    bool answered = false;

private:
    QString width_, height_;
    bool accept_;
};

// Cancels the dialog first and accepts it afterwards, so the one emission at the end must come
// from the accepted round.
TEST_F(PlayerControlsTest, TheCustomEntryTakesTheDialogsRatioOnlyWhenAccepted) {
    auto project = MakeCurrent(Footage("video"));
    QAction* custom = ActionWithData(toolBar()->aspectRatioMenu(), 0);
    ASSERT_NE(custom, nullptr);
    // The custom entry follows the five fixed ones.
    EXPECT_EQ(toolBar()->aspectRatioMenu()->actions().indexOf(custom), 5);
    EXPECT_FALSE(custom->text().isEmpty());
    QSignalSpy ratios(toolBar(), &PlayerToolBar::aspectRatioChanged);
    {
        // The sides are typed in before the cancel, so a ratio taken in spite of it would show in
        // the project.
        RatioDialogAnswer answer("1000", "1000", false);
        custom->trigger();
        EXPECT_TRUE(answer.answered);
    }
    EXPECT_EQ(ratios.count(), 0);
    // Still the width the project had before the dialog.
    EXPECT_EQ(project->timeline().aspectWidth(), 16);
    {
        RatioDialogAnswer answer("1920", "1080", true);
        custom->trigger();
        EXPECT_TRUE(answer.answered);
    }
    ASSERT_EQ(ratios.count(), 1);
    // The sides are stored as typed and not reduced to 16:9, which is also why the icon is the
    // custom one.
    EXPECT_EQ(ratios.at(0).at(0).value<PanoAspectRatio>(), (PanoAspectRatio{1920, 1080}));
    EXPECT_EQ(project->timeline().aspectWidth(), 1920);
    EXPECT_EQ(project->timeline().aspectHeight(), 1080);
    EXPECT_EQ(toolBar()->aspectRatioButton()->iconBasePath(), ":/player/custom_ratio");
}

// Opens both menus below their buttons, as a button's menu would open, and expects the tool bar's
// event filter to have moved them. The window is not in full screen, where the filter leaves menus
// alone.
TEST_F(PlayerControlsTest, MenusOpenCentredAboveTheirButtons) {
    // A bullet-time file, because setControlsEnabled shows the ratio button just for those. The
    // volume button is disabled for it but still visible, and popup() does not need it enabled.
    const QString path = Footage("bullet");
    MakeCurrent(path);
    toolBar()->setControlsEnabled(true, path);
    ASSERT_TRUE(toolBar()->aspectRatioButton()->isVisible());
    ASSERT_TRUE(toolBar()->volumeButton()->isVisible());
    for (studio::CustomButton* button : {toolBar()->aspectRatioButton(), toolBar()->volumeButton()}) {
        QMenu* menu = button->menu();
        const QPoint below = button->mapToGlobal(QPoint(0, button->height()));
        menu->popup(below);
        ASSERT_TRUE(WaitFor([&] { return menu->isVisible(); }));
        const QRect buttonRect(button->mapToGlobal(QPoint(0, 0)), button->size());
        // QRect's bottom() is the last row inside the rectangle, so one more is the button's top.
        EXPECT_EQ(menu->geometry().bottom() + 1, buttonRect.top());
        // Halving odd widths in whole pixels can put the centres one pixel apart.
        EXPECT_LE(std::abs(menu->geometry().center().x() - buttonRect.center().x()), 1);
        menu->close();
    }
}

}  // namespace
