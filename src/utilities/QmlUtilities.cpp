/*
 * Registers the timeline's QML types, hands the settings object to a context, and finds the QML
 * folder and creates the shared engine on demand.
 */
#include "utilities/QmlUtilities.h"

#include <QCoreApplication>
#include <QQmlContext>
#include <QQmlEngine>

#include "models/TimelinePlayhead.h"
#include "models/TimelineWaveform.h"
#include "utilities/WorkspaceSettings.h"
#include "utilities/path_resolver.h"

namespace studio {

int QmlUtilities::registerTypes() {
    qmlRegisterType<TimelinePlayhead>("Studio.Timeline", 1, 0, "TimelinePlayhead");
    return qmlRegisterType<TimelineWaveform>("Studio.Timeline", 1, 0, "TimelineWaveform");
}

void QmlUtilities::setupContextProperties(QQmlContext* context) {
    context->setContextProperty("settings", WorkspaceSettings::instance());
}

QDir QmlUtilities::qmlDirectory() {
    QDir dir(util::PathResolver::programDir());
    // When the folder does not exist, cd() fails and leaves dir at the program's folder.
    dir.cd("qml");
    return dir;
}

namespace {

QQmlEngine* engineInstance = nullptr;

// Runs while the application object still exists, which the engine needs at its end.
void deleteSharedEngine() {
    delete engineInstance;
    engineInstance = nullptr;
}

}  // namespace

QQmlEngine* QmlUtilities::sharedEngine() {
    // The initializer runs once, on the first call. The post routine deletes the engine as the
    // application object is destroyed, so callers must not delete it or use it after that.
    static QQmlEngine* engine = [] {
        engineInstance = new QQmlEngine;
        qAddPostRoutine(deleteSharedEngine);
        return engineInstance;
    }();
    return engine;
}

}  // namespace studio
