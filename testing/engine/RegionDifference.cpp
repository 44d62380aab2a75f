/*
 * Compute() reduces two pictures to a flat list of cell values, row by row, and the other
 * functions work on that list alone. One comparison can thus serve both a limit check through
 * Max() or Min() and the failure text from Describe(), which needs the same column count as
 * Compute().
 */
#include "RegionDifference.h"

#include <algorithm>
#include <cstdlib>

#include <QStringList>

namespace vel_testing {

std::vector<double> RegionDifference::Compute(const QImage& a, const QImage& b, int rows, int columns) {
    // For the empty list Max() and Min() give 0, the same as for equal pictures.
    if (a.isNull() || b.isNull() || rows <= 0 || columns <= 0) return {};
    // RGB32 stores one QRgb per pixel, which the scan line casts below rely on.
    const QImage first = a.convertToFormat(QImage::Format_RGB32);
    QImage second = b.convertToFormat(QImage::Format_RGB32);
    if (second.size() != first.size())
        second = second.scaled(first.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    std::vector<double> cells;
    cells.reserve(size_t(rows * columns));
    for (int r = 0; r < rows; ++r) {
        // Neighbouring cells share a bound, so no pixel is lost or counted twice: 10 lines in 3
        // rows give 0–3, 3–6 and 6–10.
        const int y0 = first.height() * r / rows, y1 = first.height() * (r + 1) / rows;
        for (int c = 0; c < columns; ++c) {
            const int x0 = first.width() * c / columns, x1 = first.width() * (c + 1) / columns;
            double sum = 0;
            long count = 0;
            for (int y = y0; y < y1; ++y) {
                const QRgb* p = reinterpret_cast<const QRgb*>(first.constScanLine(y));
                const QRgb* q = reinterpret_cast<const QRgb*>(second.constScanLine(y));
                for (int x = x0; x < x1; ++x) {
                    sum += std::abs(qRed(p[x]) - qRed(q[x])) + std::abs(qGreen(p[x]) - qGreen(q[x])) +
                           std::abs(qBlue(p[x]) - qBlue(q[x]));
                    count += 3;
                }
            }
            // A grid finer than the picture leaves cells without pixels; they count as 0.
            cells.push_back(count ? sum / double(count) : 0.0);
        }
    }
    return cells;
}

double RegionDifference::Max(const std::vector<double>& cells) {
    return cells.empty() ? 0.0 : *std::max_element(cells.begin(), cells.end());
}

double RegionDifference::Min(const std::vector<double>& cells) {
    return cells.empty() ? 0.0 : *std::min_element(cells.begin(), cells.end());
}

QString RegionDifference::Describe(const std::vector<double>& cells, int columns) {
    QStringList parts;
    // With 3 columns, index 5 is written as r1c2.
    for (size_t i = 0; i < cells.size(); ++i)
        parts << QString("r%1c%2=%3").arg(int(i) / columns).arg(int(i) % columns).arg(cells[i], 0, 'f', 2);
    return parts.join(' ');
}

}  // namespace vel_testing
