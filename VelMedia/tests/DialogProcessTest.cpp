// One run of a program, with and without process descriptors.
#include <sys/wait.h>

#include <cerrno>

#include <gtest/gtest.h>

#include "dialog_process.h"

namespace velmedia {
namespace {

// True when this process has no child left, running or waiting to be reaped.
bool NoChildLeft() {
    int status = 0;
    return waitpid(-1, &status, WNOHANG) < 0 && errno == ECHILD;
}

TEST(DialogProcess, EndsAndReapsAProgramStillRunningWhenDestroyed) {
    for (const bool useDescriptor : {true, false}) {
        SCOPED_TRACE(useDescriptor);
        ASSERT_TRUE(NoChildLeft());
        {
            DialogProcess process(useDescriptor);
            ASSERT_TRUE(process.Start("/bin/sleep", {"600"}));
            EXPECT_FALSE(process.WaitForFinished(20));
            EXPECT_TRUE(process.Running());
        }
        EXPECT_TRUE(NoChildLeft());
    }
}

TEST(DialogProcess, WaitsForAProgramThatEnds) {
    for (const bool useDescriptor : {true, false}) {
        SCOPED_TRACE(useDescriptor);
        DialogProcess process(useDescriptor);
        ASSERT_TRUE(process.Start("/bin/true", {}));
        EXPECT_TRUE(process.WaitForFinished(30000));
        EXPECT_FALSE(process.Running());
        EXPECT_TRUE(NoChildLeft());
    }
}

}  // namespace
}  // namespace velmedia
