/*
 * Runs the HTTP byte source against a local server whose mode can be switched to misbehave in a
 * chosen way. Each test reads a file of 2000 media bytes followed by a version-3 trailer, directly
 * or through the frame tool. Failures come back as -1, as the HTTP status, or as the curl error
 * code, and the tests fix which one applies.
 */
#include <gtest/gtest.h>

#include <curl/curl.h>

#include "LocalHttpServer.h"
#include "TrailerBuilder.h"
#include "extra_info/http_source.h"
#include "extra_info/io_tool.h"

namespace {

using extra_info::HttpSource;
using vel_testing::Bytes;
using vel_testing::LocalHttpServer;
using Mode = vel_testing::LocalHttpServer::Mode;

class HttpSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        trailer_ = vel_testing::V3Trailer(
            {{1, 1, vel_testing::PatternBytes(40, 5)}, {3, 0, vel_testing::PatternBytes(64, 6)}});
        file_ = vel_testing::Concat(vel_testing::PatternBytes(2000, 4), trailer_);
        server_.Serve("/clip.velv", file_);
    }

    // Expected bytes for a read. There is no bounds check, so offset + length must stay within the
    // served file.
    Bytes Slice(int64_t offset, int32_t length) const {
        return Bytes(file_.begin() + offset, file_.begin() + offset + length);
    }

    LocalHttpServer server_;
    Bytes trailer_;
    Bytes file_;
};

TEST_F(HttpSourceTest, RangedReadsAskForTheInclusiveRange) {
    HttpSource source(server_.Url("/clip.velv"));
    uint64_t size = 0;
    ASSERT_EQ(0, source.Open(&size));
    EXPECT_EQ(file_.size(), size);

    Bytes buffer(72);
    ASSERT_EQ(0, source.Read(buffer.data(), 72, 1000));
    EXPECT_EQ(Slice(1000, 72), buffer);
    ASSERT_FALSE(server_.RangeHeaders().empty());
    // The end of an HTTP range is inclusive: 72 bytes from 1000 end at 1000 + 72 - 1 = 1071. The
    // last header is taken because earlier requests may have been recorded too.
    EXPECT_EQ("bytes=1000-1071", server_.RangeHeaders().back());

    EXPECT_EQ(0, source.Read(buffer.data(), 0, 5));  // nothing to ask for
    EXPECT_EQ(-1, source.Read(buffer.data(), 4, -1));
    // The source is read-only, so both changing calls are refused.
    EXPECT_EQ(-1, source.Write(buffer.data(), 4, 0));
    EXPECT_EQ(-1, source.Truncate(10));
    // A range past the end is refused by the server.
    EXPECT_EQ(416, source.Read(buffer.data(), 10, static_cast<int64_t>(file_.size())));
}

TEST_F(HttpSourceTest, FrameAccessOverHttp) {
    HttpSource source(server_.Url("/clip.velv"));
    extra_info::IOTool tool(&source);
    ASSERT_EQ(0, tool.SetupReader());
    EXPECT_EQ(3, tool.GetVersion());
    // The base offset is where the trailer starts, which equals the length of the media bytes.
    EXPECT_EQ(2000, tool.GetBaseOffset());
    extra_info::FrameInfo info;
    ASSERT_EQ(0, tool.ReadFrameInfo(3, info));
    Bytes gyro(64);
    ASSERT_EQ(0, tool.ReadFrame(3, gyro.data(), 64, 0));
    EXPECT_EQ(vel_testing::PatternBytes(64, 6), gyro);
}

TEST_F(HttpSourceTest, ServerThatIgnoresTheRange) {
    server_.SetMode(Mode::kIgnoreRange);
    HttpSource source(server_.Url("/clip.velv"));
    Bytes buffer(72);
    // The whole body starts at offset 0, so only a read from there is right.
    ASSERT_EQ(0, source.Read(buffer.data(), 72, 0));
    EXPECT_EQ(Slice(0, 72), buffer);
    // Here the body's first 72 bytes would be the wrong ones, so the read must fail instead of
    // returning them.
    EXPECT_EQ(-1, source.Read(buffer.data(), 72, 1000));
    extra_info::IOTool tool(&source);
    // Setup needs the tail at the end of the file, which this server cannot deliver by range. The
    // version stays 0, so no index is left behind.
    EXPECT_NE(0, tool.SetupReader());
    EXPECT_EQ(0, tool.GetVersion());
}

TEST_F(HttpSourceTest, NotFound) {
    server_.SetMode(Mode::kNotFound);
    HttpSource source(server_.Url("/clip.velv"));
    uint64_t size = 0;
    Bytes buffer(16);
    EXPECT_EQ(404, source.Open(&size));
    EXPECT_EQ(404, source.Read(buffer.data(), 16, 0));
    EXPECT_EQ(404, HttpSource(server_.Url("/other.velv")).Read(buffer.data(), 16, 0));
}

TEST_F(HttpSourceTest, NoContentLength) {
    server_.SetMode(Mode::kNoContentLength);
    HttpSource source(server_.Url("/clip.velv"));
    uint64_t size = 1234;
    EXPECT_EQ(-1, source.Open(&size));  // no length, no trailer position
    Bytes buffer(72);
    // A ranged read does not depend on the size, so it still works after the failed open.
    ASSERT_EQ(0, source.Read(buffer.data(), 72, 1000));
    EXPECT_EQ(Slice(1000, 72), buffer);
}

TEST_F(HttpSourceTest, StalledTransferTimesOut) {
    server_.SetMode(Mode::kStall);
    HttpSource::Timeouts timeouts;
    // One second without progress is enough to give up, which also keeps the test short.
    timeouts.stall_s = 1;
    HttpSource source(server_.Url("/clip.velv"), timeouts);
    Bytes buffer(72);
    EXPECT_EQ(CURLE_OPERATION_TIMEDOUT, source.Read(buffer.data(), 72, 1000));
}

TEST(HttpSourceLimitsTest, RefusesOtherSchemesAndReportsConnectFailures) {
    Bytes buffer(8);
    uint64_t size = 0;
    // The scheme is refused before any transfer, even though libcurl itself can support file and
    // ftp.
    EXPECT_EQ(CURLE_UNSUPPORTED_PROTOCOL, HttpSource("file:///etc/hostname").Read(buffer.data(), 8, 0));
    EXPECT_EQ(CURLE_UNSUPPORTED_PROTOCOL, HttpSource("ftp://127.0.0.1/x").Open(&size));
    int port = 0;
    {
        // The server lives just long enough to obtain a port. Once the block ends nobody listens
        // there, so the connection is refused.
        LocalHttpServer closed;
        port = closed.port();
    }
    HttpSource gone("http://127.0.0.1:" + std::to_string(port) + "/clip.velv");
    EXPECT_EQ(CURLE_COULDNT_CONNECT, gone.Open(&size));
}

}  // namespace
