/*
 * Checks the codec context factories by what they return and by what they log. A lookup that fails
 * must give an empty pointer and name the missing codec on stderr. The NVIDIA cases inspect
 * contexts without opening them, so they need an FFmpeg build with those codecs rather than a
 * graphics card. The last test drives the pixel format callback directly, once without a frames
 * context and once with one.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "av_toolbox/codec_util.h"
#include "av_toolbox/ffmpeg_util.h"

namespace {

using testing::HasSubstr;

TEST(CodecUtilTest, FindBasedFactories) {
    vel::InitFFmpeg();
    auto dec = vel::NewAVDecodeContextFromID(AV_CODEC_ID_H264);
    ASSERT_TRUE(dec);
    EXPECT_EQ(dec->codec_id, AV_CODEC_ID_H264);
    EXPECT_TRUE(vel::NewAVEncodeContextFromID(AV_CODEC_ID_AAC));
    EXPECT_TRUE(vel::NewAVEncodeContextFromName("aac"));
    EXPECT_TRUE(vel::NewAVCodecContext(avcodec_find_decoder(AV_CODEC_ID_AAC)));
    EXPECT_TRUE(vel::NewAVCodecParameters());

    testing::internal::CaptureStderr();
    EXPECT_FALSE(vel::NewAVDecodeContextFromID(-5));
    EXPECT_FALSE(vel::NewAVDecodeContextFromName("no_such_decoder", nullptr));
    EXPECT_FALSE(vel::NewAVEncodeContextFromID(AV_CODEC_ID_NONE));
    EXPECT_FALSE(vel::NewAVEncodeContextFromName("no_such_encoder"));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_THAT(err, HasSubstr("unable to find decoder ID:-5"));
    EXPECT_THAT(err, HasSubstr("unable to find decoder:no_such_decoder"));
    // AV_CODEC_ID_NONE is 0, hence the 0 in the expected text.
    EXPECT_THAT(err, HasSubstr("unable to find encoder, ID:0"));
    EXPECT_THAT(err, HasSubstr("unable to find encoder name:no_such_encoder"));
}

TEST(CodecUtilTest, NvidiaFactoriesOnlyForH264AndHevc) {
    EXPECT_FALSE(vel::NewCuvidDecodeContext(AV_CODEC_ID_MPEG4, true, nullptr));
    EXPECT_FALSE(vel::NewNvencEncodeContext(AV_CODEC_ID_MPEG4));
    auto nvenc = vel::NewNvencEncodeContext(AV_CODEC_ID_HEVC);
    ASSERT_TRUE(nvenc);
    EXPECT_STREQ(nvenc->codec->name, "hevc_nvenc");

    auto copying = vel::NewCuvidDecodeContext(AV_CODEC_ID_H264, true, nullptr);
    ASSERT_TRUE(copying);
    EXPECT_STREQ(copying->codec->name, "h264_cuvid");
    EXPECT_EQ(copying->pix_fmt, AV_PIX_FMT_NV12);
    const AVPixelFormat offered[] = {AV_PIX_FMT_CUDA, AV_PIX_FMT_YUV420P, AV_PIX_FMT_NONE};
    // NV12 is not among the offered formats, so this shows that the callback gives a fixed answer
    // instead of choosing from the list.
    EXPECT_EQ(copying->get_format(copying.get(), offered), AV_PIX_FMT_NV12);
    auto* record = static_cast<vel::CuvidOpaque*>(copying->opaque);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->hw_frames_ref, nullptr);

    // The address of a plain int is enough, as the test only compares the pointer kept in the
    // record.
    int cudaContext = 0;
    auto gpu = vel::NewCuvidDecodeContext(AV_CODEC_ID_HEVC, false, &cudaContext);
    ASSERT_TRUE(gpu);
    EXPECT_EQ(gpu->pix_fmt, AV_PIX_FMT_CUDA);
    EXPECT_EQ(gpu->sw_pix_fmt, AV_PIX_FMT_NV12);
    EXPECT_EQ(static_cast<vel::CuvidOpaque*>(gpu->opaque)->cuda_context, &cudaContext);
}

TEST(CodecUtilTest, CudaNegotiationWithoutADeviceFailsAndReusesAMadeFramesContext) {
    vel::InitFFmpeg();
    auto ctx = vel::NewCuvidDecodeContext(AV_CODEC_ID_H264, false, nullptr);
    ASSERT_TRUE(ctx);
    // No CUDA driver on this machine: the negotiation reports it and offers no format.
    testing::internal::CaptureStderr();
    EXPECT_EQ(vel::CuvidUseCudaPixelFormat(ctx.get(), nullptr), AV_PIX_FMT_NONE);
    EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("av_hwdevice_ctx_create failed:"));

    // Once the record holds a frames context no further device is made.
    auto* record = static_cast<vel::CuvidOpaque*>(ctx->opaque);
    // The content of this buffer does not matter to the test; what counts is that the reference is
    // no longer null.
    record->hw_frames_ref = av_buffer_alloc(16);
    EXPECT_EQ(vel::CuvidUseCudaPixelFormat(ctx.get(), nullptr), AV_PIX_FMT_CUDA);
    // On this path the callback answers CUDA without attaching the frames context to the codec
    // context.
    EXPECT_EQ(ctx->hw_frames_ctx, nullptr);
    // The context's deleter releases the record and its reference.
}

}  // namespace
