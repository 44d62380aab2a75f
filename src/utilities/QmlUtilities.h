// What every QML view of the program shares: the registered types, the settings object, the
// folder of QML files and the one engine.
#pragma once

#include <QDir>
#include <QObject>

class QQmlContext;
class QQmlEngine;

namespace studio {

class QmlUtilities : public QObject {
    Q_OBJECT
public:
    // The type id of the last registration.
    static int registerTypes();
    static void setupContextProperties(QQmlContext* context);
    // The "qml" folder beside the program, else the program's folder.
    static QDir qmlDirectory();
    static QQmlEngine* sharedEngine();
};

}  // namespace studio
