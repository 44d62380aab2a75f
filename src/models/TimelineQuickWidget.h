// The timeline's Qt Quick view on the program's shared engine. Wheel turns become zoom and
// scroll requests; the event still travels on to the parents.
#pragma once

#include <QPoint>
#include <QQuickWidget>

namespace studio {

class TimelineQuickWidget : public QQuickWidget {
    Q_OBJECT
public:
    explicit TimelineQuickWidget(QWidget* parent = nullptr);

signals:
    void shouldScaleTimeline(int angleDelta);
    void shouldScrollTimeline(int angleDelta, QPoint pixelDelta);

protected:
    void wheelEvent(QWheelEvent* event) override;
};

}  // namespace studio
