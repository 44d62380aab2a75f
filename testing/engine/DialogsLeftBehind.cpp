#include "DialogsLeftBehind.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <memory>

// Qt's own way in for the mouse leaving a window (private API of Qt 5.15, exported).
extern void qtHandleLeave(QWindow* window) __asm__(
    "_ZN22QWindowSystemInterface16handleLeaveEventINS_19SynchronousDeliveryEEEvP7QWindow");

namespace vel_testing {
namespace {

QString describe(QWidget* dialog) {
    QString text = QString::fromLatin1(dialog->metaObject()->className()) + " \"" + dialog->windowTitle() + "\"";
    if (auto* box = qobject_cast<QMessageBox*>(dialog)) text += ": " + box->text();
    return text;
}

// Rejects every dialog shown while it lives, after noting it: a modal one would hold the loop.
class DialogCloser : public QObject {
public:
    DialogCloser() { qApp->installEventFilter(this); }
    ~DialogCloser() override { qApp->removeEventFilter(this); }
    QStringList seen;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (dialog && event->type() == QEvent::Show && dialog->isWindow()) {
            seen << describe(dialog);
            QPointer<QDialog> shown(dialog);
            QTimer::singleShot(0, qApp, [shown] {
                if (shown) shown->reject();
            });
        }
        return false;
    }
};

// Qt 5.15 takes a window for the one under the mouse on an Enter that comes after a close took
// its native window (hiding a modal box emulates one for the window beneath, which a quit then
// closes), and keeps the pointer when the window is destroyed: the next modal dialog reads it.
// Such an Enter is answered with a Leave, which has Qt forget the window, and goes no further.
class MouseWindowReset : public QObject {
public:
    MouseWindowReset() { qApp->installEventFilter(this); }
    ~MouseWindowReset() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // From the window system only: a QQuickWidget hands its offscreen window Enters of its own.
        if (event->type() != QEvent::Enter || !event->spontaneous() || !watched->isWindowType()) return false;
        auto* window = static_cast<QWindow*>(watched);
        if (window->handle()) return false;
        qtHandleLeave(window);
        return true;
    }
};

class DialogsLeftBehind : public ::testing::EmptyTestEventListener {
    std::unique_ptr<MouseWindowReset> mouseWindowReset;

    void OnTestStart(const ::testing::TestInfo&) override {
        if (qApp && qobject_cast<QApplication*>(qApp)) mouseWindowReset = std::make_unique<MouseWindowReset>();
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        if (!qApp || !qobject_cast<QApplication*>(qApp)) return;
        DialogCloser closer;
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        // A window closed in a local loop, or a Quit left posted by the test's own run of the
        // application's loop, leaves Qt's exit request set, which ends every later loop at once;
        // a turn of the application's loop clears it.
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
        QStringList left = closer.seen;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QDialog*>(widget);
            if (!dialog || !dialog->isVisible()) continue;
            left << describe(dialog);
            dialog->reject();
        }
        QCoreApplication::processEvents();
        EXPECT_TRUE(left.isEmpty()) << "the test left dialogs behind: " << left.join("; ").toStdString();
        mouseWindowReset.reset();
    }
};

}  // namespace

void AddDialogsLeftBehindCheck() {
    ::testing::UnitTest::GetInstance()->listeners().Append(new DialogsLeftBehind);
}

}  // namespace vel_testing
