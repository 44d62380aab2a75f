// Busy indicator: a frameless, window-modal dialog whose animation runs from construction
// and goes with it.
#include <gtest/gtest.h>

#include <QLabel>
#include <QMovie>
#include <QPointer>
#include <QSet>

#include "WidgetTestSupport.h"
#include "widgets/common/LoadingWidget.h"

using studio::LoadingWidget;

TEST(LoadingWidget, PlaysItsAnimationFromConstructionUntilDeleted) {
    // On the heap because the test deletes the dialog itself and then looks at what went with it.
    auto* widget = new LoadingWidget();
    EXPECT_TRUE(widget->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(widget->windowModality(), Qt::WindowModal);

    // A QPointer turns null when its object is destroyed, so it can still be asked after the
    // dialog is gone.
    QPointer<QMovie> movie = widget->findChild<QMovie*>();
    ASSERT_TRUE(movie);
    EXPECT_EQ(movie->fileName(), QStringLiteral(":/base/loading"));
    EXPECT_TRUE(movie->isValid());
    EXPECT_EQ(movie->state(), QMovie::Running);
    auto* label = widget->findChild<QLabel*>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->movie(), movie.data());

    // The label shows the animation's frames: red ones, then blue ones (a 3-3-2 palette blue).
    ASSERT_TRUE(vel_testing::showAndWait(widget));
    // A set, so a colour seen in many grabs counts once; a size of 2 means both frames came up, in
    // whichever order.
    QSet<QString> seen;
    ASSERT_TRUE(vel_testing::PumpUntil(
        [&] {
            const QImage image = vel_testing::grabImage(label);
            const QColor centre = image.pixelColor(image.width() / 2, image.height() / 2);
            if (centre.red() > 200 && centre.green() < 60 && centre.blue() < 60) {
                seen << "red";
            } else if (centre.blue() > 150 && centre.red() < 60 && centre.green() < 60) {
                seen << "blue";
            }
            return seen.size() == 2;
        },
        10000));
    // Both colours have been seen by now, so this shows that the movie goes on playing after
    // showing its frames.
    EXPECT_EQ(movie->state(), QMovie::Running);

    delete widget;
    EXPECT_TRUE(movie.isNull());
}
