// Picture button: which of its four pictures it draws through its life, and what still clicks.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "WidgetTestSupport.h"
#include "widgets/common/CustomButton.h"

using studio::CustomButton;
using vel_testing::grabImage;

namespace {

// The four pictures are told apart by colour alone, so these values must match the pictures under
// :/test/button.
const QColor kNormal(255, 0, 0);
const QColor kPressed(0, 255, 0);
const QColor kHover(0, 0, 255);
const QColor kDisabled(255, 255, 0);

// The picture fills the whole button: centre and both corners show it.
::testing::AssertionResult shows(CustomButton& button, const QColor& expected) {
    const QImage image = grabImage(&button);
    // A 24 x 20 button is probed at (12, 10), (0, 0) and (23, 19); a picture drawn unscaled or off
    // its place would miss at least one of the corners.
    const QPoint probes[] = {{image.width() / 2, image.height() / 2}, {0, 0}, {image.width() - 1, image.height() - 1}};
    for (const QPoint& p : probes) {
        const QColor got = image.pixelColor(p);
        if (!vel_testing::near(got, expected, 2)) {
            return ::testing::AssertionFailure()
                   << "at (" << p.x() << "," << p.y() << ") got " << got.name(QColor::HexArgb).toStdString()
                   << ", wanted " << expected.name(QColor::HexArgb).toStdString();
        }
    }
    return ::testing::AssertionSuccess();
}

// Handed straight to the widget and handled before the call returns, so the tests need neither a
// real pointer movement nor a wait.
void sendEnter(QWidget& w) {
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(&w, &enter);
}

void sendLeave(QWidget& w) {
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&w, &leave);
}

struct CustomButtonTest : ::testing::Test {
    CustomButtonTest() : button(QStringLiteral("Snapshot"), QStringLiteral(":/test/button")) {
        // The real pointer is put out of the way first, since a window opening beneath it would
        // get an enter event of its own and upset the expected pictures.
        vel_testing::parkPointer();
        button.resize(24, 20);
        button.move(40, 40);
    }
    CustomButton button;
};

}  // namespace

// The picture and QWidget's enabled flag are separate until setDisabled is first called: a new
// button is enabled and clickable, yet draws the disabled picture through hover, press and
// release.
TEST_F(CustomButtonTest, ShowsItsDisabledPictureUntilEnabledYetClicksReachClicked) {
    ASSERT_TRUE(vel_testing::showAndWait(&button));
    EXPECT_TRUE(button.isEnabled());
    EXPECT_EQ(button.toolTip(), QStringLiteral("Snapshot"));
    EXPECT_EQ(button.cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(shows(button, kDisabled));

    sendEnter(button);
    EXPECT_TRUE(shows(button, kDisabled));

    QSignalSpy clicked(&button, &QPushButton::clicked);
    QTest::mousePress(&button, Qt::LeftButton);
    EXPECT_TRUE(shows(button, kDisabled));
    QTest::mouseRelease(&button, Qt::LeftButton);
    EXPECT_TRUE(shows(button, kDisabled));
    EXPECT_EQ(clicked.count(), 1);
}

// One button goes through all its looks in sequence, so each step starts from the state the
// previous one left; a step moved elsewhere may need its own enter or release.
TEST_F(CustomButtonTest, FollowsHoverPressAndReleaseOnceEnabled) {
    ASSERT_TRUE(vel_testing::showAndWait(&button));
    button.setDisabled(false);
    EXPECT_TRUE(shows(button, kNormal));

    // Entering changes the picture of the next repaint (the grab paints anew).
    sendEnter(button);
    EXPECT_TRUE(shows(button, kHover));

    QSignalSpy clicked(&button, &QPushButton::clicked);
    QTest::mousePress(&button, Qt::LeftButton);
    EXPECT_TRUE(shows(button, kPressed));
    QTest::mouseRelease(&button, Qt::LeftButton);
    // The release leads to the normal picture and not back to the hover one, although no leave
    // event has been sent since the enter above.
    EXPECT_TRUE(shows(button, kNormal));
    EXPECT_EQ(clicked.count(), 1);

    // A release outside the button still ends the pressed look, without a click.
    QTest::mousePress(&button, Qt::LeftButton);
    EXPECT_TRUE(shows(button, kPressed));
    // The point lies outside the button's rectangle, so QPushButton emits no clicked signal and
    // the count stays at 1.
    QTest::mouseRelease(&button, Qt::LeftButton, Qt::NoModifier, QPoint(-20, -20));
    EXPECT_TRUE(shows(button, kNormal));
    EXPECT_EQ(clicked.count(), 1);

    // Another button's release changes nothing; a right press does not press it either.
    QTest::mousePress(&button, Qt::LeftButton);
    // The left button still counts as held here, so the pressed picture has to survive until the
    // left release that follows.
    QTest::mouseRelease(&button, Qt::RightButton);
    EXPECT_TRUE(shows(button, kPressed));
    QTest::mouseRelease(&button, Qt::LeftButton);
    EXPECT_TRUE(shows(button, kNormal));
    QTest::mousePress(&button, Qt::RightButton);
    EXPECT_TRUE(shows(button, kNormal));
    QTest::mouseRelease(&button, Qt::RightButton);

    sendEnter(button);
    sendLeave(button);
    EXPECT_TRUE(shows(button, kNormal));

    button.setDisabled(true);
    EXPECT_FALSE(button.isEnabled());
    EXPECT_TRUE(shows(button, kDisabled));
    // After setDisabled(true), hovering must not bring back the hover picture, just as before the
    // button was first enabled.
    sendEnter(button);
    EXPECT_TRUE(shows(button, kDisabled));
}

// An empty path and a path to no resource must behave alike, in the disabled and the enabled
// state: the button shows but paints nothing at all.
TEST(CustomButton, DrawsNothingForAnEmptyOrMissingPicture) {
    for (const QString& path : {QString(), QStringLiteral(":/test/nothing-here")}) {
        SCOPED_TRACE(path.toStdString());
        CustomButton button(QString(), path);
        button.resize(24, 20);
        ASSERT_TRUE(vel_testing::showAndWait(&button));
        for (bool disabled : {true, false}) {
            button.setDisabled(disabled);
            const QImage image = grabImage(&button);
            int opaque = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    // Adds 1 for each pixel that is not fully transparent, so even a faint frame
                    // or background from the base class would make the sum differ from 0.
                    opaque += image.pixelColor(x, y).alpha() != 0;
                }
            }
            EXPECT_EQ(opaque, 0);
        }
    }
}
