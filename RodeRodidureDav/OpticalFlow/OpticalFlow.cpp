/*
 * Estimates dense flow between two image strips in both directions, by one of four methods. calc
 * greys and smooths the strips and hands them to the chosen estimator; the pyramid and DIS methods
 * run their two directions on threads of their own. calcWithHistory serves a stream: a slot's
 * first pair goes through calc, later pairs start from the flows passed in, with a mask of what
 * moved against the slot's averaged greys. The slots are state kept between calls, so calls that
 * use the same slot depend on their order.
 */
#include "OpticalFlow.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <exception>
#include <functional>
#include <iostream>
#include <mutex>
#include <thread>

#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>

#include "ParallelFor.h"
#include "PyramidFlow.h"
#include "dis_flow.h"
#include "remap/PixelSampler.h"

namespace vel {
namespace {

bool isFlowOf(const cv::Mat& flow, cv::Size size) { return flow.type() == CV_32FC2 && flow.size() == size; }

void checkPair(const cv::Mat& first, const cv::Mat& second) {
    CV_Assert(!first.empty() && !second.empty());
    CV_Assert(first.depth() == CV_8U && (first.channels() == 1 || first.channels() == 3));
    CV_Assert(second.depth() == CV_8U && (second.channels() == 1 || second.channels() == 3));
    CV_Assert(first.size() == second.size());
}

// A grey image of its own: converted from BGR, or a copy of a single-channel image.
cv::Mat greyCopy(const cv::Mat& image) {
    // The clone matters to calcWithHistory, which blurs the result in place or keeps it as
    // history; a shared header would let that change the caller's pixels.
    cv::Mat grey;
    if (image.channels() == 3)
        cv::cvtColor(image, grey, cv::COLOR_BGR2GRAY);
    else
        grey = image.clone();
    return grey;
}

cv::Mat smoothed(const cv::Mat& grey, double sigma) {
    cv::Mat out;
    cv::GaussianBlur(grey, out, cv::Size(5, 5), sigma, sigma);
    return out;
}

constexpr double kSigmaDense = double(0.8f);
constexpr double kSigmaOnThread = 0.5;

// Runs both directions on workers of their own and joins both whatever happens; the first error
// of a worker, or the failure to start the second one, is raised here.
void runBothDirections(const std::function<void()>& forward, const std::function<void()>& backward) {
    std::mutex lock;
    std::exception_ptr error;
    const auto record = [&](std::exception_ptr e) {
        std::lock_guard<std::mutex> hold(lock);
        if (!error) error = e;
    };
    const auto guarded = [&](const std::function<void()>& work) {
        // An exception leaving a thread's function would end the process, so it is caught here and
        // carried to the calling thread. The captured references stay valid because both threads
        // are joined before this function returns.
        return [&record, &work] {
            try {
                work();
            } catch (...) {
                record(std::current_exception());
            }
        };
    };
    std::thread forwardWorker(guarded(forward));
    std::thread backwardWorker;
    // If the second thread cannot start, leaving at once would destroy a joinable forwardWorker
    // and terminate the program, so the error is recorded and raised after the join.
    try {
        backwardWorker = std::thread(guarded(backward));
    } catch (...) {
        record(std::current_exception());
    }
    forwardWorker.join();
    if (backwardWorker.joinable()) backwardWorker.join();
    if (error) std::rethrow_exception(error);
}

void disThreeTimes(const cv::Mat& I0, const cv::Mat& I1, cv::Mat& flow) {
    const cv::Ptr<cv::velOptflow::DISOpticalFlow> dis =
        cv::velOptflow::createOptFlow_DIS(cv::velOptflow::PRESET_MEDIUM);
    for (int k = 0; k < 3; ++k) dis->calc(I0, I1, flow);
}

}  // namespace

OpticalFlow::OpticalFlow() { resetHistory(); }
OpticalFlow::~OpticalFlow() = default;

// Drops what the slots held, so the next calcWithHistory on a slot starts afresh. With a count of
// 0 or less there are no slots, and its slot check fails for any index.
void OpticalFlow::resetHistory(int slots) {
    slots = std::max(slots, 0);
    firstHistory.assign(size_t(slots), cv::Mat());
    secondHistory.assign(size_t(slots), cv::Mat());
}

void OpticalFlow::resetHistory() { resetHistory(historySlots); }

void OpticalFlow::calc(const cv::Mat& first, const cv::Mat& second, cv::Mat& forwardFlow, cv::Mat& backwardFlow,
                       int /*slot*/, int method) {
    checkPair(first, second);
    // An unknown method returns without an error and leaves both flows as they were. This test and
    // the choice of sigma rely on the numeric order of the method constants.
    if (method < kPyramidFlow || method > kBlockMatch) return;
    const double sigma = method <= kDisFlow ? kSigmaDense : kSigmaOnThread;
    const cv::Mat grey1 = smoothed(first.channels() == 3 ? greyCopy(first) : first, sigma);
    const cv::Mat grey2 = smoothed(second.channels() == 3 ? greyCopy(second) : second, sigma);
    switch (method) {
        case kPyramidFlow:
            runBothDirections([&] { PyramidFlow().calc(grey1, grey2, forwardFlow, cv::Mat()); },
                              [&] { PyramidFlow().calc(grey2, grey1, backwardFlow, cv::Mat()); });
            break;
        case kDisFlow:
            runBothDirections([&] { disThreeTimes(grey1, grey2, forwardFlow); },
                              [&] { disThreeTimes(grey2, grey1, backwardFlow); });
            break;
        case kParallax:
            // The outputs follow StereoSGBM's sign: disparity d pairs column x of the left image
            // with x − d of the right, so d is the shift from second to first, which is the
            // backward flow.
            computeParallax(grey1, grey2, backwardFlow);
            computeParallax(grey2, grey1, forwardFlow);
            break;
        case kBlockMatch:
            blockMatchFlow(grey1, grey2, forwardFlow);
            blockMatchFlow(grey2, grey1, backwardFlow);
            for (int pass = 0; pass < 3; ++pass) refineByConsistency(forwardFlow, backwardFlow);
            break;
    }
}

void OpticalFlow::calcWithHistory(const cv::Mat& first, const cv::Mat& second, cv::Mat& forwardFlow,
                                  cv::Mat& backwardFlow, int slot, int method) {
    checkPair(first, second);
    CV_Assert(slot >= 0 && size_t(slot) < firstHistory.size() && firstHistory.size() == secondHistory.size());
    cv::Mat grey1 = greyCopy(first), grey2 = greyCopy(second);
    cv::Mat& history1 = firstHistory[size_t(slot)];
    cv::Mat& history2 = secondHistory[size_t(slot)];
    // A slot filled by strips of another size starts the stream again.
    if (history1.empty() || history1.size() != grey1.size() || history2.size() != grey2.size()) {
        // calc gets the greys unblurred because it smooths them itself. The slot is filled after
        // calc returns, so a call that throws leaves it as it was.
        calc(grey1, grey2, forwardFlow, backwardFlow, slot, method);
        history1 = grey1;
        history2 = grey2;
        return;
    }
    cv::GaussianBlur(grey1, grey1, cv::Size(5, 5), kSigmaDense, kSigmaDense);
    cv::GaussianBlur(grey2, grey2, cv::Size(5, 5), kSigmaDense, kSigmaDense);
    cv::Mat mask;
    // Must run before the directions start, because they blend the new greys into the histories
    // compared here. Both directions then read this one mask.
    computeMotionMask(grey1, grey2, history1, history2, mask);

    const float keep = 1.0f - historyWeight;
    const float weight = historyWeight;
    // A flow that is no prior for these strips is estimated afresh, as calc would.
    const auto direction = [&](const cv::Mat& I0, const cv::Mat& I1, cv::Mat& flow, cv::Mat& history) {
        const bool prior = isFlowOf(flow, I0.size());
        if (method == kDisFlow) {
            if (prior)
                cv::velOptflow::createOptFlow_DIS(cv::velOptflow::PRESET_MEDIUM)->calc(I0, I1, flow, mask);
            else
                disThreeTimes(I0, I1, flow);
        } else {
            // Once the slot has a history, any method other than kDisFlow ends here, kParallax and
            // kBlockMatch included.
            PyramidFlow().calc(I0, I1, flow, prior ? mask : cv::Mat());
        }
        // Running average, updated once the flow is done. With a weight of 0.25, a history level
        // of 100 and a new level of 140 give 110. Each direction writes its own history, so the
        // threads do not collide.
        cv::addWeighted(history, keep, I0, weight, 0.0, history);
    };
    runBothDirections([&] { direction(grey1, grey2, forwardFlow, history1); },
                      [&] { direction(grey2, grey1, backwardFlow, history2); });
}

// Works in two steps: a pixel becomes 1 when either strip changed by at least motionThreshold,
// then 255 when enough of its neighbourhood did. The mask can therefore hold 0, 1 and 255, and a
// still pixel amid motion also gets 255.
void OpticalFlow::computeMotionMask(const cv::Mat& first, const cv::Mat& second, const cv::Mat& firstPrevious,
                                    const cv::Mat& secondPrevious, cv::Mat& mask) const {
    CV_Assert(first.type() == CV_8UC1 && second.type() == CV_8UC1 && firstPrevious.type() == CV_8UC1 &&
              secondPrevious.type() == CV_8UC1);
    CV_Assert(second.size() == first.size() && firstPrevious.size() == first.size() &&
              secondPrevious.size() == first.size());
    const int rows = first.rows, cols = first.cols;
    mask.create(first.size(), CV_8UC1);
    for (int r = 0; r < rows; ++r) {
        const uchar* a = first.ptr<uchar>(r);
        const uchar* b = second.ptr<uchar>(r);
        const uchar* pa = firstPrevious.ptr<uchar>(r);
        const uchar* pb = secondPrevious.ptr<uchar>(r);
        uchar* m = mask.ptr<uchar>(r);
        for (int c = 0; c < cols; ++c) {
            const int d = std::max(std::abs(int(a[c]) - int(pa[c])), std::abs(int(b[c]) - int(pb[c])));
            m[c] = d >= motionThreshold ? 1 : 0;
        }
    }
    cv::Mat sums;
    // Taken while the mask holds just 0 and 1, so the sums are pixel counts and the 255s written
    // below cannot inflate later windows.
    cv::integral(mask, sums, CV_32S);
    for (int r = 0; r < rows; ++r) {
        const int top = std::max(r - 10, 0), bottom = std::min(r + 10, rows - 1);
        // sums has one more row and column than mask. Starting at top + 1 and left + 1 leaves out
        // the window's first row and column, in line with area: 20 × 12 = 240 pixels in the
        // interior, 10 × 6 = 60 at the top left corner.
        const int* sTop = sums.ptr<int>(top + 1);
        const int* sBottom = sums.ptr<int>(bottom + 1);
        uchar* m = mask.ptr<uchar>(r);
        for (int c = 0; c < cols; ++c) {
            const int left = std::max(c - 6, 0), right = std::min(c + 6, cols - 1);
            const int count = sBottom[right + 1] - sTop[right + 1] - sBottom[left + 1] + sTop[left + 1];
            const int area = (bottom - top) * (right - left);
            if (count >= int(float(area) * motionDensity)) m[c] = 255;
        }
    }
}

void OpticalFlow::refineByConsistency(cv::Mat& forward, cv::Mat& backward) {
    CV_Assert(forward.type() == CV_32FC2 && backward.type() == CV_32FC2 && forward.size() == backward.size());
    cv::Mat forwardValid(forward.size(), CV_8UC1), backwardValid(forward.size(), CV_8UC1);
    const auto roundTrip = [](const cv::Mat& there, const cv::Mat& back, cv::Mat& valid) {
        parallelFor(cv::Range(0, there.rows), [&](const cv::Range& range) {
            for (int r = range.start; r < range.end; ++r) {
                const cv::Vec2f* f = there.ptr<cv::Vec2f>(r);
                uchar* v = valid.ptr<uchar>(r);
                for (int c = 0; c < there.cols; ++c) {
                    cv::Vec2f s;
                    sampleMapClamp(back, cv::Vec2f(float(c) + f[c][0], float(r) + f[c][1]), s, 2);
                    const cv::Vec2f e = f[c] + s;
                    // A round trip may miss by 2 pixels per axis: (5, 0) answered by (−4, 1)
                    // misses by (1, 1) and stays; answered by (−2, 0) it misses by 3 and becomes a
                    // hole. A NaN fails the comparison and becomes a hole too.
                    v[c] = std::fabs(e[0]) <= 2.0f && std::fabs(e[1]) <= 2.0f ? 255 : 0;
                }
            }
        });
    };
    // Both checks finish before either fill, because a fill changes the flow that the other check
    // reads.
    roundTrip(forward, backward, forwardValid);
    roundTrip(backward, forward, backwardValid);
    fillFlowHoles(forward, forwardValid);
    fillFlowHoles(backward, backwardValid);
}

void fillFlowHoles(cv::Mat& flow, const cv::Mat& validity) {
    CV_Assert(flow.type() == CV_32FC2 && validity.type() == CV_8UC1 && validity.size() == flow.size());
    // The vector holds a header on the caller's pixels, so what is written to level 0 is the
    // result.
    std::vector<cv::Mat> flows{flow};
    std::vector<cv::Mat> valids{validity.clone()};
    // Without a hole at the start no coarser level is built, and the flow is returned unsmoothed.
    const auto hasHole = [](const cv::Mat& valid) { return cv::countNonZero(valid) < int(valid.total()); };
    // Pull: average the valid entries of each 2 × 2 block into a coarser level.
    while (hasHole(valids.back())) {
        const cv::Mat& f = flows.back();
        const cv::Mat& v = valids.back();
        if (f.rows == 1 && f.cols == 1) return;  // nothing valid anywhere: nothing to fill from
        cv::Mat nf((f.rows + 1) / 2, (f.cols + 1) / 2, CV_32FC2, cv::Scalar::all(0));
        cv::Mat nv(nf.size(), CV_8UC1, cv::Scalar(0));
        for (int k = 0; k < nf.rows; ++k) {
            for (int l = 0; l < nf.cols; ++l) {
                cv::Vec2f sum(0.0f, 0.0f);
                int count = 0;
                for (int i = 0; i < 2; ++i) {
                    // At an odd edge the clamp reads the last row twice. Sum and count grow
                    // together, so the mean is unaffected.
                    const int r = std::min(2 * k + i, f.rows - 1);
                    for (int j = 0; j < 2; ++j) {
                        const int c = std::min(2 * l + j, f.cols - 1);
                        if (v.at<uchar>(r, c) != 0) {
                            sum += f.at<cv::Vec2f>(r, c);
                            ++count;
                        }
                    }
                }
                if (count > 0) {
                    const double factor = 1.0 / count;
                    nf.at<cv::Vec2f>(k, l) = cv::Vec2f(float(sum[0] * factor), float(sum[1] * factor));
                    nv.at<uchar>(k, l) = 255;
                }
            }
        }
        // f and v refer to elements of these vectors and push_back may move them, so neither may
        // be used after this point.
        flows.push_back(nf);
        valids.push_back(nv);
    }
    // Push: holes take the coarser level's vector, then each level is smoothed.
    for (int n = int(flows.size()) - 2; n >= 0; --n) {
        // Going from coarse to fine, the level above has no holes when it is read: the coarsest is
        // complete and the others have just been filled.
        cv::Mat& f = flows[size_t(n)];
        const cv::Mat& v = valids[size_t(n)];
        const cv::Mat& coarse = flows[size_t(n) + 1];
        for (int r = 0; r < f.rows; ++r) {
            cv::Vec2f* fr = f.ptr<cv::Vec2f>(r);
            const uchar* vr = v.ptr<uchar>(r);
            const cv::Vec2f* cr = coarse.ptr<cv::Vec2f>(r / 2);
            for (int c = 0; c < f.cols; ++c) {
                if (vr[c] == 0) fr[c] = cr[c / 2];
            }
        }
        // Smooths measured vectors as well as filled ones. Size and type stay the same, so at
        // level 0 the blur writes into the caller's buffer.
        cv::GaussianBlur(f, f, cv::Size(3, 3), 1.0, 1.0);
    }
}

void computeParallax(cv::Mat left, cv::Mat right, cv::Mat& flow) {
    const int64 start = cv::getTickCount();
    const int cn = left.channels();
    constexpr int kBlock = 5;
    const cv::Ptr<cv::StereoSGBM> matcher =
        cv::StereoSGBM::create(-16, 32, kBlock, 8 * cn * kBlock * kBlock, 32 * cn * kBlock * kBlock, 1, 63, 0, 100, 16,
                               cv::StereoSGBM::MODE_SGBM);
    cv::Mat disparity;
    matcher->compute(left, right, disparity);
    if (!isFlowOf(flow, left.size())) flow.create(left.size(), CV_32FC2);
    for (int r = 0; r < disparity.rows; ++r) {
        const short* d = disparity.ptr<short>(r);
        float sum = 0.0f;
        // The matcher returns fixed-point disparities with four fractional bits. Raw values 32 and
        // 64 are 2 and 4 pixels, and a row of just these two gets the vector (3, 0).
        for (int c = 0; c < disparity.cols; ++c) sum += float(d[c]) / 16.0f;
        const float parallax = sum / float(disparity.cols);
        flow.row(r).setTo(cv::Scalar(parallax, 0.0f));
    }
    std::cout << "vel::computeParallax"
              << " time:" << double(cv::getTickCount() - start) / cv::getTickFrequency() << std::endl;
}

float meanAbsDiff(const cv::Mat& a, const cv::Mat& b) {
    CV_Assert(a.type() == CV_8UC1 && b.type() == CV_8UC1 && a.size() == b.size() && !a.empty());
    return float(cv::norm(a, b, cv::NORM_L1)) / float(a.total());
}

void blockMatchFlow(cv::Mat first, cv::Mat second, cv::Mat& flow) {
    CV_Assert(first.type() == CV_8UC1 && second.type() == CV_8UC1 && first.size() == second.size());
    // A flow that already fits is not cleared: its border, and any entry no candidate reaches,
    // keep their previous vectors, where a new flow has zeros.
    if (!isFlowOf(flow, first.size())) {
        flow.create(first.size(), CV_32FC2);
        flow.setTo(cv::Scalar::all(0));
    }
    const int rows = first.rows, cols = first.cols;
    if (rows <= 8 || cols <= 12) return;
    constexpr int kW = 10, kH = 6;
    // Every candidate's cost is a 10 × 6 sum of absolute differences: per displacement, one
    // difference image and its integral give every entry's sum in four look-ups. Integer sums order
    // the candidates exactly as their means do; displacements go in scan order, so among equal
    // costs the first stays.
    cv::Mat best(rows, cols, CV_32SC1, cv::Scalar(INT_MAX));
    cv::Mat difference, sums;
    for (int oy = -3; oy <= 5; ++oy) {
        for (int ox = -6; ox <= 6; ++ox) {
            // Rows and columns of `first` whose displaced partner lies in `second`.
            const int r0 = std::max(0, -oy), r1 = std::min(rows, rows - oy);
            // With ox = −6 and 100 columns, columns 6 … 99 of first meet 0 … 93 of second. The
            // integral starts at r0 and c0, so the look-ups subtract them.
            const int c0 = std::max(0, -ox), c1 = std::min(cols, cols - ox);
            if (r1 - r0 < kH || c1 - c0 < kW) continue;
            cv::absdiff(first(cv::Range(r0, r1), cv::Range(c0, c1)),
                        second(cv::Range(r0 + oy, r1 + oy), cv::Range(c0 + ox, c1 + ox)), difference);
            cv::integral(difference, sums, CV_32S);
            // The workers split the rows, and a row's entries in best and flow are written by one
            // of them. The displacement loops stay sequential because the tie rule depends on
            // their order.
            parallelFor(cv::Range(4, rows - 4), [&](const cv::Range& range) {
                for (int y = range.start; y < range.end; ++y) {
                    // The block of pixel (x, y) covers columns x − 5 … x + 4 and rows y − 4 … y +
                    // 1. The margins of 9 here and 15 below are wider than the block and keep the
                    // four look-ups inside sums.
                    const int ty = y - 4, cy = ty + oy;
                    if (cy < 0 || cy + 9 >= rows) continue;
                    const int* top = sums.ptr<int>(ty - r0);
                    const int* bottom = sums.ptr<int>(ty - r0 + kH);
                    int* b = best.ptr<int>(y);
                    cv::Vec2f* f = flow.ptr<cv::Vec2f>(y);
                    for (int x = 6; x <= cols - 7; ++x) {
                        const int tx = x - 5, cx = tx + ox;
                        if (cx < 0 || cx + 15 >= cols) continue;
                        const int k = tx - c0;
                        const int cost = bottom[k + kW] - top[k + kW] - bottom[k] + top[k];
                        // A cost is at most 60 · 255 = 15300, so the first candidate that fits
                        // always replaces INT_MAX.
                        if (cost < b[x]) {
                            b[x] = cost;
                            f[x] = cv::Vec2f(float(ox), float(oy));
                        }
                    }
                }
            });
        }
    }
}

}  // namespace vel
