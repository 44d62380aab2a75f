#pragma once
//------------------------------------------------------------------------------
//  Compares two pictures of one scene region by region, as a person looking at
//  a screen would: mean absolute difference in 8-bit levels over R, G and B of
//  each cell of a rows × columns grid. Pictures of other sizes are scaled to
//  the first one's size (smoothly) before they are compared.
//------------------------------------------------------------------------------
#include <QImage>
#include <QString>
#include <vector>

namespace vel_testing {

class RegionDifference {
public:
    /// one value per cell, row by row; empty when a picture is null
    static std::vector<double> Compute(const QImage& a, const QImage& b, int rows = 3, int columns = 3);
    /// the largest and the smallest cell values
    static double Max(const std::vector<double>& cells);
    static double Min(const std::vector<double>& cells);
    /// "r0c0=1.2 r0c1=…" for a failure message
    static QString Describe(const std::vector<double>& cells, int columns = 3);
};

}  // namespace vel_testing
