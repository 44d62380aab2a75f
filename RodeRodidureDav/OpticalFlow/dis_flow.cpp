/*
 * Computes dense flow by inverse search on small patches, coarse to fine. calcImpl checks its
 * input, chooses the levels and fills the buffers, and then on each level sums the patch
 * gradients, searches one vector per patch, spreads these vectors over the pixels and optionally
 * refines the result. Each level starts from the doubled result of the coarser one. The current
 * level's sizes and the sparse buffers are members that the parallel bodies read through a
 * pointer, so one object can run only one calculation at a time and each parallel stage must
 * finish before the next starts.
 */
#include "dis_flow.h"

#include <algorithm>
#include <cmath>

#include <opencv2/core/hal/intrin.hpp>
#include <opencv2/imgproc.hpp>

#include "FlowCheck.h"
#include "ParallelFor.h"

namespace cv {
namespace velOptflow {
namespace {

const char* const kCalcName = "cv::velOptflow::DISOpticalFlowImpl::calc";

#define VEL_DIS_CHECK(expr) VEL_FLOW_CHECK_TEXT(expr, #expr, kCalcName)

// Above any reachable patch distance: 16 x 16 pixels that each differ by 255 sum to about 1.7e7.
constexpr float kInf = 1e10f;
// Serves both as the floor of a vanishing determinant and as the margin that keeps bilinear
// samples inside the image.
constexpr float kEps = 0.001f;
constexpr int kPropagationStripes = 8;

// Corner and bilinear weights of a displaced patch in the bordered I1 level.
struct PatchSample {
    const uchar* I1;  // top-left corner of the patch in I1
    float w00, w01, w10, w11;
};

// Row i and column j are the patch corner in the level; Uy moves the row and Ux the column. The
// corner is clamped so that the patch overlaps the level by at least one pixel. Bilinear reading
// touches psz + 1 rows and columns: with psz = bsz = 16 the lowest corner is row h + 15, and its
// last row h + 31 is the last one of the bordered image. Rows are stepped by w_ext, so the
// bordered level must be stored without gaps.
inline PatchSample samplePatch(const uchar* I1_ext, int w_ext, int i, int j, float Ux, float Uy, int psz, int bsz,
                               int w, int h) {
    const float i_I1 = std::min(std::max(i + Uy + bsz, float(bsz - psz + 1)), float(bsz + h - 1));
    const float j_I1 = std::min(std::max(j + Ux + bsz, float(bsz - psz + 1)), float(bsz + w - 1));
    const int i0 = int(std::floor(i_I1)), j0 = int(std::floor(j_I1));
    const float fy = i_I1 - float(i0), fx = j_I1 - float(j0);
    return {I1_ext + size_t(i0) * size_t(w_ext) + size_t(j0), (1.0f - fy) * (1.0f - fx), (1.0f - fy) * fx,
            fy * (1.0f - fx), fy * fx};
}

// I0 rows are w apart and I1 rows w_ext apart. Subtracting sum * sum / n removes a constant
// brightness offset: 64 differences of 3 give 576 - 192 * 192 / 64 = 0.
inline float patchSSDGeneric(const uchar* I0, int w, const PatchSample& s, int w_ext, int psz, bool mean_norm) {
    float sum_sq = 0.0f, sum = 0.0f;
    for (int r = 0; r < psz; ++r) {
        const uchar* a = s.I1 + size_t(r) * w_ext;
        const uchar* b = a + w_ext;
        const uchar* z = I0 + size_t(r) * w;
        for (int c = 0; c < psz; ++c) {
            const float diff = s.w00 * a[c] + s.w01 * a[c + 1] + s.w10 * b[c] + s.w11 * b[c + 1] - z[c];
            sum_sq += diff * diff;
            sum += diff;
        }
    }
    return mean_norm ? sum_sq - sum * sum / float(psz * psz) : sum_sq;
}

// Collects the raw sums in one pass over the patch; patchDescentTerms applies the mean correction.
// The gradients come from I0 at the undisplaced patch, which is why their products can be summed
// once per level and not once per step.
inline float patchDescentGeneric(const uchar* I0, const short* I0x, const short* I0y, int w, const PatchSample& s,
                                 int w_ext, int psz, float& sum, float& sx, float& sy) {
    float sum_sq = 0.0f;
    sum = sx = sy = 0.0f;
    for (int r = 0; r < psz; ++r) {
        const uchar* a = s.I1 + size_t(r) * w_ext;
        const uchar* b = a + w_ext;
        const size_t o = size_t(r) * w;
        for (int c = 0; c < psz; ++c) {
            const float diff = s.w00 * a[c] + s.w01 * a[c + 1] + s.w10 * b[c] + s.w11 * b[c + 1] - I0[o + c];
            sum_sq += diff * diff;
            sum += diff;
            sx += diff * I0x[o + c];
            sy += diff * I0y[o + c];
        }
    }
    return sum_sq;
}

#if CV_SIMD128
// The common 8 x 8 patch, one row as two vectors of four.
inline void load8(const uchar* p, cv::v_float32x4& lo, cv::v_float32x4& hi) {
    // Bytes are widened to 16 and then 32 bits, since the float conversion takes 32-bit integers.
    cv::v_uint32x4 l, h;
    cv::v_expand(cv::v_load_expand(p), l, h);
    lo = cv::v_cvt_f32(cv::v_reinterpret_as_s32(l));
    hi = cv::v_cvt_f32(cv::v_reinterpret_as_s32(h));
}

inline void load8(const short* p, cv::v_float32x4& lo, cv::v_float32x4& hi) {
    cv::v_int32x4 l, h;
    // The expansion keeps the sign, which gradients need.
    cv::v_expand(cv::v_load(p), l, h);
    lo = cv::v_cvt_f32(l);
    hi = cv::v_cvt_f32(h);
}

// Each weight is repeated over a whole vector once per patch, not once per row.
struct Weights8 {
    cv::v_float32x4 w00, w01, w10, w11;
    explicit Weights8(const PatchSample& s)
        : w00(cv::v_setall_f32(s.w00)),
          w01(cv::v_setall_f32(s.w01)),
          w10(cv::v_setall_f32(s.w10)),
          w11(cv::v_setall_f32(s.w11)) {}
};

// Differences between the displaced I1 patch and I0 on row r.
inline void diff8(const Weights8& wt, const uchar* a, const uchar* b, const uchar* z, cv::v_float32x4& lo,
                  cv::v_float32x4& hi) {
    cv::v_float32x4 a0l, a0h, a1l, a1h, b0l, b0h, b1l, b1h, zl, zh;
    // The loads at + 1 fetch the right-hand neighbours, so nine pixels are read in rows a and b.
    // The clamping in samplePatch leaves room for that ninth column and row.
    load8(a, a0l, a0h);
    load8(a + 1, a1l, a1h);
    load8(b, b0l, b0h);
    load8(b + 1, b1l, b1h);
    load8(z, zl, zh);
    lo = cv::v_muladd(wt.w00, a0l, cv::v_muladd(wt.w01, a1l, cv::v_muladd(wt.w10, b0l, wt.w11 * b1l))) - zl;
    hi = cv::v_muladd(wt.w00, a0h, cv::v_muladd(wt.w01, a1h, cv::v_muladd(wt.w10, b0h, wt.w11 * b1h))) - zh;
}

// Same measure as patchSSDGeneric with psz = 8, apart from rounding, because the additions run in
// another order. The 64 is the pixel count of the patch.
inline float patchSSD8(const uchar* I0, int w, const PatchSample& s, int w_ext, bool mean_norm) {
    const Weights8 wt(s);
    cv::v_float32x4 sq = cv::v_setzero_f32(), sum = cv::v_setzero_f32();
    for (int r = 0; r < 8; ++r) {
        const uchar* a = s.I1 + size_t(r) * w_ext;
        cv::v_float32x4 lo, hi;
        diff8(wt, a, a + w_ext, I0 + size_t(r) * w, lo, hi);
        sq = cv::v_muladd(lo, lo, cv::v_muladd(hi, hi, sq));
        sum += lo + hi;
    }
    const float sum_sq = cv::v_reduce_sum(sq);
    if (!mean_norm) return sum_sq;
    const float total = cv::v_reduce_sum(sum);
    return sum_sq - total * total / 64.0f;
}

// Counterpart of patchDescentGeneric for psz = 8, with the same outputs before mean correction.
// Change the two together, or results will depend on the patch size and platform in use.
inline float patchDescent8(const uchar* I0, const short* I0x, const short* I0y, int w, const PatchSample& s, int w_ext,
                           float& sum, float& sx, float& sy) {
    const Weights8 wt(s);
    cv::v_float32x4 vsq = cv::v_setzero_f32(), vsum = cv::v_setzero_f32();
    cv::v_float32x4 vsx = cv::v_setzero_f32(), vsy = cv::v_setzero_f32();
    for (int r = 0; r < 8; ++r) {
        const uchar* a = s.I1 + size_t(r) * w_ext;
        const size_t o = size_t(r) * w;
        cv::v_float32x4 lo, hi, gl, gh;
        diff8(wt, a, a + w_ext, I0 + o, lo, hi);
        vsq = cv::v_muladd(lo, lo, cv::v_muladd(hi, hi, vsq));
        vsum += lo + hi;
        load8(I0x + o, gl, gh);
        vsx = cv::v_muladd(lo, gl, cv::v_muladd(hi, gh, vsx));
        load8(I0y + o, gl, gh);
        vsy = cv::v_muladd(lo, gl, cv::v_muladd(hi, gh, vsy));
    }
    sum = cv::v_reduce_sum(vsum);
    sx = cv::v_reduce_sum(vsx);
    sy = cv::v_reduce_sum(vsy);
    return cv::v_reduce_sum(vsq);
}
#endif

// Patch distance at a displacement (sum of squared differences, mean-normalised on request).
inline float patchSSD(const uchar* I0, int w, const PatchSample& s, int w_ext, int psz, bool mean_norm) {
#if CV_SIMD128
    // Only size 8 has a vector form; other sizes, and builds without 128-bit vectors, take the
    // generic loop.
    if (psz == 8) return patchSSD8(I0, w, s, w_ext, mean_norm);
#endif
    return patchSSDGeneric(I0, w, s, w_ext, psz, mean_norm);
}

// Patch distance and the descent vector (dUx, dUy) at a displacement.
inline float patchDescentTerms(const uchar* I0, const short* I0x, const short* I0y, int w, const PatchSample& s,
                               int w_ext, int psz, bool mean_norm, float x_grad_sum, float y_grad_sum, float& dUx,
                               float& dUy) {
    float sum, sx, sy, sum_sq;
#if CV_SIMD128
    if (psz == 8) {
        sum_sq = patchDescent8(I0, I0x, I0y, w, s, w_ext, sum, sx, sy);
    } else
#endif
    {
        sum_sq = patchDescentGeneric(I0, I0x, I0y, w, s, w_ext, psz, sum, sx, sy);
    }
    // Removing the mean difference from each pixel before multiplying by its gradient equals
    // subtracting sum * gradient sum / n afterwards. With sum = 64, x_grad_sum = 128 and n = 64,
    // sx drops by 128. So the descent follows the same normalised distance that patchSSD compares.
    if (mean_norm) {
        const float n = float(psz * psz);
        dUx = sx - sum * x_grad_sum / n;
        dUy = sy - sum * y_grad_sum / n;
        return sum_sq - sum * sum / n;
    }
    dUx = sx;
    dUy = sy;
    return sum_sq;
}

}  // namespace

// A preset that matches no branch keeps the constructor's values, which equal those of
// PRESET_FAST. Finest scale 2 stops at a quarter of the image size and 1 at half, so the medium
// preset works on more pixels as well as on denser patches.
cv::Ptr<DISOpticalFlow> createOptFlow_DIS(int preset) {
    cv::Ptr<DISOpticalFlow> dis = cv::makePtr<DISOpticalFlowImpl>();
    dis->setPatchSize(8);
    if (preset == PRESET_ULTRAFAST) {
        dis->setFinestScale(2);
        dis->setPatchStride(4);
        dis->setGradientDescentIterations(12);
        dis->setVariationalRefinementIterations(0);
    } else if (preset == PRESET_FAST) {
        dis->setFinestScale(2);
        dis->setPatchStride(4);
        dis->setGradientDescentIterations(16);
        dis->setVariationalRefinementIterations(5);
    } else if (preset == PRESET_MEDIUM) {
        dis->setFinestScale(1);
        dis->setPatchStride(3);
        dis->setGradientDescentIterations(25);
        dis->setVariationalRefinementIterations(5);
    }
    return dis;
}

// The coarsest scale of -1 stands for "no calculation yet" and is what collectGarbage relies on.
// Processors are indexed by pyramid level, so there must be one for each possible level.
DISOpticalFlowImpl::DISOpticalFlowImpl()
    : finest_scale(2),
      coarsest_scale(-1),
      patch_size(8),
      patch_stride(4),
      grad_descent_iter(16),
      variational_refinement_iter(5),
      variational_refinement_alpha(20.0f),
      variational_refinement_gamma(10.0f),
      variational_refinement_delta(5.0f),
      use_mean_normalization(true),
      use_spatial_propagation(true),
      border_size(16),
      w(0),
      h(0),
      ws(0),
      hs(0),
      use_initial_flow(false) {
    for (int i = 0; i < kLevels; ++i) variational_refinement_processors.push_back(cv::VariationalRefinement::create());
}

void DISOpticalFlowImpl::calc(cv::InputArray I0, cv::InputArray I1, cv::InputOutputArray flow) {
    calcImpl(I0, I1, flow, nullptr);
}

void DISOpticalFlowImpl::calc(cv::InputArray I0, cv::InputArray I1, cv::InputOutputArray flow, cv::InputArray mask) {
    // The plain checks come first, in their own order; then what the mask form needs.
    calcImpl(I0, I1, flow, &mask);
}

// A null mask means the plain form. The checks come before flow is created or the level members
// change, so a failing input leaves both as they were.
void DISOpticalFlowImpl::calcImpl(cv::InputArray I0, cv::InputArray I1, cv::InputOutputArray flow,
                                  const cv::_InputArray* mask) {
    VEL_DIS_CHECK(!I0.empty() && I0.depth() == CV_8U && I0.channels() == 1);
    VEL_DIS_CHECK(!I1.empty() && I1.depth() == CV_8U && I1.channels() == 1);
    VEL_DIS_CHECK(I0.sameSize(I1));
    VEL_DIS_CHECK(I0.isContinuous());
    VEL_DIS_CHECK(I1.isContinuous());
    // Without a mask this decides whether the incoming flow is used as a hint; a flow of another
    // size or type is replaced instead. With a mask such a flow is an error, because the blend
    // needs it.
    const bool usable_flow = flow.sameSize(I0) && flow.depth() == CV_32F && flow.channels() == 2;
    if (mask != nullptr) {
        VEL_DIS_CHECK(mask->type() == CV_8UC1 && mask->sameSize(I0));
        VEL_DIS_CHECK(flow.sameSize(I0) && flow.depth() == CV_32F && flow.channels() == 2);
    }
    // The bordered I1 levels hold 16 pixels around each level, and the sparse buffers one entry per
    // stride in each direction: larger patches or strides would read and write outside them.
    VEL_DIS_CHECK(patch_size > 0 && patch_size <= border_size && patch_stride > 0 && patch_stride <= patch_size);
    VEL_DIS_CHECK(finest_scale >= 0 && finest_scale < kLevels);
    const cv::Size size = I0.size();
    // Makes the finest level itself large enough for one patch; the search for fitting levels
    // below starts from that.
    VEL_DIS_CHECK(std::min(size.width, size.height) >> finest_scale >= patch_size);

    // Levels follow the width (a search range of a quarter of it), are at least one patch high
    // and wide, and number at least one (two with a mask).
    int coarsest = int(std::log(2.0 * size.width / (4.0 * patch_size)) / std::log(2.0) + 0.5) - 1;
    // For width 640 and patch size 8 the formula gives log2(1280 / 32) = 5.32, plus 0.5 and cut to
    // 5, minus 1 = 4.
    coarsest = std::max(coarsest, mask != nullptr ? finest_scale + 1 : finest_scale);
    // Counts how far the shorter side can be halved and still hold a patch. A side of 100 with
    // patch size 8 is 12 at level 3 but 6 at level 4, so 3 is the limit. The shift agrees with the
    // repeated integer halving in prepareBuffers. This limit is applied last and so wins over the
    // two-level minimum for masks.
    int fitting = finest_scale;
    while (fitting < 30 && (std::min(size.width, size.height) >> (fitting + 1)) >= patch_size) ++fitting;
    coarsest = std::min(coarsest, fitting);
    // Checked through a local so that the member changes only after the test has passed.
    const int coarsest_scale = coarsest;
    VEL_DIS_CHECK(coarsest_scale < kLevels);
    this->coarsest_scale = coarsest;

    // collectGarbage empties this list, so a later calculation has to fill it again before
    // prepareBuffers indexes it.
    if (int(variational_refinement_processors.size()) < kLevels) {
        variational_refinement_processors.clear();
        for (int i = 0; i < kLevels; ++i)
            variational_refinement_processors.push_back(cv::VariationalRefinement::create());
    }

    use_initial_flow = usable_flow;
    if (!usable_flow) flow.create(I1.size(), CV_32FC2);
    // A header onto the caller's data: the final resize has the same size and type, so it writes
    // straight into the output.
    cv::Mat flowMat = flow.getMat();
    const cv::Mat I0Mat = I0.getMat(), I1Mat = I1.getMat();
    prepareBuffers(I0Mat, I1Mat, flowMat, usable_flow);

    std::vector<cv::Mat_<uchar>> masks;
    if (mask != nullptr) {
        masks.resize(coarsest + 1);
        masks[0] = mask->getMat();
        // Halved in the same way as the images, so each mask matches its level's size. Averaging
        // thins out weak marks: a lone 1 among four pixels rounds to 0, while a lone 255 leaves
        // about 64 and still counts as changed.
        for (int i = 1; i <= coarsest; ++i) {
            cv::resize(masks[i - 1], masks[i], cv::Size(masks[i - 1].cols / 2, masks[i - 1].rows / 2), 0, 0,
                       cv::INTER_AREA);
        }
    }

    const int threads = std::max(1, cv::getNumThreads());
    for (int i = coarsest; i >= finest_scale; --i) {
        // These four members describe the current level and must be set before the calls below,
        // which read them. A width of 42 with patch size 8 and stride 4 gives 1 + 34 / 4 = 9
        // patches, the last one ending at column 39.
        w = I0s[i].cols;
        h = I0s[i].rows;
        ws = 1 + (w - patch_size) / patch_stride;
        hs = 1 + (h - patch_size) / patch_stride;

        // The search divides by these sums, so they must be ready first. Their buffers are shared
        // by all levels and overwritten here.
        precomputeStructureTensor(I0xs[i], I0ys[i]);
        if (use_spatial_propagation) {
            // A fixed stripe count keeps the propagation, and so the result, independent of the threads.
            ::vel::parallelFor(cv::Range(0, kPropagationStripes),
                               PatchInverseSearch_ParBody(*this, kPropagationStripes, hs, Sx, Sy, Ux[i], Uy[i], I0s[i],
                                                          I1s_ext[i], I0xs[i], I0ys[i], 2, i));
        } else {
            ::vel::parallelFor(cv::Range(0, threads),
                               PatchInverseSearch_ParBody(*this, threads, hs, Sx, Sy, Ux[i], Uy[i], I0s[i], I1s_ext[i],
                                                          I0xs[i], I0ys[i], 1, i));
        }
        ::vel::parallelFor(cv::Range(0, threads),
                           Densification_ParBody(*this, threads, h, Ux[i], Uy[i], Sx, Sy, I0s[i], I1s[i]));
        // Works on Ux and Uy in place, after the patches have been spread over the pixels.
        if (variational_refinement_iter > 0) {
            variational_refinement_processors[i]->calcUV(I0s[i], I1s[i], Ux[i], Uy[i]);
        }
        // Blending before the upscaling lets the finer level start from the steadied flow.
        if (mask != nullptr) blendWithInitialFlow(i, masks[i]);
        if (i > finest_scale) {
            // The finer level's arrays already have their final size, which may be odd and so not
            // exactly double. The values are doubled because one pixel here spans two there.
            cv::resize(Ux[i], Ux[i - 1], Ux[i - 1].size());
            cv::resize(Uy[i], Uy[i - 1], Uy[i - 1].size());
            Ux[i - 1] *= 2;
            Uy[i - 1] *= 2;
        }
    }
    const cv::Mat uv[] = {Ux[finest_scale], Uy[finest_scale]};
    cv::merge(uv, 2, U);
    cv::resize(U, flowMat, flowMat.size());
    // From finest-level pixels to full-size pixels: at finest scale 2 the vectors grow fourfold.
    flowMat *= 1 << finest_scale;
}

// Sizes the storage and fills images, gradients and hints for the levels from finest_scale to
// coarsest_scale; entries below finest_scale stay unused. Since create keeps memory of the right
// size, frames of equal size reuse it.
void DISOpticalFlowImpl::prepareBuffers(const cv::Mat& I0, const cv::Mat& I1, const cv::Mat& flow, bool use_flow) {
    const int levels = coarsest_scale + 1;
    I0s.resize(levels);
    I1s.resize(levels);
    I1s_ext.resize(levels);
    I0xs.resize(levels);
    I0ys.resize(levels);
    Ux.resize(levels);
    Uy.resize(levels);

    cv::Mat flow_uv[2];
    if (use_flow) {
        cv::split(flow, flow_uv);
        initial_Ux.resize(levels);
        initial_Uy.resize(levels);
    }

    for (int i = finest_scale; i <= coarsest_scale; ++i) {
        const int fraction = 1 << i;
        int rows, cols;
        if (i == finest_scale) {
            rows = I0.rows / fraction;
            cols = I0.cols / fraction;
            cv::resize(I0, I0s[i], cv::Size(cols, rows), 0, 0, cv::INTER_AREA);
            cv::resize(I1, I1s[i], cv::Size(cols, rows), 0, 0, cv::INTER_AREA);

            // Allocated for the finest level and reused by the smaller ones. There is room because
            // the stride does not exceed the patch size: 160 columns with stride 4 give 40
            // entries, and patches of 8 need 39. Users address these buffers as flat arrays with
            // ws entries per row, not by the width given here.
            const cv::Size sparse(cols / patch_stride, rows / patch_stride);
            Sx.create(sparse);
            Sy.create(sparse);
            I0xx_buf.create(sparse);
            I0yy_buf.create(sparse);
            I0xy_buf.create(sparse);
            I0x_buf.create(sparse);
            I0y_buf.create(sparse);
            // The horizontal sums are kept for each image row, hence the full height.
            const cv::Size partial(cols / patch_stride, rows);
            I0xx_buf_aux.create(partial);
            I0yy_buf_aux.create(partial);
            I0xy_buf_aux.create(partial);
            I0x_buf_aux.create(partial);
            I0y_buf_aux.create(partial);
            U.create(rows, cols);
        } else {
            // Each coarser level is made from the one before it, not from the full image.
            rows = I0s[i - 1].rows / 2;
            cols = I0s[i - 1].cols / 2;
            cv::resize(I0s[i - 1], I0s[i], cv::Size(cols, rows), 0, 0, cv::INTER_AREA);
            cv::resize(I1s[i - 1], I1s[i], cv::Size(cols, rows), 0, 0, cv::INTER_AREA);
        }

        // The border repeats the edge pixels, so patches that reach past the level compare with
        // plausible values and need no bounds test while reading.
        cv::copyMakeBorder(I1s[i], I1s_ext[i], border_size, border_size, border_size, border_size,
                           cv::BORDER_REPLICATE);
        cv::spatialGradient(I0s[i], I0xs[i], I0ys[i]);
        Ux[i].create(rows, cols);
        Uy[i].create(rows, cols);

        cv::VariationalRefinement& processor = *variational_refinement_processors[i];
        processor.setAlpha(variational_refinement_alpha);
        processor.setDelta(variational_refinement_delta);
        processor.setGamma(variational_refinement_gamma);
        processor.setSorIterations(5);
        // Passed on at each calculation, so changed settings take effect without making new
        // processors.
        processor.setFixedPointIterations(variational_refinement_iter);

        if (use_flow) {
            cv::resize(flow_uv[0], initial_Ux[i], cv::Size(cols, rows));
            cv::resize(flow_uv[1], initial_Uy[i], cv::Size(cols, rows));
            // The hint is given in full-size pixels: a vector of 12 becomes 3 at level 2.
            initial_Ux[i] /= fraction;
            initial_Uy[i] /= fraction;
        }
    }
    // The coarsest level starts at zero even when a flow was given; that flow enters the search
    // only as an extra candidate. The finer levels are filled by the upscaling in calcImpl.
    Ux[coarsest_scale].setTo(0.0f);
    Uy[coarsest_scale].setTo(0.0f);
}

// Sums the gradient products and the gradients themselves over each patch of I0. Running sums in
// two passes add the entering value and subtract the leaving one, so the work per pixel does not
// grow with the patch size. The products form the 2 x 2 matrix of the descent, the plain sums
// serve the mean correction.
void DISOpticalFlowImpl::precomputeStructureTensor(const cv::Mat_<short>& I0x, const cv::Mat_<short>& I0y) {
    const int psz = patch_size, stride = patch_stride;
    // Horizontal running sums over psz columns, kept at every stride-th window start.
    for (int i = 0; i < h; ++i) {
        const short* x_row = I0x[i];
        const short* y_row = I0y[i];
        float* xx = I0xx_buf_aux[i];
        float* yy = I0yy_buf_aux[i];
        float* xy = I0xy_buf_aux[i];
        float* x = I0x_buf_aux[i];
        float* y = I0y_buf_aux[i];
        float sxx = 0, syy = 0, sxy = 0, sx = 0, sy = 0;
        for (int j = 0; j < psz; ++j) {
            const float gx = x_row[j], gy = y_row[j];
            sxx += gx * gx;
            syy += gy * gy;
            sxy += gx * gy;
            sx += gx;
            sy += gy;
        }
        xx[0] = sxx;
        yy[0] = syy;
        xy[0] = sxy;
        x[0] = sx;
        y[0] = sy;
        for (int j = psz; j < w; ++j) {
            const float gx = x_row[j], gy = y_row[j];
            const float ox = x_row[j - psz], oy = y_row[j - psz];
            sxx += gx * gx - ox * ox;
            syy += gy * gy - oy * oy;
            sxy += gx * gy - ox * oy;
            sx += gx - ox;
            sy += gy - oy;
            // First column of the window that ends at j. With patch size 8 and stride 4, j = 11
            // gives start 4 and is stored as patch 1, while j = 8 to 10 only move the sums on.
            const int start = j - psz + 1;
            if (start % stride == 0) {
                const int k = start / stride;
                xx[k] = sxx;
                yy[k] = syy;
                xy[k] = sxy;
                x[k] = sx;
                y[k] = sy;
            }
        }
    }
    // Vertical running sums of those over psz rows, kept at every stride-th window start.
    float* xx = I0xx_buf.ptr<float>();
    float* yy = I0yy_buf.ptr<float>();
    float* xy = I0xy_buf.ptr<float>();
    float* x = I0x_buf.ptr<float>();
    float* y = I0y_buf.ptr<float>();
    for (int k = 0; k < ws; ++k) {
        float sxx = 0, syy = 0, sxy = 0, sx = 0, sy = 0;
        for (int i = 0; i < psz; ++i) {
            sxx += I0xx_buf_aux(i, k);
            syy += I0yy_buf_aux(i, k);
            sxy += I0xy_buf_aux(i, k);
            sx += I0x_buf_aux(i, k);
            sy += I0y_buf_aux(i, k);
        }
        xx[k] = sxx;
        yy[k] = syy;
        xy[k] = sxy;
        x[k] = sx;
        y[k] = sy;
        for (int i = psz; i < h; ++i) {
            sxx += I0xx_buf_aux(i, k) - I0xx_buf_aux(i - psz, k);
            syy += I0yy_buf_aux(i, k) - I0yy_buf_aux(i - psz, k);
            sxy += I0xy_buf_aux(i, k) - I0xy_buf_aux(i - psz, k);
            sx += I0x_buf_aux(i, k) - I0x_buf_aux(i - psz, k);
            sy += I0y_buf_aux(i, k) - I0y_buf_aux(i - psz, k);
            const int start = i - psz + 1;
            if (start % stride == 0) {
                // The same flat index, patch row * ws + patch column, that searchStripe uses.
                const int idx = (start / stride) * ws + k;
                xx[idx] = sxx;
                yy[idx] = syy;
                xy[idx] = sxy;
                x[idx] = sx;
                y[idx] = sy;
            }
        }
    }
}

// Requires the initial flow of this level, which calcImpl guarantees whenever a mask is given.
// Unchanged pixels take 2 percent of the new estimate: with an old 4 and a new 5 the result is
// 4.02. Any non-zero mask value takes the new one entirely.
void DISOpticalFlowImpl::blendWithInitialFlow(int level, const cv::Mat_<uchar>& mask_level) {
    for (int i = 0; i < Ux[level].rows; ++i) {
        const uchar* m = mask_level[i];
        const float* ix = initial_Ux[level][i];
        const float* iy = initial_Uy[level][i];
        float* ux = Ux[level][i];
        float* uy = Uy[level][i];
        for (int j = 0; j < Ux[level].cols; ++j) {
            const float weight = m[j] != 0 ? 1.0f : 0.02f;
            ux[j] = (1.0f - weight) * ix[j] + weight * ux[j];
            uy[j] = (1.0f - weight) * iy[j] + weight * uy[j];
        }
    }
}

// Keeps pointers to the level's arrays, so these must not be resized while the body runs. I1_ is
// the bordered image. The stripe size is rounded up: 30 patch rows in 8 stripes give 4 each and 2
// for the last, and with few rows the trailing stripes are empty.
DISOpticalFlowImpl::PatchInverseSearch_ParBody::PatchInverseSearch_ParBody(
    DISOpticalFlowImpl& dis_, int nstripes_, int hs_, cv::Mat_<float>& dst_Sx, cv::Mat_<float>& dst_Sy,
    cv::Mat_<float>& src_Ux, cv::Mat_<float>& src_Uy, cv::Mat_<uchar>& I0_, cv::Mat_<uchar>& I1_, cv::Mat_<short>& I0x_,
    cv::Mat_<short>& I0y_, int num_iter_, int pyr_level_)
    : dis(&dis_),
      nstripes(nstripes_),
      stripe_sz((hs_ + nstripes_ - 1) / nstripes_),
      hs(hs_),
      Sx(&dst_Sx),
      Sy(&dst_Sy),
      Ux(&src_Ux),
      Uy(&src_Uy),
      I0(&I0_),
      I1(&I1_),
      I0x(&I0x_),
      I0y(&I0y_),
      num_iter(num_iter_),
      pyr_level(pyr_level_) {}

void DISOpticalFlowImpl::PatchInverseSearch_ParBody::operator()(const cv::Range& range) const {
    // Each stripe on its own, so that no candidate crosses a stripe whatever the split.
    for (int stripe = range.start; stripe < range.end; ++stripe) searchStripe(stripe);
}

void DISOpticalFlowImpl::PatchInverseSearch_ParBody::searchStripe(int stripe) const {
    // The start is capped too, so a stripe past the last patch row comes out empty and returns.
    const int is_start = std::min(stripe * stripe_sz, hs);
    const int is_end = std::min(is_start + stripe_sz, hs);
    if (is_start >= is_end) return;

    const int psz = dis->patch_size, psz2 = psz / 2, stride = dis->patch_stride, bsz = dis->border_size;
    const int w = dis->w, h = dis->h, ws = dis->ws;
    const int w_ext = w + 2 * bsz;
    const bool mean_norm = dis->use_mean_normalization;
    const bool propagate = dis->use_spatial_propagation;
    const bool initial = dis->use_initial_flow;
    // The step budget is shared among the passes: 25 iterations over two passes leave 12 for each.
    const int inner_iter = dis->grad_descent_iter / num_iter;

    float* Sx_ptr = Sx->ptr<float>();
    float* Sy_ptr = Sy->ptr<float>();
    const float* xx_ptr = dis->I0xx_buf.ptr<float>();
    const float* yy_ptr = dis->I0yy_buf.ptr<float>();
    const float* xy_ptr = dis->I0xy_buf.ptr<float>();
    const float* x_ptr = dis->I0x_buf.ptr<float>();
    const float* y_ptr = dis->I0y_buf.ptr<float>();
    const uchar* I0_ptr = I0->ptr<uchar>();
    const uchar* I1_ptr = I1->ptr<uchar>();
    const short* I0x_ptr = I0x->ptr<short>();
    const short* I0y_ptr = I0y->ptr<short>();
    const cv::Mat_<float>* init_x = initial ? &dis->initial_Ux[pyr_level] : nullptr;
    const cv::Mat_<float>* init_y = initial ? &dis->initial_Uy[pyr_level] : nullptr;

    const auto ssd = [&](int i, int j, float u, float v) {
        const PatchSample s = samplePatch(I1_ptr, w_ext, i, j, u, v, psz, bsz, w, h);
        const uchar* I0p = I0_ptr + size_t(i) * w + j;
        return patchSSD(I0p, w, s, w_ext, psz, mean_norm);
    };

    for (int pass = 0; pass < num_iter; ++pass) {
        // The even pass runs down and to the right, the odd one back, so good vectors spread from
        // all sides. The first and stop values are exclusive to the stripe in both directions.
        const int dir = pass % 2 == 0 ? 1 : -1;
        const int is_first = dir > 0 ? is_start : is_end - 1;
        const int is_stop = dir > 0 ? is_end : is_start - 1;
        const int js_first = dir > 0 ? 0 : ws - 1;
        const int js_stop = dir > 0 ? ws : -1;
        for (int is = is_first; is != is_stop; is += dir) {
            for (int js = js_first; js != js_stop; js += dir) {
                const int i = is * stride, j = js * stride;
                const int idx = is * ws + js;
                // Only the first pass reads the dense flow, at the centre of the patch. The second
                // continues from the sparse vectors the first one left.
                if (pass == 0) {
                    Sx_ptr[idx] = (*Ux)(i + psz2, j + psz2);
                    Sy_ptr[idx] = (*Uy)(i + psz2, j + psz2);
                }
                float min_ssd = kInf;
                // The current vector needs a distance only if candidates are to compete with it.
                if (propagate || initial) min_ssd = ssd(i, j, Sx_ptr[idx], Sy_ptr[idx]);
                const auto tryCandidate = [&](float u, float v) {
                    const float d = ssd(i, j, u, v);
                    if (d < min_ssd) {
                        min_ssd = d;
                        Sx_ptr[idx] = u;
                        Sy_ptr[idx] = v;
                    }
                };
                if (initial) tryCandidate((*init_x)(i + psz2, j + psz2), (*init_y)(i + psz2, j + psz2));
                if (propagate) {
                    // The neighbour visited just before: left in the forward pass, right in the
                    // backward one.
                    if (js != js_first) tryCandidate(Sx_ptr[idx - dir], Sy_ptr[idx - dir]);
                    // Above or below in the same way. Testing against is_first keeps the access
                    // inside the stripe, whose rows no other thread writes.
                    if (is != is_first) tryCandidate(Sx_ptr[idx - dir * ws], Sy_ptr[idx - dir * ws]);
                }

                // Inverse-compositional Gauss-Newton steps from the best candidate.
                float det = xx_ptr[idx] * yy_ptr[idx] - xy_ptr[idx] * xy_ptr[idx];
                // A flat patch has a determinant of 0. The floor avoids the division by zero, and
                // as its gradient sums are 0 as well, the steps vanish and the vector stays.
                if (std::abs(det) < kEps) det = kEps;
                const float invH11 = yy_ptr[idx] / det;
                const float invH12 = -xy_ptr[idx] / det;
                const float invH22 = xx_ptr[idx] / det;
                const float start_x = Sx_ptr[idx], start_y = Sy_ptr[idx];
                float cur_x = start_x, cur_y = start_y;
                // So large that the first iteration cannot trigger the break.
                float prev_ssd = kInf;
                const uchar* I0p = I0_ptr + size_t(i) * w + j;
                const short* I0xp = I0x_ptr + size_t(i) * w + j;
                const short* I0yp = I0y_ptr + size_t(i) * w + j;
                for (int t = 0; t < inner_iter; ++t) {
                    const PatchSample s = samplePatch(I1_ptr, w_ext, i, j, cur_x, cur_y, psz, bsz, w, h);
                    float dUx, dUy;
                    const float d = patchDescentTerms(I0p, I0xp, I0yp, w, s, w_ext, psz, mean_norm, x_ptr[idx],
                                                      y_ptr[idx], dUx, dUy);
                    // Subtracted because the differences are I1 minus I0. The inverse matrix is
                    // symmetric, so invH12 serves both lines.
                    cur_x -= invH11 * dUx + invH12 * dUy;
                    cur_y -= invH12 * dUx + invH22 * dUy;
                    // d was measured before the step just taken, so the loop ends one step after
                    // the first position that brought no improvement.
                    if (d >= prev_ssd) break;
                    prev_ssd = d;
                }
                // A result farther than a patch from where it started is not trusted.
                const float dx = cur_x - start_x, dy = cur_y - start_y;
                // With patch size 8, a move from 2 to 11 along x is 9 long and is dropped; the
                // best candidate then stays in place.
                if (std::sqrt(dx * dx + dy * dy) <= float(psz)) {
                    Sx_ptr[idx] = cur_x;
                    Sy_ptr[idx] = cur_y;
                }
            }
        }
    }
}

DISOpticalFlowImpl::Densification_ParBody::Densification_ParBody(DISOpticalFlowImpl& dis_, int nstripes_, int h_,
                                                                 cv::Mat_<float>& dst_Ux, cv::Mat_<float>& dst_Uy,
                                                                 cv::Mat_<float>& src_Sx, cv::Mat_<float>& src_Sy,
                                                                 cv::Mat_<uchar>& I0_, cv::Mat_<uchar>& I1_)
    : dis(&dis_),
      nstripes(nstripes_),
      stripe_sz((h_ + nstripes_ - 1) / nstripes_),
      h(h_),
      Ux(&dst_Ux),
      Uy(&dst_Uy),
      Sx(&src_Sx),
      Sy(&src_Sy),
      I0(&I0_),
      I1(&I1_) {}

// Each pixel reads only finished patch vectors and writes its own entry, so the stripes can be
// joined or split without changing the result.
void DISOpticalFlowImpl::Densification_ParBody::operator()(const cv::Range& range) const {
    const int start_i = std::min(range.start * stripe_sz, h);
    const int end_i = std::min(range.end * stripe_sz, h);
    if (start_i >= end_i) return;

    const int psz = dis->patch_size, stride = dis->patch_stride;
    const int w = dis->w, ws = dis->ws, hs = dis->hs;
    const float* Sx_ptr = Sx->ptr<float>();
    const float* Sy_ptr = Sy->ptr<float>();
    const uchar* I0_ptr = I0->ptr<uchar>();
    const uchar* I1_ptr = I1->ptr<uchar>();
    // Holds the lower neighbour at least one pixel from the far edge: for w = 160 the limit is
    // 158.999, so xl is at most 158 and a[1] is column 159. This matters because I1 is the level
    // without a border here.
    const float max_x = float(w) - 1.0f - kEps, max_y = float(h) - 1.0f - kEps;

    // Patches (grid index k) covering position p: k * stride <= p < k * stride + psz, with k below
    // count. Past the last patch the last one still counts.
    const auto covering = [&](int p, int count, int& first, int& last) {
        // With patch size 8 and stride 4, position 10 gets patches 1 (4 to 11) and 2 (8 to 15). At
        // position 41 with 9 patches, first would be 9 and is brought back to 8, so the range is
        // never empty.
        last = std::min(p / stride, count - 1);
        first = p - psz + 1 <= 0 ? 0 : (p - psz + stride) / stride;
        if (first > last) first = last;
    };
    // The column ranges are the same for each row, so they are worked out once per call.
    std::vector<int> js_first(w), js_last(w);
    for (int j = 0; j < w; ++j) covering(j, ws, js_first[j], js_last[j]);

    for (int i = start_i; i < end_i; ++i) {
        int is_first, is_last;
        covering(i, hs, is_first, is_last);
        float* ux = Ux->ptr<float>(i);
        float* uy = Uy->ptr<float>(i);
        const uchar* I0_row = I0_ptr + size_t(i) * w;
        for (int j = 0; j < w; ++j) {
            float sum_coef = 0.0f, sum_x = 0.0f, sum_y = 0.0f;
            const float i0 = I0_row[j];
            for (int is = is_first; is <= is_last; ++is) {
                for (int js = js_first[j]; js <= js_last[j]; ++js) {
                    const float sx = Sx_ptr[is * ws + js], sy = Sy_ptr[is * ws + js];
                    const float x = std::min(std::max(j + sx, 0.0f), max_x);
                    const float y = std::min(std::max(i + sy, 0.0f), max_y);
                    const int xl = int(x), yl = int(y);
                    const float fx = x - float(xl), fy = y - float(yl);
                    const uchar* a = I1_ptr + size_t(yl) * w + xl;
                    const uchar* b = a + w;
                    const float sample =
                        (1.0f - fy) * ((1.0f - fx) * a[0] + fx * a[1]) + fy * ((1.0f - fx) * b[0] + fx * b[1]);
                    // Patches that predict the pixel's brightness well count more: a difference of
                    // 4 weighs 0.25, and 1 or less weighs 1. The lower bound of 1 also prevents a
                    // division by zero for a perfect match.
                    const float coef = 1.0f / std::max(1.0f, std::abs(sample - i0));
                    sum_x += coef * sx;
                    sum_y += coef * sy;
                    sum_coef += coef;
                }
            }
            // At least one patch contributes with a positive weight, so the divisor is not 0.
            ux[j] = sum_x / sum_coef;
            uy[j] = sum_y / sum_coef;
        }
    }
}

// Frees working memory between uses. The next calculation allocates its buffers and processors
// again, so the object stays usable.
void DISOpticalFlowImpl::collectGarbage() {
    I0s.clear();
    I1s.clear();
    I1s_ext.clear();
    I0xs.clear();
    I0ys.clear();
    Ux.clear();
    Uy.clear();
    initial_Ux.clear();
    initial_Uy.clear();
    U.release();
    Sx.release();
    Sy.release();
    I0xx_buf.release();
    I0yy_buf.release();
    I0xy_buf.release();
    I0xx_buf_aux.release();
    I0yy_buf_aux.release();
    I0xy_buf_aux.release();
    // Before any calc the coarsest scale is -1 and no processor holds anything.
    const int last = std::min(coarsest_scale, int(variational_refinement_processors.size()) - 1);
    // Must come before the list is cleared. On a second call in a row the list is empty, last is
    // -1 and the loop does nothing.
    for (int i = std::max(finest_scale, 0); i <= last; ++i) variational_refinement_processors[i]->collectGarbage();
    variational_refinement_processors.clear();
}

}  // namespace velOptflow
}  // namespace cv
