#pragma once

// Dense Inverse Search optical flow for 8-bit grey pictures, with an optional motion mask that
// keeps the initial flow where nothing moved. It sits beside OpenCV's own cv::DISOpticalFlow.

#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/video/tracking.hpp>

namespace cv {
namespace velOptflow {

enum {
    PRESET_ULTRAFAST = 0,
    PRESET_FAST = 1,
    PRESET_MEDIUM = 2,
};

class DISOpticalFlow : public cv::DenseOpticalFlow {
public:
    // Flow from I0 to I1. A flow argument of I0's size with two float channels is the initial flow.
    void calc(cv::InputArray I0, cv::InputArray I1, cv::InputOutputArray flow) override = 0;
    void collectGarbage() override = 0;
    // As above; where the mask is zero the flow stays close to the initial flow, which is required.
    virtual void calc(cv::InputArray I0, cv::InputArray I1, cv::InputOutputArray flow, cv::InputArray mask) = 0;

    virtual int getFinestScale() const = 0;
    virtual void setFinestScale(int val) = 0;
    virtual int getPatchSize() const = 0;
    virtual void setPatchSize(int val) = 0;
    virtual int getPatchStride() const = 0;
    virtual void setPatchStride(int val) = 0;
    virtual int getGradientDescentIterations() const = 0;
    virtual void setGradientDescentIterations(int val) = 0;
    virtual int getVariationalRefinementIterations() const = 0;
    virtual void setVariationalRefinementIterations(int val) = 0;
    virtual float getVariationalRefinementAlpha() const = 0;
    virtual void setVariationalRefinementAlpha(float val) = 0;
    virtual float getVariationalRefinementDelta() const = 0;
    virtual void setVariationalRefinementDelta(float val) = 0;
    virtual float getVariationalRefinementGamma() const = 0;
    virtual void setVariationalRefinementGamma(float val) = 0;
    virtual bool getUseMeanNormalization() const = 0;
    virtual void setUseMeanNormalization(bool val) = 0;
    virtual bool getUseSpatialPropagation() const = 0;
    virtual void setUseSpatialPropagation(bool val) = 0;
};

// A new object with patch size 8 and the preset's parameters (defaults for an unknown code).
cv::Ptr<DISOpticalFlow> createOptFlow_DIS(int preset);

class DISOpticalFlowImpl : public DISOpticalFlow {
public:
    DISOpticalFlowImpl();

    void calc(cv::InputArray I0, cv::InputArray I1, cv::InputOutputArray flow) override;
    void collectGarbage() override;
    void calc(cv::InputArray I0, cv::InputArray I1, cv::InputOutputArray flow, cv::InputArray mask) override;

    int getFinestScale() const override { return finest_scale; }
    void setFinestScale(int val) override { finest_scale = val; }
    int getPatchSize() const override { return patch_size; }
    void setPatchSize(int val) override { patch_size = val; }
    int getPatchStride() const override { return patch_stride; }
    void setPatchStride(int val) override { patch_stride = val; }
    int getGradientDescentIterations() const override { return grad_descent_iter; }
    void setGradientDescentIterations(int val) override { grad_descent_iter = val; }
    int getVariationalRefinementIterations() const override { return variational_refinement_iter; }
    void setVariationalRefinementIterations(int val) override { variational_refinement_iter = val; }
    float getVariationalRefinementAlpha() const override { return variational_refinement_alpha; }
    void setVariationalRefinementAlpha(float val) override { variational_refinement_alpha = val; }
    float getVariationalRefinementDelta() const override { return variational_refinement_delta; }
    void setVariationalRefinementDelta(float val) override { variational_refinement_delta = val; }
    float getVariationalRefinementGamma() const override { return variational_refinement_gamma; }
    void setVariationalRefinementGamma(float val) override { variational_refinement_gamma = val; }
    bool getUseMeanNormalization() const override { return use_mean_normalization; }
    void setUseMeanNormalization(bool val) override { use_mean_normalization = val; }
    bool getUseSpatialPropagation() const override { return use_spatial_propagation; }
    void setUseSpatialPropagation(bool val) override { use_spatial_propagation = val; }

protected:
    static constexpr int kLevels = 10;  // one refinement processor per level 0..9

    // Parameters.
    int finest_scale;
    int coarsest_scale;  // set by each calc; -1 before the first
    int patch_size;
    int patch_stride;
    int grad_descent_iter;
    int variational_refinement_iter;
    float variational_refinement_alpha;
    float variational_refinement_gamma;
    float variational_refinement_delta;
    bool use_mean_normalization;
    bool use_spatial_propagation;
    int border_size;

    // Per-call state: the current level's size and patch grid.
    int w, h;
    int ws, hs;

    // Pyramids, indexed by level; entries below the finest scale stay empty.
    std::vector<cv::Mat_<uchar>> I0s;
    std::vector<cv::Mat_<uchar>> I1s;
    std::vector<cv::Mat_<uchar>> I1s_ext;
    std::vector<cv::Mat_<short>> I0xs;
    std::vector<cv::Mat_<short>> I0ys;
    std::vector<cv::Mat_<float>> Ux;
    std::vector<cv::Mat_<float>> Uy;
    std::vector<cv::Mat_<float>> initial_Ux;
    std::vector<cv::Mat_<float>> initial_Uy;
    bool use_initial_flow;

    // Work buffers sized at the finest level and reused at the coarser ones.
    cv::Mat_<cv::Vec2f> U;
    cv::Mat_<float> Sx, Sy;
    cv::Mat_<float> I0xx_buf, I0yy_buf, I0xy_buf, I0x_buf, I0y_buf;
    cv::Mat_<float> I0xx_buf_aux, I0yy_buf_aux, I0xy_buf_aux, I0x_buf_aux, I0y_buf_aux;

    std::vector<cv::Ptr<cv::VariationalRefinement>> variational_refinement_processors;

    struct PatchInverseSearch_ParBody : public cv::ParallelLoopBody {
        PatchInverseSearch_ParBody(DISOpticalFlowImpl& dis, int nstripes, int hs, cv::Mat_<float>& dst_Sx,
                                   cv::Mat_<float>& dst_Sy, cv::Mat_<float>& src_Ux, cv::Mat_<float>& src_Uy,
                                   cv::Mat_<uchar>& I0, cv::Mat_<uchar>& I1, cv::Mat_<short>& I0x, cv::Mat_<short>& I0y,
                                   int num_iter, int pyr_level);
        void operator()(const cv::Range& range) const override;
        void searchStripe(int stripe) const;

        DISOpticalFlowImpl* dis;
        int nstripes, stripe_sz;
        int hs;
        cv::Mat_<float>*Sx, *Sy, *Ux, *Uy;
        cv::Mat_<uchar>*I0, *I1;
        cv::Mat_<short>*I0x, *I0y;
        int num_iter, pyr_level;
    };

    struct Densification_ParBody : public cv::ParallelLoopBody {
        Densification_ParBody(DISOpticalFlowImpl& dis, int nstripes, int h, cv::Mat_<float>& dst_Ux,
                              cv::Mat_<float>& dst_Uy, cv::Mat_<float>& src_Sx, cv::Mat_<float>& src_Sy,
                              cv::Mat_<uchar>& I0, cv::Mat_<uchar>& I1);
        void operator()(const cv::Range& range) const override;

        DISOpticalFlowImpl* dis;
        int nstripes, stripe_sz;
        int h;
        cv::Mat_<float>*Ux, *Uy, *Sx, *Sy;
        cv::Mat_<uchar>*I0, *I1;
    };

    void calcImpl(cv::InputArray I0, cv::InputArray I1, cv::InputOutputArray flow, const cv::_InputArray* mask);
    void prepareBuffers(const cv::Mat& I0, const cv::Mat& I1, const cv::Mat& flow, bool use_flow);
    void precomputeStructureTensor(const cv::Mat_<short>& I0x, const cv::Mat_<short>& I0y);
    void blendWithInitialFlow(int level, const cv::Mat_<uchar>& mask_level);
};

}  // namespace velOptflow
}  // namespace cv
