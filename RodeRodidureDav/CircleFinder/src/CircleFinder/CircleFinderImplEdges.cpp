// Lens-edge polarity filters. Seen from the middle of a search region, the lens rim is where the
// picture turns bright when stepping inward; edges of the scene and the surround do not.
#include <thread>

#include "CircleFinder/CircleFinderImpl.h"
#include "row_bands/RowBands.h"

namespace vel {

namespace {

// Reads outside the image count as 0: small regions must not read past their borders.
inline int At(const cv::Mat& image, int r, int c) {
    if (r < 0 || c < 0 || r >= image.rows || c >= image.cols) return 0;
    return image.ptr<uint8_t>(r)[c];
}

// Brightness rises one step inward along the row and along the column.
inline bool RisesInward(const cv::Mat& region, int r, int c, bool top, bool left) {
    const int dc = left ? 1 : -1, dr = top ? 1 : -1;
    return At(region, r, c + dc) > At(region, r, c - dc) && At(region, r + dr, c) > At(region, r - dr, c);
}

cv::Mat MaskOrOnes(const cv::Mat& region, const cv::Mat& mask) {
    return mask.empty() ? cv::Mat(region.size(), CV_8UC1, cv::Scalar(1)) : mask;
}

// Runs body(r, c, top, left) over every pixel of the top band (rows 1 .. rows / 2 - 2) and the
// bottom band (rows rows / 2 + 2 .. rows - 2), both column halves, the bands on threads of their
// own; every pixel is visited once and on its own.
template <class Body>
void ForBothBands(int rows, int cols, const Body& body) {
    const int leftEnd = cols / 2 - 2;
    const int rightEnd = cols / 2 + 2;
    const detail::RowRange bands[2] = {{1, rows / 2 - 1}, {rows / 2 + 2, rows - 1}};
    detail::runBands(
        2, [&](int k) { return bands[k]; },
        [&](int first, int last) {
            const bool top = first < rows / 2;
            for (int r = first; r < last; ++r) {
                for (int c = 1; c <= leftEnd; ++c) body(r, c, top, true);
                for (int c = cols - 2; c >= rightEnd; --c) body(r, c, top, false);
            }
        });
}

// Masks the edges by the ring, then keeps a band pixel only where `rule` holds.
template <class Rule>
void ApplyPolarity(const cv::Mat& region, cv::Mat& edges, const cv::Mat& maskIn, const Rule& rule) {
    const cv::Mat mask = MaskOrOnes(region, maskIn);
    cv::multiply(edges, mask, edges);
    ForBothBands(region.rows, region.cols, [&](int r, int c, bool top, bool left) {
        uint8_t& e = edges.ptr<uint8_t>(r)[c];
        const bool keep =
            mask.ptr<uint8_t>(r)[c] != 0 && e != 0 && region.ptr<uint8_t>(r)[c] != 0 && rule(r, c, top, left);
        e = keep ? 255 : 0;
    });
}

}  // namespace

void CircleFinderImpl::filterEdges(const cv::Mat& region, cv::Mat& edges, const cv::Mat& mask) {
    ApplyPolarity(region, edges, mask,
                  [&](int r, int c, bool top, bool left) { return RisesInward(region, r, c, top, left); });
}

void CircleFinderImpl::filterEdgesStrictRun(const cv::Mat& region, cv::Mat& edges, const cv::Mat& mask) {
    ApplyPolarity(region, edges, mask, [&](int r, int c, bool top, bool left) {
        const int dc = left ? 1 : -1, dr = top ? 1 : -1;
        const int outer = At(region, r, c - dc);
        for (int k = 1; k <= 10; ++k) {
            if (At(region, r, c + k * dc) <= outer || At(region, r + k * dr, c) <= outer) return false;
        }
        return At(region, r + dr, c) > At(region, r - dr, c);
    });
}

void CircleFinderImpl::filterEdgesLongRun(const cv::Mat& region, cv::Mat& edges, const cv::Mat& mask) {
    ApplyPolarity(region, edges, mask, [&](int r, int c, bool top, bool left) {
        const int dc = left ? 1 : -1, dr = top ? 1 : -1;
        auto R = [&](int rr, int cc) { return At(region, rr, cc); };
        bool rowStep = true;
        bool columnStep = true;
        int rowReference = 0;
        int columnReference = 0;
        if (top && left) {
            columnStep = R(r + 1, c) > R(r - 1, c);
            rowReference = columnReference = R(r, c - 1);
        } else if (top) {
            rowStep = R(r, c - 1) > R(r, c + 1);
            columnStep = R(r + 1, c) > R(r - 1, c);
            rowReference = columnReference = R(r, c + 1);
        } else if (left) {
            rowStep = R(r, c + 1) > R(r, c - 1);
            columnStep = R(r - 1, c) > R(r + 1, c);
            rowReference = columnReference = R(r, c - 1);
        } else {
            rowStep = R(r, c - 1) > R(r, c + 1);
            columnStep = R(r - 1, c) > R(r + 1, c);
            // The outer neighbour, as in the other quadrants: measured against the first inner
            // pixel, the run failed on any darker picture detail and kept about a tenth of the rim.
            rowReference = columnReference = R(r, c + 1);
        }
        if (!rowStep || !columnStep) return false;
        for (int k = 1; k <= 14; ++k) {
            if (R(r, c + k * dc) < rowReference || R(r + k * dr, c) < columnReference) return false;
        }
        return true;
    });
}

void CircleFinderImpl::keepInnerEdges(const cv::Mat& region, cv::Mat& edges) {
    // Both passes read the unchanged picture and a pixel goes when either pass clears it, so the
    // result does not depend on how the two threads interleave.
    const cv::Mat before = edges.clone();
    const int rows = region.rows, cols = region.cols;
    cv::Mat clearedByColumns = cv::Mat(rows, cols, CV_8UC1, cv::Scalar(0));
    cv::Mat clearedByRows = cv::Mat(rows, cols, CV_8UC1, cv::Scalar(0));
    auto anyInward = [&](int r, int c, int dr, int dc) {
        for (int k = 3; k <= 11; ++k) {
            if (At(before, r + k * dr, c + k * dc) != 0) return true;
        }
        return false;
    };
    std::thread columnPass([&] {
        for (int c = 1; c <= cols - 1; ++c) {
            for (int r = 1; r <= rows / 2 - 2; ++r) {
                if (At(before, r, c) != 0 && anyInward(r, c, 1, 0)) clearedByColumns.ptr<uint8_t>(r)[c] = 1;
            }
            for (int r = rows - 2; r >= rows / 2 + 2; --r) {
                if (At(before, r, c) != 0 && anyInward(r, c, -1, 0)) clearedByColumns.ptr<uint8_t>(r)[c] = 1;
            }
        }
    });
    for (int r = 1; r <= rows - 2; ++r) {
        for (int c = 1; c <= cols / 2 - 2; ++c) {
            if (At(before, r, c) != 0 && anyInward(r, c, 0, 1)) clearedByRows.ptr<uint8_t>(r)[c] = 1;
        }
        for (int c = cols - 2; c >= cols / 2 + 2; --c) {
            if (At(before, r, c) != 0 && anyInward(r, c, 0, -1)) clearedByRows.ptr<uint8_t>(r)[c] = 1;
        }
    }
    columnPass.join();
    for (int r = 0; r < std::min(rows, edges.rows); ++r) {
        uint8_t* e = edges.ptr<uint8_t>(r);
        const uint8_t* a = clearedByColumns.ptr<uint8_t>(r);
        const uint8_t* b = clearedByRows.ptr<uint8_t>(r);
        for (int c = 0; c < std::min(cols, edges.cols); ++c) {
            if (a[c] || b[c]) e[c] = 0;
        }
    }
}

void CircleFinderImpl::radialGradient(const cv::Mat& region, cv::Mat& out, const cv::Mat& maskIn, int direction) const {
    const cv::Mat mask = MaskOrOnes(region, maskIn);
    out = cv::Mat(region.size(), CV_8UC1, cv::Scalar(0));
    const int rows = region.rows, cols = region.cols;
    auto put = [&](int r, int c, int o, int d) {
        if (mask.ptr<uint8_t>(r)[c] == 0 || d < 2 || o < minOuterBrightness_) return;
        out.ptr<uint8_t>(r)[c] = uint8_t(d);
    };
    if (direction == 1) {
        for (int r = 1; r <= rows - 2; ++r) {
            for (int c = 1; c <= cols / 2 - 2; ++c) {
                const int o = At(region, r, c - 1);
                put(r, c, o, At(region, r, c + 1) - o);
            }
            for (int c = cols / 2 + 1; c <= cols - 2; ++c) {
                const int o = At(region, r, c + 1);
                put(r, c, o, At(region, r, c - 1) - o);
            }
        }
    } else if (direction == 2) {
        for (int c = 0; c < cols; ++c) {
            for (int r = 1; r <= rows / 2 - 2; ++r) {
                const int o = At(region, r - 1, c);
                put(r, c, o, At(region, r + 1, c) - o);
            }
            for (int r = rows / 2 + 1; r <= rows - 2; ++r) {
                const int o = At(region, r + 1, c);
                put(r, c, o, At(region, r - 1, c) - o);
            }
        }
    }
}

namespace {

// 255 where the mask is set and the value reaches the threshold; with `maximaOnly` also no
// value within 5 pixels along the direction may be larger.
void MarkAlong(const cv::Mat& gradient, cv::Mat& out, double threshold, const cv::Mat& maskIn, int direction,
               bool maximaOnly) {
    const cv::Mat mask = maskIn.empty() ? cv::Mat(gradient.size(), CV_8UC1, cv::Scalar(1)) : maskIn;
    out = cv::Mat(gradient.size(), CV_8UC1, cv::Scalar(0));
    if (direction != 1 && direction != 2) return;
    const int dr = direction == 2 ? 1 : 0, dc = direction == 1 ? 1 : 0;
    const int along = direction == 1 ? gradient.cols : gradient.rows;
    const int across = direction == 1 ? gradient.rows : gradient.cols;
    for (int a = 0; a < across; ++a) {
        for (int i = 5; i <= along - 6; ++i) {
            const int r = direction == 1 ? a : i, c = direction == 1 ? i : a;
            if (mask.ptr<uint8_t>(r)[c] == 0) continue;
            const int v = gradient.ptr<uint8_t>(r)[c];
            if (v < threshold) continue;
            bool larger = false;
            for (int k = -5; maximaOnly && k <= 5 && !larger; ++k) larger = At(gradient, r + k * dr, c + k * dc) > v;
            if (!larger) out.ptr<uint8_t>(r)[c] = 255;
        }
    }
}

}  // namespace

void CircleFinderImpl::suppressNonMaxima(const cv::Mat& gradient, cv::Mat& out, double threshold, const cv::Mat& mask,
                                         int direction) {
    MarkAlong(gradient, out, threshold, mask, direction, true);
}

void CircleFinderImpl::thresholdAndSuppress(const cv::Mat& gradient, cv::Mat& out, double threshold,
                                            const cv::Mat& mask, int direction) {
    MarkAlong(gradient, out, threshold, mask, direction, direction == 2);
}

void CircleFinderImpl::collectRisingPoints(const cv::Mat& image, std::vector<cv::Point>& points) {
    points.clear();
    const int cols = image.cols;
    for (int r = 0; r < image.rows; r += 5) {
        for (int c = 0; c <= cols / 2; ++c) {
            if (At(image, r, c) < At(image, r, c + 1)) points.emplace_back(c, r);
        }
        for (int c = cols - 1; c >= cols / 2; --c) {
            if (At(image, r, c) < At(image, r, c - 1)) points.emplace_back(c, r);
        }
    }
}

void CircleFinderImpl::polarityMap(const cv::Mat& region, cv::Mat& out, const cv::Mat& maskIn) {
    const cv::Mat mask = MaskOrOnes(region, maskIn);
    out = cv::Mat(region.size(), CV_8UC1, cv::Scalar(0));
    ForBothBands(region.rows, region.cols, [&](int r, int c, bool top, bool left) {
        if (mask.ptr<uint8_t>(r)[c] != 0 && region.ptr<uint8_t>(r)[c] != 0 && RisesInward(region, r, c, top, left)) {
            out.ptr<uint8_t>(r)[c] = 255;
        }
    });
}

}  // namespace vel
