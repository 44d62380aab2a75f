/*
 * Checks the names of the four kinds and the fallback for the values around them.
 */
#include "editor2/utils/PreviewerNotifyType.h"

#include <gtest/gtest.h>

#include <sstream>

namespace vel {
namespace {

TEST(PreviewerNotifyTypeTest, PrintsKindNames) {
    // 0 and 5 lie just outside the valid range of 1 to 4.
    const struct {
        int value;
        const char* name;
    } cases[] = {{0, "Unknown"}, {1, "PREPARE"}, {2, "COMPLETE"}, {3, "SEEK"},
                 {4, "FAIL"},    {5, "Unknown"}, {-1, "Unknown"}};
    for (const auto& c : cases) {
        std::ostringstream os;
        // The bar is chained onto the returned stream, so its place after the name shows that the
        // same stream came back.
        PrintPreviewerNotifyType(os, static_cast<PreviewerNotifyType>(c.value)) << '|';
        EXPECT_EQ(os.str(), std::string(c.name) + "|");
        EXPECT_EQ(PreviewerNotifyTypeToString(static_cast<PreviewerNotifyType>(c.value)), c.name);
    }
}

}  // namespace
}  // namespace vel
