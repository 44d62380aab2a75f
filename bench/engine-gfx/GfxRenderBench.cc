// Draw-and-read-back of a 5760x2880 pass on this machine's GL (Mesa's
// software renderer under Xvfb): the test scene's full-screen quad with its
// shader, uniform block and texture, drawn into a single-sampled or 4x
// multisampled pass, resolved, and read back as RGBA8.
// Run: QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1920x1080x24 +extension GLX" ./engine_gfx_render_bench
#include <benchmark/benchmark.h>
#include <QApplication>
#include <vector>
#include "Core/private/qt/qtPlatform.h"
#include "Gfx/Gfx.h"
#include "Gfx/OffscreenEnv.h"
#include "Gfx/private/gl/glLoader.h"
#include "gfxTestScene.h"

using namespace Oryol;

namespace {

void BM_DrawAndReadBack(benchmark::State& state) {
    const int width = 5760, height = 2880;
    const int samples = int(state.range(0));
    const bool readBack = 0 != state.range(1);
    OffscreenEnv env;
    if (!env.IsValid()) {
        state.SkipWithError("no offscreen environment");
        return;
    }
    Gfx* gfx = env.gfx();
    gfxTest::TestScene scene;
    if (!scene.Create(gfx, samples)) {
        state.SkipWithError("scene not created");
        return;
    }
    TextureSetup rtSetup = TextureSetup::RenderTarget2D(width, height);
    rtSetup.SampleCount = samples;
    const Id pass = gfx->CreatePass(PassSetup::From(gfx->CreateTexture(rtSetup)));
    if (ResourceState::Valid != gfx->QueryResourceInfo(pass).State) {
        state.SkipWithError("render pass not created");
        return;
    }
    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    for (auto _ : state) {
        gfx->BeginPassById(pass, PassAction::Clear());
        scene.Draw(gfx);
        gfx->EndPass();
        if (readBack) {
            gfx->ReadPixels(0, 0, width, height, PixelFormat::RGBA8, pixels.data(), pass);
        } else {
            glFinish();
        }
        gfx->CommitFrame();
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(width) * height);
    state.SetBytesProcessed(readBack ? state.iterations() * int64_t(pixels.size()) : 0);
    state.SetLabel(std::to_string(samples) + (samples > 1 ? " samples, resolved" : " sample") +
                   (readBack ? ", read back" : ", draw only"));
}
BENCHMARK(BM_DrawAndReadBack)
    ->Args({1, 1})
    ->Args({4, 1})
    ->Args({1, 0})
    ->Args({4, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    PlatformPreSetup();
    QApplication app(argc, argv);
    PlatformSetup();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
