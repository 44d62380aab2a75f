// Toast: nothing for an empty text or a too short time; otherwise centred, faded in to 0.8,
// faded out when its time is up and deleted, in that order.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QScreen>

#include "WidgetTestSupport.h"
#include "widgets/common/ToastWidget.h"

using studio::ToastWidget;
using vel_testing::PumpUntil;

namespace {

// Where the toast's top-left corner goes, from the metrics of its own font.
QPoint centredOver(const QWidget& anchor, const ToastWidget& toast, const QString& text) {
    const QFontMetrics metrics(toast.font());
    const int width = metrics.horizontalAdvance(text);
    return anchor.pos() + QPoint((anchor.width() - width) / 2, (anchor.height() - metrics.height()) / 2);
}

}  // namespace

TEST(ToastWidget, ShowsNothingForAnEmptyTextOrLessThan100Ms) {
    QWidget anchor;
    anchor.setGeometry(100, 100, 300, 200);
    ASSERT_TRUE(vel_testing::showAndWait(&anchor));
    const std::pair<QString, int> cases[] = {{QString(), 2000}, {QStringLiteral("Saved"), 99}};
    for (const auto& c : cases) {
        QPointer<ToastWidget> toast = new ToastWidget(&anchor);
        toast->showMessage(c.first, c.second);
        QApplication::processEvents();
        ASSERT_TRUE(toast);
        EXPECT_FALSE(toast->isVisible()) << c.first.toStdString() << " " << c.second;
        EXPECT_EQ(toast->windowOpacity(), 0.0);
        delete toast;
    }
}

TEST(ToastWidget, FadesInStaysFadesOutAndDeletesItselfInThatOrder) {
    QWidget anchor;
    anchor.setGeometry(150, 120, 420, 260);
    ASSERT_TRUE(vel_testing::showAndWait(&anchor));

    QStringList steps;
    QPointer<ToastWidget> toast = new ToastWidget(&anchor);
    QObject::connect(toast.data(), &QObject::destroyed, [&steps] { steps << "destroyed"; });
    const QString text = QStringLiteral("Snapshot saved to the pictures folder");
    EXPECT_EQ(toast->windowOpacity(), 0.0);

    // The fade-out's start is read from the display timer as it fires, not sampled: a busy machine
    // may run the whole 100 ms fade between two looks.
    auto* display = toast->findChild<QTimer*>();
    ASSERT_TRUE(display);
    qint64 fadingAtMs = -1;
    QElapsedTimer shown;
    QObject::connect(display, &QTimer::timeout, [&] {
        steps << "fading out";
        fadingAtMs = shown.elapsed();
    });
    shown.start();
    toast->showMessage(text, 2000);
    ASSERT_TRUE(toast->isVisible());
    steps << "shown";
    EXPECT_EQ(toast->pos(), centredOver(anchor, *toast, text));
    EXPECT_GE(toast->minimumWidth(), QFontMetrics(toast->font()).horizontalAdvance(text));

    double highest = 0.0;
    ASSERT_TRUE(PumpUntil(
        [&] {
            highest = qMax(highest, toast->windowOpacity());
            return qFuzzyCompare(toast->windowOpacity(), 0.8);
        },
        5000));
    steps << "faded in";
    EXPECT_LE(highest, 0.8 + 1e-9);

    // A dark grey box with the text in white.
    ASSERT_TRUE(toast);
    const QImage image = vel_testing::grabImage(toast);
    EXPECT_TRUE(vel_testing::near(image.pixelColor(3, image.height() / 2), QColor(47, 47, 47), 2));
    int white = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            white += image.pixelColor(x, y).lightness() > 200;
        }
    }
    EXPECT_GT(white, 10);

    // It stays at 0.8 until its time is up, then fades: the display timer may fire up to 5 % early.
    ASSERT_TRUE(PumpUntil([&] { return toast.isNull(); }, 10000));
    EXPECT_GE(fadingAtMs, 1900);

    EXPECT_EQ(steps, QStringList({"shown", "faded in", "fading out", "destroyed"}));
}

TEST(ToastWidget, WithoutAnAnchorCentresOnThePrimaryScreen) {
    QPointer<ToastWidget> toast = new ToastWidget(nullptr);
    const QString text = QStringLiteral("Snapshot failed");
    toast->showMessage(text, 2000);
    ASSERT_TRUE(toast->isVisible());
    const QFontMetrics metrics(toast->font());
    const QPoint expected = QGuiApplication::primaryScreen()->geometry().center() -
                            QPoint(metrics.horizontalAdvance(text) / 2, metrics.height() / 2);
    EXPECT_EQ(toast->pos(), expected);
    delete toast;
}
