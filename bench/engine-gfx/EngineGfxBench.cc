// Cost of the resource bookkeeping that runs on the render thread: pool slot
// allocation and release, shared-locator lookups, and creating and destroying
// a label's resources through the container (with a factory that makes no GL objects).
#include <benchmark/benchmark.h>
#include <memory>
#include <string>
#include <vector>
#include "Core/AppContext.h"
#include "Gfx/private/gfxResourceContainer.h"

using namespace Oryol;
using namespace Oryol::_priv;

namespace {

// Each init method reports Valid at once and each destroy method does nothing, so a benchmark
// using this factory times the container's own work and needs no GL context.
class nullFactory : public gfxFactory {
public:
    void setup(const gfxPointers&) override {}
    void discard() override {}
    bool isValid() const override { return true; }
    ResourceState::Code initMesh(mesh&, const void*, int) override { return ResourceState::Valid; }
    ResourceState::Code initTexture(texture&, const void*, int) override { return ResourceState::Valid; }
    ResourceState::Code initShader(shader&) override { return ResourceState::Valid; }
    ResourceState::Code initPipeline(pipeline&) override { return ResourceState::Valid; }
    ResourceState::Code initRenderPass(renderPass&) override { return ResourceState::Valid; }
    void destroyMesh(mesh&) override {}
    void destroyTexture(texture&) override {}
    void destroyShader(shader&) override {}
    void destroyPipeline(pipeline&) override {}
    void destroyRenderPass(renderPass&) override {}
};

}  // namespace

static void BM_PoolAllocAssignUnassign(benchmark::State& state) {
    ResourcePool<texture> pool;
    // Every iteration gives its slot back, so the loop holds at most one of the 128 slots at a
    // time, however long it runs.
    pool.Setup(0, 128);
    for (auto _ : state) {
        const Id id = pool.AllocId();
        pool.Assign(id, ResourceState::Valid);
        benchmark::DoNotOptimize(pool.Lookup(id));
        pool.Unassign(id);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PoolAllocAssignUnassign);

static void BM_RegistryLookupShared(benchmark::State& state) {
    const int n = int(state.range(0));
    ResourceRegistry registry;
    registry.Setup(n);
    std::vector<Locator> locators;
    for (int i = 0; i < n; i++) {
        locators.emplace_back(("Program" + std::to_string(i)).c_str());
        // The labels repeat after eight locators: entries 0 and 8 both get label 0, entries 7 and
        // 15 both get label 7.
        registry.Add(locators.back(), Id(uint32_t(i), uint16_t(i), 2), ResourceLabel(uint32_t(i % 8)));
    }
    size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(registry.Lookup(locators[k]));
        // Lookups go through the locators in the order they were added and then start over, so
        // each one asks for a registered locator.
        if (++k == locators.size()) {
            k = 0;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RegistryLookupShared)->Arg(16)->Arg(256);

static void BM_CreateAndDestroyLabel(benchmark::State& state) {
    const int n = int(state.range(0));
    AppContext ctx;
    ctx.GetCore()->Setup();
    gfxResourceContainer container;
    // The factory and the context are handed over before setup, so both are in place when it runs.
    container.setFactory(std::make_unique<nullFactory>());
    container.appContext = &ctx;
    container.setup(GfxSetup(), gfxPointers());
    const TextureSetup texSetup = TextureSetup::RenderTarget2D(64, 64);
    for (auto _ : state) {
        // The textures created between PushLabel and PopLabel belong to this label, which lets a
        // single call below release all n of them.
        const ResourceLabel label = container.PushLabel();
        for (int i = 0; i < n; i++) {
            benchmark::DoNotOptimize(container.Create(texSetup));
        }
        container.PopLabel();
        // The deferred request is followed at once by DestroyPending, so the cost of queueing and
        // of destroying falls into the same iteration that created the textures, and no backlog is
        // carried into the next one.
        container.DestroyResourcesDeferred(label);
        container.DestroyPending();
    }
    // An item is one texture created and destroyed, not one label: with Arg(100), ten iterations
    // count as 1000 items.
    state.SetItemsProcessed(state.iterations() * n);
    // Whatever is still registered under any label goes before the container itself is discarded.
    container.DestroyResources(ResourceLabel(ResourceLabel::All));
    container.discard();
}
BENCHMARK(BM_CreateAndDestroyLabel)->Arg(8)->Arg(100);

BENCHMARK_MAIN();
