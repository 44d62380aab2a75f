// Whether a picture of the settings dialog shows the confirm button in its yellow, as a person sees
// it on the dark window.
#pragma once

#include <QColor>
#include <QImage>

inline int ConfirmYellowPixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 230 && c.green() > 190 && c.green() < 230 && c.blue() < 40) ++count;
        }
    }
    return count;
}
