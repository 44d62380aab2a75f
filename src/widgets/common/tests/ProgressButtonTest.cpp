// Export progress button: its "current/total" text and the translucent black fill.
#include <gtest/gtest.h>

#include "WidgetTestSupport.h"
#include "widgets/common/ProgressButton.h"

using studio::ProgressButton;

TEST(ProgressButton, ShowsCountsAndFillsTheFinishedShareInTranslucentBlack) {
    ProgressButton button(0, 0);
    // A see-through button face, so the grab shows the fill that the face would cover.
    button.setStyleSheet(QStringLiteral("QPushButton{background:transparent;border:none;}"));
    EXPECT_EQ(button.size(), QSize(64, 20));
    EXPECT_EQ(button.text(), QStringLiteral("0/0"));
    ASSERT_TRUE(vel_testing::showAndWait(&button));

    const QColor fill(0, 0, 0, 128);
    const QColor clear(0, 0, 0, 0);
    // The probes sit in pixel row 1, near the top edge; the fill is also checked near the bottom,
    // in row 18 of rows 0 to 19.
    const auto alphaAt = [](const QImage& image, int x) { return image.pixelColor(x, 1).alpha(); };

    // A total of zero has no share to draw: the text still shows the counts, but the probed
    // columns stay fully transparent.
    button.setProgress(3, 0);
    EXPECT_EQ(button.text(), QStringLiteral("3/0"));
    QImage image = vel_testing::grabImage(&button);
    for (int x : {0, 20, 40, 63}) {
        EXPECT_EQ(alphaAt(image, x), 0) << "x " << x;
    }

    // Half of the 64 pixel width is 32, so columns 0 to 31 are filled and 32 is the first clear
    // one; 31 and 32 probe both sides of the edge.
    button.setProgress(5, 10);
    EXPECT_EQ(button.text(), QStringLiteral("5/10"));
    image = vel_testing::grabImage(&button);
    for (int x : {0, 16, 31}) {
        EXPECT_TRUE(vel_testing::near(image.pixelColor(x, 1), fill, 1)) << "x " << x;
        EXPECT_TRUE(vel_testing::near(image.pixelColor(x, 18), fill, 1)) << "x " << x;
    }
    for (int x : {32, 48, 63}) {
        EXPECT_EQ(alphaAt(image, x), clear.alpha()) << "x " << x;
    }
}
