/*
 * Builds picture pairs whose optical flow is known by formula, and measures how far an estimated
 * flow is from it. The second picture samples a texture at its own pixel positions, the first at
 * position plus forward flow, so pixel p of the first shows the same point as p + forward(p) in
 * the second. The backward flow belongs to the second picture's pixels and leads back. Each
 * builder ends with CompletePair(), which adds the grey pictures and any missing masks; MeanEpe()
 * then takes a flow, its truth and a mask.
 */
#include "flow/FlowPairs.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>

#include <opencv2/imgproc.hpp>

namespace vel_testing {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Band-limited colour noise: a sum of plane waves with wavelengths from 6 to 80 px. Sampling it
// at any point gives the same colour in both pictures, so the flows are exact.
class Texture {
public:
    // The seed fixes all waves, so runs with the same standard library get the same pictures.
    explicit Texture(uint32_t seed) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        for (int k = 0; k < 16; ++k) {
            Wave w;
            // Spreads the wavelengths evenly on a logarithmic scale: a draw of 0 gives 6 px, 0.5
            // gives about 22 px, and values near 1 approach 80 px.
            const double wavelength = 6.0 * std::pow(80.0 / 6.0, unit(rng));
            const double angle = 2 * kPi * unit(rng);
            w.fx = 2 * kPi / wavelength * std::cos(angle);
            w.fy = 2 * kPi / wavelength * std::sin(angle);
            for (int c = 0; c < 3; ++c) {
                const double phase = 2 * kPi * unit(rng);
                // Storing 24·cos and 24·sin of the phase lets Sample() form 24·sin(t + phase) for
                // three channels from a single sine and cosine per wave.
                w.cosPhase[c] = 24.0 * std::cos(phase);
                w.sinPhase[c] = 24.0 * std::sin(phase);
            }
            waves_.push_back(w);
        }
    }

    void Sample(double x, double y, double bgr[3]) const {
        // The waves swing around mid-grey. Sixteen of amplitude 24 have a standard deviation of
        // about 68 levels, so some sums leave 0–255; RenderBgr clips them.
        bgr[0] = bgr[1] = bgr[2] = 128.0;
        for (const Wave& w : waves_) {
            const double t = w.fx * x + w.fy * y;
            const double s = std::sin(t), c = std::cos(t);
            for (int k = 0; k < 3; ++k) bgr[k] += s * w.cosPhase[k] + c * w.sinPhase[k];
        }
    }

private:
    struct Wave {
        double fx = 0, fy = 0;
        double cosPhase[3] = {}, sinPhase[3] = {};
    };
    std::vector<Wave> waves_;
};

const Texture& Background() {
    // A local static is built once, even when several threads arrive together, which matters
    // because RenderBgr calls this from parallel rows.
    static const Texture t(20240611u);
    return t;
}

const Texture& Foreground() {
    static const Texture t(7u);
    return t;
}

// colourAt(x, y, bgr) gives the colour of pixel (x, y).
template <class Fn>
cv::Mat RenderBgr(cv::Size size, const Fn& colourAt) {
    cv::Mat out(size, CV_8UC3);
    // Each thread writes its own rows, so no locking is needed, but colourAt runs on several
    // threads at once and must not change shared state.
    cv::parallel_for_(cv::Range(0, size.height), [&](const cv::Range& rows) {
        for (int y = rows.start; y < rows.end; ++y) {
            uint8_t* row = out.ptr<uint8_t>(y);
            for (int x = 0; x < size.width; ++x) {
                double c[3];
                colourAt(x, y, c);
                for (int k = 0; k < 3; ++k) row[3 * x + k] = cv::saturate_cast<uint8_t>(c[k]);
            }
        }
    });
    return out;
}

// flowAt(x, y) gives the flow of pixel (x, y).
template <class Fn>
cv::Mat FillFlow(cv::Size size, const Fn& flowAt) {
    cv::Mat out(size, CV_32FC2);
    for (int y = 0; y < size.height; ++y) {
        cv::Point2f* row = out.ptr<cv::Point2f>(y);
        for (int x = 0; x < size.width; ++x) row[x] = flowAt(x, y);
    }
    return out;
}

}  // namespace

void CompletePair(FlowPair* pair) {
    cv::cvtColor(pair->first, pair->firstGrey, cv::COLOR_BGR2GRAY);
    cv::cvtColor(pair->second, pair->secondGrey, cv::COLOR_BGR2GRAY);
    // Masks are filled only when empty, so the occlusion masks of BlockPair() survive. The grey
    // pictures are recomputed on every call, so call this again after changing first or second.
    if (pair->forwardValid.empty()) pair->forwardValid = cv::Mat(pair->first.size(), CV_8U, cv::Scalar(255));
    if (pair->backwardValid.empty()) pair->backwardValid = cv::Mat(pair->first.size(), CV_8U, cv::Scalar(255));
}

namespace {

bool Inside(const cv::Rect2d& r, double x, double y) {
    // The right and bottom edges are outside: x = 10 with width 5 covers pixels 10 to 14. Blocks
    // that touch thus share no pixel.
    return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
}

// Background moved by `backgroundFlow`, and a block with its own texture at `block` in the first
// picture moved by `blockFlow`.
FlowPair BlockPair(const std::string& name, cv::Size size, cv::Point2d backgroundFlow, cv::Rect2d block,
                   cv::Point2d blockFlow) {
    // The moved block keeps its fractional position; no rounding, or the flow would no longer be
    // exact.
    const cv::Rect2d moved(block.x + blockFlow.x, block.y + blockFlow.y, block.width, block.height);
    FlowPair p;
    p.name = name;
    p.first = RenderBgr(size, [&](int x, int y, double c[3]) {
        if (Inside(block, x, y)) {
            // The block's texture is tied to its corner and travels with it. With block.x = 40 and
            // a flow of -2.5, pixel 50 samples texture x 10, and so does position 47.5 in the
            // second picture, where the corner is at 37.5.
            Foreground().Sample(x - block.x, y - block.y, c);
        } else {
            Background().Sample(x + backgroundFlow.x, y + backgroundFlow.y, c);
        }
    });
    p.second = RenderBgr(size, [&](int x, int y, double c[3]) {
        if (Inside(moved, x, y)) {
            Foreground().Sample(x - moved.x, y - moved.y, c);
        } else {
            Background().Sample(x, y, c);
        }
    });
    const cv::Point2f bg(backgroundFlow), fg(blockFlow);
    p.forward = FillFlow(size, [&](int x, int y) { return Inside(block, x, y) ? fg : bg; });
    // Each region moves by one constant flow, so the way back is its exact negative, chosen by
    // where the block lies in the second picture.
    p.backward = FillFlow(size, [&](int x, int y) { return Inside(moved, x, y) ? -fg : -bg; });
    p.forwardValid = cv::Mat(size, CV_8U, cv::Scalar(255));
    p.backwardValid = cv::Mat(size, CV_8U, cv::Scalar(255));
    // A background pixel is invalid when its match lies under the block in the other picture. The
    // forward mask adds the background flow to reach that match, the backward mask subtracts it.
    // Pixels whose match falls outside the picture stay valid.
    for (int y = 0; y < size.height; ++y) {
        for (int x = 0; x < size.width; ++x) {
            // Background hidden by the block in the other picture.
            if (!Inside(block, x, y) && Inside(moved, x + backgroundFlow.x, y + backgroundFlow.y)) {
                p.forwardValid.at<uint8_t>(y, x) = 0;
            }
            if (!Inside(moved, x, y) && Inside(block, x - backgroundFlow.x, y - backgroundFlow.y)) {
                p.backwardValid.at<uint8_t>(y, x) = 0;
            }
        }
    }
    CompletePair(&p);
    return p;
}

// Sensor noise of its own in each frame (standard deviation 2 levels), as a video has.
void AddNoise(FlowPair* pair, uint32_t seed) {
    // One generator runs through both pictures, so they get different noise, and the same seed
    // repeats it.
    cv::RNG rng(seed);
    for (cv::Mat* picture : {&pair->first, &pair->second}) {
        cv::Mat noise(picture->size(), CV_16SC3);
        rng.fill(noise, cv::RNG::NORMAL, cv::Scalar::all(0), cv::Scalar::all(2));
        cv::Mat sum;
        // Noise can be negative, so the sum is held in signed 16 bits and clipped on the way back:
        // 1 - 3 = -2 becomes 0.
        cv::add(*picture, noise, sum, cv::noArray(), CV_16SC3);
        sum.convertTo(*picture, CV_8UC3);
    }
    // Brings the grey pictures in line with the noisy ones; the masks are already set and stay.
    CompletePair(pair);
}

}  // namespace

FlowPair ShiftPair(cv::Size size, cv::Point2f shift) {
    FlowPair p;
    p.name = "shift";
    // With a shift of (2, 0), pixel 10 here samples texture x 12, the point that pixel 12 of the
    // second picture shows.
    p.first = RenderBgr(size, [&](int x, int y, double c[3]) { Background().Sample(x + shift.x, y + shift.y, c); });
    p.second = RenderBgr(size, [&](int x, int y, double c[3]) { Background().Sample(x, y, c); });
    p.forward = cv::Mat(size, CV_32FC2, cv::Scalar(shift.x, shift.y));
    p.backward = cv::Mat(size, CV_32FC2, cv::Scalar(-shift.x, -shift.y));
    CompletePair(&p);
    return p;
}

FlowPair ParallaxPair(cv::Size size) {
    // The shift runs from 2.5 px at the top through 0 in the middle to -2.5 px at the bottom.
    // max() avoids a division by zero for a picture of one row. Motion is purely horizontal and
    // depends on y alone, so a point keeps its row and the backward flow is the exact negative.
    const auto dx = [&](int y) { return 2.5 * std::cos(kPi * y / std::max(1, size.height - 1)); };
    FlowPair p;
    p.name = "parallax";
    p.first = RenderBgr(size, [&](int x, int y, double c[3]) { Background().Sample(x + dx(y), y, c); });
    p.second = RenderBgr(size, [&](int x, int y, double c[3]) { Background().Sample(x, y, c); });
    p.forward = FillFlow(size, [&](int, int y) { return cv::Point2f(float(dx(y)), 0.f); });
    p.backward = FillFlow(size, [&](int, int y) { return cv::Point2f(float(-dx(y)), 0.f); });
    CompletePair(&p);
    return p;
}

FlowPair SmoothFieldPair(cv::Size size) {
    // The lower limits keep the field smooth on small pictures: a 640 × 80 picture gets periods of
    // 300 and 200 px, not 160 and 160.
    const double lx = std::max(300.0, size.width / 4.0), ly = std::max(200.0, 2.0 * size.height);
    // Length at most sqrt(3^2 + 2.5^2) < 4 px.
    const auto field = [&](double x, double y) {
        return cv::Point2d(3.0 * std::sin(2 * kPi * x / lx + 0.3) * std::cos(2 * kPi * y / ly),
                           2.5 * std::cos(2 * kPi * x / (1.3 * lx) + 1.0) * std::sin(2 * kPi * y / ly + 0.5));
    };
    // The backward flow B(q) = -F(q + B(q)): a fixed point, found by iteration since the field is
    // smooth (the map contracts by about 0.1 per step).
    const auto inverse = [&](double x, double y) {
        cv::Point2d b(0, 0);
        // The first round gives -F(q). At a factor of about 0.1 per round, 30 rounds bring the
        // error below double precision.
        for (int i = 0; i < 30; ++i) b = -field(x + b.x, y + b.y);
        return b;
    };
    FlowPair p;
    p.name = "smooth field";
    p.first = RenderBgr(size, [&](int x, int y, double c[3]) {
        const cv::Point2d f = field(x, y);
        Background().Sample(x + f.x, y + f.y, c);
    });
    p.second = RenderBgr(size, [&](int x, int y, double c[3]) { Background().Sample(x, y, c); });
    p.forward = FillFlow(size, [&](int x, int y) { return cv::Point2f(field(x, y)); });
    p.backward = FillFlow(size, [&](int x, int y) { return cv::Point2f(inverse(x, y)); });
    CompletePair(&p);
    return p;
}

FlowPair OccludedBlockPair(cv::Size size) {
    const double side = std::round(size.height * 0.4);
    // The block moves 4 px left relative to the background, so a strip about 4 px wide along its
    // left edge is visible in the first picture and hidden in the second. Whole-pixel block
    // corners make the cut sharp in the first picture.
    return BlockPair("occluding block", size, {1.5, 0.5},
                     cv::Rect2d(size.width / 3, std::round(size.height * 0.3), side, side), {-2.5, 1.0});
}

std::vector<FlowPair> TexturedPairs(cv::Size size) {
    return {ShiftPair(size), ParallaxPair(size), SmoothFieldPair(size), OccludedBlockPair(size)};
}

PatchSequence MovingPatchSequence(cv::Size size, int frames) {
    PatchSequence s;
    s.backgroundFlow = {1.0f, 0.0f};
    s.patchFlow = {-2.0f, 0.75f};
    const int side = std::max(8, int(std::lround(size.height * 0.3)));
    for (int k = 0; k < frames; ++k) {
        // The 6 px step places the patch anew for each pair and is separate from patchFlow, the
        // motion within a pair. Nothing holds the patch inside the picture: at 320 × 200 it starts
        // at 80 + 6k with side 60 and crosses the right edge from k = 31.
        const cv::Rect patch(size.width / 4 + 6 * k, int(std::lround(size.height * 0.35)), side, side);
        FlowPair pair = BlockPair("moving patch " + std::to_string(k), size, s.backgroundFlow, patch, s.patchFlow);
        // A seed per pair keeps the noise from repeating along the sequence.
        AddNoise(&pair, 1000u + uint32_t(k));
        s.pairs.push_back(std::move(pair));
        s.patchInFirst.push_back(patch);
        // Pixels whose point lies in the moved patch.
        const int x0 = int(std::ceil(patch.x + s.patchFlow.x)), y0 = int(std::ceil(patch.y + s.patchFlow.y));
        // Rounding both edges up gives the same pixels as Inside(): a patch at y = 70 with side
        // 60, moved by 0.75, covers 70.75 to 130.75, which is rows 71 to 130.
        const int x1 = int(std::ceil(patch.x + s.patchFlow.x + side)),
                  y1 = int(std::ceil(patch.y + s.patchFlow.y + side));
        s.patchInSecond.push_back(cv::Rect(x0, y0, x1 - x0, y1 - y0));
    }
    return s;
}

// Averages the distance in pixels between estimated and true flow vectors, leaving out a margin of
// border pixels on each side and pixels whose mask is 0. An empty valid counts every pixel;
// otherwise it must be an 8-bit mask of the flow's size.
double MeanEpe(const cv::Mat& flow, const cv::Mat& truth, const cv::Mat& valid, int border) {
    CV_Assert(flow.type() == CV_32FC2 && truth.type() == CV_32FC2 && flow.size() == truth.size());
    double sum = 0;
    int64_t count = 0;
    for (int y = border; y < flow.rows - border; ++y) {
        const cv::Point2f* f = flow.ptr<cv::Point2f>(y);
        const cv::Point2f* t = truth.ptr<cv::Point2f>(y);
        const uint8_t* v = valid.empty() ? nullptr : valid.ptr<uint8_t>(y);
        for (int x = border; x < flow.cols - border; ++x) {
            if (v != nullptr && v[x] == 0) continue;
            // An error of 3 px in x and 4 px in y counts as 5 px.
            sum += std::hypot(double(f[x].x) - t[x].x, double(f[x].y) - t[x].y);
            ++count;
        }
    }
    // With no pixel counted the result is 0, which reads the same as a perfect flow.
    return count > 0 ? sum / double(count) : 0.0;
}

double MeanEpeIn(const cv::Mat& flow, const cv::Mat& truth, const cv::Mat& region) {
    // An empty region fails this check for a real flow, where MeanEpe() would take it to mean the
    // whole picture. The border is 0 because the region itself picks the pixels.
    CV_Assert(region.type() == CV_8U && region.size() == flow.size());
    return MeanEpe(flow, truth, region, 0);
}

}  // namespace vel_testing
