// Per-frame colour compensation (gain maps and tone tables) and graph-cut seams of a generated
// 3840 x 1920 frame whose lenses differ in brightness and tint, with 800 x 400 and 2048 x 1024
// templates, against OpenCV's BlocksGainCompensator on the same two lens pictures and its
// GraphCutSeamFinder alone on the same warped pair, alternating in the same run.
#include <benchmark/benchmark.h>

#include <iostream>
#include <map>
#include <sstream>

#include <opencv2/core.hpp>
#include <opencv2/stitching/detail/exposure_compensate.hpp>
#include <opencv2/stitching/detail/seam_finders.hpp>

#include "AlternatingTimer.h"
#include "BlenderBGR/TemplateBlenderBGR.h"
#include "BlenderBase/SeamFinder.h"
#include "TintedLensFixture.h"
#include "color_adjustment/ColorAdjustment.h"
#include "llog/llog.h"
#include "remap/ParallelRemap.h"

namespace {

// Built on the first call and shared by all benchmarks. Copies of its cv::Mat members share the
// pixels, so nobody may write through them.
const vel_testing::TintedLensFrame& Fixture() {
    static const vel_testing::TintedLensFrame f = vel_testing::MakeTintedLensFrame(3840, 1920);
    return f;
}

// A blender set up on the fixture, and each lens's picture on its template with its mask.
struct Template {
    vel::TemplateBlenderBGR blender;
    cv::Mat directions, alphas, maps;
    std::vector<cv::Mat> pictures, masks;
};

// Returns the cached set-up for one width, so repeated runs do not pay for it again. Indexing the
// map inserts a null pointer for a new width, which is how the first use is recognised. The
// callers share the returned object and must leave its pictures and masks unchanged.
Template& TemplateOfWidth(int width) {
    static std::map<int, std::unique_ptr<Template>> templates;
    std::unique_ptr<Template>& t = templates[width];
    if (t) return *t;
    t = std::make_unique<Template>();
    t->blender.setBlendType(0);
    t->blender.setPanoramaSize(width, width / 2);
    t->blender.setup(Fixture().offsetText);
    t->blender.spherePoints(t->directions);
    t->blender.alphaMap(t->alphas);
    t->blender.fisheye2SphereMap(t->maps);
    const int h = width / 2;
    // Alphas and maps stack both lenses vertically: at width 800, lens 0 has rows 0 to 399 and
    // lens 1 rows 400 to 799.
    for (int k = 0; k < 2; ++k) {
        cv::Mat picture = cv::Mat::zeros(h, width, CV_8UC3);
        vel::remapParallel8UC3(Fixture().tinted, picture, t->maps.rowRange(k * h, k * h + h), 0, 1, 8);
        t->pictures.push_back(picture);
        // The comparison yields an 8-bit mask, 255 where the weight exceeds 0.2 and 0 elsewhere,
        // which is the form OpenCV's compensator and seam finder take.
        t->masks.push_back(t->alphas.rowRange(k * h, k * h + h) > 0.2f);
    }
    return *t;
}

// Arguments: template width, compensation method.
void BM_Compensate(benchmark::State& state) {
    llog::LogConfig::Instance().SetOption(llog::LogConfig::OPTION_MIN_LEVEL, "WARNING");
    Template& t = TemplateOfWidth(static_cast<int>(state.range(0)));
    // The directions cover a single template, so their row count is the height of one lens's part
    // in the stacked matrices.
    const int h = t.directions.rows;
    vel::ColorAdjustment adjust;
    vel::LensOffset offset;
    offset.setOffset(Fixture().offsetText);
    adjust.setLensGeometry(offset);
    adjust.setSpherePoints(t.directions);
    const cv::Mat left = t.alphas.rowRange(0, h);
    // The second lens gets the complement of the first, so the two weights add up to 1 at every
    // pixel.
    adjust.setAlphas({left, 1.0 - left});
    adjust.setMaps({t.maps.rowRange(0, h), t.maps.rowRange(h, 2 * h)});
    adjust.setMode(static_cast<int>(state.range(1)));
    // Both entries refer to the same side-by-side picture; each lens finds its own half through
    // its map.
    std::vector<cv::Mat> frames{Fixture().tinted, Fixture().tinted};
    // Both warped pictures cover the whole template, so they share one origin and overlap fully.
    const std::vector<cv::Point> corners{cv::Point(0, 0), cv::Point(0, 0)};
    std::vector<cv::UMat> pictures, masks;
    for (int k = 0; k < 2; ++k) {
        pictures.push_back(t.pictures[k].getUMat(cv::ACCESS_READ));
        masks.push_back(t.masks[k].getUMat(cv::ACCESS_READ));
    }
    // The tone fit prints its progress; keep it out of the report.
    std::ostringstream sink;
    // Keeps the old buffer, because std::cout must get it back before sink is destroyed.
    std::streambuf* const console = std::cout.rdbuf(sink.rdbuf());
    vel::bench::TimeAlternating(
        state, [&] { adjust.update(frames); },
        [&] {
            cv::detail::BlocksGainCompensator compensator;
            // The three-argument feed belongs to the base class and is hidden by the derived
            // class's own overload, so the call has to go through a base reference.
            static_cast<cv::detail::ExposureCompensator&>(compensator).feed(corners, pictures, masks);
        },
        [&] { sink.str(""); });
    // Without this, std::cout would keep pointing at the buffer of a stream that ends with this
    // function.
    std::cout.rdbuf(console);
}

void BM_FindSeams(benchmark::State& state) {
    llog::LogConfig::Instance().SetOption(llog::LogConfig::OPTION_MIN_LEVEL, "WARNING");
    Template& t = TemplateOfWidth(static_cast<int>(state.range(0)));
    const int h = t.directions.rows;
    // The finder works on a copy, so whatever it does to the weights cannot reach the cached
    // template that later runs use.
    cv::Mat alphas = t.alphas.clone();
    vel::SeamFinder finder;
    finder.setSpherePoints(t.directions);
    finder.setAlphas({alphas.rowRange(0, h), alphas.rowRange(h, 2 * h)});
    finder.setMaps({t.maps.rowRange(0, h), t.maps.rowRange(h, 2 * h)});
    const std::vector<cv::Mat> frames{Fixture().tinted, Fixture().tinted};
    const std::vector<cv::Point> corners{cv::Point(0, 0), cv::Point(0, 0)};
    cv::Mat f0, f1;
    // OpenCV's graph-cut finder needs float pictures. Converting here keeps that cost out of its
    // measured time.
    t.pictures[0].convertTo(f0, CV_32FC3);
    t.pictures[1].convertTo(f1, CV_32FC3);
    vel::bench::TimeAlternating(
        state, [&] { finder.apply(frames); },
        [&] {
            // find cuts the masks in place, so each run starts from fresh copies; otherwise the
            // second run would get masks that are already separated.
            std::vector<cv::UMat> masks{t.masks[0].clone().getUMat(cv::ACCESS_RW),
                                        t.masks[1].clone().getUMat(cv::ACCESS_RW)};
            const std::vector<cv::UMat> pictures{f0.getUMat(cv::ACCESS_READ), f1.getUMat(cv::ACCESS_READ)};
            cv::detail::GraphCutSeamFinder(cv::detail::GraphCutSeamFinderBase::COST_COLOR, 10000.f, 1000.f)
                .find(pictures, corners, masks);
        });
}

// The product gives four runs, each width with each method. UseManualTime reports the times set
// through the state, since the benchmark's own clock would count both alternating sides as one.
BENCHMARK(BM_Compensate)
    ->ArgNames({"template_width", "method"})
    ->ArgsProduct({{800, 2048}, {1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BM_FindSeams)->ArgName("template_width")->Arg(800)->Arg(2048)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
