// Opening a file in the main window the way the window tests need it (the call returns once a
// video plays or a still shows), and the files its footage list then shows.
#pragma once

#include <gtest/gtest.h>

#include <QEvent>
#include <QMessageBox>
#include <QPointer>
#include <QSignalSpy>
#include <QTimer>

#include <memory>
#include <QString>
#include <QStringList>

#include "QtTestEnvironment.h"
#include "app/StudioApplication.h"
#include "app/VelmoraStudio.h"
#include "widgets/footage/FootageListWidget.h"
#include "widgets/player/PlayerCanvas.h"
#include "widgets/player/PlayerWidget.h"

namespace vel_testing {

// While it lives, answers OK to the window's word at open that a file has no camera data (a plain
// video or photo), as a user who has read it; the tests of that word answer it themselves.
class NoCameraDataAnswer : public QObject {
public:
    NoCameraDataAnswer() { qApp->installEventFilter(this); }
    ~NoCameraDataAnswer() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* box = qobject_cast<QMessageBox*>(watched);
        if (event->type() == QEvent::Show && box && box->text().contains(" has no camera data: ")) {
            QPointer<QMessageBox> target(box);
            QTimer::singleShot(0, box, [target] {
                if (target) target->accept();
            });
        }
        return false;
    }
};

inline void openInWindow(studio::VelmoraStudio& window, const QString& path, bool video,
                         bool answerNoCameraData = true) {
    ASSERT_FALSE(path.isEmpty());
    studio::PlayerCanvas* canvas = window.findChild<studio::PlayerWidget*>()->canvas();
    QSignalSpy prepared(canvas, &studio::PlayerCanvas::playerPrepareFinished);
    std::unique_ptr<NoCameraDataAnswer> answer;
    if (answerNoCameraData) answer = std::make_unique<NoCameraDataAnswer>();
    window.openFiles(path);
    ASSERT_EQ(static_cast<studio::StudioApplication*>(qApp)->currentFile(), path);
    if (video) {
        ASSERT_TRUE(PumpUntil([&] { return prepared.count() > 0; })) << path.toStdString();
    }
    ASSERT_TRUE(PumpUntil([&] { return canvas->loadingWidget() == nullptr; }));
}

// The paths the footage list shows, top row first.
inline QStringList listedFootage(studio::VelmoraStudio& window) {
    QStringList paths;
    auto* list = window.findChild<studio::FootageListWidget*>();
    for (int row = 0; row < list->count(); ++row)
        paths << list->item(row)->data(studio::FootageListWidget::kPathRole).toString();
    return paths;
}

}  // namespace vel_testing
