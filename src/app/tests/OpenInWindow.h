// Opening a file in the main window the way the window tests need it (the call returns once a
// video plays or a still shows), and the files its footage list then shows.
#pragma once

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QString>
#include <QStringList>

#include "QtTestEnvironment.h"
#include "app/StudioApplication.h"
#include "app/VelmoraStudio.h"
#include "widgets/footage/FootageListWidget.h"
#include "widgets/player/PlayerCanvas.h"
#include "widgets/player/PlayerWidget.h"

namespace vel_testing {

inline void openInWindow(studio::VelmoraStudio& window, const QString& path, bool video) {
    ASSERT_FALSE(path.isEmpty());
    studio::PlayerCanvas* canvas = window.findChild<studio::PlayerWidget*>()->canvas();
    QSignalSpy prepared(canvas, &studio::PlayerCanvas::playerPrepareFinished);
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
