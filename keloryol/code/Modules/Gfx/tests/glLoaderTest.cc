//------------------------------------------------------------------------------
//  The loader's version rule and extension flags, without a context.
//------------------------------------------------------------------------------
#include <gtest/gtest.h>
#include <string>
#include "Gfx/private/gl/glLoader.h"

using namespace Oryol::_priv;

// The rule orders versions by major number first and looks at the minor only within major 3. So
// 4.0 passes although its minor is below 3, and 2.9 fails although its minor is above 3; comparing
// the two numbers separately would get both wrong.
TEST(GlLoaderTest, VersionRule) {
    const struct {
        int major;
        int minor;
        int result;
    } cases[] = {
        {3, 3, 1}, {3, 4, 1}, {4, 0, 1}, {4, 6, 1}, {3, 2, 0}, {2, 9, 0},
    };
    for (const auto& c : cases) {
        // Each round ends its capture before the next begins, since googletest allows one stderr
        // capturer at a time.
        testing::internal::CaptureStderr();
        EXPECT_EQ(c.result, glCheckVersion(c.major, c.minor)) << c.major << "." << c.minor;
        const std::string err = testing::internal::GetCapturedStderr();
        if (c.result) {
            EXPECT_EQ("", err);
        } else {
            EXPECT_EQ(
                "Error: OpenGL version 3.3 not supported.\n"
                "       Your version is " +
                    std::to_string(c.major) + "." + std::to_string(c.minor) +
                    ".\n"
                    "       Try updating your graphics driver.\n",
                err);
        }
    }
}

TEST(GlLoaderTest, ExtensionFlagsNeedTheExactName) {
    // no context has been loaded in this process
    ASSERT_FALSE(glExt_EXT_texture_filter_anisotropic.load());
    ASSERT_FALSE(glExt_ARB_debug_output.load());
    // A null name must be tolerated. The three names after it are two that extend a known name and
    // one that cuts it short, so a prefix match in either direction would set a flag and fail.
    glNoteExtension(nullptr);
    glNoteExtension("GL_EXT_texture_filter_anisotropic2");
    glNoteExtension("GL_ARB_debug_output_x");
    glNoteExtension("GL_EXT_texture_filter");
    EXPECT_FALSE(glExt_EXT_texture_filter_anisotropic.load());
    EXPECT_FALSE(glExt_ARB_debug_output.load());
    // The names are noted one at a time to show that each sets its own flag and leaves the other
    // alone.
    glNoteExtension("GL_EXT_texture_filter_anisotropic");
    EXPECT_TRUE(glExt_EXT_texture_filter_anisotropic.load());
    EXPECT_FALSE(glExt_ARB_debug_output.load());
    glNoteExtension("GL_ARB_debug_output");
    EXPECT_TRUE(glExt_ARB_debug_output.load());
}
