/*
 * Checks how a plane object applies a frame's rotation and flip, that it takes exactly one frame,
 * and what it does when its program cannot be built. The fixture wraps a texture id in a frame
 * with its turn, and supplies the render pass that a draw runs in. Beside it stand a child that
 * counts its draws and a probe that sets up just a program through the shared base class.
 */
#include "RenderObject/PlaneRenderObject.h"

#include <cmath>

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include "Engine/Base/OrthographicCamera.h"
#include "Engine/Render/RenderPassPool.h"
#include "GlTestSupport.h"
#include "Util/ShaderPrograms.h"

namespace kelrender {
namespace {

// A child that only counts what its group does with it.
class CountingChild : public Oryol::RenderObject {
public:
    CountingChild() : Oryol::RenderObject("child", glm::vec3(0, 1, 0)) {}
    int Setup() override { return 0; }
    int Render(Oryol::Camera*) override {
        ++renders;
        // An unusual value, so that a test can tell the child's result from the 0 or -1 of the
        // other objects.
        return 5;
    }
    int renders = 0;
};

// Sets up nothing but the program it is given.
class ProgramProbe : public TextureRenderObject {
public:
    explicit ProgramProbe(const Oryol::ShaderSetup& setup) : TextureRenderObject("probe"), program(setup) {}
    int Setup() override {
        shader = CreateProgram(program);
        return shader.IsValid() ? 0 : -1;
    }
    bool UpdateTexture(const std::shared_ptr<RgbTextureFrame>&, double) override { return true; }
    Oryol::ShaderSetup program;
    Oryol::Id shader;
};

class PlaneRenderObjectTest : public vel_testing::GlTest {
protected:
    std::shared_ptr<OryolRgbTextureFrame> Frame(Oryol::Id texture, double rotation, bool flip) {
        auto frame = std::make_shared<OryolRgbTextureFrame>(texture, 8, 4, true);
        frame->SetRotation(rotation);
        frame->SetFlipVertical(flip);
        return frame;
    }
    // Renders the object once inside a pass, as its model does.
    int RenderOnce(PlaneRenderObject& object, Oryol::Camera& camera) {
        Oryol::RenderPassPool pool(ctx, 1);
        const Oryol::RenderPassPool::PassInfo pass = pool.Acquire(16, 16, true, true);
        gfx->BeginPassById(pass.pass);
        const int result = object.Render(&camera);
        gfx->EndPass();
        gfx->CommitFrameWithoutPresent();
        pool.Release(pass);
        return result;
    }
};

TEST_F(PlaneRenderObjectTest, FrameRotationAndFlipTurnTheQuad) {
    Oryol::OrthographicCamera camera;
    camera.SetPosition(glm::vec3(0.3f, -0.2f, 1.0f));
    const glm::mat4 cameraMvp = camera.GetProjectionMatrix() * camera.GetViewMatrix();
    // Turning about -z is clockwise as seen from +z. In quarter * mirror the flip acts first: the
    // corner (1, 1) goes to (1, -1) and then to (-1, -1), while the other order would bring it
    // back to (1, 1).
    const glm::mat4 quarter = glm::rotate(glm::mat4(1.0f), 0.017453292f * 90.0f, glm::vec3(0, 0, -1));
    const glm::mat4 mirror = glm::scale(glm::mat4(1.0f), glm::vec3(1, -1, 1));
    struct Case {
        double rotation;
        bool flip;
        glm::mat4 turn;
    };
    const Case cases[] = {
        {0.0, false, glm::mat4(1.0f)}, {90.0, true, quarter * mirror},
        {90.0, false, quarter},        {-90.0, false, glm::mat4(1.0f)},  // negative angles are not applied
        {0.0, true, mirror},
    };
    PlaneRenderObject object(1.0f, 1.0f, 0, "plane");
    ASSERT_EQ(0, object.Init(ctx));
    EXPECT_TRUE(object.GetDrawState().Pipeline.IsValid());
    const Oryol::Id texture = CreateTexture(vel_testing::PatternPicture(8, 4), false);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rotation " << c.rotation << (c.flip ? ", flipped" : ""));
        ASSERT_TRUE(object.UpdateFrame({Frame(texture, c.rotation, c.flip)}, 0.0));
        EXPECT_EQ(0, RenderOnce(object, camera));
        const glm::mat4 want = cameraMvp * c.turn;
        for (int k = 0; k < 4; ++k) {
            for (int r = 0; r < 4; ++r) EXPECT_NEAR(want[k][r], object.GetVSParams().mvp[k][r], 1e-6f);
        }
        // The turn belongs in mvp alone; were texMatrix turned as well, the picture would be
        // turned twice.
        EXPECT_EQ(glm::mat4(1.0f), object.GetVSParams().texMatrix);
    }
}

TEST_F(PlaneRenderObjectTest, TakesExactlyOneFrame) {
    PlaneRenderObject object(1.0f, 1.0f, 0, "plane");
    EXPECT_EQ(1, object.GetTextureCount());
    // Made-up ids are enough, as the object is neither initialised nor drawn and just the bound id
    // is compared.
    const Oryol::Id first(1, 2, 3), second(4, 5, 3);
    EXPECT_TRUE(object.UpdateFrame({Frame(first, 0, false)}, 1.0));
    EXPECT_EQ(first, object.GetDrawState().FSTexture[0]);
    EXPECT_FALSE(object.UpdateFrame({Frame(second, 0, false), Frame(second, 0, false)}, 2.0));
    EXPECT_FALSE(object.UpdateFrame({}, 3.0));
    // Neither refused call may disturb the frame already bound.
    EXPECT_EQ(first, object.GetDrawState().FSTexture[0]);
}

// With the shader pool used up the program cannot be made: the object reports it, keeps no
// pipeline, leaves its children alone at Init and still renders them.
TEST_F(PlaneRenderObjectTest, ProgramThatCannotBeBuiltFailsSetupAndSkipsOwnDraw) {
    // The label gathers the filler shaders so that the end of the test can destroy them together.
    // It is popped before the object is set up, so that nothing of the object's falls under it.
    const Oryol::ResourceLabel filler = gfx->PushResourceLabel();
    Oryol::ShaderSetup broken{Oryol::Locator::NonShared()};
    // Sources that fail will do: such a shader still occupies a slot, which is what lets the loop
    // reach zero.
    broken.SetProgramFromSources(Oryol::ShaderLang::GLSL330, "#version 330\nbroken", "#version 330\nbroken");
    while (gfx->QueryFreeSlots(Oryol::GfxResourceType::Shader) > 0) gfx->CreateShader(broken);
    gfx->PopResourceLabel();

    auto object = std::make_shared<PlaneRenderObject>(1.0f, 1.0f, 0, "plane");
    auto child = std::make_shared<CountingChild>();
    object->AddChild(child);
    EXPECT_EQ(-1, object->Init(ctx));
    EXPECT_FALSE(child->IsInited());
    EXPECT_FALSE(object->GetDrawState().Pipeline.IsValid());
    Oryol::OrthographicCamera camera;
    // The 5 is the child's value: without a pipeline the object skips its own draw but still
    // passes on what its child returned.
    EXPECT_EQ(5, RenderOnce(*object, camera));
    EXPECT_EQ(1, child->renders);

    object->RemoveChild(child);
    gfx->DestroyResources(filler);
    gfx->CommitFrameWithoutPresent();
}

// A program that does not compile fails the set-up; equal programs are not shared by name, so one
// object's end does not take another's program with it.
TEST_F(PlaneRenderObjectTest, ProgramsFailOnCompileErrorsAndLiveWithTheirObject) {
    Oryol::ShaderSetup broken = NormalProgram();
    // The call to an undeclared function breaks the vertex stage alone; the fragment source is
    // valid.
    broken.SetProgramFromSources(Oryol::ShaderLang::GLSL330, "#version 330\nvoid main() { undefined(); }\n",
                                 "#version 330\nvoid main() {}\n");
    ProgramProbe failing(broken);
    EXPECT_EQ(-1, failing.Init(ctx));

    auto first = std::make_unique<ProgramProbe>(NormalProgram());
    ProgramProbe second(NormalProgram());
    ASSERT_EQ(0, first->Init(ctx));
    ASSERT_EQ(0, second.Init(ctx));
    // Both come from the same named setup, so equal ids would mean that the program is shared.
    EXPECT_NE(first->shader, second.shader);
    // Had the two shared a program, the end of the first object and the commit would have taken it
    // from the second.
    first.reset();
    gfx->CommitFrameWithoutPresent();
    EXPECT_EQ(Oryol::ResourceState::Valid, gfx->QueryResourceInfo(second.shader).State);
}

}  // namespace
}  // namespace kelrender
