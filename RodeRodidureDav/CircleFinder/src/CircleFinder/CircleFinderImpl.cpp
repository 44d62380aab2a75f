/*
 * Turns queued frames and image paths into one circle per search region. Callers push gray images
 * or paths under mutex_, worker threads pop them, and processFrame() runs find() for each region
 * on a short-lived thread. find() works on a resized, contrast-stretched cut: a ring mask and an
 * Otsu level limit the edges, the remaining points give a circle, and the result goes back to
 * frame pixels, for some lens types with a second fit at full size. The values gather per region
 * until getResult() sees both queues empty and busy_ at 0, then picks from them and clears them.
 */
#include "CircleFinder/CircleFinderImpl.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <system_error>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "calibration/ImageFileReader.h"
#include "llog/llog.h"

namespace vel {

namespace {

constexpr std::chrono::milliseconds kWorkerPoll{50};
constexpr std::chrono::milliseconds kResultPoll{500};

}  // namespace

CircleFinderImpl::CircleFinderImpl() {
    // Started in the constructor body, after all members are initialised, because findThread()
    // uses the mutex and queues at once.
    for (int i = 0; i < workerCount_; ++i) workers_.emplace_back(&CircleFinderImpl::findThread, this);
}

// Lets the workers drain both queues before they end: findThread() looks at running_ only when it
// finds no path and no image.
CircleFinderImpl::~CircleFinderImpl() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Changed under the mutex so that a worker cannot miss it between testing running_ and
        // starting to wait.
        running_ = false;
    }
    workArrived_.notify_all();
    for (std::thread& worker : workers_) {
        try {
            worker.join();
        } catch (const std::system_error&) {
            LLOG(ERROR) << "error";
        }
    }
}

// Uses only the low byte of the code, so 0x0103 selects type 3. For that type a width of 5760
// gives a base of 1440 and a radius range of 1224 to 1512. setRadiusRange() writes the same two
// fields, so the later call wins. No lock is taken here, and the searches read these fields, so
// call it before queuing frames.
void CircleFinderImpl::setLensInfo(int width, int height, int lensTypeCode, int offsetCode) {
    lensType_ = lensTypeCode & 0xFF;
    offsetCode_ = offsetCode;
    float base = 0;
    double low = 0, high = 0;
    switch (lensType_) {
        case 3:
        case 15:
        case 23:
        case 28:
            base = float(width) * 0.25f;
            low = 0.85;
            high = 1.05;
            break;
        case 11:
            base = float(height) * 0.5f;
            low = 0.96;
            high = 1.06;
            break;
        case 13:
        case 17:
        case 26:
        case 32:
            base = float(width) * 0.25f;
            low = 0.9;
            high = 1.02;
            break;
        default:
            base = float(height) * 0.5f;
            low = 0.95;
            high = 1.05;
            break;
    }
    minRadius_ = float(double(base) * low);
    maxRadius_ = float(double(base) * high);
}

void CircleFinderImpl::setRadiusRange(float minimum, float maximum) {
    minRadius_ = minimum;
    maxRadius_ = maximum;
}

// The region list and the three value lists grow together under one lock, since index i ties a
// region to its values in processFrame() and getResult().
void CircleFinderImpl::addSearchRegion(float x, float y, float width, float height) {
    std::lock_guard<std::mutex> lock(mutex_);
    regions_.emplace_back(x, y, width, height);
    xValues_.emplace_back();
    yValues_.emplace_back();
    radiusValues_.emplace_back();
}

void CircleFinderImpl::queueImage(cv::Mat gray) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        images_.push_back(std::move(gray));
    }
    // Notifying after the lock is released lets the woken worker take the mutex without waiting
    // for this thread.
    workArrived_.notify_one();
}

void CircleFinderImpl::addImage(const cv::Mat& frame) {
    cv::Mat gray;
    switch (frame.channels()) {
        // A plain assignment would share the caller's pixels; the clone lets the caller reuse its
        // buffer while the image waits in the queue.
        case 1: gray = frame.clone(); break;
        case 3: cv::cvtColor(frame, gray, cv::COLOR_BGR2GRAY); break;
        case 4: cv::cvtColor(frame, gray, cv::COLOR_BGRA2GRAY); break;
        default: return;
    }
    queueImage(std::move(gray));
}

void CircleFinderImpl::addImageData(const uint8_t* data, int width, int height, int format) {
    if (data == nullptr || width <= 0 || height <= 0) return;
    int type = 0;
    // -1 means the pixels are already gray and need a copy only.
    int conversion = -1;
    switch (format) {
        case 1: type = CV_8UC1; break;
        case 2:
            type = CV_8UC3;
            conversion = cv::COLOR_RGB2GRAY;
            break;
        case 3:
            type = CV_8UC3;
            conversion = cv::COLOR_BGR2GRAY;
            break;
        case 4:
            type = CV_8UC4;
            conversion = cv::COLOR_RGBA2GRAY;
            break;
        case 5:
            type = CV_8UC4;
            conversion = cv::COLOR_BGRA2GRAY;
            break;
        default: return;
    }
    // Wraps the caller's memory without copying, with rows directly after one another. The
    // const_cast is there because the Mat constructor takes a non-const pointer; the view is only
    // read, and data need not outlive this call.
    const cv::Mat view(height, width, type, const_cast<uint8_t*>(data));
    cv::Mat gray;
    if (conversion < 0) {
        gray = view.clone();
    } else {
        cv::cvtColor(view, gray, conversion);
    }
    queueImage(std::move(gray));
}

// Stores only the path. The file is read later on a worker, so it must still exist then, and a
// failed read shows up in the log and not to the caller.
void CircleFinderImpl::addImageFile(const std::string& path) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        paths_.push_back(path);
    }
    workArrived_.notify_one();
}

// Holds the mutex at the top of each round and gives it up while reading or searching. Paths are
// taken before images, so frames are not necessarily processed in the order they were handed in.
void CircleFinderImpl::findThread() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        cv::Mat frame;
        if (!paths_.empty()) {
            const std::string path = paths_.front();
            paths_.pop_front();
            // Raised under the same lock as the pop; otherwise getResult() could see empty queues
            // and busy_ at 0 while this item is still being worked on.
            ++busy_;
            lock.unlock();
            try {
                frame = ImageFileReader::Read(path, cv::IMREAD_GRAYSCALE);
            } catch (const std::exception&) {
                frame.release();
            }
            if (frame.empty()) LLOG(ERROR) << "read " << path << " error";
        } else if (!images_.empty()) {
            frame = images_.front();
            images_.pop_front();
            ++busy_;
            lock.unlock();
        } else if (!running_) {
            return;
        } else {
            // The wait is bounded, and every wake-up goes back to test the queues again, so
            // spurious wake-ups do no harm.
            workArrived_.wait_for(lock, kWorkerPoll);
            continue;
        }
        // A failed read leaves the frame empty. It adds no value to any region, but still passes
        // through the decrement below so that getResult() can finish.
        if (!frame.empty()) processFrame(frame);
        lock.lock();
        --busy_;
    }
}

void CircleFinderImpl::processFrame(const cv::Mat& frame) {
    size_t count = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        count = regions_.size();
    }
    // Sized before the threads start and never resized, so each thread can write through a pointer
    // to its own slot without a lock. The zeros stand if find() gives up early.
    std::vector<std::array<float, 3>> slots(count, {0.0f, 0.0f, 0.0f});
    try {
        std::vector<std::thread> threads;
        threads.reserve(count);
        for (size_t i = 0; i < count; ++i) {
            threads.emplace_back([this, &frame, &slots, i] { find(frame, slots[i].data(), int(i)); });
        }
        for (std::thread& t : threads) t.join();
    } catch (const std::system_error&) {
        LLOG(ERROR) << "error";
        return;
    }
    // Results are published only after all region threads have joined, so a frame adds its values
    // to every region under one lock.
    std::lock_guard<std::mutex> lock(mutex_);
    for (size_t i = 0; i < count; ++i) {
        xValues_[i].push_back(slots[i][0]);
        yValues_[i].push_back(slots[i][1]);
        radiusValues_[i].push_back(slots[i][2]);
    }
}

// Sleeps before the first test, so even an idle finder takes at least 500 ms to answer. The lock
// lives for one round of the loop, which leaves the workers free to take it during the sleep.
int CircleFinderImpl::getResult(std::vector<float>& x, std::vector<float>& y, std::vector<float>& radius) {
    try {
        for (;;) {
            std::this_thread::sleep_for(kResultPoll);
            std::lock_guard<std::mutex> lock(mutex_);
            if (images_.empty() && paths_.empty() && busy_ == 0) break;
        }
        x.clear();
        y.clear();
        radius.clear();
        std::lock_guard<std::mutex> lock(mutex_);
        for (size_t i = 0; i < regions_.size(); ++i) {
            // Centre x, centre y and radius are chosen independently, so the three may come from
            // different frames.
            x.push_back(findBestValue(xValues_[i]));
            y.push_back(findBestValue(yValues_[i]));
            radius.push_back(findBestValue(radiusValues_[i]));
            xValues_[i].clear();
            yValues_[i].clear();
            radiusValues_[i].clear();
            LLOG(INFO) << "best circle:(" << radius.back() << ", " << x.back() << ", " << y.back() << ")";
        }
        return 0;
    } catch (const std::exception&) {
        LLOG(ERROR) << "error";
        return -1;
    }
}

// Takes a copy because it sorts. In descending order equal values form runs, and the longest run
// wins: 5, 5, 3, 3, 3, 0 gives 3. On a tie the larger value stays, as a later run must be strictly
// longer.
float CircleFinderImpl::findBestValue(std::vector<float> values) {
    if (values.empty()) return 0.0f;
    std::sort(values.begin(), values.end(), std::greater<float>());
    const size_t n = values.size();
    float best = values[0];
    int bestCount = 1;
    int run = 1;
    size_t end = n;
    for (size_t j = 1; j < n; ++j) {
        // Zeros end the scan, so they cannot win as the most frequent value however many there
        // are.
        if (values[j] == 0.0f) {
            end = j;
            break;
        }
        if (values[j] != values[j - 1]) {
            if (run > bestCount) {
                best = values[j - 1];
                bestCount = run;
            }
            run = 1;
        } else {
            ++run;
        }
    }
    // The last run has no following value to close it, so it is compared here; end is one past its
    // last element.
    if (run > bestCount) {
        best = values[end - 1];
        bestCount = run;
    }
    // No value occurred twice, so the middle of the sorted list stands in. Zeros count in n: 9, 7,
    // 4, 0 has n = 4 and gives index 1, which is 7.
    if (bestCount == 1) return values[(n - 1) / 2];
    return best;
}

// Chooses where the mask looks for the rim and which radii findCenter() may accept. h, p and q
// refer to the resized region, while the two radii stay in full-size pixels until find()
// multiplies them by the scale.
CircleFinderImpl::Ring CircleFinderImpl::ringFor(int regionCols, int regionRows, bool wider, float regionX) const {
    const int e = regionCols / 2;
    const int f = regionRows / 2;
    const int larger = std::max(e, f);
    const int smaller = std::min(e, f);
    Ring ring{larger, 0.85f, 1.7f, minRadius_, maxRadius_};
    // The two factors act on the configured limits separately: a range of 1000 to 1200 with 0.8
    // and 1.2 becomes 800 to 1440.
    auto set = [&](int h, float p, float q, double low, double high) {
        ring = {h, p, q, float(double(minRadius_) * low), float(double(maxRadius_) * high)};
    };
    switch (lensType_) {
        case 3: set(larger, 0.4f, 1.0f, 2.8, 4.0); break;
        case 15:
        case 23:
            if (wider) {
                set(smaller, 0.5f, 1.2f, 0.8, 1.2);
            } else {
                set(larger, 0.3f, 0.6f, 1.2, 2.8);
            }
            break;
        case 28:
            // regionX is the region's left edge as a fraction of the width, so in a wide frame the
            // regions further right get a different ring from those on the left.
            if (wider && regionX >= 0.4f) {
                set(smaller, 0.5f, 1.2f, 0.8, 1.2);
            } else if (wider) {
                set(smaller, 0.3f, 0.8f, 0.5, 0.9);
            } else {
                set(larger, 0.3f, 0.6f, 1.2, 2.8);
            }
            break;
        case 13:
        case 17:
        case 26: set(larger, 0.85f, 1.6f, 1.0, 1.0); break;
        default: break;
    }
    return ring;
}

cv::Mat CircleFinderImpl::ringMask(int cols, int rows, const Ring& ring) {
    cv::Mat mask = cv::Mat(rows, cols, CV_8UC1, cv::Scalar(0));
    const int e = cols / 2;
    const int f = rows / 2;
    const float h2 = float(ring.h * ring.h);
    const float inner = h2 * ring.p;
    const float outer = h2 * ring.q;
    for (int y = 0; y < rows; ++y) {
        uint8_t* row = mask.ptr<uint8_t>(y);
        for (int x = 0; x < cols; ++x) {
            const float d2 = float((x - e) * (x - e) + (y - f) * (y - f));
            if (d2 >= inner && d2 <= outer) row[x] = 255;
        }
    }
    return mask;
}

// Refits the circle on the original pixels. It casts 1440 rays, a quarter of a degree apart, finds
// on each the fall from bright to dark, and fits those points. find() passes a reach of three
// resized pixels; it sets both the length of the rays and the furthest the circle may move. Each
// early return leaves slot as it came in.
void CircleFinderImpl::refineAtFullSize(const cv::Mat& frame, float slot[3], float reach) {
    constexpr int kRays = 1440;
    constexpr float kStep = 0.25f;
    constexpr float kMinimumStep = 40.0f;  // grey levels between the dark surround and the rim's inside
    const double cx = slot[0], cy = slot[1], r = slot[2];
    const float outerEnd = float(r) + reach + 4.0f, innerEnd = float(r) - reach - 2.0f;
    // Written as a negated comparison so that a NaN radius also returns here.
    if (!(innerEnd > 0)) return;
    // Bilinear value at continuous (x, y): pixel i's centre lies at i + 0.5.
    const auto at = [&frame](float x, float y, float& v) {
        const float u = x - 0.5f, w = y - 0.5f;
        const int i = int(std::floor(u)), j = int(std::floor(w));
        if (i < 0 || j < 0 || i + 1 >= frame.cols || j + 1 >= frame.rows) return false;
        const float a = u - float(i), b = w - float(j);
        const uint8_t* p = frame.ptr<uint8_t>(j) + i;
        const uint8_t* q = frame.ptr<uint8_t>(j + 1) + i;
        v = (1 - b) * ((1 - a) * p[0] + a * p[1]) + b * ((1 - a) * q[0] + a * q[1]);
        return true;
    };
    // The ray spans 2 * reach + 6 pixels; a reach of 3 gives 12 / 0.25 + 1 = 49 samples.
    const int samples = int((outerEnd - innerEnd) / kStep) + 1;
    std::vector<float> profile(static_cast<size_t>(samples));
    std::vector<cv::Point2f> rim;
    rim.reserve(kRays);
    for (int k = 0; k < kRays; ++k) {
        const double phi = 2 * 3.14159265358979323846 * k / kRays;
        const float dx = float(std::cos(phi)), dy = float(std::sin(phi));
        bool inside = true;
        for (int n = 0; n < samples && inside; ++n) {
            const float t = innerEnd + kStep * float(n);
            inside = at(float(cx) + dx * t, float(cy) + dy * t, profile[size_t(n)]);
        }
        // A ray that leaves the frame is dropped whole, since its dark level could not be
        // measured.
        if (!inside) continue;
        // The dark surround: the last four pixels of the ray.
        const int outerCount = int(4.0f / kStep);
        float outer = 0;
        for (int n = samples - outerCount; n < samples; ++n) outer += profile[size_t(n)];
        outer /= float(outerCount);
        // From outside inward: the first sample clearly above the surround, the inside level a pixel
        // and a half further in, and the crossing of their middle.
        int first = -1;
        for (int n = samples - outerCount - 1; n >= 0; --n)
            if (profile[size_t(n)] > outer + 0.5f * kMinimumStep) {
                first = n;
                break;
            }
        // 1.5 pixels are six samples. If that index falls before the start of the ray there is no
        // inside level to compare with, and the ray is dropped.
        const int innerIndex = first - int(1.5f / kStep);
        if (first < 0 || innerIndex < 0) continue;
        const float level = profile[size_t(innerIndex)];
        // The full step must reach 40 levels, while the search above needed only half of that to
        // find a candidate.
        if (!(level - outer >= kMinimumStep)) continue;
        const float middle = 0.5f * (level + outer);
        int n = first;
        while (n + 1 < samples && profile[size_t(n + 1)] >= middle) ++n;
        if (n + 1 >= samples) continue;
        const float v0 = profile[size_t(n)], v1 = profile[size_t(n + 1)];
        // Interpolates between the two samples around the crossing: 120 and 80 with a middle of 90
        // give (120 - 90) / 40 = 0.75 of a step beyond n. The 0.5 covers v0 <= v1, where the
        // division would have no use.
        const float t = innerEnd + kStep * (float(n) + (v0 > v1 ? (v0 - middle) / (v0 - v1) : 0.5f));
        rim.emplace_back(float(cx) + dx * t, float(cy) + dy * t);
    }
    // At least 360 of the 1440 rays must have given a rim point, or the fit would rest on too
    // short a part of the circle.
    if (rim.size() < size_t(kRays / 4)) return;
    double nr = r, nx = cx, ny = cy;
    refineCircle(rim, nr, nx, ny);
    if (!(std::isfinite(nr) && std::isfinite(nx) && std::isfinite(ny))) return;
    // A fit that moved further than the rays could see is not supported by the samples, so the
    // starting circle is kept.
    if (std::hypot(nx - cx, ny - cy) > reach || std::abs(nr - r) > reach) return;
    slot[0] = float(nx);
    slot[1] = float(ny);
    slot[2] = float(nr);
}

// Finds the gray level that best splits the counted pixels into two groups, by the largest
// between-class variance. An empty mask counts every pixel. Half the pixels at 50 and half at 200
// give a mean of 125 and a variance of 37.5 * 37.5 / 0.25 = 5625 from level 50 on; the first level
// wins, so 50 is returned.
int CircleFinderImpl::otsuThreshold(const cv::Mat& image, const cv::Mat& mask) {
    float hist[256] = {};
    int64_t counted = 0;
    for (int y = 0; y < image.rows; ++y) {
        const uint8_t* row = image.ptr<uint8_t>(y);
        const uint8_t* m = mask.empty() ? nullptr : mask.ptr<uint8_t>(y);
        for (int x = 0; x < image.cols; ++x) {
            if (m == nullptr || m[x] != 0) {
                hist[row[x]] += 1.0f;
                ++counted;
            }
        }
    }
    if (counted == 0) return 0;
    float mean = 0;
    for (int i = 0; i < 256; ++i) {
        hist[i] /= float(counted);
        mean += float(i) * hist[i];
    }
    int threshold = 0;
    float best = 0;
    float omega = 0;
    float partial = 0;
    for (int t = 0; t < 256; ++t) {
        omega += hist[t];
        partial += float(t) * hist[t];
        const float num = omega * mean - partial;
        // Below the first filled level omega is 0, and 0 / 0 gives NaN, which fails the comparison
        // and leaves best unchanged.
        const float sigma = num * num / (omega * (1.0f - omega));
        if (sigma > best) {
            best = sigma;
            threshold = t;
        }
    }
    return threshold;
}

// Runs on its own thread, so exceptions must end here: one that escaped would terminate the
// program.
void CircleFinderImpl::find(const cv::Mat& frame, float slot[3], int index) const {
    try {
        if (frame.type() != CV_8UC1) throw std::invalid_argument("frame is not 8-bit gray");
        const cv::Vec4f region = regions_.at(size_t(index));
        const bool padded = paddingMode_ == 1;
        const int cols = frame.cols;
        // Region fractions refer to the full picture, so with padding the height is doubled before
        // they are applied.
        const int rows = padded ? frame.rows * 2 : frame.rows;
        const float fx0 = float(cols) * region[0];
        const float fy0 = float(rows) * region[1];
        const float fw = float(cols) * region[2];
        const float fh = float(rows) * region[3];
        // Checked in float first: a wild fraction must not overflow the integer conversion.
        if (!(fx0 >= 0 && fw >= 0 && fx0 + fw <= float(cols) + 1) ||
            !(fy0 >= 0 && fh >= 0 && fy0 + fh <= float(rows) + 1)) {
            throw std::out_of_range("search region outside the frame");
        }
        const int x0 = int(fx0), y0 = int(fy0), w = int(fw), h = int(fh);
        if (w <= 0 || h <= 0 || x0 + w > cols || y0 + h > rows)
            throw std::out_of_range("search region outside the frame");

        cv::Mat cut;
        if (padded) {
            // The frame is the lower half of a picture twice its height; the upper half is black.
            cut = cv::Mat(h, w, CV_8UC1, cv::Scalar(0));
            // For a 1000-row frame and a region at y0 = 500 with h = 1000, top is 1000 and bottom
            // 1500: frame rows 0 to 499 land in cut rows 500 to 999.
            const int top = std::max(y0, frame.rows);
            const int bottom = y0 + h;
            if (bottom > top) {
                frame(cv::Rect(x0, top - frame.rows, w, bottom - top))
                    .copyTo(cut(cv::Rect(0, top - y0, w, bottom - top)));
            }
        } else {
            // This is a view of the shared frame, not a copy. The resize below writes to a new
            // image, so the other region threads see unchanged pixels.
            cut = frame(cv::Rect(x0, y0, w, h));
        }
        // The longer side becomes targetSize_, and one factor for both axes keeps circles round.
        const float s = float(targetSize_) / float(std::max(w, h));
        cv::Mat region8;
        cv::resize(cut, region8, cv::Size(), s, s, cv::INTER_LINEAR);

        double lowest = 0, highest = 0;
        cv::minMaxLoc(region8, &lowest, &highest);
        // Using 300 and not 255 clips the brightest part: with levels 20 to 120 the gain is 3, so
        // 70 becomes 150 and everything from 105 up becomes 255. A flat image gets gain 0 and
        // turns black.
        const double gain = highest > lowest ? 300.0 / (highest - lowest) : 0.0;
        cv::Mat stretch(1, 256, CV_8UC1);
        for (int v = 0; v < 256; ++v) {
            stretch.at<uint8_t>(v) = cv::saturate_cast<uint8_t>(std::max(0.0, v - lowest) * gain);
        }
        cv::LUT(region8, stretch, region8);

        const Ring ring = ringFor(region8.cols, region8.rows, cols > rows, region[0]);
        cv::Mat mask = ringMask(region8.cols, region8.rows, ring);
        if (padded) {
            // No rim lies in the black padding, nor on the straight edge where the picture starts;
            // that edge falls on the middle rows, which the polarity filters leave as they are.
            const int pictureTop = int(std::ceil(float(frame.rows - y0) * s)) + 2;
            if (pictureTop > 0) mask.rowRange(0, std::min(mask.rows, pictureTop)).setTo(0);
        }
        // Only pixels in the ring are counted, so the rest of the region does not shift the level.
        const int threshold = otsuThreshold(region8, mask);
        cv::Mat edges;
        // Canny sorts its two limits itself, so the Otsu level acts as the upper one and nine
        // tenths of it as the lower.
        cv::Canny(region8, edges, threshold, 0.9 * threshold, 3, false);

        if (lensType_ == 15) {
            filterEdgesStrictRun(region8, edges, mask);
            keepInnerEdges(region8, edges);
        } else if (lensType_ == 28) {
            filterEdgesLongRun(region8, edges, mask);
            keepInnerEdges(region8, edges);
        } else {
            filterEdges(region8, edges, mask);
        }

        std::vector<cv::Point2f> points;
        points.reserve(2000);
        for (int y = 0; y < edges.rows; ++y) {
            const uint8_t* e = edges.ptr<uint8_t>(y);
            const uint8_t* m = mask.ptr<uint8_t>(y);
            for (int x = 0; x < edges.cols; ++x) {
                if (e[x] != 0 && m[x] != 0) points.emplace_back(float(x), float(y));
            }
        }

        slot[0] = slot[1] = slot[2] = 0.0f;
        // With fewer than six points no search is made and the radius stays 0, which marks "no
        // circle" for the steps below.
        if (points.size() >= 6) {
            findCenter(points, slot[0], slot[1], slot[2], region8.cols, region8.rows, ring.minRadius * s,
                       ring.maxRadius * s);
            if (slot[2] > 0) {
                double r = slot[2], cx = slot[0], cy = slot[1];
                refineCircle(points, r, cx, cy);
                // If the refinement did not give finite numbers, the circle from findCenter()
                // stays in the slot.
                if (std::isfinite(r) && std::isfinite(cx) && std::isfinite(cy)) {
                    slot[0] = float(cx);
                    slot[1] = float(cy);
                    slot[2] = float(r);
                }
            }
        }

        // Moves the centre from the doubled picture to the frame: where the region spans the full
        // doubled height, half its rows is where the frame begins.
        if (padded) slot[1] -= float(region8.rows / 2);
        if (slot[2] > 0) {
            // Pixel u of the resized image covers [u, u + 1) there, its centre (u + 0.5) / s in the
            // region's continuous coordinates, which the result is given in, as offsets are; a rim
            // point is the first bright pixel inside the rim, whose outer border is the rim itself.
            slot[0] = (slot[0] + 0.5f) / s + float(x0);
            // With s = 0.25, a centre coordinate of 100 becomes 402 plus the region's offset, and
            // a radius of 50 becomes 202.
            slot[1] = (slot[1] + 0.5f) / s + float(y0);
            slot[2] = (slot[2] + 0.5f) / s;
        } else {
            slot[0] = slot[0] / s + float(x0);
            slot[1] = slot[1] / s + float(y0);
        }
        // The rims of types 15 and 28 are read from their inner edge, scaled below.
        if (slot[2] > 0 && !padded && lensType_ != 15 && lensType_ != 28) refineAtFullSize(frame, slot, 3.0f / s);
        if (lensType_ == 15 || lensType_ == 28) slot[2] = float(slot[2] * 0.995);
        LLOG(INFO) << "circle:(" << slot[2] << ", " << slot[0] << ", " << slot[1] << ")";
    } catch (const std::exception&) {
        LLOG(ERROR) << "error";
    }
}

}  // namespace vel
