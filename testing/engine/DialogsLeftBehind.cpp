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

class DialogsLeftBehind : public ::testing::EmptyTestEventListener {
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
    }
};

}  // namespace

void AddDialogsLeftBehindCheck() {
    ::testing::UnitTest::GetInstance()->listeners().Append(new DialogsLeftBehind);
}

}  // namespace vel_testing
