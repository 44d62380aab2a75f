//------------------------------------------------------------------------------
//  Render objects, groups and scenes on a real graphics module.
//------------------------------------------------------------------------------
#include <gtest/gtest.h>
#include <vector>
#include "Engine/Base/PerspectiveCamera.h"
#include "Engine/Render/Scene.h"
#include "Gfx/TextureSetup.h"
#include "Resource/tests/LogCapture.h"
#include "RenderTestEnv.h"

using namespace Oryol;
using ResourceTest::reportToStderr;
using ResourceTest::startCapture;
using ResourceTest::stopCapture;

namespace {
// Checks the life cycle of render objects against a real graphics module, from Init through the
// frame hooks to destruction. The fixture supplies a fresh context for each test, and TestObject
// creates textures in Setup and logs its frame calls. Creation and destruction are observed
// through the number of free texture slots, call order through the logs, and warnings through
// captured text. The death tests run without the fixture, because they abort before a graphics
// module is needed.
class RenderObjectTest : public RenderTest::GfxFixture {};
const glm::vec3 Up(0.0f, 1.0f, 0.0f);

/// creates a few textures in Setup and records its calls
class TestObject : public RenderObject {
public:
    // The defaults describe an object that succeeds everywhere and makes one texture, so a test
    // names only what it changes.
    TestObject(const std::string& name, int setupResult = 0, int renderResult = 0, int numTextures = 1) :
        RenderObject(name, Up),
        setupResult(setupResult),
        renderResult(renderResult),
        numTextures(numTextures) {}
    int Setup() override {
        this->setups++;
        // The textures are created whatever setupResult says, so a test can also see what a
        // failing Setup leaves behind.
        for (int i = 0; i < this->numTextures; i++) {
            this->textures.push_back(
                this->gfx()->CreateTexture(TextureSetup::Empty2D(4, 4, 1, PixelFormat::RGBA8, Usage::Dynamic)));
        }
        return this->setupResult;
    }
    int Render(Camera* camera) override {
        // Logged through the pointer, so several objects can write to one list and show their
        // relative order.
        this->log->push_back(this->name_ + ".Render");
        return this->renderResult;
    }
    void OnBeforeRenderPass(Camera* camera) override {
        // The base hook must still run: it issues the warning for uninitialised objects that a
        // test below looks for.
        RenderObject::OnBeforeRenderPass(camera);
        this->log->push_back(this->name_ + ".Before");
    }
    void OnAfterRenderPass(Camera* camera) override {
        RenderObject::OnAfterRenderPass(camera);
        this->log->push_back(this->name_ + ".After");
    }

    int setupResult;
    int renderResult;
    int numTextures;
    int setups = 0;
    std::vector<Id> textures;
    std::vector<std::string> ownLog;
    // Points at the object's own list until a test redirects it. A list set from outside must live
    // as long as the object is being called.
    std::vector<std::string>* log = &ownLog;
};

// Tests compare this with a reading taken beforehand, so they don't depend on the size of the
// texture pool.
int
freeTextureSlots(Gfx* gfx) {
    return gfx->QueryFreeSlots(GfxResourceType::Texture);
}
} // namespace

//------------------------------------------------------------------------------
TEST_F(RenderObjectTest, InitRunsSetupOncePerContext) {
    TestObject obj("obj", 7);
    EXPECT_FALSE(obj.IsInited());
    EXPECT_FALSE(obj.GetResourceLabel().IsValid());
    EXPECT_TRUE(obj.IsRenderObject());
    EXPECT_FALSE(obj.IsCamera());
    const int before = freeTextureSlots(this->gfx);

    // a failing Setup still marks the object initialised and is not retried
    EXPECT_EQ(7, obj.Init(this->ctx));
    // The second call returns the stored 7 without running Setup, which is why setups stays at 1.
    EXPECT_EQ(7, obj.Init(this->ctx));
    EXPECT_EQ(1, obj.setups);
    EXPECT_TRUE(obj.IsInited());
    EXPECT_EQ(this->ctx, obj.GetAppContext());
    EXPECT_TRUE(obj.GetResourceLabel().IsValid());
    // The slot is taken although Setup reported 7: a failing result does not undo what was
    // created.
    EXPECT_EQ(before - 1, freeTextureSlots(this->gfx));
    ASSERT_EQ(1u, obj.textures.size());
    EXPECT_EQ(ResourceState::Valid, this->gfx->QueryResourceInfo(obj.textures[0]).State);
}

//------------------------------------------------------------------------------
TEST_F(RenderObjectTest, LabelledResourcesAreFreedAtCommit) {
    const int before = freeTextureSlots(this->gfx);
    auto keep = std::make_unique<TestObject>("keep", 0, 0, 2);
    auto drop = std::make_unique<TestObject>("drop", 0, 0, 3);
    // resources made outside the objects' Setup carry no object label
    const Id outside = this->gfx->CreateTexture(TextureSetup::Empty2D(4, 4, 1, PixelFormat::RGBA8, Usage::Dynamic));
    keep->Init(this->ctx);
    drop->Init(this->ctx);
    EXPECT_NE(keep->GetResourceLabel(), drop->GetResourceLabel());
    // Two textures of keep, three of drop and the one outside make six.
    EXPECT_EQ(before - 6, freeTextureSlots(this->gfx));

    // Copied because the object's own list of ids dies with it in the next step.
    const std::vector<Id> dropped = drop->textures;
    drop.reset();
    // destruction waits for the frame commit
    EXPECT_EQ(before - 6, freeTextureSlots(this->gfx));
    this->gfx->CommitFrameWithoutPresent();
    // Only the three textures of drop are gone; keep's two and the outside one still hold three
    // slots.
    EXPECT_EQ(before - 3, freeTextureSlots(this->gfx));
    for (const Id& id : dropped) {
        EXPECT_NE(ResourceState::Valid, this->gfx->QueryResourceInfo(id).State);
    }
    for (const Id& id : keep->textures) {
        EXPECT_EQ(ResourceState::Valid, this->gfx->QueryResourceInfo(id).State);
    }
    EXPECT_EQ(ResourceState::Valid, this->gfx->QueryResourceInfo(outside).State);

    keep.reset();
    this->gfx->CommitFrame();
    // The full CommitFrame carries out pending destruction too, and only the outside texture
    // remains.
    EXPECT_EQ(before - 1, freeTextureSlots(this->gfx));
}

//------------------------------------------------------------------------------
TEST_F(RenderObjectTest, DestroyAfterGfxDiscardedOnlyWarns) {
    auto obj = std::make_unique<TestObject>("late object");
    obj->Init(this->ctx);
    // The module goes first, so the destructor finds nothing set up to destroy resources with and
    // is left with its warning.
    this->gfx->Discard();
    startCapture();
    obj.reset();
    const std::string text = stopCapture();
    // The message is checked in two pieces; what stands between them, after the opening bracket,
    // is not compared.
    EXPECT_NE(std::string::npos, text.find("RenderObject destruct after gfx discarded! (RenderObject: "));
    EXPECT_NE(std::string::npos, text.find(", name: late object)\n"));
}

//------------------------------------------------------------------------------
TEST_F(RenderObjectTest, AddingToASceneInitialisesWithItsContext) {
    auto scene = std::make_shared<Scene>("Scene", Up);
    auto early = std::make_shared<TestObject>("early");
    scene->AddChild(early);
    // The scene has no context yet, so adding finds no initialised ancestor and leaves the object
    // alone.
    EXPECT_FALSE(early->IsInited());
    EXPECT_EQ(0, early->setups);

    EXPECT_EQ(0, scene->Init(this->ctx));
    EXPECT_TRUE(early->IsInited());
    EXPECT_EQ(this->ctx, early->GetAppContext());

    // added under an initialised scene, also through a plain node in between
    auto plain = std::make_shared<Object3D>("plain", Up);
    // Attached before deep is added, so that the search upwards from deep can reach the scene.
    scene->AddChild(plain);
    auto late = std::make_shared<TestObject>("late");
    auto deep = std::make_shared<TestObject>("deep");
    startCapture();
    scene->AddChild(late);
    // The scene's Init skips plain nodes and what hangs below them, so the lookup at the moment of
    // adding is what initialises deep.
    plain->AddChild(deep);
    const std::string text = stopCapture();
    EXPECT_TRUE(late->IsInited());
    EXPECT_TRUE(deep->IsInited());
    EXPECT_EQ(this->ctx, deep->GetAppContext());
    EXPECT_NE(std::string::npos, text.find("RenderObject(late) OnObjectAdded: Init\n"));
    EXPECT_NE(std::string::npos, text.find("RenderObject(deep) OnObjectAdded: Init\n"));

    // a second Init visits the children again without setting anything up twice
    EXPECT_EQ(0, scene->Init(this->ctx));
    EXPECT_EQ(1, early->setups);
    EXPECT_EQ(1, late->setups);

    scene->RemoveChild(late);
    scene->RemoveChild(early);
}

//------------------------------------------------------------------------------
TEST_F(RenderObjectTest, GroupsPassTheFrameOnInChildOrder) {
    PerspectiveCamera camera(1.0f, 1.0f, "camera", Up);
    std::vector<std::string> log;
    struct Case {
        std::vector<int> results;
        int expected;
    };
    // The cases put zeros before and after a failure, and two failures in a row: {0, 3, 0} must
    // keep 3, and {2, 5} must end with the later 5.
    const Case cases[] = {{{0, 3, 0}, 3}, {{2, 5}, 5}, {{0, 0}, 0}, {{4, 0}, 4}};
    for (const Case& c : cases) {
        auto scene = std::make_shared<Scene>("Scene", Up);
        auto group = std::make_shared<RenderObjectGroup>("group", Up);
        std::vector<std::shared_ptr<TestObject>> children;
        for (size_t i = 0; i < c.results.size(); i++) {
            children.push_back(std::make_shared<TestObject>("c" + std::to_string(i), 0, c.results[i]));
            // All children write to one list, since separate lists could not show the order
            // between them.
            children.back()->log = &log;
            group->AddChild(children.back());
        }
        // a plain node takes no part
        group->AddChild(std::make_shared<Object3D>("plain", Up));
        // Nesting the group in a scene sends calls and results through two levels of forwarding.
        scene->AddChild(group);
        scene->Init(this->ctx);
        // The list is shared by all cases, so entries of the previous case must go before this
        // frame.
        log.clear();
        scene->OnBeforeRenderPass(&camera);
        EXPECT_EQ(c.expected, scene->Render(&camera));
        scene->OnAfterRenderPass(&camera);
        std::vector<std::string> expectedLog;
        // Each phase finishes for all children before the next begins. For two children the list
        // is c0.Before, c1.Before, c0.Render, c1.Render, c0.After, c1.After.
        for (const char* step : {".Before", ".Render", ".After"}) {
            for (size_t i = 0; i < c.results.size(); i++) {
                expectedLog.push_back("c" + std::to_string(i) + step);
            }
        }
        EXPECT_EQ(expectedLog, log);
    }

    // Init reports the last failing child, after initialising every child
    auto group = std::make_shared<RenderObjectGroup>("group", Up);
    auto a = std::make_shared<TestObject>("a", 6);
    auto b = std::make_shared<TestObject>("b", 0);
    auto c = std::make_shared<TestObject>("c", 8);
    group->AddChild(a);
    group->AddChild(b);
    group->AddChild(c);
    // The children return 6, 0 and 8; the 0 does not clear the 6, and the 8 replaces it.
    EXPECT_EQ(8, group->Init(this->ctx));
    EXPECT_TRUE(a->IsInited() && b->IsInited() && c->IsInited());
    EXPECT_EQ(0, group->Setup());
}

//------------------------------------------------------------------------------
TEST_F(RenderObjectTest, UninitialisedObjectWarnsBeforeRenderPass) {
    PerspectiveCamera camera(1.0f, 1.0f, "camera", Up);
    TestObject obj("lonely");
    startCapture();
    // Called without Init on purpose; the object must only warn, not abort.
    obj.OnBeforeRenderPass(&camera);
    const std::string text = stopCapture();
    EXPECT_NE(std::string::npos, text.find("RenderObject not init, can't render RenderObject: "));
    EXPECT_NE(std::string::npos, text.find(", name: lonely). You must call Init() after Render Object constructed\n"));
}

//------------------------------------------------------------------------------
TEST(RenderObjectDeathTest, MisuseAborts) {
    // In this style the child process runs the test program anew instead of continuing from a bare
    // fork, which matters when other threads may exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The reporting call stands inside the statement because the pattern is matched against the
    // stderr of the child process, where the statement runs.
    EXPECT_DEATH(
        {
            reportToStderr();
            TestObject obj("obj");
            obj.Init(nullptr);
        },
        "this->appContext_");
    // The object has no parent. The pattern is a regular expression, so the brackets of the
    // asserted text are escaped.
    EXPECT_DEATH(
        {
            reportToStderr();
            TestObject obj("obj");
            obj.OnObjectAdded();
        },
        "Parent\\(\\) != nullptr");
}
