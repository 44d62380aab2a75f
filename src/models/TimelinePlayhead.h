// The timeline's playhead: a grey triangle pointing down.
#pragma once

#include <QQuickPaintedItem>

namespace studio {

class TimelinePlayhead : public QQuickPaintedItem {
    Q_OBJECT
public:
    TimelinePlayhead() = default;

    void paint(QPainter* painter) override;
};

}  // namespace studio
