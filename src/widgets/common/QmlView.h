// Tells the QML timeline where its view lies on the screen.
#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>

class QWidget;

namespace studio {

class QmlView : public QObject {
    Q_OBJECT
    Q_PROPERTY(QPoint pos READ pos)
public:
    // The view is also the parent.
    explicit QmlView(QWidget* view);

    // The view's top-left corner in screen coordinates, read anew each time.
    QPoint pos() const;

private:
    QPointer<QWidget> view_;
};

}  // namespace studio
