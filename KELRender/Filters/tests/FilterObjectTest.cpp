/*
 * Tests the base filter's life cycle, its drawing and its search for asset files. A small filter
 * with counters stands in for a real one, so the tests can see how often the base calls Setup and
 * SetInputTexture. Resource tests compare the number of live GPU objects before and after a step,
 * and commit a frame first where objects were destroyed. The asset tests change process-wide state
 * such as the root, the environment and the working directory.
 */
#include "Filters/FilterObject.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "Core/AppContext.h"
#include "Engine/Render/RenderPassPool.h"
#include "GlTestSupport.h"
#include "Gfx/Gfx.h"
#include "Gfx/OffscreenEnv.h"
#include "RenderModel/PlaneRenderModel.h"
#include "Renderer/Renderer.h"

namespace kelrender {
namespace {

using vel_testing::Picture;

// A one-pass filter of the base: inverts its input's colour, or swaps red and blue.
class ColourMapFilter : public FilterObject {
public:
    enum Map { kInvert, kSwapRedBlue };
    explicit ColourMapFilter(Map map = kInvert) : map_(map) {}
    const std::string& GetClassName() const override { return name_; }
    const std::string& GetShortName() const override { return name_; }
    // The count shows how often the base passes an input on, which the stored texture alone would
    // not tell.
    void SetInputTexture(const Oryol::Id& texture) override {
        drawState_.FSTexture[0] = texture;
        ++inputsSet;
    }
    // Counts the calls and then lets the base create the GPU objects; without the base call the
    // filter would have nothing to draw with.
    void Setup() override {
        ++setups;
        FilterObject::Setup();
    }
    Oryol::ShaderSetup GetShaderSetup() override {
        // Programs are shared by name: one name per map.
        Oryol::ShaderSetup setup{Oryol::Locator(map_ == kInvert ? "InvertFilter" : "SwapRedBlueFilter")};
        Oryol::VertexLayout layout;
        // Position and texture coordinate must match the shader's inputs position and texcoord0.
        layout.Add(Oryol::VertexAttr::Position, Oryol::VertexFormat::Float3)
            .Add(Oryol::VertexAttr::TexCoord0, Oryol::VertexFormat::Float2);
        setup.SetInputLayout(layout);
        const char* vs =
            "#version 330\n"
            "in vec4 position;\n in vec2 texcoord0;\n out vec2 uv;\n"
            "void main() { gl_Position = vec4(position.xyz, 1.0); uv = texcoord0; }\n";
        const char* fs = map_ == kInvert
                             ? "#version 330\n"
                               "uniform sampler2D tex;\n in vec2 uv;\n out vec4 colour;\n"
                               "void main() { vec4 c = texture(tex, uv); colour = vec4(1.0 - c.rgb, 1.0); }\n"
                             : "#version 330\n"
                               "uniform sampler2D tex;\n in vec2 uv;\n out vec4 colour;\n"
                               "void main() { colour = vec4(texture(tex, uv).bgr, 1.0); }\n";
        setup.SetProgramFromSources(Oryol::ShaderLang::GLSL330, vs, fs);
        // Slot 0 is the one SetInputTexture fills in drawState_, so tex samples the filter's
        // input.
        setup.AddTexture("tex", Oryol::TextureType::Texture2D, Oryol::ShaderStage::FS, 0);
        return setup;
    }
    Oryol::Id Input() const { return drawState_.FSTexture[0]; }

    int setups = 0;
    int inputsSet = 0;

private:
    std::string name_ = "ColourMap";
    Map map_;
};

class FilterObjectTest : public vel_testing::GlTest {
protected:
    // GPU objects alive in a context: meshes, shaders, pipelines and textures.
    static int LiveObjects(Oryol::Gfx* g) {
        // Adds up the used slots of four pools, so a leak in one of them changes the total.
        int n = 0;
        for (auto type : {Oryol::GfxResourceType::Mesh, Oryol::GfxResourceType::Shader,
                          Oryol::GfxResourceType::Pipeline, Oryol::GfxResourceType::Texture}) {
            n += g->QueryPoolInfo(type).NumUsedSlots;
        }
        return n;
    }
};

TEST_F(FilterObjectTest, BindingSetsUpOncePerContextAndFreesThroughTheOldOne) {
    const int before = LiveObjects(gfx);
    {
        ColourMapFilter neverBound;
        EXPECT_FALSE(neverBound.IsReady());
        EXPECT_EQ(nullptr, neverBound.GetAppContext());
        EXPECT_EQ(1, neverBound.GetPassCount());
    }  // frees nothing and needs no context
    EXPECT_EQ(before, LiveObjects(gfx));

    // Declared outside the filter's block, so this context is still alive when the filter frees
    // its objects there.
    Oryol::OffscreenEnv second(ctx);
    ASSERT_TRUE(second.IsValid());
    const int secondBefore = LiveObjects(second.gfx());
    {
        ColourMapFilter filter;
        filter.SetAppContext(ctx);
        EXPECT_TRUE(filter.IsReady());
        EXPECT_EQ(ctx, filter.GetAppContext());
        const int bound = LiveObjects(gfx);
        EXPECT_EQ(before + 3, bound);  // quad, program, pipeline
        // Binding the same context again must do nothing: Setup stays at one call and no object is
        // added.
        filter.SetAppContext(ctx);
        EXPECT_EQ(1, filter.setups);
        EXPECT_EQ(bound, LiveObjects(gfx));

        // Moving to another context frees the three objects through the old one and creates three
        // in the new one, with a second Setup.
        filter.SetAppContext(second.appContext);
        gfx->CommitFrameWithoutPresent();  // destruction completes at the frame's end
        EXPECT_EQ(2, filter.setups);
        EXPECT_EQ(second.appContext, filter.GetAppContext());
        EXPECT_EQ(before, LiveObjects(gfx));
        EXPECT_EQ(secondBefore + 3, LiveObjects(second.gfx()));
    }
    // The filter has been destroyed by now; its objects leave the second context when this frame
    // ends.
    second.gfx()->CommitFrameWithoutPresent();
    EXPECT_EQ(secondBefore, LiveObjects(second.gfx()));
}

TEST_F(FilterObjectTest, EmptyInputListKeepsTheInputAndAnEmptyOutputMeansTheWindow) {
    Picture picture{16, 8, std::vector<glm::u8vec4>(16 * 8, glm::u8vec4(30, 100, 220, 255))};
    const Oryol::Id texture = CreateTexture(picture, true);
    ColourMapFilter filter;
    filter.SetAppContext(ctx);
    // The base hands on the first texture and ignores the second. The empty list that follows must
    // neither clear the input nor count as another call.
    filter.SetInputTextures({texture, Oryol::Id()});
    filter.SetInputTextures({});
    EXPECT_EQ(texture, filter.Input());
    EXPECT_EQ(1, filter.inputsSet);

    // Clears the window to blue, so a filter that drew nothing would leave (0, 0, 255, 255)
    // behind.
    gfx->BeginPass(Oryol::PassAction::Clear(glm::vec4(0, 0, 1, 1)));
    gfx->EndPass();
    filter.Render(glm::vec4(0, 0, 16, 8), {Oryol::Id()});
    // The offscreen window's surface is tiny: its first pixel shows the inverted picture, not
    // the blue clear.
    glm::u8vec4 window;
    gfx->ReadPixels(0, 0, 1, 1, Oryol::PixelFormat::RGBA8, &window);
    // The inverse of (30, 100, 220): 255 - 30 = 225, 255 - 100 = 155 and 255 - 220 = 35.
    EXPECT_EQ(glm::u8vec4(225, 155, 35, 255), window);
    gfx->CommitFrameWithoutPresent();
}

TEST_F(FilterObjectTest, ChainOfTwoFiltersOnAPlaneModelRunByTheRenderer) {
    const Picture picture = vel_testing::PatternPicture(32, 16);
    const Oryol::Id texture = CreateTexture(picture, true);
    auto model = std::make_shared<PlaneRenderModel>(RenderModelType(RenderModelType::PLANE));
    model->Init(ctx);
    auto frame = std::make_shared<OryolRgbTextureFrame>(texture, 32, 16, true);
    frame->SetFlipVertical(true);  // texture row 0 is the top row
    ASSERT_TRUE(model->UpdateFrame({frame}, 0.0));
    auto invert = std::make_shared<ColourMapFilter>(ColourMapFilter::kInvert);
    auto swap = std::make_shared<ColourMapFilter>(ColourMapFilter::kSwapRedBlue);
    // The filters run in list order and are not bound here; the checks after rendering expect the
    // chain to have bound them.
    model->SetFilters({invert, swap});

    Oryol::RenderPassPool targets(ctx, 1);
    // The target stands in for the window, so the whole result can be read back at the picture's
    // size.
    const Renderer::PassInfo target = targets.Acquire(32, 16, true, true);
    Renderer renderer;
    renderer.Init(ctx, &target);
    renderer.Render(glm::vec4(0, 0, 32, 16), model);
    // The model's pass and the first filter's pass, given back; the second drew into the target.
    EXPECT_EQ(2u, renderer.PooledDrawPasses());
    EXPECT_TRUE(invert->IsReady());
    EXPECT_TRUE(swap->IsReady());

    const Picture read = ReadPass(target.pass, 32, 16);
    int wrong = 0;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 32; ++x) {
            const glm::u8vec4 p = picture.at(x, y);
            // Inverting and then swapping turns (30, 100, 220) into (225, 155, 35) and then (35,
            // 155, 225), which is 255 - b, 255 - g, 255 - r.
            const glm::ivec3 want(255 - p.b, 255 - p.g, 255 - p.r);
            const glm::ivec3 got(read.at(x, y));
            if (glm::any(glm::greaterThan(glm::abs(want - got), glm::ivec3(2)))) {
                // Wrong pixels are counted, so a broken chain gives one failure and not up to 512.
                ++wrong;
            }
        }
    }
    EXPECT_EQ(0, wrong);
    gfx->CommitFrameWithoutPresent();
    // Given back after the read, since the pool may hand a released target to someone else.
    targets.Release(target);
}

TEST(FilterAssets, RootAlwaysEndsWithASlash) {
    // A forward slash is what counts as an ending: the path that ends in a backslash still gets
    // one. An empty path gives the default folder and not a bare slash, which would mean the file
    // system's root.
    const struct {
        const char* path;
        const char* root;
    } cases[] = {
        {"assets", "assets/"}, {"assets/", "assets/"}, {"C:\\assets\\", "C:\\assets\\/"}, {"", "./FilterAssets/"}};
    for (const auto& c : cases) {
        FilterObject::SetAssetRoot(c.path);
        EXPECT_EQ(c.root, FilterObject::GetAssetRoot()) << c.path;
    }
}

// With /proc and without it (from the start-up name, also after the working directory changed).
TEST(FilterAssets, ProgramFolderIsTheBinarysFolderEitherWay) {
    char exe[PATH_MAX];
    // readlink writes no terminator, so the string below is built from the returned length.
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
    ASSERT_GT(n, 0);
    const std::string expected = std::filesystem::path(std::string(exe, size_t(n))).parent_path().string();
    const std::filesystem::path start = std::filesystem::current_path();
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    // With the working directory changed, a relative start-up name no longer resolves from here;
    // the folder has to be found from the directory the program started in.
    std::filesystem::current_path(elsewhere.path().toStdString());
    for (const bool readProc : {true, false}) EXPECT_EQ(expected, FilterObject::ProgramFolder(readProc)) << readProc;
    // Goes back before the temporary folder is deleted. The check above is an EXPECT, so a failure
    // still reaches this line.
    std::filesystem::current_path(start);
}

TEST_F(FilterObjectTest, AssetTextureIsReadFromTheFolderBesideTheInstallation) {
    QTemporaryDir install;
    ASSERT_TRUE(install.isValid());
    ASSERT_TRUE(QDir(install.path()).mkpath("FilterAssets"));
    QImage image(6, 4, QImage::Format_RGB888);
    // One colour throughout, so the pixel checked at the end does not depend on which way up the
    // image was loaded.
    image.fill(QColor(10, 200, 30));
    ASSERT_TRUE(image.save(install.path() + "/FilterAssets/amaroMap.png"));
    // The variable names the installation, and the empty root set next leaves the choice of folder
    // to the default search.
    setenv("VELMORA_INSTALL_LOCATION", install.path().toUtf8().constData(), 1);
    FilterObject::SetAssetRoot("");

    const Oryol::Id texture = FilterObject::LoadAssetTexture(ctx, "amaroMap.png");
    EXPECT_FALSE(FilterObject::LoadAssetTexture(ctx, "missing.png").IsValid());
    // Cleared before the ASSERT below, which would return early and leave the variable set for
    // later tests.
    unsetenv("VELMORA_INSTALL_LOCATION");
    ASSERT_TRUE(texture.IsValid());
    // The texture is wrapped in a pass because ReadPass reads from passes.
    const Oryol::Id pass = gfx->CreatePass(Oryol::PassSetup::From(texture));
    const Picture read = ReadPass(pass, 6, 4);
    EXPECT_EQ(glm::u8vec4(10, 200, 30, 255), read.at(3, 2));
}

}  // namespace
}  // namespace kelrender

namespace kelrender {
namespace {

TEST(FilterObjectDeathTest, BindingNoContextEndsTheProcess) {
    // In this style the child process starts the test binary afresh and does not carry on from a
    // fork of a process that may have threads running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ColourMapFilter filter;
    // The engine's assertion report goes to stdout; the process aborts.
    EXPECT_EXIT(filter.SetAppContext(nullptr), testing::KilledBySignal(SIGABRT), "");
}

}  // namespace
}  // namespace kelrender
