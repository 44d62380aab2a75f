// Build step: paints the program's pictures from pictures.txt, writes the export chime and the
// resource collection file that names them all.
//   studio_resource_painter <pictures.txt> <style sheet> <output folder> <icon font> <icon names> <text font>
// Icons come from the Material Design Icons font (glyphs found by name in its style sheet),
// the rest is drawn here as vectors, in the style sheet's dark scheme with the accent yellow.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QRegularExpression>
#include <QTextStream>
#include <QtEndian>
#include <QtMath>
#include <cmath>
#include <cstdio>

namespace {

const QColor kAccent(255, 210, 0);
const QColor kDark(26, 26, 26);
const QColor kError(241, 54, 73);

// Icon colour of each state: grey at rest, the accent under the mouse, a deeper accent while
// pressed, dim grey when disabled.
QColor stateColour(QChar state) {
    if (state == 'h') return kAccent;
    if (state == 'p') return QColor(196, 160, 0);
    if (state == 'd') return QColor(88, 88, 88);
    return QColor(204, 204, 204);
}

struct Fonts {
    QRawFont icons;
    QHash<QString, uint> codes;  // glyph name -> code point
    QRawFont text;
};

Fonts* gFonts = nullptr;

bool loadFonts(Fonts& fonts, const QString& iconFont, const QString& iconCss, const QString& textFont) {
    fonts.icons.loadFromFile(iconFont, 64, QFont::PreferNoHinting);
    fonts.text.loadFromFile(textFont, 64, QFont::PreferNoHinting);
    QFile css(iconCss);
    if (!fonts.icons.isValid() || !fonts.text.isValid() || !css.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    const QString text = QString::fromUtf8(css.readAll());
    QRegularExpression rule(R"(\.mdi-([a-z0-9-]+):before\s*\{\s*content:\s*"\\([0-9A-Fa-f]+)\")");
    for (auto it = rule.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        fonts.codes.insert(m.captured(1), m.captured(2).toUInt(nullptr, 16));
    }
    return !fonts.codes.isEmpty();
}

// The glyph's outline scaled so that its em square fills `box`.
QPainterPath glyph(const QString& name, const QRectF& box) {
    const auto code = gFonts->codes.find(name);
    if (code == gFonts->codes.end()) {
        std::fprintf(stderr, "no icon named %s\n", qPrintable(name));
        std::exit(1);
    }
    QRawFont font = gFonts->icons;
    font.setPixelSize(box.height());
    const uint cp = code.value();
    const QString s = cp > 0xFFFF ? QString::fromUcs4(&cp, 1) : QString(QChar(char16_t(cp)));
    const QVector<quint32> indexes = font.glyphIndexesForString(s);
    QPainterPath path = font.pathForGlyph(indexes.value(0));
    const qreal em = font.ascent() + font.descent();
    const qreal scale = box.height() / em;
    QTransform t;
    t.translate(box.left(), box.top() + font.ascent() * scale);
    t.scale(scale, scale);
    path = t.map(path);
    // Centre what the glyph actually covers: the font's side bearings differ between icons.
    const QRectF b = path.boundingRect();
    const QPointF shift(box.center().x() - b.center().x(), 0);
    return QTransform::fromTranslate(shift.x(), shift.y()).map(path);
}

// Text set as outlines in the bundled sans serif, fitted into `box` and centred. With `split`,
// the glyphs from that index on go into `rest` instead.
QPainterPath textPath(const QString& text, const QRectF& box, int split = -1, QPainterPath* rest = nullptr) {
    QRawFont font = gFonts->text;
    font.setPixelSize(100);
    QPainterPath head, tail;
    qreal x = 0;
    const QVector<quint32> indexes = font.glyphIndexesForString(text);
    const QVector<QPointF> advances = font.advancesForGlyphIndexes(indexes);
    for (int i = 0; i < indexes.size(); ++i) {
        const QPainterPath g = QTransform::fromTranslate(x, 0).map(font.pathForGlyph(indexes[i]));
        (split >= 0 && i >= split ? tail : head).addPath(g);
        x += advances[i].x();
    }
    const QRectF b =
        head.boundingRect().united(tail.boundingRect().isEmpty() ? head.boundingRect() : tail.boundingRect());
    const qreal scale = std::min(box.width() / b.width(), box.height() / b.height());
    QTransform t;
    t.translate(box.center().x(), box.center().y());
    t.scale(scale, scale);
    t.translate(-b.center().x(), -b.center().y());
    if (rest) *rest = t.map(tail);
    return t.map(head);
}

QPen roundPen(const QColor& colour, qreal width) {
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void fillGlyph(QPainter& p, const QString& name, const QRectF& box, const QColor& colour) {
    p.fillPath(glyph(name, box), colour);
}

// A frame of the given proportion, as large as fits, with its ratio written inside.
void drawRatio(QPainter& p, const QRectF& r, qreal w, qreal h, const QString& label, const QColor& c, bool dashed) {
    const QRectF room = r.adjusted(r.width() * 0.06, r.height() * 0.06, -r.width() * 0.06, -r.height() * 0.06);
    const qreal scale = std::min(room.width() / w, room.height() / h);
    QRectF frame(0, 0, w * scale, h * scale);
    frame.moveCenter(room.center());
    QPen pen = roundPen(c, r.width() / 16);
    if (dashed) pen.setDashPattern({2.0, 1.5});
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(frame, r.width() / 24, r.width() / 24);
    if (label.isEmpty()) return;
    const qreal inset = r.width() / 9;
    QRectF textBox = frame.adjusted(inset, inset, -inset, -inset);
    const qreal maxHeight = r.height() * 0.34;
    if (textBox.height() > maxHeight)
        textBox.adjust(0, (textBox.height() - maxHeight) / 2, 0, -(textBox.height() - maxHeight) / 2);
    // A frame narrower than its label gives way to it.
    if (textBox.width() < r.width() * 0.5) {
        textBox = QRectF(r.left() + r.width() * 0.08, textBox.top(), r.width() * 0.84, textBox.height());
        const QPainterPath text = textPath(label, textBox);
        p.save();
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.fillRect(
            text.boundingRect().adjusted(-r.width() * 0.04, -r.width() * 0.03, r.width() * 0.04, r.width() * 0.03),
            Qt::transparent);
        p.restore();
        p.fillPath(text, c);
        return;
    }
    p.fillPath(textPath(label, textBox), c);
}

void drawCheck(QPainter& p, const QRectF& r, const QString& how) {
    const qreal s = r.width();
    const QRectF box = r.adjusted(s * 0.1, s * 0.1, -s * 0.1, -s * 0.1);
    const qreal radius = s * 0.12;
    auto tick = [&](const QColor& c) {
        QPainterPath path;
        path.moveTo(box.left() + box.width() * 0.22, box.top() + box.height() * 0.52);
        path.lineTo(box.left() + box.width() * 0.42, box.top() + box.height() * 0.72);
        path.lineTo(box.left() + box.width() * 0.78, box.top() + box.height() * 0.3);
        p.strokePath(path, roundPen(c, s * 0.11));
    };
    if (how == "off" || how == "hover" || how == "disabled") {
        const QColor edge = how == "hover" ? kAccent : how == "disabled" ? QColor(72, 72, 72) : QColor(150, 150, 150);
        p.setPen(QPen(edge, s * 0.09));
        p.setBrush(how == "disabled" ? QColor(46, 46, 46) : QColor(30, 30, 30));
        p.drawRoundedRect(box, radius, radius);
    } else if (how == "on" || how == "on-disabled" || how == "partial") {
        p.setPen(Qt::NoPen);
        p.setBrush(how == "on-disabled" ? QColor(88, 88, 88) : kAccent);
        p.drawRoundedRect(box, radius, radius);
        if (how == "partial") {
            p.setPen(roundPen(kDark, s * 0.11));
            p.drawLine(QPointF(box.left() + box.width() * 0.25, box.center().y()),
                       QPointF(box.right() - box.width() * 0.25, box.center().y()));
        } else {
            tick(how == "on" ? kDark : QColor(46, 46, 46));
        }
    }
}

void drawRadio(QPainter& p, const QRectF& r, const QString& how) {
    const qreal s = r.width();
    const QRectF ring = r.adjusted(s * 0.12, s * 0.12, -s * 0.12, -s * 0.12);
    QColor edge(150, 150, 150);
    qreal width = s * 0.09;
    if (how == "hover" || how == "on") edge = kAccent;
    if (how == "unchecked") width = s * 0.06;
    if (how == "disabled") edge = QColor(72, 72, 72);
    p.setPen(QPen(edge, width));
    p.setBrush(how == "disabled" ? QColor(46, 46, 46) : QColor(30, 30, 30));
    p.drawEllipse(ring);
    if (how == "on") {
        p.setPen(Qt::NoPen);
        p.setBrush(kAccent);
        p.drawEllipse(ring.center(), s * 0.17, s * 0.17);
    }
}

void drawTriangle(QPainter& p, const QRectF& r, const QString& direction, const QColor& c) {
    const QPointF m = r.center();
    QPolygonF tri;
    if (direction == "left" || direction == "right") {
        const qreal h = r.height() * 0.6, w = h * 0.6, sign = direction == "left" ? -1 : 1;
        tri << QPointF(m.x() - sign * w / 2, m.y() - h / 2) << QPointF(m.x() - sign * w / 2, m.y() + h / 2)
            << QPointF(m.x() + sign * w / 2, m.y());
    } else {
        // Both are drawn much smaller than their pictures, in the box's arrow buttons: fill them.
        const qreal w = std::min(r.width() * 0.9, r.height() * 1.5);
        const qreal h = std::min(w * 0.55, r.height() * 0.8);
        if (direction == "up")
            tri << QPointF(m.x() - w / 2, m.y() + h / 2) << QPointF(m.x() + w / 2, m.y() + h / 2)
                << QPointF(m.x(), m.y() - h / 2);
        else
            tri << QPointF(m.x() - w / 2, m.y() - h / 2) << QPointF(m.x() + w / 2, m.y() - h / 2)
                << QPointF(m.x(), m.y() + h / 2);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPolygon(tri);
}

// Trim marks: a bracket with a pointer into the kept range.
void drawTrimMark(QPainter& p, const QRectF& r, bool in, const QColor& c) {
    const qreal s = r.width();
    p.save();
    if (!in) {
        p.translate(r.center().x() * 2, 0);
        p.scale(-1, 1);
    }
    QPainterPath bracket;
    bracket.moveTo(r.left() + s * 0.42, r.top() + s * 0.2);
    bracket.lineTo(r.left() + s * 0.26, r.top() + s * 0.2);
    bracket.lineTo(r.left() + s * 0.26, r.top() + s * 0.8);
    bracket.lineTo(r.left() + s * 0.42, r.top() + s * 0.8);
    p.strokePath(bracket, QPen(c, s * 0.09, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    QPolygonF arrow;
    arrow << QPointF(r.left() + s * 0.46, r.top() + s * 0.32) << QPointF(r.left() + s * 0.76, r.top() + s * 0.5)
          << QPointF(r.left() + s * 0.46, r.top() + s * 0.68);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPolygon(arrow);
    p.restore();
}

// Equirectangular: the whole sphere unrolled into a 2:1 frame with straight meridians and parallels.
void drawEquirect(QPainter& p, const QRectF& r, const QColor& c) {
    const qreal s = r.width();
    QRectF frame(0, 0, s * 0.84, s * 0.42);
    frame.moveCenter(r.center());
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(c, s * 0.03));
    for (int i = 1; i < 4; ++i) {
        const qreal x = frame.left() + frame.width() * i / 4;
        p.drawLine(QPointF(x, frame.top()), QPointF(x, frame.bottom()));
    }
    p.drawLine(QPointF(frame.left(), frame.center().y()), QPointF(frame.right(), frame.center().y()));
    p.setPen(roundPen(c, s * 0.065));
    p.drawRoundedRect(frame, s * 0.03, s * 0.03);
}

// Fisheye: the round picture of a lens, its square grid bowed outwards.
void drawFisheye(QPainter& p, const QRectF& r, const QColor& c) {
    const qreal s = r.width();
    const QRectF disc = r.adjusted(s * 0.08, s * 0.08, -s * 0.08, -s * 0.08);
    const QPointF m = disc.center();
    const qreal h = s * 0.22, bow = s * 0.07;
    QPainterPath grid;
    // The square's sides bulge; the middle lines stay straight.
    grid.moveTo(m.x() - h, m.y() - h);
    grid.quadTo(m.x(), m.y() - h - bow, m.x() + h, m.y() - h);
    grid.quadTo(m.x() + h + bow, m.y(), m.x() + h, m.y() + h);
    grid.quadTo(m.x(), m.y() + h + bow, m.x() - h, m.y() + h);
    grid.quadTo(m.x() - h - bow, m.y(), m.x() - h, m.y() - h);
    grid.moveTo(m.x(), m.y() - h - bow / 2);
    grid.lineTo(m.x(), m.y() + h + bow / 2);
    grid.moveTo(m.x() - h - bow / 2, m.y());
    grid.lineTo(m.x() + h + bow / 2, m.y());
    p.strokePath(grid, roundPen(c, s * 0.04));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(c, s * 0.07));
    p.drawEllipse(disc);
}

// Little planet: a small round world with its towers standing out all along the top, the sun above.
void drawAsteroid(QPainter& p, const QRectF& r, const QColor& c) {
    const qreal s = r.width();
    const QPointF m(r.center().x(), r.top() + s * 0.64);
    const qreal ground = s * 0.24;
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(m, ground, ground);
    auto along = [&](qreal degrees, qreal out) {
        const qreal a = qDegreesToRadians(degrees);
        return m + QPointF(std::cos(a), std::sin(a)) * out;
    };
    // A skyline of towers standing out from the curve, as a little planet picture shows the city.
    const qreal heights[] = {0.07, 0.15, 0.09, 0.2, 0.11, 0.16, 0.07};
    for (int i = 0; i < 7; ++i) {
        const qreal angle = -162 + i * 24;
        p.save();
        p.translate(along(angle, ground - s * 0.02));
        p.rotate(angle + 90);
        p.drawRect(QRectF(-s * 0.028, -heights[i] * s, s * 0.056, heights[i] * s + s * 0.02));
        p.restore();
    }
    // The sun, as a ring, to tell the sky from the ground.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(c, s * 0.04));
    p.drawEllipse(QPointF(r.left() + s * 0.8, r.top() + s * 0.17), s * 0.075, s * 0.075);
}

// Crystal ball: a glass sphere with its highlight, on a stand.
void drawCrystalBall(QPainter& p, const QRectF& r, const QColor& c) {
    const qreal s = r.width();
    const QPointF m(r.center().x(), r.top() + s * 0.42);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(c, s * 0.065));
    p.drawEllipse(m, s * 0.3, s * 0.3);
    // Highlight arc inside the glass.
    p.setPen(roundPen(c, s * 0.05));
    p.drawArc(QRectF(m.x() - s * 0.2, m.y() - s * 0.2, s * 0.4, s * 0.4), 100 * 16, 70 * 16);
    // The world seen upside down in the ball: a small horizon.
    p.setPen(roundPen(c, s * 0.035));
    p.drawLine(QPointF(m.x() - s * 0.17, m.y() + s * 0.06), QPointF(m.x() + s * 0.17, m.y() + s * 0.06));
    // The stand.
    QPolygonF stand;
    stand << QPointF(m.x() - s * 0.14, m.y() + s * 0.3) << QPointF(m.x() + s * 0.14, m.y() + s * 0.3)
          << QPointF(m.x() + s * 0.24, r.top() + s * 0.9) << QPointF(m.x() - s * 0.24, r.top() + s * 0.9);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPolygon(stand);
}

// Perspective: a corridor seen from its end, the edges running to one vanishing point.
void drawPerspective(QPainter& p, const QRectF& r, const QColor& c) {
    const qreal s = r.width();
    const QRectF outer = r.adjusted(s * 0.1, s * 0.14, -s * 0.1, -s * 0.14);
    QRectF inner(0, 0, outer.width() * 0.32, outer.height() * 0.32);
    inner.moveCenter(outer.center());
    p.setBrush(Qt::NoBrush);
    p.setPen(roundPen(c, s * 0.045));
    p.drawLine(outer.topLeft(), inner.topLeft());
    p.drawLine(outer.topRight(), inner.topRight());
    p.drawLine(outer.bottomLeft(), inner.bottomLeft());
    p.drawLine(outer.bottomRight(), inner.bottomRight());
    p.drawRect(inner);
    p.setPen(roundPen(c, s * 0.07));
    p.drawRoundedRect(outer, s * 0.03, s * 0.03);
}

// The keyframe mark: a diamond with a diamond window and a dot at its heart.
void drawKeyframe(QPainter& p, const QRectF& r, const QColor& c) {
    const qreal s = r.width();
    const QPointF m = r.center();
    auto diamond = [&](qreal half) {
        QPainterPath path;
        path.moveTo(m.x(), m.y() - half);
        path.lineTo(m.x() + half, m.y());
        path.lineTo(m.x(), m.y() + half);
        path.lineTo(m.x() - half, m.y());
        path.closeSubpath();
        return path;
    };
    p.fillPath(diamond(s * 0.44).subtracted(diamond(s * 0.27)), c);
    p.fillPath(diamond(s * 0.14), c);
}

// Transitions: the left half shows how the view comes in, the right half how it goes out,
// around the keyframe drawn as a bar: a ramp for a fade, a chevron for a slip.
void drawTransition(QPainter& p, const QRectF& r, const QString& how, const QColor& c) {
    const qreal s = r.width();
    if (how == "none") {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(c, s * 0.08));
        const QRectF ring = r.adjusted(s * 0.18, s * 0.18, -s * 0.18, -s * 0.18);
        p.drawEllipse(ring);
        const qreal d = ring.width() / 2 * 0.7071;
        p.drawLine(ring.center() + QPointF(-d, -d), ring.center() + QPointF(d, d));
        return;
    }
    if (how == "smooth") {
        QPainterPath curve;
        curve.moveTo(r.left() + s * 0.1, r.top() + s * 0.8);
        curve.cubicTo(r.left() + s * 0.55, r.top() + s * 0.8, r.left() + s * 0.45, r.top() + s * 0.2,
                      r.left() + s * 0.9, r.top() + s * 0.2);
        p.strokePath(curve, roundPen(c, s * 0.08));
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawEllipse(QPointF(r.left() + s * 0.1, r.top() + s * 0.8), s * 0.08, s * 0.08);
        p.drawEllipse(QPointF(r.left() + s * 0.9, r.top() + s * 0.2), s * 0.08, s * 0.08);
        return;
    }
    const QChar in = how[0], out = how[1];
    const qreal top = r.top() + s * 0.2, bottom = r.top() + s * 0.8;
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRect(QRectF(r.center().x() - s * 0.04, top - s * 0.06, s * 0.08, bottom - top + s * 0.12));
    auto side = [&](bool left, QChar kind) {
        const qreal x0 = left ? r.left() + s * 0.06 : r.center().x() + s * 0.08;
        const qreal x1 = left ? r.center().x() - s * 0.08 : r.right() - s * 0.06;
        if (kind == 's') {
            QPolygonF ramp;
            if (left)
                ramp << QPointF(x0, bottom) << QPointF(x1, top) << QPointF(x1, bottom);
            else
                ramp << QPointF(x0, top) << QPointF(x1, bottom) << QPointF(x0, bottom);
            QLinearGradient fade(x0, 0, x1, 0);
            QColor clear = c;
            clear.setAlpha(40);
            fade.setColorAt(0, left ? clear : c);
            fade.setColorAt(1, left ? c : clear);
            p.setBrush(fade);
            p.drawPolygon(ramp);
        } else {
            QPainterPath chevron;
            const qreal mid = (top + bottom) / 2;
            chevron.moveTo(x0 + (x1 - x0) * 0.2, top + s * 0.05);
            chevron.lineTo(x1 - (x1 - x0) * 0.15, mid);
            chevron.lineTo(x0 + (x1 - x0) * 0.2, bottom - s * 0.05);
            p.strokePath(chevron, roundPen(c, s * 0.08));
        }
    };
    side(true, in);
    side(false, out);
}

// The logo: a lens on the accent disc, circled by the all-round view it takes in.
void drawLogo(QPainter& p, const QRectF& r) {
    const qreal s = r.width();
    const QPointF m = r.center();
    p.setPen(Qt::NoPen);
    p.setBrush(kAccent);
    p.drawEllipse(m, s * 0.46, s * 0.46);
    // The orbit, tilted, passing behind the lens and in front of it.
    p.save();
    p.translate(m);
    p.rotate(-18);
    const QRectF orbit(-s * 0.4, -s * 0.13, s * 0.8, s * 0.26);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kDark, s * 0.035));
    p.drawArc(orbit, 0, 180 * 16);
    p.restore();
    p.setPen(Qt::NoPen);
    p.setBrush(kDark);
    p.drawEllipse(m, s * 0.22, s * 0.22);
    p.setBrush(kAccent);
    p.drawEllipse(m, s * 0.16, s * 0.16);
    p.setBrush(kDark);
    p.drawEllipse(m, s * 0.13, s * 0.13);
    p.setBrush(QColor(235, 235, 235));
    p.drawEllipse(m + QPointF(-s * 0.05, -s * 0.05), s * 0.03, s * 0.03);
    p.save();
    p.translate(m);
    p.rotate(-18);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kDark, s * 0.035, Qt::SolidLine, Qt::RoundCap));
    // The front half, broken where it crosses the lens so the lens stays round.
    p.drawArc(orbit, 180 * 16, 52 * 16);
    p.drawArc(orbit, 308 * 16, 52 * 16);
    p.restore();
}

void drawExportButton(QPainter& p, const QRectF& r, QChar state) {
    // As the style sheet's accent buttons: the accent at 80% under the mouse, 65% while pressed.
    QColor fill = kAccent, ink = kDark;
    if (state == 'h') fill.setAlphaF(0.8);
    if (state == 'p') fill.setAlphaF(0.65);
    if (state == 'd') fill = QColor(70, 70, 70), ink = QColor(130, 130, 130);
    const QRectF pill = r.adjusted(1, 2, -1, -2);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(pill, 4, 4);
    fillGlyph(p, "export",
              QRectF(pill.center().x() - pill.height() * 0.4, pill.top() + pill.height() * 0.1, pill.height() * 0.8,
                     pill.height() * 0.8),
              ink);
}

void drawImport(QPainter& p, const QRectF& r, const QColor& c) {
    const qreal s = r.width();
    QPen pen(c, s * 0.02, Qt::CustomDashLine, Qt::RoundCap);
    pen.setDashPattern({4, 3});
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r.adjusted(s * 0.08, s * 0.08, -s * 0.08, -s * 0.08), s * 0.06, s * 0.06);
    fillGlyph(p, "download", QRectF(r.left() + s * 0.25, r.top() + s * 0.22, s * 0.5, s * 0.5), c);
}

// Draws one picture by its recipe: "mdi:<icon>", "mdi:<icon>+<letter>" or a named drawing, with
// an optional "@<state>" that picks the state colour of a picture outside a family.
QImage paint(const QSize& size, QString recipe, QChar state) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const int at = recipe.indexOf('@');
    if (at >= 0) {
        state = recipe.at(at + 1);
        recipe.truncate(at);
    }
    const QColor c = stateColour(state);
    // Square pictures draw into a square; wide ones centre a square unless they use the width.
    const QRectF full(QPointF(0, 0), QSizeF(size));
    const qreal side = std::min(size.width(), size.height());
    QRectF square(0, 0, side, side);
    square.moveCenter(full.center());
    const QString what = recipe.section(':', 0, 0);
    const QString arg = recipe.section(':', 1);

    if (what == "mdi") {
        const QString name = arg.section('+', 0, 0);
        const QString letter = arg.section('+', 1);
        const qreal pad = side * 0.04;
        fillGlyph(p, name, square.adjusted(pad, pad, -pad, -pad), c);
        if (!letter.isEmpty()) {
            const QRectF corner(square.right() - side * 0.36, square.bottom() - side * 0.36, side * 0.34, side * 0.34);
            p.setPen(Qt::NoPen);
            p.setBrush(kDark);
            p.drawEllipse(corner.adjusted(-side * 0.02, -side * 0.02, side * 0.02, side * 0.02));
            p.fillPath(textPath(letter, corner.adjusted(side * 0.06, side * 0.06, -side * 0.06, -side * 0.06)),
                       state == 'd' ? c : kAccent);
        }
    } else if (what == "status") {
        // The message pictures: a large icon in its own colour.
        const QColor tone = arg == "error" ? kError : arg == "info" ? QColor(204, 204, 204) : kAccent;
        const QString icon = arg == "done"      ? "check-circle"
                             : arg == "info"    ? "information"
                             : arg == "error"   ? "close-circle"
                             : arg == "warning" ? "alert"
                                                : "cloud-download";
        fillGlyph(p, icon, square.adjusted(side * 0.06, side * 0.06, -side * 0.06, -side * 0.06), tone);
    } else if (what == "ratio") {
        if (arg == "custom") {
            drawRatio(p, square, 4, 3, QString(), c, true);
            fillGlyph(p, "pencil", square.adjusted(side * 0.3, side * 0.3, -side * 0.3, -side * 0.3), c);
        } else {
            const qreal w = arg.section('/', 0, 0).toDouble(), h = arg.section('/', 1, 1).toDouble();
            drawRatio(p, square, w, h, arg.section('/', 2, 2), c, false);
        }
    } else if (what == "check") {
        drawCheck(p, square, arg);
    } else if (what == "radio") {
        drawRadio(p, square, arg);
    } else if (what == "triangle") {
        drawTriangle(p, full, arg == "down-small" ? "down" : arg, arg == "down-small" ? QColor(191, 191, 191) : c);
    } else if (what == "trim") {
        drawTrimMark(p, square, arg == "in", c);
    } else if (what == "projection") {
        if (arg == "equirect")
            drawEquirect(p, square, c);
        else if (arg == "fisheye")
            drawFisheye(p, square, c);
        else if (arg == "asteroid")
            drawAsteroid(p, square, c);
        else if (arg == "crystal")
            drawCrystalBall(p, square, c);
        else if (arg == "perspective")
            drawPerspective(p, square, c);
        else
            return QImage();
    } else if (what == "keyframe") {
        drawKeyframe(p, square, c);
    } else if (what == "transition") {
        drawTransition(p, square, arg, c);
    } else if (what == "logo") {
        drawLogo(p, square);
    } else if (what == "name") {
        // The product name set as a picture: the first word light, the second in the accent.
        const QRectF box = full.adjusted(6, size.height() * 0.18, -6, -size.height() * 0.18);
        QPainterPath second;
        const QPainterPath first = textPath(arg, box, arg.indexOf(' ') + 1, &second);
        p.fillPath(first, QColor(235, 235, 235));
        p.fillPath(second, kAccent);
    } else if (what == "export") {
        drawExportButton(p, full, state);
    } else if (what == "import") {
        drawImport(p, square, c);
    } else if (what == "3d") {
        // Stereo layouts: two halves side by side or stacked, with "3D" across.
        const bool tb = arg == "tb";
        QRectF frame = square.adjusted(side * 0.1, side * 0.18, -side * 0.1, -side * 0.18);
        p.setPen(roundPen(c, side * 0.05));
        p.setBrush(Qt::NoBrush);
        p.drawRect(frame);
        if (tb)
            p.drawLine(QPointF(frame.left(), frame.center().y()), QPointF(frame.right(), frame.center().y()));
        else
            p.drawLine(QPointF(frame.center().x(), frame.top()), QPointF(frame.center().x(), frame.bottom()));
        p.fillPath(textPath("3D", square.adjusted(side * 0.3, side * 0.38, -side * 0.3, -side * 0.38)),
                   state == 'd' ? c : kAccent);
    } else if (what == "blank") {
        // Meant to be empty: keeps the other rows' text in line with the marked one.
    } else {
        return QImage();
    }
    return image;
}

// One bell strike: partials of a struck bell, each dying away at its own rate.
void strike(std::vector<double>& out, int rate, double at, double f0, double gain) {
    struct Partial {
        double ratio, amp, decay;
    };
    const Partial partials[] = {{0.5, 0.25, 1.1}, {1.0, 1.0, 0.9},   {1.19, 0.3, 0.6},  {1.5, 0.35, 0.45},
                                {2.0, 0.4, 0.35}, {2.76, 0.15, 0.2}, {3.0, 0.12, 0.16}, {4.07, 0.06, 0.1}};
    const int start = int(at * rate);
    for (int i = start; i < int(out.size()); ++i) {
        const double t = double(i - start) / rate;
        const double attack = t < 0.004 ? 0.5 - 0.5 * std::cos(M_PI * t / 0.004) : 1.0;
        double v = 0;
        for (const Partial& q : partials) v += q.amp * std::exp(-t / q.decay) * std::sin(2 * M_PI * f0 * q.ratio * t);
        out[i] += gain * attack * v;
    }
}

// The export-finished chime: two bell notes a fifth apart, rising, the second a little softer.
bool writeWav(const QString& path) {
    const int rate = 44100;
    std::vector<double> mono(int(rate * 1.4), 0.0);
    strike(mono, rate, 0.0, 784.0, 1.0);    // G5
    strike(mono, rate, 0.16, 1174.7, 0.8);  // D6
    double peak = 0;
    for (double v : mono) peak = std::max(peak, std::abs(v));
    // A short fade at the end so the file stops without a click.
    const int tail = rate / 20;
    QByteArray data;
    data.resize(int(mono.size()) * 4);
    auto* samples = reinterpret_cast<qint16*>(data.data());
    for (size_t i = 0; i < mono.size(); ++i) {
        double v = mono[i] / peak * 0.5;
        const size_t left = mono.size() - i;
        if (left < size_t(tail)) v *= double(left) / tail;
        const qint16 value = qint16(std::lround(v * 32767));
        // A hair of width: the right channel a little softer.
        samples[2 * i] = qToLittleEndian(value);
        samples[2 * i + 1] = qToLittleEndian(qint16(value * 0.92));
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    auto u32 = [&](quint32 v) {
        v = qToLittleEndian(v);
        file.write(reinterpret_cast<const char*>(&v), 4);
    };
    auto u16 = [&](quint16 v) {
        v = qToLittleEndian(v);
        file.write(reinterpret_cast<const char*>(&v), 2);
    };
    file.write("RIFF");
    u32(36 + data.size());
    file.write("WAVEfmt ");
    u32(16);
    u16(1);
    u16(2);
    u32(rate);
    u32(rate * 4);
    u16(4);
    u16(16);
    file.write("data");
    u32(data.size());
    file.write(data);
    return file.error() == QFile::NoError;
}

// The frames of the loading animation: a yellow arc running round a dim ring. The build turns
// them into the GIF.
bool writeLoadingFrames(const QDir& out, const QString& stem, const QSize& size, int frames) {
    for (int i = 0; i < frames; ++i) {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal s = size.width();
        const QRectF ring = QRectF(image.rect()).adjusted(s * 0.15, s * 0.15, -s * 0.15, -s * 0.15);
        p.setPen(QPen(QColor(80, 80, 80), s * 0.1));
        p.drawEllipse(ring);
        p.setPen(QPen(kAccent, s * 0.1, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(ring, int(-360.0 * i / frames * 16) + 90 * 16, 100 * 16);
        p.end();
        if (!image.save(out.filePath(QString("%1-%2.png").arg(stem).arg(i, 2, 10, QChar('0'))), "PNG")) return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Fonts and painting need a GUI application; the build has no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 7) {
        std::fprintf(stderr,
                     "usage: studio_resource_painter <pictures.txt> <style sheet> <output folder> <icon font> "
                     "<icon names> <text font>\n");
        return 1;
    }
    Fonts fonts;
    if (!loadFonts(fonts, QString::fromLocal8Bit(argv[4]), QString::fromLocal8Bit(argv[5]),
                   QString::fromLocal8Bit(argv[6]))) {
        std::fprintf(stderr, "cannot load the fonts %s, %s, %s\n", argv[4], argv[5], argv[6]);
        return 1;
    }
    gFonts = &fonts;
    QFile list(argv[1]);
    if (!list.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const QDir out(QString::fromLocal8Bit(argv[3]));
    QMap<QString, QStringList> entries;  // prefix -> "<file alias=...>path</file>"
    auto add = [&](const QString& prefix, const QString& alias, const QString& file) {
        entries[prefix] << QString("    <file alias=\"%1\">%2</file>").arg(alias, file);
    };
    auto fail = [](const QString& what) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(what));
        return 1;
    };

    QTextStream lines(&list);
    while (!lines.atEnd()) {
        const QString line = lines.readLine().trimmed();
        if (line.isEmpty() || line.startsWith('#')) continue;
        const QStringList f = line.split(' ', Qt::SkipEmptyParts);
        if (f.size() < 4) {
            std::fprintf(stderr, "bad line: %s\n", qPrintable(line));
            return 1;
        }
        const QString prefix = f[0];
        const QString name = f[1];
        const QStringList dims = f[2].split('x');
        const QSize size(dims.value(0).toInt(), dims.value(1).toInt());
        const QString kind = f[3];
        // The rest of the line is the drawing; a name may contain spaces only in the last field.
        const QString recipe = f.mid(4).join(' ');
        const QString folder = prefix.mid(1);

        QString states;
        if (kind == "family")
            states = QStringLiteral(" hpd");
        else if (kind == "hp")
            states = QStringLiteral(" hp");
        else if (kind == "png")
            states = QStringLiteral(" ");

        auto picture = [&](QChar state) {
            const QImage image = paint(size, recipe, state);
            if (image.isNull()) {
                std::fprintf(stderr, "unknown drawing \"%s\" for %s\n", qPrintable(recipe), qPrintable(name));
                std::exit(1);
            }
            return image;
        };

        if (!states.isEmpty()) {
            for (QChar state : states) {
                const QString alias = state == ' ' ? name : name + state;
                const QString file = folder + "/" + (alias.endsWith(".png") ? alias : alias + ".png");
                out.mkpath(QFileInfo(out.filePath(file)).path());
                if (!picture(state).save(out.filePath(file), "PNG")) return fail(file);
                add(prefix, alias, file);
            }
        } else if (kind == "file") {
            // Left in the resource folder itself for the program to read from disk, not compiled in.
            if (!picture(' ').save(out.filePath(name), "PNG")) return fail(name);
        } else if (kind == "ico") {
            const QString file = folder + "/" + name + ".ico";
            out.mkpath(folder);
            QImageWriter writer(out.filePath(file), "ico");
            if (!writer.write(picture(' ').convertToFormat(QImage::Format_ARGB32))) return fail(file);
            add(prefix, name, file);
        } else if (kind == "wav") {
            const QString file = folder + "/" + name;
            out.mkpath(folder);
            if (!writeWav(out.filePath(file))) return fail(file);
            add(prefix, name, file);
        } else if (kind == "gif") {
            // The frames are written here; the build joins them into the animation with ffmpeg.
            out.mkpath(folder);
            if (!writeLoadingFrames(out, folder + "/" + name, size, 12)) return fail(folder + "/" + name);
            add(prefix, name, folder + "/" + name + ".gif");
        } else {
            std::fprintf(stderr, "unknown kind: %s\n", qPrintable(kind));
            return 1;
        }
    }

    add("/style", "default", QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath());

    QFile qrc(out.filePath("studio.qrc"));
    if (!qrc.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) return fail(qrc.fileName());
    QTextStream text(&qrc);
    text << "<RCC>\n";
    for (auto it = entries.cbegin(); it != entries.cend(); ++it)
        text << "  <qresource prefix=\"" << it.key() << "\">\n" << it.value().join('\n') << "\n  </qresource>\n";
    text << "</RCC>\n";
    return 0;
}
