/*
 * Checks how the CUDA reader and the CUDA loader behave when the driver or run-time library is
 * absent, incomplete or present. The library cases run a probe program as a child, because each
 * user loads its tables once per process and the library path has to be in place when a process
 * starts. The tests read the probe's printed results and log messages from one merged text. The
 * fixture tests run in this process on a GL context, count on a machine without a driver, and show
 * what is left to use without CUDA.
 */
#include <gtest/gtest.h>

#include "GlTestSupport.h"
#include "LoaderTestSupport.h"
#include "LogCapture.h"
#include "Media/TextureFramePool.h"
#include "Media/TextureLoader/CudaNV12TextureLoader.h"
#include "Media/TextureLoader/Nv12TextureLoader.h"
#include "Media/TextureLoader/RgbTextureLoader.h"
#include "Media/TextureLoader/Yuv420pTextureLoader.h"
#include "Media/TextureReader/CudaTextureReader.h"
#include "Media/TextureReader/OryolTextureReader.h"
#include "Media/TextureReader/UnavailableTextureReader.h"
#include "RunProcess.h"
#include "TestMedia.h"

namespace {

using vel_testing::CaptureAll;
using vel_testing::Count;

// The probe's output (both streams) with the given folders first on its library path.
std::string RunProbe(const std::string& libraryPath, const std::string& mode) {
    // The path goes into the child's environment because the dynamic linker reads it at program
    // start; changing it in the running test would come too late.
    vel_testing::ProcessOptions options;
    options.environment = {"LD_LIBRARY_PATH=" + libraryPath};
    options.errorsIntoOutput = true;
    const vel_testing::ProcessResult probe = vel_testing::RunProcess({CUDA_LOAD_PROBE, mode}, options);
    // A failed exit is recorded without stopping, so the caller still gets the text and its own
    // checks can show more.
    EXPECT_EQ(probe.exitCode, 0) << probe.out;
    return probe.out;
}

TEST(CudaLoadingTest, RunTimeWithoutDriverLeavesCudaUnavailableToBothUsers) {
    const std::string said = RunProbe(CUDA_STUBS_RUNTIME_ONLY, "users");
    // One message and one pair of results per user, although each loaded twice.
    EXPECT_EQ(Count(said, "Cannot load libcuda.so.1\n"), 2) << said;
    EXPECT_EQ(Count(said, "load cuda result: -1"), 2) << said;
    EXPECT_EQ(Count(said, "load cuda runtime result: 0"), 2) << said;
    // Two users times two tables makes 4. The probe asks each user to load twice, so a retry, even
    // of the failed driver, would raise the count.
    EXPECT_EQ(Count(said, "load cuda"), 4) << said;
    EXPECT_NE(said.find("reader available 0"), std::string::npos) << said;
    EXPECT_NE(said.find("loader available 0"), std::string::npos) << said;
    // The run time did load here, so the zeros above show that availability takes both tables and
    // not just one.
    EXPECT_NE(said.find("reader driver 0 runtime 1"), std::string::npos) << said;
}

TEST(CudaLoadingTest, BothTablesMakeCudaAvailable) {
    const std::string said = RunProbe(std::string(CUDA_STUBS_COMPLETE) + ":" + CUDA_STUBS_RUNTIME_ONLY, "users");
    // A missing entry point is reported with the same words as a missing library, so this rules
    // out both.
    EXPECT_EQ(Count(said, "Cannot load"), 0) << said;
    EXPECT_EQ(Count(said, "load cuda result: 0"), 2) << said;
    EXPECT_EQ(Count(said, "load cuda runtime result: 0"), 2) << said;
    EXPECT_NE(said.find("reader available 1"), std::string::npos) << said;
    EXPECT_NE(said.find("loader available 1"), std::string::npos) << said;
}

TEST(CudaLoadingTest, MissingEntryPointIsNamedAndNothingAfterItResolves) {
    const std::string said = RunProbe(CUDA_STUBS_NO_SET_LIMIT, "resolve");
    EXPECT_NE(said.find("Cannot load cuCtxSetLimit\n"), std::string::npos) << said;
    EXPECT_NE(said.find("result -1"), std::string::npos) << said;
    // The stub still has entries after the missing one, such as cuCtxPushCurrent_v2. Exactly 6
    // therefore shows that resolving stops at the gap instead of skipping it.
    EXPECT_EQ(Count(said, "resolved "), 6) << said;
    // The line break after cuDeviceGet keeps it from matching the longer cuDeviceGetCount and
    // cuDeviceGetName.
    for (const char* before : {"cuInit", "cuDeviceGetCount", "cuDeviceGet\n", "cuDeviceGetName",
                               "cuDeviceComputeCapability", "cuCtxCreate_v2"}) {
        EXPECT_NE(said.find(std::string("resolved ") + before), std::string::npos) << before;
    }
    // A table filled only in part is not handed out: the caller's slot stays null.
    EXPECT_NE(said.find("load -1 slot empty"), std::string::npos) << said;
}

class CudaWithoutDriverTest : public vel_testing::GlTest {};

TEST_F(CudaWithoutDriverTest, CudaReaderRefusesEvenWithAContextAndTheEngineReaderIsLeft) {
    // No NVIDIA driver on this machine: whatever the context, CUDA is unavailable.
    std::string said = CaptureAll([&] {
        kelrender::CudaTextureReader cuda;
        // The context is a made-up non-null address, so Init has to refuse before anything uses
        // it.
        EXPECT_EQ(cuda.Init(ctx, reinterpret_cast<CUcontext>(0x1234), 64, 32), -1);
    });
    // The messages come once per process, so this must be the reader's first load in it.
    EXPECT_EQ(Count(said, "Cannot load libcuda.so.1"), 1) << said;
    EXPECT_EQ(Count(said, "load cuda result: -1"), 1) << said;
    // The value is left open, since a CUDA run time can be installed on a machine that has no
    // driver.
    EXPECT_EQ(Count(said, "load cuda runtime result: "), 1) << said;
    EXPECT_EQ(CaptureAll([] { kelrender::CudaTextureReader::LoadCudaOnce(); }), "");

    kelrender::PixelBufferTextureReader pixelBuffer;
    kelrender::AndroidTextureReader android;
    EXPECT_NE(pixelBuffer.Init(ctx, 64, 32), 0);
    EXPECT_NE(android.Init(ctx, 64, 32), 0);
    kelrender::OryolTextureReader engine;
    engine.Init(ctx, 64, 32);
    EXPECT_TRUE(engine.ReadFrame(std::make_shared<vel::MediaSample>(std::shared_ptr<AVFrame>())));
}

TEST_F(CudaWithoutDriverTest, CudaFramesFindNoLoaderAndThePoolSaysSo) {
    kelrender::TextureFramePool::Loaders loaders;
    const std::string made = CaptureAll([&] {
        loaders = {std::make_shared<kelrender::CudaNV12TextureLoader>(ctx),
                   std::make_shared<kelrender::Nv12TextureLoader>(ctx),
                   std::make_shared<kelrender::Yuv420pTextureLoader>(ctx),
                   std::make_shared<kelrender::RgbTextureLoader>(ctx)};
    });
    // The loader keeps its own once-only load, so its message appears even after the reader has
    // logged the same one.
    EXPECT_EQ(Count(made, "Cannot load libcuda.so.1"), 1) << made;

    // The frame has a format and a size but no data, which is enough as long as it is turned down
    // by its format.
    std::shared_ptr<AVFrame> cudaFrame(av_frame_alloc(), [](AVFrame* f) { av_frame_free(&f); });
    cudaFrame->format = AV_PIX_FMT_CUDA;
    cudaFrame->width = 64;
    cudaFrame->height = 32;
    auto sample = vel_testing::SampleOf(cudaFrame);
    EXPECT_FALSE(loaders[0]->CanLoad(sample));
    EXPECT_EQ(loaders[0]->CreateTextureFrame(sample), nullptr);

    kelrender::TextureFramePool pool(2, loaders);
    const std::string logged = CaptureAll([&] { pool.ResetPool({sample}); });
    EXPECT_EQ(Count(logged, "Unsupported format " + std::to_string(int(AV_PIX_FMT_CUDA))), 2) << logged;
    // The slot still has an entry for the sample; only its frame is empty, so users must test the
    // frame before drawing.
    EXPECT_FALSE(pool.GetCurrentSlot()[0].frame);
}

}  // namespace
