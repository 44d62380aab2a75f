// Volume control: start value, slider and step changes, the mute toggle and the ends.
#include <gtest/gtest.h>

#include <QLabel>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include "MetaObjectDescription.h"
#include "QtTestEnvironment.h"
#include "widgets/common/CustomButton.h"
#include "widgets/player/VolumeControl.h"

using studio::CustomButton;
using studio::VolumeControl;

namespace {

::testing::Environment* const qtEnv = vel_testing::AddQtTestEnvironment("studio_player_widgets_tests");

// Each test gets its own visible control. Members are initialised in declaration order, so control
// has to stay first: the child pointers and the spy are taken from it. findChild gives null when
// the control has no such child, and the children belong to the control, not to the fixture.
struct VolumeControlTest : ::testing::Test {
    VolumeControlTest()
        : label(control.findChild<QLabel*>()),
          slider(control.findChild<QSlider*>()),
          mute(control.findChild<CustomButton*>()),
          adjusted(&control, &VolumeControl::adjustVolume) {
        control.setGeometry(60, 60, 40, 180);
        control.show();
        vel_testing::PumpUntil([this] { return control.isVisible(); }, 5000);
    }

    // Reads and empties the spy, so a result holds just the signals since the previous call. A
    // bare emitted() after setVolume throws away what the set-up sent, whether or not there was a
    // signal.
    QList<int> emitted() {
        QList<int> values;
        for (const QList<QVariant>& args : adjusted) {
            values << args.at(0).toInt();
        }
        adjusted.clear();
        return values;
    }

    VolumeControl control;
    QLabel* label;
    QSlider* slider;
    CustomButton* mute;
    QSignalSpy adjusted;
};

}  // namespace

TEST_F(VolumeControlTest, StartsAt40WithALayoutOfLabelSliderAndMuteButton) {
    // Stops the test here if a child is missing, before the pointers are used below.
    ASSERT_TRUE(label && slider && mute);
    EXPECT_EQ(control.volume(), 40);
    EXPECT_EQ(label->text(), QStringLiteral("40%"));
    EXPECT_EQ(slider->orientation(), Qt::Vertical);
    EXPECT_EQ(slider->minimum(), 0);
    EXPECT_EQ(slider->maximum(), 100);
    EXPECT_EQ(mute->toolTip(), QStringLiteral("volume"));
    EXPECT_EQ(mute->iconBasePath(), QStringLiteral(":/player/volume"));
    EXPECT_EQ(mute->size(), QSize(24, 24));
    EXPECT_LT(label->geometry().bottom(), slider->geometry().top());
    EXPECT_LT(slider->geometry().bottom(), mute->geometry().top());
}

TEST_F(VolumeControlTest, SliderShowsAPlainNumberAndStepsShowAPercentage) {
    slider->setFocus();
    // The key goes to the slider itself, so the change comes from the slider's side: 40 becomes 41
    // and the label has no percent sign.
    QTest::keyClick(slider, Qt::Key_Up);
    EXPECT_EQ(slider->value(), 41);
    EXPECT_EQ(label->text(), QStringLiteral("41"));
    EXPECT_EQ(emitted(), QList<int>({41}));

    control.volumeUp();
    EXPECT_EQ(label->text(), QStringLiteral("42%"));
    EXPECT_EQ(emitted(), QList<int>({42}));

    control.volumeDown();
    EXPECT_EQ(label->text(), QStringLiteral("41%"));
    EXPECT_EQ(emitted(), QList<int>({41}));
}

TEST_F(VolumeControlTest, MuteRemembersTheVolumeItMuted) {
    control.setVolume(55);
    emitted();
    QTest::mouseClick(mute, Qt::LeftButton);
    EXPECT_EQ(control.volume(), 0);
    EXPECT_EQ(emitted(), QList<int>({0}));
    EXPECT_EQ(mute->iconBasePath(), QStringLiteral(":/player/mute"));

    QTest::mouseClick(mute, Qt::LeftButton);
    EXPECT_EQ(control.volume(), 55);
    EXPECT_EQ(emitted(), QList<int>({55}));
    EXPECT_EQ(mute->iconBasePath(), QStringLiteral(":/player/volume"));

    // At 0 with nothing saved the toggle does nothing.
    control.setVolume(0);
    EXPECT_EQ(label->text(), QStringLiteral("0%"));
    EXPECT_EQ(mute->iconBasePath(), QStringLiteral(":/player/mute"));
    emitted();
    // The 55 from before must not come back: the volume stays 0 and no signal is sent.
    QTest::mouseClick(mute, Qt::LeftButton);
    EXPECT_EQ(control.volume(), 0);
    EXPECT_TRUE(emitted().isEmpty());
}

TEST_F(VolumeControlTest, StepsStopAtTheEndsWithoutSignals) {
    control.setVolume(100);
    emitted();
    // Already at 100, so the step has nothing to change; the emptied spy shows that no signal
    // repeats the value.
    control.volumeUp();
    EXPECT_EQ(control.volume(), 100);
    EXPECT_EQ(label->text(), QStringLiteral("100%"));
    EXPECT_TRUE(emitted().isEmpty());

    control.setVolume(0);
    emitted();
    control.volumeDown();
    EXPECT_EQ(control.volume(), 0);
    EXPECT_TRUE(emitted().isEmpty());
}

// Needs no fixture, because staticMetaObject belongs to the class and not to a widget. The whole
// list is compared, so an extra line fails as well as a missing one.
TEST(VolumeControlInterface, MetaObjectMatchesThePublishedTable) {
    EXPECT_EQ(vel_testing::DescribeMetaObject(VolumeControl::staticMetaObject),
              QStringList({"class studio::VolumeControl : QWidget", "signal adjustVolume(int vol)"}));
}
