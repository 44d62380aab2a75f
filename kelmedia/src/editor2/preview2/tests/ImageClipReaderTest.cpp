#include <gtest/gtest.h>

#include <httplib.h>

#include <exiv2/exiv2.hpp>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "LocalHttpServer.h"
#include "LogCapture.h"
#include "ReaderFixtures.h"
#include "TempDir.h"
#include "av_toolbox/frame_util.h"
#include "editor2/preview2/ImageClip.h"
#include "editor2/preview2/ImageClipReader.h"
#include "editor2/preview2/PreviewError.h"
#include "knife/Job.h"

namespace {

using vel::ImageClip;
using vel::ImageClipReader;
using vel::MediaSample;
using vel_testing::CaptureLog;
using vel_testing::TestMedia;
using vel_testing::TestMediaPath;

std::vector<uint8_t> StillBytes() { return vel_testing::ReadFileBytes(TestMediaPath(TestMedia::kStillJpeg)); }

// A still placed on a track of its own.
struct PlacedStill {
    PlacedStill(const std::string& uri, int64_t durationMs, double fps, int64_t endCutscenes = 0)
        : clip(std::make_shared<ImageClip>(uri, durationMs, fps, endCutscenes)),
          track(vel_testing::MakeTrack(vel::TrackType::VIDEO, {clip})) {}
    std::shared_ptr<ImageClip> clip;
    std::shared_ptr<vel::RenderTrack> track;
};

// Media times of every sample to the end of the clip.
std::vector<int64_t> MediaTimes(ImageClipReader& reader) {
    std::vector<int64_t> times;
    for (;;) {
        std::shared_ptr<MediaSample> sample;
        EXPECT_EQ(reader.NextSample(&sample), nullptr);
        if (!sample) return times;
        times.push_back(sample->GetMeta()->mediaTimeMs);
    }
}

// The error of the first sample of a one-second still at the URI.
std::shared_ptr<vel::Error> FirstError(const std::string& uri, vel_testing::Logged* logged = nullptr) {
    PlacedStill still(uri, 1000, 10);
    std::shared_ptr<vel::Error> error;
    auto log = CaptureLog([&] {
        ImageClipReader reader(still.clip);
        std::shared_ptr<MediaSample> sample;
        error = reader.NextSample(&sample);
        if (!error) {
            EXPECT_TRUE(sample);
        }
    });
    if (logged) *logged = log;
    return error;
}

TEST(ImageClipReaderTest, SamplesFollowTheFrameRateUpToTheClipsOwnEnd) {
    const std::string path = TestMediaPath(TestMedia::kStillJpeg);
    {
        PlacedStill still(path, 1000, 30);
        ImageClipReader reader(still.clip);
        std::vector<int64_t> times;
        CaptureLog([&] { times = MediaTimes(reader); });
        ASSERT_EQ(times.size(), 30u);
        EXPECT_EQ(times[1], 33);
        EXPECT_EQ(times[2], 66);
        EXPECT_EQ(times.back(), 966);
        reader.Seek(500);
        std::shared_ptr<MediaSample> sample;
        ASSERT_EQ(reader.NextSample(&sample), nullptr);
        EXPECT_EQ(sample->GetMeta()->mediaTimeMs, 500);
        EXPECT_EQ(sample->GetMeta()->sourceTimeMs, 500);
        EXPECT_EQ(sample->GetMeta()->fileIndex, 0);
        EXPECT_EQ(sample->GetMeta()->fileCount, 1);
        EXPECT_EQ(sample->GetMeta()->trackName, still.track->GetName());
        reader.SeekToFirst();
        ASSERT_EQ(reader.NextSample(&sample), nullptr);
        EXPECT_EQ(sample->GetMeta()->mediaTimeMs, 0);
    }
    {
        // Two clips: the second starts at 1000 and ends its own part 500 ms early.
        auto first = std::make_shared<ImageClip>(path, 1000, 25, 0);
        auto second = std::make_shared<ImageClip>(path, 1000, 30, 500);
        auto track = vel_testing::MakeTrack(vel::TrackType::VIDEO, {first, second});
        ImageClipReader a(first);
        a.SeekToLast();
        std::vector<int64_t> times;
        CaptureLog([&] { times = MediaTimes(a); });
        EXPECT_EQ(times, std::vector<int64_t>{960});
        ImageClipReader b(second);
        CaptureLog([&] { times = MediaTimes(b); });
        ASSERT_EQ(times.size(), 15u);
        EXPECT_EQ(times.front(), 1000);
        EXPECT_EQ(times.back(), 1466);
        EXPECT_EQ(first->GetIndex(), 0);
    }
}

TEST(ImageClipReaderTest, SamplesShareTheDecodedPicture) {
    PlacedStill still(TestMediaPath(TestMedia::kStillJpeg), 1000, 10);
    ImageClipReader reader(still.clip);
    std::shared_ptr<MediaSample> a, b;
    CaptureLog([&] {
        ASSERT_EQ(reader.NextSample(&a), nullptr);
        ASSERT_EQ(reader.NextSample(&b), nullptr);
    });
    EXPECT_EQ(a->GetFrame()->format, AV_PIX_FMT_YUV420P);
    EXPECT_EQ(a->GetFrame()->width, 256);
    EXPECT_EQ(a->GetFrame()->height, 128);
    EXPECT_NE(a->GetFrame(), b->GetFrame());
    EXPECT_EQ(a->GetFrame()->data[0], b->GetFrame()->data[0]);
    EXPECT_NE(a->GetMeta(), b->GetMeta());

    // A frame handed over in memory is not decoded again.
    auto frame = vel::NewVideoAVFrame(64, 32, AV_PIX_FMT_RGB24, 32);
    auto fromFrame = std::make_shared<ImageClip>(frame, 500, 10, 0);
    auto track = vel_testing::MakeTrack(vel::TrackType::VIDEO, {fromFrame});
    ImageClipReader memory(fromFrame);
    std::shared_ptr<MediaSample> sample;
    ASSERT_EQ(memory.NextSample(&sample), nullptr);
    EXPECT_EQ(sample->GetFrame()->data[0], frame->data[0]);
}

TEST(ImageClipReaderTest, ExifOrientationBecomesTheRotation) {
    vel_testing::TempDir dir;
    struct Case {
        const char* name;
        int orientation;  // 0: no EXIF data (a PNG)
        double rotation;
    };
    const Case cases[] = {{"png", 0, 0},           {"upright", 1, 0},  {"turned", 6, 90},
                          {"upside down", 3, 180}, {"mirrored", 2, 0}, {"unknown", 9, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path;
        if (c.orientation == 0) {
            path = dir.File("still.png");
            int code = -1;
            vel_testing::RunProgram(
                {"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", TestMediaPath(TestMedia::kStillJpeg), path}, &code);
            ASSERT_EQ(code, 0);
        } else {
            path = dir.File("still" + std::to_string(c.orientation) + ".jpg");
            vel_testing::WriteFileBytes(path, StillBytes());
            auto image = Exiv2::ImageFactory::open(path);
            image->readMetadata();
            image->exifData()["Exif.Image.Orientation"] = static_cast<uint16_t>(c.orientation);
            image->writeMetadata();
        }
        PlacedStill still(path, 1000, 10);
        ImageClipReader reader(still.clip);
        std::shared_ptr<MediaSample> sample;
        CaptureLog([&] {
            ASSERT_EQ(reader.NextSample(&sample), nullptr);
            ASSERT_TRUE(sample);
            EXPECT_EQ(sample->GetMeta()->rotation, c.rotation);
            ASSERT_EQ(reader.NextSample(&sample), nullptr);
            EXPECT_EQ(sample->GetMeta()->rotation, c.rotation);
        });
    }
}

TEST(ImageClipReaderTest, LocalPathsAndFileUrls) {
    const std::string path = TestMediaPath(TestMedia::kStillJpeg);
    EXPECT_EQ(FirstError("file://" + path), nullptr);
    auto upper = FirstError("FILE://" + path);
    ASSERT_NE(upper, nullptr);
    EXPECT_EQ(upper->desc, "Failed open image: FILE://" + path);
    EXPECT_EQ(upper->code, -1);
    EXPECT_STREQ(upper->domain, vel::kPreviewErrorDomain);

    // A file whose name merely begins with "http" is a file.
    const std::string local = "httpstill.jpg";
    vel_testing::WriteFileBytes(local, StillBytes());
    EXPECT_EQ(FirstError(local), nullptr);
    std::filesystem::remove(local);

    vel_testing::TempDir dir;
    vel_testing::WriteFileBytes(dir.File("broken.jpg"), {'n', 'o', 'p', 'e'});
    auto broken = FirstError(dir.File("broken.jpg"));
    ASSERT_NE(broken, nullptr);
    EXPECT_EQ(broken->desc.rfind("Failed decoding image: " + dir.File("broken.jpg") + ". ", 0), 0u) << broken->desc;
}

TEST(ImageClipReaderTest, UrlsAreFetchedWithTheirRequestPath) {
    httplib::Server server;
    std::mutex mutex;
    std::vector<std::string> targets;
    const std::string body(reinterpret_cast<const char*>(StillBytes().data()), StillBytes().size());
    server.Get("/a.jpg", [&](const httplib::Request& request, httplib::Response& response) {
        std::lock_guard<std::mutex> lock(mutex);
        targets.push_back(request.target);
        response.set_content(body, "image/jpeg");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread thread([&] { server.listen_after_bind(); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!server.is_running() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    ASSERT_TRUE(server.is_running());
    const std::string base = "http://127.0.0.1:" + std::to_string(port);
    EXPECT_EQ(FirstError(base + "/a.jpg?x=1"), nullptr);
    EXPECT_EQ(FirstError("HTTP://127.0.0.1:" + std::to_string(port) + "/a.jpg"), nullptr);
    server.stop();
    thread.join();
    EXPECT_EQ(targets, (std::vector<std::string>{"/a.jpg?x=1", "/a.jpg"}));
}

TEST(ImageClipReaderTest, HttpFailuresKeepCredentialsOutOfErrorsAndLogs) {
    vel_testing::LocalHttpServer server;
    server.Serve("/bad.jpg", {'n', 'o', 'p', 'e'});
    const std::string port = std::to_string(server.port());

    vel_testing::Logged log;
    auto bad = FirstError("http://user:secret@127.0.0.1:" + port + "/bad.jpg", &log);
    ASSERT_NE(bad, nullptr);
    EXPECT_EQ(bad->desc.rfind("Failed decoding image: http://127.0.0.1:" + port + "/bad.jpg. ", 0), 0u) << bad->desc;
    EXPECT_FALSE(log.Has("secret"));

    auto invalid = FirstError("http://user:secret@127.0.0.1:99999/a.jpg", &log);
    ASSERT_NE(invalid, nullptr);
    EXPECT_EQ(invalid->desc, "Invalid image http url: http://127.0.0.1:99999/a.jpg");
    EXPECT_FALSE(log.Has("secret"));

    server.SetMode(vel_testing::LocalHttpServer::Mode::kNotFound);
    PlacedStill still(server.Url("/bad.jpg"), 1000, 10);
    ImageClipReader reader(still.clip);
    CaptureLog([&] {
        for (int i = 0; i < 2; ++i) {
            std::shared_ptr<MediaSample> sample;
            auto error = reader.NextSample(&sample);
            ASSERT_NE(error, nullptr);
            EXPECT_EQ(error->desc, "http status : 404");
        }
        // Past the end there is no error, only the end.
        reader.SeekToLast();
        std::shared_ptr<MediaSample> sample;
        ASSERT_NE(reader.NextSample(&sample), nullptr);
    });

    // https never goes out in the clear: the plain server sees no request.
    server.SetMode(vel_testing::LocalHttpServer::Mode::kRanges);
    const int before = server.requests();
    auto tls = FirstError("https://127.0.0.1:" + port + "/bad.jpg");
    ASSERT_NE(tls, nullptr);
    EXPECT_EQ(tls->desc, "Send http request failed");
    EXPECT_EQ(server.requests(), before);
}

TEST(ImageClipReaderTest, ReaderDroppedBeforeItsJobRanNeverDecodes) {
    vel_testing::LocalHttpServer server;
    server.Serve("/a.jpg", StillBytes());
    // Every worker of the weaver busy until released.
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    std::vector<std::shared_ptr<knife::Job>> blockers;
    for (int i = 0; i < 8; ++i) {
        blockers.push_back(knife::MakeJob(
            [&](knife::Job*) {
                std::unique_lock<std::mutex> lock(mutex);
                released.wait(lock, [&] { return release; });
                return knife::Any();
            },
            nullptr));
        vel::GlobalImageClipReaderWeaver().AddJob(blockers.back());
    }
    {
        PlacedStill still(server.Url("/a.jpg"), 1000, 10);
        CaptureLog([&] { ImageClipReader reader(still.clip); });
    }
    auto marker = knife::MakeJob([](knife::Job*) { return knife::Any(); }, nullptr);
    vel::GlobalImageClipReaderWeaver().AddJob(marker);
    {
        std::lock_guard<std::mutex> lock(mutex);
        release = true;
    }
    released.notify_all();
    for (const auto& job : blockers) job->Wait();
    marker->Wait();
    EXPECT_EQ(server.requests(), 0);
}

TEST(ImageClipReaderTest, UrlTextHelpers) {
    EXPECT_TRUE(vel::IsHttpUrl("http://a/b.jpg"));
    EXPECT_TRUE(vel::IsHttpUrl("HTTPS://a/b.jpg"));
    EXPECT_FALSE(vel::IsHttpUrl("httpstill.jpg"));
    EXPECT_FALSE(vel::IsHttpUrl("https:/a.jpg"));
    EXPECT_EQ(vel::RedactUrlCredentials("https://u:p@host:1/a@b.jpg"), "https://host:1/a@b.jpg");
    EXPECT_EQ(vel::RedactUrlCredentials("http://host/a.jpg"), "http://host/a.jpg");
    EXPECT_EQ(vel::RedactUrlCredentials("/local/a@b.jpg"), "/local/a@b.jpg");
}

}  // namespace
