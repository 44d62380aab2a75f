/*
 * Draws a triangle from the top right to the bottom middle to the top left, scaled to the item.
 */
#include "models/TimelinePlayhead.h"

#include <QPainter>
#include <QPolygonF>

namespace studio {

void TimelinePlayhead::paint(QPainter* painter) {
    const QPolygonF triangle({QPointF(width(), 0), QPointF(width() / 2, height()), QPointF(0, 0)});
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor("#707070"));
    painter->drawPolygon(triangle);
}

}  // namespace studio
