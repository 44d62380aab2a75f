/*
 * Runs the context probe as a child process and reads the order of events from its output. The
 * probe's own milestones, the log messages and the stub driver's "stub <call>" lines all land in
 * one text, so the tests compare positions in it to tell which call came before which. The loader
 * path decides whether the stub driver is found, and the stub mode which of its calls fails.
 */
#include <gtest/gtest.h>
#include <dlfcn.h>

#include <string>

#include "LogCapture.h"
#include "RunProcess.h"
#include "TestMedia.h"

namespace {

using vel_testing::CountOf;

// The probe's standard streams, with `libraryPath` first on its loader path and the stub driver
// told how to behave.
std::string runProbe(const std::string& libraryPath, const std::string& stubMode = "") {
    // The loader reads LD_LIBRARY_PATH only when a process starts, so each choice of libraries
    // needs a new child.
    vel_testing::ProcessOptions options;
    options.environment = {"LD_LIBRARY_PATH=" + libraryPath, "STUDIO_CUDA_STUB=" + stubMode};
    options.errorsIntoOutput = true;
    const vel_testing::ProcessResult probe = vel_testing::RunProcess({CUDA_CONTEXT_PROBE}, options);
    EXPECT_EQ(probe.exitCode, 0) << probe.out;
    return probe.out;
}

// Two folders joined with a colon, as the loader path expects.
const std::string kStubs = std::string(CUDA_STUB_CONTEXT_DRIVER) + ":" + CUDA_STUB_RUNTIME;

TEST(CudaContextTest, WithoutADriverThereIsNoContextAndOneMessage) {
    const std::string said = runProbe("");
    EXPECT_EQ(CountOf(said, "Cannot load libcuda.so.1\n"), 1u) << said;
    EXPECT_EQ(CountOf(said, "load cuda result: -1\n"), 1u) << said;
    // The run time answers as installed on this machine.
    void* runtime = dlopen("libcudart.so.13", RTLD_NOW | RTLD_LOCAL);
    // Loaded the same way in this process, so the expected result follows the machine: "0" with
    // the run time installed, "-1" without.
    const std::string runtimeResult = runtime ? "0" : "-1";
    if (runtime) dlclose(runtime);
    EXPECT_EQ(CountOf(said, "load cuda runtime result: " + runtimeResult + "\n"), 1u) << said;
    EXPECT_LT(said.find("load cuda result: "), said.find("load cuda runtime result: ")) << said;
    EXPECT_NE(said.find("context null\n"), std::string::npos) << said;
    EXPECT_EQ(CountOf(said, " E "), 0u) << said;
}

TEST(CudaContextTest, AFailingDriverCallIsLoggedAndLeavesNoContext) {
    struct Row {
        const char* mode;
        const char* message;
        const char* lastCall;
    };
    for (const Row& row : {Row{"init-fails", "Could not initialize the CUDA driver API", "stub cuInit\n"},
                           Row{"device-fails", "Could not get the device number", "stub cuDeviceGet\n"}}) {
        const std::string said = runProbe(kStubs, row.mode);
        EXPECT_EQ(CountOf(said, "load cuda result: 0\n"), 1u) << said;
        EXPECT_EQ(CountOf(said, "load cuda runtime result: 0\n"), 1u) << said;
        EXPECT_EQ(CountOf(said, row.message), 1u) << said;
        EXPECT_NE(said.find(" E "), std::string::npos) << said;
        EXPECT_NE(said.find("context null\n"), std::string::npos) << said;
        EXPECT_EQ(CountOf(said, "cuCtxCreate_v2"), 0u) << said;
        // A missing call fails here too, since find() then gives npos, the largest value.
        EXPECT_LT(said.find(row.lastCall), said.find("context null")) << said;
        // Destroying the object without a context calls nothing.
        EXPECT_EQ(said.find("stub ", said.find("destroying")), std::string::npos) << said;
    }
}

// Creating a context also makes it current: the stub pushes it on the thread's stack. The pop
// right after has to take it off again, or code on this thread would run in it unasked.
TEST(CudaContextTest, ANewContextIsNotLeftCurrentAndIsDestroyedWithTheObject) {
    const std::string said = runProbe(kStubs);
    EXPECT_EQ(CountOf(said, " E "), 0u) << said;
    const size_t create = said.find("stub cuCtxCreate_v2\n");
    const size_t pop = said.find("stub cuCtxPopCurrent_v2\n");
    ASSERT_NE(create, std::string::npos) << said;
    EXPECT_LT(create, pop) << said;
    // The two lines can be matched as one piece because the stub's cuCtxGetCurrent prints nothing
    // between them.
    EXPECT_NE(said.find("context made\ncurrent none\n"), std::string::npos) << said;
    const size_t destroying = said.find("destroying\n");
    const size_t destroy = said.find("stub cuCtxDestroy_v2\n");
    EXPECT_LT(destroying, destroy) << said;
    EXPECT_LT(destroy, said.find("destroyed\n")) << said;
    // The stub frees the context in this call, so a second one would free it twice.
    EXPECT_EQ(CountOf(said, "stub cuCtxDestroy_v2"), 1u) << said;
}

}  // namespace
