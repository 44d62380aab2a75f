/*
 * Resamples images, masks and coordinate maps between a square disc and a strip, whose columns are
 * angles and whose rows are radii, and turns panoramas by 90 degrees about the Y axis. The
 * resampling works backwards: each target pixel computes its source position and samples there, so
 * the target has no holes. The shared loops hold the geometry, and the functions built on them
 * choose the radius and the sampler. The last few functions make masks or find and trim runs of
 * columns.
 */
#include "BlenderBase/PanoramaUtilities.h"

#include <cmath>

#include "calibration/Geometry.h"
#include "color_adjustment/RotatedGrid.h"
#include "remap/PixelSampler.h"

namespace vel {

namespace {

constexpr double kTwoPi = 6.283185307179586;

// The polar angle of disc pixel (row i, column j) around centre c, in [0, 2π).
float discAngle(int i, int j, float c) {
    // Zero points straight down and the angle grows through left (π/2) and up (π) to right (3π/2).
    float theta = std::atan2(-(static_cast<float>(j) - c), static_cast<float>(i) - c);
    if (theta < 0) theta = static_cast<float>(theta + kTwoPi);
    return theta;
}

float discRadius(int i, int j, float c) {
    const float dx = static_cast<float>(j) - c, dy = static_cast<float>(i) - c;
    return std::sqrt(dx * dx + dy * dy);
}

// Runs backwards from 2π to undo the minus sign in discAngle. Column W/4 gives 3π/2, whose sine of
// -1 lies left of the centre, just where discAngle finds a quarter turn.
float stripAngle(int j, int width) { return static_cast<float>(kTwoPi - kTwoPi * j / width); }

// Every disc pixel within radius ρ: body(i, j, θ / 2π, r).
template <class Body>
void forDiscPixels(int n, float rho, const Body& body) {
    const float c = (n - 1) * 0.5f;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const float r = discRadius(i, j, c);
            // Pixels outside the radius are never passed to body, so callers clear their target
            // first.
            if (r <= rho) body(i, j, static_cast<float>(discAngle(i, j, c) / kTwoPi), r);
        }
}

// Every strip entry (i, j) with its point on a disc of centre c and radius ρ.
template <class Body>
void forStripPoints(const cv::Mat& strip, float c, float rho, const Body& body) {
    const int H = strip.rows, W = strip.cols;
    for (int i = 0; i < H; ++i) {
        // Row 0 is the centre and the last row the full radius, so a strip needs at least two
        // rows.
        const float ri = rho * static_cast<float>(i) / static_cast<float>(H - 1);
        for (int j = 0; j < W; ++j) {
            const float theta = stripAngle(j, W);
            body(i, j, cv::Vec2f(std::sin(theta) * ri + c, std::cos(theta) * ri + c));
        }
    }
}

cv::Mat rotationPlus90() { return rotationAboutY(90.0f); }

// image(i, j) = source sampled at the turned position of (j, i).
template <class Sample>
void rotateInPlace(cv::Mat& image, const cv::Mat& rotation, const cv::Mat& sphereMap, const Sample& sample) {
    // The image is overwritten while it is being sampled, so the reads need an untouched copy.
    const cv::Mat source = image.clone();
    for (int i = 0; i < image.rows; ++i)
        for (int j = 0; j < image.cols; ++j) {
            float x = static_cast<float>(j), y = static_cast<float>(i);
            rotatePanoramaPoint(x, y, rotation, sphereMap, image.cols, image.rows);
            sample(source, i, j, cv::Vec2f(x, y));
        }
}

}  // namespace

// The mask must be square. Its radius is half a pixel more than the distance from the centre to
// the edge pixels: for n = 4 the centre is 1.5 and the radius 2, which leaves out just the four
// corners.
void makeDiscMask(cv::Mat& mask) {
    const int n = mask.cols;
    mask.setTo(0);
    forDiscPixels(n, n * 0.5f, [&](int i, int j, float, float) { mask.at<uint8_t>(i, j) = 255; });
}

// Stores for each disc pixel its strip column and row. With a 101 px disc and a 400 x 101 strip,
// the leftmost pixel of the middle row has a quarter turn and r = 50, giving (100, 100). Pixels
// outside the circle hold (0, 0).
void buildDiscToStripMap(cv::Mat& map, int stripWidth, int stripHeight) {
    const int n = map.cols;
    const float c = (n - 1) * 0.5f;
    map.setTo(cv::Scalar::all(0));
    forDiscPixels(n, c, [&](int i, int j, float turn, float r) {
        map.at<cv::Vec2f>(i, j) = cv::Vec2f(turn * stripWidth, r / c * (stripHeight - 1));
    });
}

// The reverse of buildDiscToStripMap: strip entry (100, 100) of that example leads back to disc
// position (0, 50). The radius comes from the disc's width alone; the height only places the
// centre.
void buildStripToDiscMap(cv::Mat& map, int discWidth, int discHeight) {
    const float cx = (discWidth - 1) * 0.5f, cy = (discHeight - 1) * 0.5f;
    map.setTo(cv::Scalar::all(0));
    const int H = map.rows, W = map.cols;
    for (int i = 0; i < H; ++i) {
        const float ri = static_cast<float>(i) * cx / static_cast<float>(H - 1);
        for (int j = 0; j < W; ++j) {
            const float theta = stripAngle(j, W);
            map.at<cv::Vec2f>(i, j) = cv::Vec2f(std::sin(theta) * ri + cx, std::cos(theta) * ri + cy);
        }
    }
}

// Saves a second lookup: each disc pixel takes the map value that the strip holds at its angle and
// radius. The disc's side is the strip's width.
void composeDiscMap(const cv::Mat& stripMap, cv::Mat& discMap) {
    const int n = stripMap.cols, a = stripMap.rows;
    const float c = (n - 1) * 0.5f;
    discMap = cv::Mat::zeros(n, n, CV_32FC2);
    forDiscPixels(n, c, [&](int i, int j, float turn, float r) {
        sampleMapClamp(stripMap, cv::Vec2f(turn * n, r / c * (a - 1)), discMap.at<cv::Vec2f>(i, j), 2);
    });
}

void discFromStrip32F(const cv::Mat& strip, cv::Mat& disc) {
    const int n = strip.cols, a = strip.rows;
    // Half a pixel more than in composeDiscMap, so the edge pixels read slightly inside the last
    // row: with n = 100 and 51 rows, r = 49.5 reads row 49.5 and not 50.
    const float rho = n * 0.5f;
    disc = cv::Mat::zeros(n, n, CV_32F);
    forDiscPixels(n, rho, [&](int i, int j, float turn, float r) {
        cv::Vec<float, 1> v;
        sampleBilinearClamp32F(strip, cv::Vec2f(turn * n, r / rho * (a - 1)), v, 1);
        disc.at<float>(i, j) = v[0];
    });
}

void stripFromDisc32F(const cv::Mat& disc, cv::Mat& strip) {
    const int n = disc.cols;
    // The last row reaches half a pixel past the outer pixel centres, for n = 100 to -0.5 and
    // 99.5, so the sampler has to cope with positions off the disc.
    forStripPoints(strip, (n - 1) * 0.5f, n * 0.5f, [&](int i, int j, const cv::Vec2f& p) {
        cv::Vec<float, 1> v;
        sampleBilinearClamp32F(disc, p, v, 1);
        strip.at<float>(i, j) = v[0];
    });
}

void stripFromDisc8U(const cv::Mat& disc, cv::Mat& strip) {
    const int n = disc.cols;
    forStripPoints(strip, (n - 1) * 0.5f, n * 0.5f, [&](int i, int j, const cv::Vec2f& p) {
        sampleMax4U8(disc, cv::Point2f(p[0], p[1]), &strip.at<uint8_t>(i, j));
    });
}

// Reads the direction at (x, y) from sphereMap, turns it and converts it back to a position,
// replacing x and y. The map is sampled at image coordinates, so it has to match the panorama's
// size.
void rotatePanoramaPoint(float& x, float& y, const cv::Mat& rotation, const cv::Mat& sphereMap, int width, int height) {
    cv::Vec3f d;
    sampleBilinearWrapX32FC3(sphereMap, cv::Vec2f(x, y), d, 3);
    float r[9];
    for (int k = 0; k < 3; ++k)
        for (int l = 0; l < 3; ++l) r[3 * k + l] = rotation.ptr<float>(k)[l];
    const cv::Vec2f p = turnedPanoramaPosition(d, r, width, height);
    x = p[0];
    y = p[1];
}

void rotatePanorama32F(cv::Mat& image, const cv::Mat& sphereMap) {
    rotateInPlace(image, rotationPlus90(), sphereMap, [&](const cv::Mat& source, int i, int j, const cv::Vec2f& p) {
        cv::Vec<float, 1> v;
        sampleBilinearWrapY32F(source, p, v, 1);
        image.at<float>(i, j) = v[0];
    });
}

void rotatePanoramaMask(cv::Mat& mask, const cv::Mat& sphereMap) {
    // The mask is read through the inverse, so it turns the opposite way to the float image and
    // the map.
    const cv::Mat inverse = rotationPlus90().inv(cv::DECOMP_LU);
    rotateInPlace(mask, inverse, sphereMap, [&](const cv::Mat& source, int i, int j, const cv::Vec2f& p) {
        sampleMax4U8(source, cv::Point2f(p[0], p[1]), &mask.at<uint8_t>(i, j));
    });
}

// Entries move to their turned places, but the coordinates stored in them are not turned.
void rotatePanoramaMap(cv::Mat& map, const cv::Mat& sphereMap) {
    rotateInPlace(map, rotationPlus90(), sphereMap, [&](const cv::Mat& source, int i, int j, const cv::Vec2f& p) {
        sampleMapWrapY(source, p, map.at<cv::Vec2f>(i, j), 2);
    });
}

cv::Mat maskFromAlpha(const cv::Mat& alpha) {
    cv::Mat mask(alpha.size(), CV_8U);
    // The comparison is made in double, so a float alpha of 0.2, which is slightly above 0.2,
    // counts as inside.
    for (int i = 0; i < alpha.rows; ++i)
        for (int j = 0; j < alpha.cols; ++j)
            mask.at<uint8_t>(i, j) = static_cast<double>(alpha.at<float>(i, j)) > 0.2 ? 255 : 0;
    return mask;
}

// Looks at row 0 only. Without a wrap the span runs from the first to the last positive column,
// gaps included; with no positive column it has x = -1 and width 0.
cv::Rect positiveColumnSpan(cv::Mat values) {
    const int W = values.cols;
    const float* f = values.ptr<float>(0);
    int start = -1, end = -1;
    // Both ends positive means the run crosses the seam, and its end is counted past W. With W = 8
    // and columns 0, 1, 6 and 7 positive, the result is x = 6 and width 4, so callers must wrap
    // columns 8 and 9.
    if (W > 0 && f[0] > 0 && f[W - 1] > 0) {
        for (int k = 0; k < W; ++k) {
            if (start < 0) {
                if (f[k] > 0)
                    end = W + k + 1;
                else
                    start = k + 1;
            } else if (!(f[k] > 0)) {
                start = k + 1;
            }
        }
        // Positive everywhere: the run never ends, it is the whole row.
        if (start < 0) start = 0, end = W;
    } else {
        for (int k = 0; k < W; ++k) {
            if (!(f[k] > 0)) continue;
            if (start < 0) start = k;
            end = k + 1;
        }
    }
    return cv::Rect(start, 0, end - start, values.rows);
}

// Trims each row to one run that begins after a zero; a run already under way at the search start
// is erased. The kept run also loses its last pixel: from column 0, 0 1 1 1 0 1 0 becomes 0 1 1 0
// 0 0 0.
void keepFirstRun(cv::Mat& mask, int& column) {
    // Each row searches from the entry value, while column moves to the zero before the latest run
    // found and sets how much the next row clears.
    const int s0 = column, cols = mask.cols;
    for (int i = 0; i < mask.rows; ++i) {
        uint8_t* m = mask.ptr<uint8_t>(i);
        for (int k = 0; k < column && k < cols; ++k) m[k] = 0;
        enum { kSearching, kInRun, kDone } state = kSearching;
        for (int k = s0; k < cols - 1; ++k) {
            if (state == kSearching) {
                if (m[k] != 0) {
                    m[k] = 0;
                } else if (m[k + 1] != 0) {
                    column = k;
                    state = kInRun;
                }
            } else if (state == kInRun) {
                if (m[k] != 0 && m[k + 1] == 0) {
                    m[k] = 0;
                    state = kDone;
                }
            } else {
                m[k] = 0;
            }
        }
    }
}

void makeFullMask(cv::Mat& mask) {
    mask.setTo(0);
    for (int i = 0; i < mask.rows; ++i) {
        // One byte is written per column, so the mask must be single-channel 8-bit. Going row by
        // row also suits a mask that is a view into a larger image.
        uint8_t* m = mask.ptr<uint8_t>(i);
        for (int k = 0; k < mask.cols; ++k) m[k] = 255;
    }
}

}  // namespace vel
