// Helpers of the dialog tests: shown dialogs, saved grabs and the settings file's bytes.
#pragma once

#include <QCoreApplication>
#include <QFile>
#include <QWidget>
#include <QWindow>

#include "QtTestEnvironment.h"
#include "utilities/WorkspaceSettings.h"

namespace vel_testing {

// Saves what the user sees, for a person to look at beside the test output.
inline void saveGrab(QWidget* widget, const QString& name) {
    widget->grab().save(QString(DIALOGS_TEST_OUTPUT) + "/" + name + ".png");
}

// The settings file as it is on disk, after Qt wrote out what it held back.
inline QByteArray settingsBytes() {
    // Changes are written a short while after they are made: write them out now.
    QCoreApplication::processEvents();
    studio::WorkspaceSettings::instance()->sync();
    QFile file(studio::WorkspaceSettings::instance()->appPath() + "/startup.ini");
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace vel_testing
