// Helpers of the common widgets' tests: shown windows, grabs and pixel probes.
#pragma once

#include <QApplication>
#include <QColor>
#include <QCursor>
#include <QImage>
#include <QWidget>
#include <QWindow>

#include "QtTestEnvironment.h"

namespace vel_testing {

// The widget as it paints now, one pixel per device pixel, non-premultiplied ARGB.
inline QImage grabImage(QWidget* widget) { return widget->grab().toImage().convertToFormat(QImage::Format_ARGB32); }

inline QColor pixel(const QImage& image, int x, int y) { return image.pixelColor(x, y); }

// Same colour within a small tolerance per channel (palette and PNG round trips).
inline bool near(const QColor& a, const QColor& b, int tolerance = 8) {
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
           qAbs(a.blue() - b.blue()) <= tolerance && qAbs(a.alpha() - b.alpha()) <= tolerance;
}

// Keeps the real pointer away from the windows under test, so no real hover interferes.
inline void parkPointer() { QCursor::setPos(1900, 1060); }

}  // namespace vel_testing
