/*
 * Draws the levels as one closed path, a point per pixel, and repaints when propertyChanged fires.
 */
#include "models/TimelineWaveform.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace studio {

TimelineWaveform::TimelineWaveform(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    connect(this, &TimelineWaveform::propertyChanged, this, [this] { update(); });
}

void TimelineWaveform::paint(QPainter* painter) {
    const QVariantList list = levels_.toList();
    if (list.isEmpty()) return;
    QVector<double> levels;
    levels.reserve(list.size());
    for (const QVariant& v : list) levels.append(v.toDouble());
    const int n = levels.size();
    const double w = width();
    const double h = height();
    QPainterPath path;
    path.moveTo(-1, h);
    int x = 0;
    for (; x < w; ++x) {
        // Maps pixel x to a level: with inPoint 0, outPoint 100 and a width of 200, x = 50 reads
        // levels 25 and 26.
        const int i = inPoint_ + int(double(outPoint_ - inPoint_) / w * x);
        // Level i + 1 is read as well, so the drawing ends before i reaches the last level and the
        // path closes at the x reached.
        if (i < 0 || i + 1 >= n) break;
        const double v = std::max(levels[i], levels[i + 1]);
        path.lineTo(x, h - v / 256 * h);
    }
    path.lineTo(x, h);
    painter->fillPath(path, fillColor_.lighter(150));
    painter->strokePath(path, QPen(fillColor_.darker(200)));
}

}  // namespace studio
