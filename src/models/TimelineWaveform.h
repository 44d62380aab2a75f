// The timeline's audio waveform item.
#pragma once

#include <QQuickPaintedItem>

namespace studio {

class TimelineWaveform : public QQuickPaintedItem {
    Q_OBJECT
public:
    TimelineWaveform() = default;

    void paint(QPainter*) override {}
};

}  // namespace studio
