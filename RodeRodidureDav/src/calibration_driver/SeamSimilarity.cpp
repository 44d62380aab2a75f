/*
 * Scores how well a two-lens offset joins the halves of a frame and picks the best of several. An
 * offset text is parsed and shifted to half-image coordinates, a radius table is built for its
 * lens type, and one thread per lens renders the same latitude band. The two bands are then
 * compared by structural similarity, and a higher score means a better seam. The lens images are
 * views into one gray image that the threads only read, while each thread writes to its own job.
 */
#include "calibration_driver/SeamSimilarity.h"

#include <cmath>
#include <exception>
#include <limits>
#include <thread>

#include <opencv2/imgproc.hpp>

#include "calibration/LensModel.h"
#include "calibration/LensOffset.h"
#include "marker_stitcher/SphereGeometry.h"

namespace vel {

namespace {

// Angle between neighbouring entries of the radius table; the table's builder and the band
// renderer must be given the same value.
constexpr float kStep = 0.0036f;
constexpr int kBandWidth = 1200;

struct Lenses {
    cv::Mat image[2];
};

// The halves are views that share the gray image's pixels, not copies. An odd last column belongs
// to neither half.
Lenses cutLenses(const cv::Mat& gray) {
    const int half = gray.cols / 2;
    Lenses l;
    l.image[0] = gray(cv::Rect(0, 0, half, gray.rows));
    l.image[1] = gray(cv::Rect(half, 0, half, gray.rows));
    return l;
}

// A candidate adjusted to the half images; false when it is not two lenses.
bool prepare(const std::string& text, LensOffset& record) {
    record.setOffset(text);
    int n = 0;
    record.getLensCount(n);
    if (n != 2) return false;
    std::vector<int> widths, heights;
    std::vector<float> cx, cy, r;
    record.getImageSizes(widths, heights);
    record.getScaledLensCircles(cx, cy, r);
    // Texts give the whole frame's width for each lens: 4000 becomes 2000, and a lens 1 centre at
    // 3000 moves to 1000.
    widths[0] /= 2;
    widths[1] /= 2;
    cx[1] -= static_cast<float>(widths[0]);
    record.setImageSizes(widths, heights);
    record.setLensCircles(cx, cy, r);
    return true;
}

int lensTypeOf(const LensOffset& record) {
    int type = 0;
    record.getLensType(type, 0);
    return type;
}

// The radius table of `type`, continued with the same polynomial until it covers a lens of
// `wideType` too.
std::vector<float> radiusTableFor(int type, int wideType) {
    std::vector<float> table;
    buildRadiusTable(table, kStep, type);
    // Half the field of view plus a margin of 20: a lens of 200 needs entries up to 120.
    const float limit = static_cast<float>(getLensFov(wideType) * 0.5) + 20;
    std::vector<double> c;
    getDistortionCoeffs(c, type);
    // The angle of the next entry, accumulated in float as the table's own angles are.
    float angle = 0;
    // Repeats the additions instead of multiplying, since a product would round differently and
    // shift the added entries against the table's own.
    for (size_t k = 0; k < table.size(); ++k) angle += kStep;
    while (angle <= limit) {
        table.push_back(static_cast<float>(evalLensPolynomial(angle, c)));
        angle += kStep;
    }
    return table;
}

// One probe for the whole process, created on first use. Workers read it without a lock, so set it
// only while no bands are being rendered.
std::function<void(int)>& bandWorkerProbe() {
    static std::function<void(int)> probe;
    return probe;
}

// Record and image are borrowed and must outlive renderBands; band receives the result.
struct BandJob {
    const LensOffset* record;
    const cv::Mat* image;
    int lens;
    cv::Mat band;
};

// Renders every job on a thread of its own; after all have ended, the first error is rethrown.
void renderBands(std::vector<BandJob>& jobs, const std::vector<float>& table, float latitude) {
    // Sized before the threads start, so each worker writes its own slot without a lock.
    std::vector<std::exception_ptr> errors(jobs.size());
    std::vector<std::thread> workers;
    for (size_t i = 0; i < jobs.size(); ++i)
        workers.emplace_back([&, i] {
            // An exception leaving a thread's function would end the program, so it is stored and
            // rethrown by the caller's thread.
            try {
                BandJob& job = jobs[i];
                if (bandWorkerProbe()) bandWorkerProbe()(job.lens);
                // Each worker renders from its own copy of the record, as two jobs may point to
                // the same one.
                const LensOffset copy = *job.record;
                renderLatitudeBand(copy, *job.image, job.band, job.lens, table, kStep, kBandWidth, latitude);
            } catch (...) {
                errors[i] = std::current_exception();
            }
        });
    // Join before any rethrow: destroying a joinable thread terminates the program, and the
    // workers still refer to jobs and errors. With several errors the lowest job's is the one
    // passed on.
    for (std::thread& w : workers) w.join();
    for (const std::exception_ptr& e : errors)
        if (e) std::rethrow_exception(e);
}

double score(const LensOffset& record, const Lenses& lenses, const std::vector<float>& table, float latitude) {
    std::vector<BandJob> jobs = {{&record, &lenses.image[0], 0, {}}, {&record, &lenses.image[1], 1, {}}};
    renderBands(jobs, table, latitude);
    // The bands are gray, so channel 0 holds the whole score.
    return meanStructuralSimilarity(jobs[0].band, jobs[1].band)[0];
}

cv::Mat grayOf(const cv::Mat& frame) {
    cv::Mat gray;
    cv::cvtColor(frame, gray, cv::COLOR_BGR2GRAY);
    return gray;
}

}  // namespace

void detail::setBandWorkerProbe(std::function<void(int lens)> probe) { bandWorkerProbe() = std::move(probe); }

std::string autoStitchCandidates(const std::vector<std::string>& candidates, const cv::Mat& frame) {
    if (candidates.empty()) return std::string();
    const cv::Mat gray = grayOf(frame);
    const Lenses lenses = cutLenses(gray);
    std::string result = candidates[0];
    // Below any real similarity score, so the first valid one wins. A NaN score fails the
    // comparison; if nothing wins, the first text is returned.
    float best = -100;
    for (const std::string& candidate : candidates) {
        LensOffset record;
        if (!prepare(candidate, record)) continue;
        const int type = lensTypeOf(record);
        const double s = score(record, lenses, radiusTableFor(type, type), 84.5f);
        // Compared as stored: a tie with the float-rounded best keeps the earlier candidate.
        if (static_cast<float>(s) > best) {
            best = static_cast<float>(s);
            result = candidate;
        }
    }
    return result;
}

std::string autoStitchCandidates(const std::vector<std::string>& candidates, const cv::Mat* frame) {
    // Copies only the matrix header, not the pixels. The pointer must not be null.
    const cv::Mat shallow = *frame;
    return autoStitchCandidates(candidates, shallow);
}

std::string autoStitchPair(std::string a, std::string b, const cv::Mat* frame) {
    const cv::Mat gray = grayOf(*frame);
    const Lenses lenses = cutLenses(gray);
    LensOffset ra, rb;
    const bool okA = prepare(a, ra), okB = prepare(b, rb);
    // With one readable offset that one wins; with none the answer is b.
    if (!okA || !okB) return okA ? a : b;
    // One table of a's lens type serves all four jobs, continued far enough for b's field of view.
    const std::vector<float> table = radiusTableFor(lensTypeOf(ra), lensTypeOf(rb));
    std::vector<BandJob> jobs = {{&ra, &lenses.image[0], 0, {}},
                                 {&ra, &lenses.image[1], 1, {}},
                                 {&rb, &lenses.image[0], 0, {}},
                                 {&rb, &lenses.image[1], 1, {}}};
    renderBands(jobs, table, 84.5f);
    const double sa = meanStructuralSimilarity(jobs[0].band, jobs[1].band)[0];
    const double sb = meanStructuralSimilarity(jobs[2].band, jobs[3].band)[0];
    return sa >= sb ? a : b;
}

float seamSimilarity(std::string offset, const cv::Mat& image) {
    // Anything but 8-bit BGR is taken as gray already and used as it is.
    const cv::Mat gray = image.type() == CV_8UC3 ? grayOf(image) : image.clone();
    LensOffset record;
    if (!prepare(offset, record)) return std::numeric_limits<float>::quiet_NaN();
    const int type = lensTypeOf(record);
    // Uses latitude 80, not the 84.5 of the candidate functions, so the scores are not comparable
    // with theirs.
    return static_cast<float>(score(record, cutLenses(gray), radiusTableFor(type, type), 80.0f));
}

cv::Scalar meanStructuralSimilarity(cv::Mat a, cv::Mat b) {
    const double c1 = 6.5025, c2 = 58.5225;
    cv::Mat i1, i2;
    // Squares and products of 8-bit values would saturate, so the arithmetic runs in float.
    a.convertTo(i1, CV_32F);
    b.convertTo(i2, CV_32F);
    const cv::Mat i1sq = i1.mul(i1), i2sq = i2.mul(i2), i12 = i1.mul(i2);
    const cv::Size k(11, 11);
    cv::Mat mu1, mu2, s1, s2, s12;
    cv::GaussianBlur(i1, mu1, k, 1.5);
    cv::GaussianBlur(i2, mu2, k, 1.5);
    const cv::Mat mu1sq = mu1.mul(mu1), mu2sq = mu2.mul(mu2), mu12 = mu1.mul(mu2);
    cv::GaussianBlur(i1sq, s1, k, 1.5);
    // Blurred square minus squared mean is the local variance; s12 becomes the covariance in the
    // same way.
    s1 -= mu1sq;
    cv::GaussianBlur(i2sq, s2, k, 1.5);
    s2 -= mu2sq;
    cv::GaussianBlur(i12, s12, k, 1.5);
    s12 -= mu12;
    // Constants go to every channel (a plain number would reach only the first).
    const cv::Scalar k1 = cv::Scalar::all(c1), k2 = cv::Scalar::all(c2);
    cv::Mat t1, t2, num, den;
    cv::add(2 * mu12, k1, t1);
    cv::add(2 * s12, k2, t2);
    // Product of the brightness term and the structure term. Flat images of 100 and 50 have no
    // variance, so the score is (10000 + 6.5) / (12500 + 6.5), about 0.8; equal images give 1. The
    // constants keep the divisor above 0 in black or flat areas.
    num = t1.mul(t2);
    cv::add(mu1sq + mu2sq, k1, t1);
    cv::add(s1 + s2, k2, t2);
    den = t1.mul(t2);
    cv::Mat map;
    cv::divide(num, den, map);
    return cv::mean(map);
}

}  // namespace vel
