//------------------------------------------------------------------------------
//  Entry-point loading, capabilities and the GL type mapping on a real
//  OpenGL 3.3 core context (Mesa under Xvfb, Qt's xcb platform).
//------------------------------------------------------------------------------
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include "Gfx/private/gl/glCaps.h"
#include "Gfx/private/gl/glLoader.h"
#include "Gfx/private/gl/glTypes.h"
#include "Resource/tests/LogCapture.h"
#include "glTestContext.h"

using namespace Oryol;
using namespace Oryol::_priv;
using ResourceTest::startCapture;
using ResourceTest::stopCapture;

namespace {

class GLTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(glTestContext::makeCurrent());
        ASSERT_EQ(1, loadGLFunctions());
        while (GL_NO_ERROR != glGetError()) {}
    }
};

std::set<std::string>
contextExtensions() {
    std::set<std::string> names;
    GLint num = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &num);
    for (GLint i = 0; i < num; i++) {
        names.insert(reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, GLuint(i))));
    }
    return names;
}

} // namespace

//------------------------------------------------------------------------------
TEST_F(GLTest, LoaderAcceptsTheCoreContext) {
    int major = 0, minor = 0;
    bool core = false;
    glTestContext::version(major, minor, core);
    EXPECT_TRUE(core);
    EXPECT_GE(10 * major + minor, 33);
    // running it again (as each display set-up does) answers the same
    EXPECT_EQ(1, loadGLFunctions());

    // every core entry point above 1.1 is found; the debug-output ones may be missing
    int numEntries = 0, numCoreMissing = 0;
#define ORYOL_GL_FUNC(type, name) \
    numEntries++; \
    if ((nullptr == oryolgl_##name) && (nullptr == std::strstr(#name, "ARB"))) { \
        numCoreMissing++; \
        ADD_FAILURE() << #name << " not loaded"; \
    }
#include "Gfx/private/gl/glFunctionList.inc"
#undef ORYOL_GL_FUNC
    EXPECT_EQ(287, numEntries);
    EXPECT_EQ(0, numCoreMissing);

    // the loaded entry points are callable on this context
    GLuint buf = 0;
    glGenBuffers(1, &buf);
    glBindBuffer(GL_ARRAY_BUFFER, buf);
    const float data[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    glBufferData(GL_ARRAY_BUFFER, sizeof(data), data, GL_STATIC_DRAW);
    GLint size = 0;
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    EXPECT_EQ(GLint(sizeof(data)), size);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDeleteBuffers(1, &buf);
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());

    // the two extension flags follow the context's list
    const std::set<std::string> ext = contextExtensions();
    EXPECT_EQ(ext.count("GL_ARB_debug_output") > 0, glExt_ARB_debug_output.load());
    EXPECT_EQ(ext.count("GL_EXT_texture_filter_anisotropic") > 0, glExt_EXT_texture_filter_anisotropic.load());
}

//------------------------------------------------------------------------------
namespace {
// inside a death-test child (a new process): a current context, nothing set up yet
void
enterFreshProcess() {
    if (!glTestContext::makeCurrent() || !loadGLFunctions() || glCaps::IsValid()) {
        std::exit(2);
    }
}

// the copy-count draws without a vertex array object bound: a real GL draw
// call fails with GL_INVALID_OPERATION on a core context
GLenum
drawCopiesWithoutVertexArray() {
    glBindVertexArray(0);
    while (GL_NO_ERROR != glGetError()) {}
    glCaps::DrawElementsCopies(GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, 0, 2);
    return glGetError();
}
} // namespace

TEST_F(GLTest, CopyDrawsNeedThePerCopyFlag) {
    // in a fresh process the capabilities are not set up: the flag is off and nothing is drawn
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            enterFreshProcess();
            std::exit((GL_NO_ERROR == drawCopiesWithoutVertexArray()) ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");

    // with the capabilities of a 3.3 context the call reaches GL
    glCaps::Setup(glCaps::GL_3_3);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), drawCopiesWithoutVertexArray());
}

//------------------------------------------------------------------------------
namespace {
void
setupCapsAgain() {
    loadGLFunctions();
    glCaps::Setup(glCaps::GL_3_3);
}
} // namespace

TEST_F(GLTest, CapabilitiesAreProbedOnce) {
    // a fresh process, so that this set-up is the first one
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            enterFreshProcess();
            startCapture();
            glCaps::Setup(glCaps::GL_3_3);
            const std::string log = stopCapture();
            std::fputs(log.c_str(), stderr);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0),
        "GL_VERSION: .*\nGL_VENDOR: .*\nGL_RENDERER: .*\nGL_SHADING_LANGUAGE_VERSION: .*\n"
        "GL_MAX_TEXTURE_SIZE: [0-9]+\nGL_MAX_CUBE_MAP_TEXTURE_SIZE: [0-9]+\n"
        "GL_MAX_VIEWPORT_DIMS: [0-9]+ [0-9]+\nGL_MAX_VERTEX_ATTRIBS: [0-9]+\n"
        "GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS: [0-9]+\nGL_MAX_VERTEX_TEXTURE_IMAGE_UNITS: [0-9]+\n"
        "GL_MAX_VERTEX_UNIFORM_COMPONENTS: [0-9]+\nGL_MAX_FRAGMENT_UNIFORM_COMPONENTS: [0-9]+\n"
        "GL_MAX_COLOR_ATTACHMENTS: [0-9]+\nGL_MAX_3D_TEXTURE_SIZE: [0-9]+\n");

    glCaps::Setup(glCaps::GL_3_3);
    ASSERT_TRUE(glCaps::IsValid());
    EXPECT_TRUE(glCaps::IsFlavour(glCaps::GL_3_3));

    // a later set-up, on this thread or another render thread, prints nothing
    startCapture();
    glCaps::Setup(glCaps::GL_3_3);
    EXPECT_TRUE(glTestContext::runOnOtherThread(&setupCapsAgain));
    EXPECT_EQ("", stopCapture());

    const struct {
        glCaps::Feature flag;
        bool on;
    } flags[] = {
        {glCaps::TextureCompressionDXT, true},
        {glCaps::TextureCompressionPVRTC, false},
        {glCaps::TextureCompressionETC2, false},
        {glCaps::TextureCompressionATC, false},
        {glCaps::TextureFloat, true},
        {glCaps::TextureHalfFloat, false},
        {glCaps::InstancedArrays, true},
        {glCaps::DebugOutput, false},
        {glCaps::MSAARenderTargets, true},
        {glCaps::PackedVertexFormat_10_2, true},
        {glCaps::MultipleRenderTarget, true},
        {glCaps::Texture3D, true},
        {glCaps::TextureArray, true},
    };
    for (const auto& f : flags) {
        EXPECT_EQ(f.on, glCaps::HasFeature(f.flag)) << int(f.flag);
    }
    const bool onGL33[GfxFeature::NumFeatures] = {
        true, false, false, false, true, false, true, true, false, true, true, true, true, true, true,
    };
    for (int i = 0; i < GfxFeature::NumFeatures; i++) {
        EXPECT_EQ(onGL33[i], glCaps::QueryFeature(GfxFeature::Code(i))) << i;
    }
    EXPECT_FALSE(glCaps::QueryFeature(GfxFeature::NumFeatures));

    // limits are read from the context
    GLint maxTex = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTex);
    EXPECT_EQ(maxTex, glCaps::IntLimit(glCaps::MaxTextureSize));
    EXPECT_GT(glCaps::IntLimit(glCaps::MaxViewPortHeight), 0);
    EXPECT_GE(glCaps::IntLimit(glCaps::MaxVertexAttribs), 16);
    EXPECT_EQ(0, glCaps::IntLimit(glCaps::MaxVaryingVectors));

    // debug output stays off without the flag
    glCaps::EnableDebugOutput(0);
    EXPECT_FALSE(glCaps::IsDebugOutputEnabled());
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
}

//------------------------------------------------------------------------------
TEST_F(GLTest, MappedFormatsAreAcceptedByGL) {
    glCaps::Setup(glCaps::GL_3_3);
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (int i = 0; i < PixelFormat::NumPixelFormats; i++) {
        const auto fmt = PixelFormat::Code(i);
        if (PixelFormat::IsCompressedFormat(fmt)) {
            continue;
        }
        const std::string pixels(size_t(PixelFormat::ImagePitch(fmt, 4, 4)), '\0');
        glTexImage2D(GL_TEXTURE_2D, 0, GLint(glTypes::asGLTexImageInternalFormat(fmt)), 4, 4, 0, glTypes::asGLTexImageFormat(fmt),
                     glTypes::asGLTexImageType(fmt), pixels.data());
        EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError()) << "pixel format " << i;
        GLint internal = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &internal);
        EXPECT_EQ(GLint(glTypes::asGLTexImageInternalFormat(fmt)), internal) << "pixel format " << i;
    }
    // one DXT1 block of a 4x4 image, sized by the image pitch
    const std::string block(size_t(PixelFormat::ImagePitch(PixelFormat::DXT1, 4, 4)), '\0');
    glCompressedTexImage2D(GL_TEXTURE_2D, 0, glTypes::asGLTexImageInternalFormat(PixelFormat::DXT1), 4, 4, 0,
                           GLsizei(block.size()), block.data());
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());

    // sampler values
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GLint(glTypes::asGLTexWrapMode(TextureWrapMode::MirroredRepeat)));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    GLint(glTypes::asGLTexFilterMode(TextureFilterMode::LinearMipmapNearest)));
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
    glDeleteTextures(1, &tex);

    // texture targets of the desktop flavour
    for (auto type : {TextureType::Texture2D, TextureType::TextureCube, TextureType::Texture3D, TextureType::TextureArray,
                      TextureType::TextureRectangle}) {
        GLuint t = 0;
        glGenTextures(1, &t);
        glBindTexture(glTypes::asGLTextureTarget(type), t);
        EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError()) << "texture type " << int(type);
        glBindTexture(glTypes::asGLTextureTarget(type), 0);
        glDeleteTextures(1, &t);
    }

    // render-buffer formats of the depth formats
    GLuint rb = 0;
    glGenRenderbuffers(1, &rb);
    glBindRenderbuffer(GL_RENDERBUFFER, rb);
    for (auto fmt : {PixelFormat::DEPTH, PixelFormat::DEPTHSTENCIL}) {
        glRenderbufferStorage(GL_RENDERBUFFER, glTypes::asGLRenderbufferFormat(fmt), 8, 8);
        EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError()) << int(fmt);
    }
    glDeleteRenderbuffers(1, &rb);

    // buffer usages
    GLuint buf = 0;
    glGenBuffers(1, &buf);
    glBindBuffer(GL_ARRAY_BUFFER, buf);
    for (auto usage : {Usage::Immutable, Usage::Dynamic, Usage::Stream}) {
        glBufferData(GL_ARRAY_BUFFER, 16, nullptr, glTypes::asGLBufferUsage(usage));
        GLint got = 0;
        glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_USAGE, &got);
        EXPECT_EQ(GLint(glTypes::asGLBufferUsage(usage)), got);
    }
    glDeleteBuffers(1, &buf);
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
}
