// The settings dialog's command line as the media source builds it from a clip's state.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dialog_process.h"

namespace velmedia {
namespace {

TEST(SettingsDialogArguments, TurnCaseModelAndFlagsIntoTheDialogsWords) {
    struct Case {
        int32_t mediaCase;
        uint8_t stabilizationOn;
        bool available;
        bool video;
        int32_t model;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {0, 1, true, true, 1, {"normal", "1", "1", "/clips/a b.mp4", "mica", "1"}},
        {1, 0, true, true, 2, {"water_proof", "1", "0", "/clips/a b.mp4", "wisp", "1"}},
        {2, 1, true, false, 3, {"dive_air", "1", "1", "/clips/a b.mp4", "arc", "0"}},
        {3, 1, true, true, 4, {"dive_water", "1", "1", "/clips/a b.mp4", "micas", "1"}},
        // A case the dialog has no word for, and the 4K camera's code, which it has no word for.
        {7, 1, true, true, 0, {"", "1", "1", "/clips/a b.mp4", "arcx", "1"}},
        {-1, 1, true, true, 5, {"", "1", "1", "/clips/a b.mp4", "arcx", "1"}},
        {0, 1, true, true, 9, {"normal", "1", "1", "/clips/a b.mp4", "arcx", "1"}},
        // No stabiliser for the file while the clip asks for stabilisation.
        {0, 1, false, true, 3, {"normal", "0", "1", "/clips/a b.mp4", "arc", "1"}},
    };
    for (const Case& c : cases) {
        MediaOptions options;
        options.mediaCase = c.mediaCase;
        options.stabilizationOn = c.stabilizationOn;
        SourceInfo info;
        info.stabilizationAvailable = c.available;
        info.isVideo = c.video;
        info.cameraModel = c.model;
        EXPECT_EQ(SettingsDialogArguments(info, options, "/clips/a b.mp4"), c.expected)
            << "case " << c.mediaCase << " model " << c.model;
    }
}

}  // namespace
}  // namespace velmedia
