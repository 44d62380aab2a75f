//------------------------------------------------------------------------------
//  The resource container with a factory that records its calls instead of
//  making GL objects.
//------------------------------------------------------------------------------
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Core/AppContext.h"
#include "Gfx/private/gfxResourceContainer.h"
#include "Resource/tests/LogCapture.h"

using namespace Oryol;
using namespace Oryol::_priv;
using ResourceTest::startCapture;
using ResourceTest::stopCapture;

namespace {

// Records init and destroy calls; a setup whose locator is "broken" fails.
class fakeFactory : public gfxFactory {
public:
    // Refers to a vector owned by the test, so the record stays readable after the factory has
    // moved into the container. The vector must outlive the factory.
    std::vector<std::string>& calls;
    bool valid = false;
    gfxPointers ptrs;

    explicit fakeFactory(std::vector<std::string>& log) : calls(log) {}

    void setup(const gfxPointers& p) override {
        this->ptrs = p;
        this->valid = true;
    }
    void discard() override { this->valid = false; }
    bool isValid() const override { return this->valid; }

    // Shared body of the init overrides. It logs a line such as "init mesh 0" and then lets the
    // locator choose the result, so a test can force a failure through the setup alone. Both
    // states are accepted because a resource gets here either straight from Create or from
    // initAsync after waiting as Pending.
    template<class RES> ResourceState::Code init(const char* what, RES& res) {
        this->calls.push_back(std::string("init ") + what + " " + std::to_string(res.Id.SlotIndex));
        EXPECT_EQ(ResourceState::Setup == res.State || ResourceState::Pending == res.State, true);
        return (res.Setup.Locator.Location() == "broken") ? ResourceState::Failed : ResourceState::Valid;
    }
    // Logs a line such as "destroy shader 0". The order of these lines is what the destruction
    // tests compare.
    template<class RES> void destroy(const char* what, RES& res) {
        this->calls.push_back(std::string("destroy ") + what + " " + std::to_string(res.Id.SlotIndex));
    }

    ResourceState::Code initMesh(mesh& r, const void*, int) override { return init("mesh", r); }
    ResourceState::Code initTexture(texture& r, const void* data, int size) override {
        // Keeps the bare pointer without copying the data, so it may be read only while the
        // caller's buffer lives. The test passes a string literal for that reason.
        this->lastTextureData = data;
        this->lastTextureSize = size;
        return init("texture", r);
    }
    ResourceState::Code initShader(shader& r) override { return init("shader", r); }
    ResourceState::Code initPipeline(pipeline& r) override { return init("pipeline", r); }
    ResourceState::Code initRenderPass(renderPass& r) override { return init("pass", r); }
    void destroyMesh(mesh& r) override { destroy("mesh", r); }
    void destroyTexture(texture& r) override { destroy("texture", r); }
    void destroyShader(shader& r) override { destroy("shader", r); }
    void destroyPipeline(pipeline& r) override { destroy("pipeline", r); }
    void destroyRenderPass(renderPass& r) override { destroy("pass", r); }

    const void* lastTextureData = nullptr;
    int lastTextureSize = 0;
};

// A loader that needs no IO: it reports Pending until Continue has run finishAfter times, and
// tells the test about its cancellation and destruction.
class testLoader : public ResourceLoader {
public:
    Locator loc;
    int continues = 0;
    // With 2, the first Continue answers Pending and the second Valid.
    int finishAfter = 2;
    bool cancelled = false;
    // Optional counter owned by the test, which must outlive the loader. Null means that
    // destruction is not counted.
    int* destroyed = nullptr;

    ~testLoader() override {
        if (this->destroyed) {
            (*this->destroyed)++;
        }
    }
    Locator GetLocator() const override { return this->loc; }
    // A recognisable id, so that a test can tell whether the answer of Load came from Start or
    // from the registry.
    Id Start() override { return Id(99, 0, GfxResourceType::Texture); }
    ResourceState::Code Continue() override {
        return (++this->continues >= this->finishAfter) ? ResourceState::Valid : ResourceState::Pending;
    }
    void Cancel() override { this->cancelled = true; }
};

// a context whose core module has its run loops, as on a render thread
struct testContext {
    AppContext context;
    // The container's setup aborts without a set-up core module, so this has to happen before any
    // container uses the context.
    testContext() { this->context.GetCore()->Setup(); }
    RunLoop* postRunLoop() { return this->context.GetCore()->PostRunLoop(); }
};

class GfxResourceContainerTest : public ::testing::Test {
protected:
    std::vector<std::string> calls;
    // Not owned: the container holds the factory. It stays readable after discard, which the
    // loader test relies on when it checks isValid.
    fakeFactory* factory = nullptr;
    testContext ctx;
    // Declared last and therefore destroyed first, while the context and the call record it refers
    // to still exist.
    gfxResourceContainer container;

    void SetUp() override { this->setupWith(GfxSetup()); }
    // Wires the container in the order it needs: factory, then pool pointers and context, then
    // setup.
    void setupWith(const GfxSetup& setup) {
        auto f = std::make_unique<fakeFactory>(this->calls);
        // Taken before the move, since the unique_ptr is null afterwards.
        this->factory = f.get();
        this->container.setFactory(std::move(f));
        gfxPointers ptrs;
        // These point into the container itself, so the factory sees the same pools that the tests
        // inspect.
        ptrs.resContainer = &this->container;
        ptrs.meshPool = &this->container.meshPool;
        ptrs.shaderPool = &this->container.shaderPool;
        ptrs.texturePool = &this->container.texturePool;
        ptrs.pipelinePool = &this->container.pipelinePool;
        ptrs.renderPassPool = &this->container.renderPassPool;
        this->container.appContext = &this->ctx.context;
        this->container.setup(setup, ptrs);
    }
    void TearDown() override {
        // A test may have discarded the container already, and then there is nothing left to do.
        // Otherwise the resources are destroyed before discard, while the factory is still valid.
        if (this->container.IsValid()) {
            this->container.DestroyResources(ResourceLabel(ResourceLabel::All));
            this->container.discard();
        }
    }
    ResourceState::Code stateOf(const Id& id) const { return this->container.QueryResourceInfo(id).State; }
};

} // namespace

//------------------------------------------------------------------------------
TEST_F(GfxResourceContainerTest, SetupGivesFactoryThePools) {
    EXPECT_TRUE(this->container.IsValid());
    EXPECT_TRUE(this->factory->isValid());
    EXPECT_EQ(&this->container.texturePool, this->factory->ptrs.texturePool);
    EXPECT_EQ(ResourceLabel(ResourceLabel::Default), this->container.PeekLabel());
    // A default GfxSetup gives every type its own pool of 128 slots.
    for (int type = 0; type < GfxResourceType::NumResourceTypes; type++) {
        EXPECT_EQ(128, this->container.QueryFreeSlots(GfxResourceType::Code(type)));
        EXPECT_EQ(type, this->container.QueryPoolInfo(GfxResourceType::Code(type)).ResourceType);
    }
}

TEST_F(GfxResourceContainerTest, CreateStampsIdsPerPool) {
    // The size 6 covers the letters of "pixels" without the closing zero. The string comparison
    // below still works because the factory kept the pointer to the whole literal.
    const Id tex = this->container.Create(TextureSetup::RenderTarget2D(4, 4), "pixels", 6);
    const Id msh = this->container.Create(MeshSetup::FullScreenQuad());
    const Id shd = this->container.Create(ShaderSetup());
    // The shader and the texture must exist first, because the pipeline and the pass are set up
    // from their ids.
    const Id pip = this->container.Create(PipelineSetup::FromShader(shd));
    const Id pass = this->container.Create(PassSetup::From(tex));
    // Each pool numbers its resources independently: the first one of every type gets 0 and 0, and
    // just the type tells the ids apart.
    EXPECT_EQ(Id(0, 0, GfxResourceType::Texture), tex);
    EXPECT_EQ(Id(0, 0, GfxResourceType::Mesh), msh);
    EXPECT_EQ(Id(0, 0, GfxResourceType::Shader), shd);
    EXPECT_EQ(Id(0, 0, GfxResourceType::Pipeline), pip);
    EXPECT_EQ(Id(0, 0, GfxResourceType::RenderPass), pass);
    EXPECT_STREQ("pixels", static_cast<const char*>(this->factory->lastTextureData));
    EXPECT_EQ(6, this->factory->lastTextureSize);
    for (const Id& id : {tex, msh, shd, pip, pass}) {
        EXPECT_EQ(ResourceState::Valid, this->stateOf(id));
    }
    // the slot keeps a copy of the setup
    EXPECT_EQ(shd, this->container.pipelinePool.Lookup(pip)->Setup.Shader);
    EXPECT_EQ(4, this->container.texturePool.Lookup(tex)->Setup.Width);

    const Id second = this->container.Create(TextureSetup::RenderTarget2D(4, 4));
    // The second texture moves both numbers on by one, although four resources of other types were
    // created in between.
    EXPECT_EQ(Id(1, 1, GfxResourceType::Texture), second);
}

TEST_F(GfxResourceContainerTest, SharedLocatorCreatesOnce) {
    const Id a =
        this->container.Create(TextureSetup::FromPixelData2D(2, 2, 1, PixelFormat::RGBA8, TextureSetup::FromFile("shared.png")));
    const Id b =
        this->container.Create(TextureSetup::FromPixelData2D(2, 2, 1, PixelFormat::RGBA8, TextureSetup::FromFile("shared.png")));
    // The second call finds "shared.png" registered and returns the first id. Just one slot is
    // taken, so 127 of 128 stay free.
    EXPECT_EQ(a, b);
    EXPECT_EQ(127, this->container.QueryFreeSlots(GfxResourceType::Texture));
    EXPECT_EQ(a, this->container.Lookup(Locator("shared.png")));

    // default locators never share
    const Id c = this->container.Create(ShaderSetup());
    const Id d = this->container.Create(ShaderSetup());
    EXPECT_NE(c, d);
    // Two shaders with default locators take two slots, 128 - 2 = 126, although their setups are
    // equal.
    EXPECT_EQ(126, this->container.QueryFreeSlots(GfxResourceType::Shader));
    EXPECT_FALSE(this->container.Lookup(Locator()).IsValid());
}

TEST_F(GfxResourceContainerTest, LabelsGroupDestruction) {
    // Generated labels count up from 0. Each creation takes the label on top of the stack, so
    // first gets 0, second gets 1 and third gets the explicit 77.
    EXPECT_EQ(ResourceLabel(0), this->container.PushLabel());
    const Id first = this->container.Create(MeshSetup::FromData());
    EXPECT_EQ(ResourceLabel(1), this->container.PushLabel());
    const Id second = this->container.Create(MeshSetup::FromData());
    // PopLabel returns the label it removes, so the nested labels come back in reverse order.
    EXPECT_EQ(ResourceLabel(1), this->container.PopLabel());
    EXPECT_EQ(ResourceLabel(0), this->container.PopLabel());
    this->container.PushLabel(ResourceLabel(77));
    const Id third = this->container.Create(MeshSetup::FromData());
    this->container.PopLabel();
    // With the pushed labels popped, the default one is on top again.
    EXPECT_EQ(ResourceLabel(ResourceLabel::Default), this->container.PeekLabel());

    this->calls.clear();
    // Label 0 matches just the first mesh. The nested label 1 is a group of its own and is not
    // destroyed along with the outer one.
    this->container.DestroyResources(ResourceLabel(0));
    EXPECT_EQ(std::vector<std::string>({"destroy mesh 0"}), this->calls);
    // An id whose resource is gone answers InvalidState, so a stale id can be queried without an
    // abort.
    EXPECT_EQ(ResourceState::InvalidState, this->stateOf(first));
    EXPECT_EQ(ResourceState::Valid, this->stateOf(second));
    EXPECT_EQ(ResourceState::Valid, this->stateOf(third));
    EXPECT_EQ(ResourceLabel(77), this->container.registry.GetLabel(third));
}

TEST_F(GfxResourceContainerTest, DeferredDestructionWaitsForDestroyPending) {
    const ResourceLabel label = this->container.PushLabel();
    const Id tex =
        this->container.Create(TextureSetup::FromPixelData2D(2, 2, 1, PixelFormat::RGBA8, TextureSetup::FromFile("frame")));
    const Id shd = this->container.Create(ShaderSetup(Locator("program")));
    this->container.PopLabel();
    // Created after the pop, so it does not carry the label and has to survive the deferred
    // destruction.
    const Id keep = this->container.Create(ShaderSetup(Locator("kept")));

    this->calls.clear();
    this->container.DestroyResourcesDeferred(label);
    // unregistered at once, but the objects stay usable until the frame ends
    EXPECT_FALSE(this->container.Lookup(Locator("frame")).IsValid());
    EXPECT_FALSE(this->container.Lookup(Locator("program")).IsValid());
    EXPECT_NE(nullptr, this->container.texturePool.Lookup(tex));
    EXPECT_NE(nullptr, this->container.shaderPool.Lookup(shd));
    EXPECT_TRUE(this->calls.empty());

    // a new creation under the same name makes a new resource
    const Id again = this->container.Create(ShaderSetup(Locator("program")));
    // The old shader still occupies its slot until DestroyPending, so the new one cannot share its
    // id.
    EXPECT_NE(shd, again);

    this->calls.clear();
    this->container.DestroyPending();
    // The reverse of the creation order: the shader was made after the texture and goes first.
    EXPECT_EQ(std::vector<std::string>({"destroy shader 0", "destroy texture 0"}), this->calls);
    EXPECT_EQ(nullptr, this->container.texturePool.Lookup(tex));
    EXPECT_EQ(ResourceState::Valid, this->stateOf(keep));
    // It shares its name with a destroyed shader, yet it was not among the resources that were
    // waiting, so it must stay valid.
    EXPECT_EQ(ResourceState::Valid, this->stateOf(again));

    // a second commit has nothing left to do
    this->calls.clear();
    this->container.DestroyPending();
    EXPECT_TRUE(this->calls.empty());
}

TEST_F(GfxResourceContainerTest, FailedResourcesAreFreedWithoutFactoryCall) {
    const Id bad = this->container.Create(ShaderSetup(Locator("broken")));
    // A failed init still yields a valid id. The resource keeps its slot and its registry entry,
    // and its state tells of the failure.
    EXPECT_TRUE(bad.IsValid());
    EXPECT_EQ(ResourceState::Failed, this->stateOf(bad));
    // The pool hands out no pointer for a failed resource, so code that looks it up has to handle
    // null.
    EXPECT_EQ(nullptr, this->container.shaderPool.Lookup(bad));
    EXPECT_EQ(bad, this->container.Lookup(Locator("broken")));

    this->calls.clear();
    this->container.DestroyResources(ResourceLabel(ResourceLabel::All));
    // Nothing was made for the failed shader, so the factory is not asked to destroy it. The slot
    // is freed all the same, which brings the count back to 128.
    EXPECT_TRUE(this->calls.empty());
    EXPECT_EQ(128, this->container.QueryFreeSlots(GfxResourceType::Shader));
}

TEST_F(GfxResourceContainerTest, AsyncCreation) {
    // prepareAsync reserves the slot and the id only. The factory is first called from initAsync,
    // once the data is there.
    const Id tex = this->container.prepareAsync(TextureSetup::FromFile("async.png"));
    EXPECT_EQ(ResourceState::Pending, this->stateOf(tex));
    EXPECT_TRUE(this->calls.empty());
    EXPECT_EQ(ResourceState::Valid,
              this->container.initAsync(tex, TextureSetup::FromPixelData2D(8, 8, 1, PixelFormat::RGBA8), "x", 1));
    // The setup given to initAsync replaces the one from prepareAsync, which held just the file
    // name.
    EXPECT_EQ(8, this->container.texturePool.Lookup(tex)->Setup.Width);

    const Id msh = this->container.prepareAsync(MeshSetup::FromFile("async.mesh"));
    // The other way out of Pending: the load failed, and the resource ends up Failed without an
    // init call.
    EXPECT_EQ(ResourceState::Failed, this->container.failedAsync(msh));
    EXPECT_EQ(ResourceState::Failed, this->stateOf(msh));

    // destroyed before the data arrived
    const Id gone = this->container.prepareAsync(MeshSetup::FromFile("gone.mesh"));
    // Destroying a Pending resource is allowed and makes its id stale, so both ways of completing
    // it must cope with that.
    this->container.destroyResource(gone);
    startCapture();
    // A late arrival is logged and answered with InvalidState instead of aborting. The message
    // says slot 1 because the failed mesh above still holds slot 0.
    EXPECT_EQ(ResourceState::InvalidState, this->container.initAsync(gone, MeshSetup::FromData(), nullptr, 0));
    const std::string log = stopCapture();
    EXPECT_NE(std::string::npos,
              log.find("gfxResourceContainer::initAsync(): resource destroyed before initAsync (type: 1, slot: 1!)\n"));
    EXPECT_EQ(ResourceState::InvalidState, this->container.failedAsync(gone));
}

TEST_F(GfxResourceContainerTest, QueriesAndPerFrameStep) {
    // A default id answers with a default info, InvalidState and age 0, whereas an id with an
    // unknown type aborts.
    EXPECT_EQ(ResourceState::InvalidState, this->container.QueryResourceInfo(Id()).State);
    EXPECT_EQ(0, this->container.QueryResourceInfo(Id()).Age);

    const Id tex = this->container.Create(TextureSetup::RenderTarget2D(2, 2));
    const Id pass = this->container.Create(PassSetup::From(tex));
    // the per-frame step runs from the post run loop
    this->ctx.postRunLoop()->Run();
    this->ctx.postRunLoop()->Run();
    // Each run of the loop adds one to the age, so two runs give 2.
    EXPECT_EQ(2, this->container.QueryResourceInfo(tex).Age);
    // render-pass ages are not advanced by the per-frame step
    EXPECT_EQ(0, this->container.QueryResourceInfo(pass).Age);

    const ResourcePoolInfo info = this->container.QueryPoolInfo(GfxResourceType::Texture);
    EXPECT_EQ(128, info.NumSlots);
    EXPECT_EQ(1, info.NumUsedSlots);
    // One valid texture and 127 untouched slots add up to the 128 of the pool.
    EXPECT_EQ(1, info.NumSlotsByState[ResourceState::Valid]);
    EXPECT_EQ(127, info.NumSlotsByState[ResourceState::Initial]);
}

TEST_F(GfxResourceContainerTest, LoadersRunUntilDone) {
    int destroyed = 0;
    Ptr<testLoader> loader(new testLoader());
    loader->loc = Locator("loaded.png");
    loader->destroyed = &destroyed;
    EXPECT_EQ(Id(99, 0, GfxResourceType::Texture), this->container.Load(loader));
    // Used to look at the loader once the test's own reference is gone. It may be read only while
    // the container holds the loader, that is until the second update.
    testLoader* raw = loader.get();
    loader = nullptr;
    // Still 0 after the test dropped its reference, so the container holds one of its own.
    EXPECT_EQ(0, destroyed);
    // Calls the per-frame step directly. With finishAfter at 2, this update leaves the loader
    // pending and the next one finishes it.
    this->container.update();
    EXPECT_EQ(1, raw->continues);
    this->container.update();
    // finished: released by the container
    EXPECT_EQ(1, destroyed);

    // a locator that is already registered answers its id without loading
    const Id tex =
        this->container.Create(TextureSetup::FromPixelData2D(1, 1, 1, PixelFormat::RGBA8, TextureSetup::FromFile("here.png")));
    Ptr<testLoader> known(new testLoader());
    known->loc = Locator("here.png");
    // The answer is the registered id and not the 99 from Start.
    EXPECT_EQ(tex, this->container.Load(known));

    // pending loaders are cancelled on discard
    Ptr<testLoader> pending(new testLoader());
    // Far more steps than this test runs, so the loader is certain to be unfinished at discard.
    // The test keeps its reference in order to read the flag afterwards.
    pending->finishAfter = 100;
    this->container.Load(pending);
    this->container.DestroyResources(ResourceLabel(ResourceLabel::All));
    this->container.discard();
    EXPECT_TRUE(pending->cancelled);
    EXPECT_FALSE(this->factory->isValid());
    // the per-frame step left the post run loop with the container
    this->ctx.postRunLoop()->Run();
    this->ctx.postRunLoop()->Run();
}

//------------------------------------------------------------------------------
TEST(GfxResourceContainerPoolTest, ExhaustedPoolAnswersInvalidId) {
    std::vector<std::string> calls;
    testContext ctx;
    gfxResourceContainer container;
    container.setFactory(std::make_unique<fakeFactory>(calls));
    container.appContext = &ctx.context;
    GfxSetup setup;
    // Shrinks the mesh pool alone, so that the third mesh finds it full.
    setup.ResourcePoolSize[GfxResourceType::Mesh] = 2;
    // Empty pointers are enough here because the fake factory just stores them.
    container.setup(setup, gfxPointers());

    const Id a = container.Create(MeshSetup::FromData());
    const Id b = container.Create(MeshSetup::FromData());
    startCapture();
    // Both ways of allocating, Create and prepareAsync, are tried on the full pool. Each logs and
    // returns an invalid id instead of aborting.
    const Id c = container.Create(MeshSetup::FromData());
    const Id d = container.prepareAsync(MeshSetup::FromFile("late.mesh"));
    const std::string log = stopCapture();
    EXPECT_TRUE(a.IsValid());
    EXPECT_TRUE(b.IsValid());
    EXPECT_FALSE(c.IsValid());
    EXPECT_FALSE(d.IsValid());
    EXPECT_NE(std::string::npos, log.find("ResourcePool::AllocId(): pool exhausted (type: '1', size: '2')\n"));
    // nothing was registered or created for the missing resources
    EXPECT_EQ(2, container.registry.GetNumResources());
    // Just the two successful creations reached the factory.
    EXPECT_EQ(2u, calls.size());
    EXPECT_EQ(ResourceState::InvalidState, container.QueryResourceInfo(c).State);

    // the pool recovers once resources are destroyed
    container.DestroyResources(ResourceLabel(ResourceLabel::All));
    // Destroying the two meshes gives their slots back, so the next Create succeeds again.
    EXPECT_TRUE(container.Create(MeshSetup::FromData()).IsValid());
    container.DestroyResources(ResourceLabel(ResourceLabel::All));
    container.discard();
}

TEST(GfxResourceContainerDeathTest, MisuseAborts) {
    std::vector<std::string> calls;
    gfxResourceContainer unattached;
    // This container gets no appContext, so setup finds no core module and aborts.
    unattached.setFactory(std::make_unique<fakeFactory>(calls));
    EXPECT_DEATH(
        {
            ResourceTest::reportToStderr();
            unattached.setup(GfxSetup(), gfxPointers());
        },
        "no set-up core module");

    testContext ctx;
    gfxResourceContainer container;
    container.setFactory(std::make_unique<fakeFactory>(calls));
    container.appContext = &ctx.context;
    container.setup(GfxSetup(), gfxPointers());
    // EXPECT_DEATH runs its block in a child process and matches the text on the child's stderr.
    // The log is therefore redirected inside the block, and the container in this process stays
    // set up for the checks that follow.
    EXPECT_DEATH(
        {
            ResourceTest::reportToStderr();
            container.setup(GfxSetup(), gfxPointers());
        },
        "ORYOL ASSERT: !this->IsValid\\(\\)");
    // A shader id is refused outright. The asynchronous path is exercised above with textures and
    // meshes.
    EXPECT_DEATH(
        {
            ResourceTest::reportToStderr();
            container.failedAsync(Id(0, 0, GfxResourceType::Shader));
        },
        "Invalid resource type for async creation!");
    // The three checks from here pass type codes that the container does not know: 9, 7 and 5.
    // Each query or destruction must stop at an assert instead of picking a pool.
    EXPECT_DEATH(
        {
            ResourceTest::reportToStderr();
            container.QueryFreeSlots(GfxResourceType::Code(9));
        },
        "ORYOL ASSERT: false");
    EXPECT_DEATH(
        {
            ResourceTest::reportToStderr();
            container.destroyResource(Id(0, 0, 7));
        },
        "ORYOL ASSERT: false");
    EXPECT_DEATH(
        {
            ResourceTest::reportToStderr();
            container.QueryResourceInfo(Id(0, 0, 5));
        },
        "ORYOL ASSERT: false");
    // The aborts happened in child processes, so this container is still valid and has to be
    // discarded normally.
    container.discard();
}
