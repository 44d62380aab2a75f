// Application style proxy and the QML view's screen position.
#include <gtest/gtest.h>

#include <QStyleFactory>
#include <QVariant>
#include <memory>

#include "WidgetTestSupport.h"
#include "widgets/common/CustomStyleProxy.h"
#include "widgets/common/QmlView.h"

using studio::CustomStyleProxy;
using studio::QmlView;

TEST(CustomStyleProxy, SmallIconsAre20AndEveryOtherMetricIsTheBaseStyles) {
    // Pins the number behind the metric's name, so that a shifted enum shows up here and not as a
    // puzzling failure in the loop below.
    EXPECT_EQ(int(QStyle::PM_SmallIconSize), 65);
    const QStringList styles = QStyleFactory::keys();
    ASSERT_FALSE(styles.isEmpty());
    for (const QString& name : styles) {
        SCOPED_TRACE(name.toStdString());
        CustomStyleProxy proxy(QStyleFactory::create(name));
        // The comparison needs a second instance outside the proxy, because a style held by a
        // proxy sends its own metric queries through it and no longer gives its plain values.
        std::unique_ptr<QStyle> plain(QStyleFactory::create(name));
        const int plainSmallIcon = plain->pixelMetric(QStyle::PM_SmallIconSize);
        // Were the plain value already 20, the check below would pass without the proxy doing
        // anything.
        ASSERT_NE(plainSmallIcon, 20);
        EXPECT_EQ(proxy.pixelMetric(QStyle::PM_SmallIconSize), 20);
        for (int m = 0; m <= int(QStyle::PM_TitleBarButtonSize); ++m) {
            if (m == int(QStyle::PM_SmallIconSize)) {
                continue;
            }
            const auto metric = QStyle::PixelMetric(m);
            const int mine = proxy.pixelMetric(metric);
            const int theirs = plain->pixelMetric(metric);
            // A base style that derives a metric from the small icon size asks the proxy for it.
            if (mine != theirs) {
                // With a plain small icon of 16, a derived metric may read 16 here and 20 through
                // the proxy; a difference between other numbers fails.
                EXPECT_EQ(theirs, plainSmallIcon) << "metric " << m;
                EXPECT_EQ(mine, 20) << "metric " << m;
            }
        }
    }
}

TEST(QmlView, PosFollowsTheViewsScreenPosition) {
    QWidget window;
    // Without a frame the window's position is also that of its contents, so the view is expected
    // at (120 + 30, 90 + 40) = (150, 130).
    window.setWindowFlags(Qt::FramelessWindowHint);
    window.setGeometry(120, 90, 300, 200);
    auto* view = new QWidget(&window);
    view->setGeometry(30, 40, 100, 80);
    auto* qmlView = new QmlView(view);
    EXPECT_EQ(qmlView->parent(), view);
    ASSERT_TRUE(vel_testing::showAndWait(&window));

    // A window manager may carry out a move some time after the request, so the tests wait until
    // Qt reports the new place before they read the property.
    const auto settledAt = [&](const QPoint& expected) {
        return vel_testing::PumpUntil([&] { return view->mapToGlobal(QPoint()) == expected; }, 5000);
    };
    ASSERT_TRUE(settledAt(QPoint(150, 130)));
    EXPECT_EQ(qmlView->property("pos").toPoint(), QPoint(150, 130));

    window.move(400, 300);
    ASSERT_TRUE(settledAt(QPoint(430, 340)));
    EXPECT_EQ(qmlView->property("pos").toPoint(), QPoint(430, 340));

    // Moving a child inside its window takes effect at once, so there is no wait: (400 + 10, 300 +
    // 5) = (410, 305).
    view->move(10, 5);
    EXPECT_EQ(qmlView->property("pos").toPoint(), QPoint(410, 305));
}
