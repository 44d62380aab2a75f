/*
 * Checks the error factories, their printed form and the storage behind FFmpeg's texts. Expected
 * texts are fetched from av_strerror at run time, so the tests do not depend on FFmpeg's wording.
 * The remaining cases cover the per-thread text buffer and the single shared discontinuity error.
 */
#include "editor2/utils/Error.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <thread>

extern "C" {
#include <libavutil/error.h>
}

namespace vel {
namespace {

std::string Text(const Error& error) {
    std::ostringstream os;
    os << error;
    return os.str();
}

TEST(ErrorTest, FactoriesFillTheRecord) {
    static const char kDomain[] = VEL_MEDIA_ERROR_DOMAIN("Test");
    auto plain = NewError(-7, kDomain);
    EXPECT_EQ(plain->code, -7);
    // Compares addresses, which holds because Error stores the pointer it was given; a domain must
    // therefore outlive the errors that use it.
    EXPECT_EQ(plain->domain, kDomain);  // the constant itself, not a copy
    EXPECT_TRUE(plain->desc.empty());
    EXPECT_EQ(Text(*plain), "domain:com.velmora.media.Test, code:-7, desc:");

    auto described = NewError(12, kDomain, "bad input");
    EXPECT_EQ(Text(*described), "domain:com.velmora.media.Test, code:12, desc:bad input");
}

TEST(ErrorTest, FFmpegErrorsCarryFFmpegsText) {
    char expected[128];
    ASSERT_EQ(av_strerror(AVERROR_EOF, expected, sizeof(expected)), 0);

    auto withContext = NewAVError(AVERROR_EOF, "read packet");
    EXPECT_EQ(withContext->code, AVERROR_EOF);
    EXPECT_EQ(withContext->domain, kFFmpegErrorDomain);
    EXPECT_STREQ(kFFmpegErrorDomain, "com.velmora.ffmpeg");
    EXPECT_EQ(withContext->desc, std::string(expected) + "(read packet)");

    // With an empty context, no parentheses are added.
    EXPECT_EQ(NewAVError(AVERROR_EOF, "")->desc, expected);

    // A code that av_strerror does not know.
    const int unknown = -0x7ff0ffff;
    char scratch[128];
    // Guards the test's own premise: if FFmpeg had a text for this code, the checks below would
    // not exercise the fallback.
    ASSERT_NE(av_strerror(unknown, scratch, sizeof(scratch)), 0);
    EXPECT_STREQ(AVErrorStr(unknown), "AVErrorStr: unknown error");
    EXPECT_EQ(NewAVError(unknown, "open")->desc, "AVErrorStr: unknown error(open)");
    EXPECT_EQ(Text(*NewAVError(AVERROR_EOF, "x")),
              "domain:com.velmora.ffmpeg, code:" + std::to_string(AVERROR_EOF) + ", desc:" + expected + "(x)");
}

TEST(ErrorTest, ErrorTextBufferIsPerThread) {
    // Points into this thread's buffer, so it would show the other thread's text if the buffer
    // were shared.
    const char* mine = AVErrorStr(AVERROR(EINVAL));
    std::string theirs;
    // Stored as a string because the other thread's buffer ends with that thread.
    std::thread([&] { theirs = AVErrorStr(AVERROR_EOF); }).join();
    EXPECT_NE(std::string(mine), theirs);
    EXPECT_EQ(std::string(mine), AVErrorStr(AVERROR(EINVAL)));
}

TEST(ErrorTest, DiscontinuousPacketErrorIsOneSharedObject) {
    std::shared_ptr<Error> first = kDiscontinuousPacketError;
    std::shared_ptr<Error> second = kDiscontinuousPacketError;
    // Copying the pointer does not copy the record, so this error can be recognised by address,
    // and a change through one pointer would show through all of them.
    EXPECT_EQ(first.get(), second.get());
    EXPECT_EQ(first->code, -1);
    EXPECT_EQ(first->domain, kMediaAssetReaderOutputErrorDomain);
    EXPECT_EQ(first->desc, "received discontinuous packet, maybe asset seeked");
    std::shared_ptr<Error> success;
    EXPECT_FALSE(success);
}

}  // namespace
}  // namespace vel
