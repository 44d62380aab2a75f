/*
 * Checks that a bitstream filter context takes over the stream's codec parameters and time base,
 * and that an unknown filter name gives an empty result.
 */
#include <gtest/gtest.h>

#include "av_toolbox/filter_util.h"

namespace {

TEST(FilterUtilTest, ContextTakesTheStreamsParametersAndTimeBase) {
    AVFormatContext* fc = avformat_alloc_context();
    // The stream belongs to fc and is freed with it at the end.
    AVStream* st = avformat_new_stream(fc, nullptr);
    st->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
    st->codecpar->codec_id = AV_CODEC_ID_H264;
    st->codecpar->width = 64;
    st->time_base = AVRational{1, 15360};

    EXPECT_FALSE(vel::NewAVBSFContext("no_such_filter", st));
    auto ctx = vel::NewAVBSFContext("h264_mp4toannexb", st);
    ASSERT_TRUE(ctx);
    EXPECT_EQ(ctx->par_in->codec_id, AV_CODEC_ID_H264);
    EXPECT_EQ(ctx->par_in->width, 64);
    EXPECT_EQ(ctx->time_base_in.den, 15360);
    avformat_free_context(fc);
}

}  // namespace
