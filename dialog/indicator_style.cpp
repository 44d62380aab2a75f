/*
 * Paints radio buttons and check boxes in fixed colours and leaves other primitives to the base
 * style. Painting fits a square into the given box, picks colours from the option's state flags
 * and sizes the marks by the square's side, so they scale with it. One lazily created instance
 * serves all buttons.
 */
#include "indicator_style.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStyleOption>
#include <algorithm>

namespace importer_dialog {

namespace {

const QColor kGround(35, 35, 35);
const QColor kLight(241, 241, 241);
const QColor kRing(170, 170, 170);
const QColor kDisabledRing(95, 95, 95);
const QColor kDisabledMark(128, 128, 128);

// The largest square of the indicator's box, centred, half a pixel in so the ring is sharp.
QRectF square(const QRect& box) {
    // A 20x16 box at the origin gives a side of 15 at (2.5, 0.5), so a pen one pixel wide covers
    // whole pixels.
    const qreal side = std::min(box.width(), box.height()) - 1;
    return QRectF(box.x() + (box.width() - side) / 2.0, box.y() + (box.height() - side) / 2.0, side, side);
}

}  // namespace

IndicatorStyle* IndicatorStyle::shared() {
    // The pointer turns null when the application deletes the style, so a later call creates a new
    // one. Call this only while a QApplication exists, or the style gets no owner.
    static QPointer<IndicatorStyle> style;
    if (!style) {
        style = new IndicatorStyle;
        style->setParent(qApp);
    }
    return style;
}

void IndicatorStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                   const QWidget* widget) const {
    const bool radio = element == PE_IndicatorRadioButton;
    if (!radio && element != PE_IndicatorCheckBox) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    const bool enabled = option->state & State_Enabled;
    const bool on = option->state & State_On;
    const bool partly = option->state & State_NoChange;
    const QRectF box = square(option->rect);
    const qreal side = box.width();
    const QColor mark = enabled ? kLight : kDisabledMark;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (radio) {
        painter->setPen(QPen(enabled ? kRing : kDisabledRing, 1.0));
        painter->setBrush(kGround);
        painter->drawEllipse(box);
        if (on) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(mark);
            // The last two values are radii: a side of 15 gives 3.75, a dot half as wide as the
            // ring.
            painter->drawEllipse(box.center(), side * 0.25, side * 0.25);
        }
    } else if (on || partly) {
        // A light face with a dark tick (a dash while partly checked): never just a light square.
        painter->setPen(Qt::NoPen);
        painter->setBrush(mark);
        painter->drawRoundedRect(box, 2, 2);
        // The minimum of 1.5 applies below a side of about 9.4; a side of 15 gives 2.4.
        QPen pen(kGround, std::max<qreal>(1.5, side * 0.16), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        if (on) {
            QPainterPath tick;
            // With a side of 15 the tick runs from (3.3, 7.8) down to (6.3, 10.8) and up to (11.7,
            // 4.5), relative to the square's corner.
            tick.moveTo(box.left() + side * 0.22, box.top() + side * 0.52);
            tick.lineTo(box.left() + side * 0.42, box.top() + side * 0.72);
            tick.lineTo(box.left() + side * 0.78, box.top() + side * 0.30);
            painter->drawPath(tick);
        } else {
            painter->drawLine(QPointF(box.left() + side * 0.25, box.center().y()),
                              QPointF(box.right() - side * 0.25, box.center().y()));
        }
    } else {
        painter->setPen(QPen(enabled ? kRing : kDisabledRing, 1.0));
        painter->setBrush(kGround);
        painter->drawRoundedRect(box, 2, 2);
    }
    // The painter belongs to the caller, who gets back its own pen, brush and render hints.
    painter->restore();
}

}  // namespace importer_dialog
