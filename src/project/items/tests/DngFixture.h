// Raw DNG photos for the items' tests, written with libtiff apart from the product's DNG code:
// linear (demosaiced) 16-bit RGB raw data with the DNG tags a raw converter needs.
#pragma once

#include <QImage>
#include <QString>

namespace project_testing {

// Writes the picture (grey levels of its RGB) as a DNG; orientation is the TIFF orientation
// tag (1 upright, 6 turned a quarter clockwise for display). False when it cannot be written.
bool WriteDng(const QString& path, const QImage& picture, int orientation = 1);

}  // namespace project_testing
