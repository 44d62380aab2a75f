/*
 * Drives a reader over test clips and checks what its outputs deliver against the packets ffprobe
 * lists for the same file. The usual path is to add outputs, call StartReading and pull one output
 * until it ends; the packets of the other tracks met on the way are parked in the reader, where
 * ParkedPacketCount sees them. The tests follow that parked store when a track has no output, when
 * it has one that is not pulled, and across a seek. The rest pins down how errors and wrong use of
 * AddOutput show up.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ReaderTestUtil.h"

namespace {

using testing::HasSubstr;
using vel_testing::CaptureAll;
using vel_testing::CountOf;
using vel_testing::OpenAsset;
using vel_testing::TestMedia;
using vel_testing::TestMediaPath;
using vel_testing::TrackOf;

// A packet output whose attach reports a given error.
class FailingOutput : public vel::MediaAssetReaderOutput {
public:
    FailingOutput(const std::shared_ptr<vel::MediaAssetTrack>& track, std::shared_ptr<vel::Error> error)
        : MediaAssetReaderOutput(track), error_(std::move(error)) {}
    std::shared_ptr<vel::Error> GetError() override { return error_; }

private:
    std::shared_ptr<vel::Error> error_;
};

// Opens the clip and puts a reader over it, but adds no output and does not start reading, so each
// test chooses both. TrackOf gives null for a missing track type and the tests use the track ids
// unchecked, so the clip needs both video and audio.
struct Fixture {
    explicit Fixture(TestMedia media = TestMedia::kH264) : path(TestMediaPath(media)) {
        asset = OpenAsset(path);
        reader = std::make_shared<vel::MediaAssetReader>(asset);
        video = TrackOf(asset, AVMEDIA_TYPE_VIDEO);
        audio = TrackOf(asset, AVMEDIA_TYPE_AUDIO);
    }
    std::string path;
    std::shared_ptr<vel::MediaAsset> asset;
    std::shared_ptr<vel::MediaAssetReader> reader;
    std::shared_ptr<vel::MediaAssetTrack> video;
    std::shared_ptr<vel::MediaAssetTrack> audio;
};

// Gives one record of text fields per packet, in the order ffprobe lists them. Values such as pts
// must go through std::stoll before they are compared. The stream argument is an ffprobe selector
// such as v:0.
std::vector<vel_testing::ProbeRecord> ProbedPackets(const std::string& path, const std::string& stream) {
    return vel_testing::Probe(path, "packet", "pts,flags", stream);
}

// Pulling video alone still makes the reader meet the audio packets. With no output to wait for
// them, it keeps the newest 99 and drops the older ones.
TEST(MediaAssetReaderTest, UnreadTrackParksAtMost99PacketsFromAKeyPacket) {
    Fixture f;
    auto videoOut = std::make_shared<vel::MediaAssetReaderOutput>(f.video);
    f.reader->AddOutput(videoOut);
    EXPECT_EQ(f.reader->GetStatus(), vel::MediaAssetReader::kNotStarted);
    ASSERT_EQ(f.reader->StartReading(), nullptr);
    EXPECT_EQ(f.reader->GetStatus(), vel::MediaAssetReader::kReading);

    std::vector<int64_t> videoPts;
    std::shared_ptr<vel::Error> error;
    const std::string log = CaptureAll([&] { error = vel_testing::PullAll(*videoOut, videoPts); });
    ASSERT_EQ(error, nullptr);
    // The notice must appear once for the whole read, not once for each packet parked.
    EXPECT_EQ(CountOf(log, "add sink which has no ouput yet, id: " + std::to_string(f.audio->trackId)), 1);
    EXPECT_EQ(f.reader->GetStatus(), vel::MediaAssetReader::kCompleted);
    EXPECT_EQ(videoPts.size(), ProbedPackets(f.path, "v:0").size());
    EXPECT_TRUE(videoOut->IsEnd());
    EXPECT_TRUE(f.reader->IsTrackEnd(f.video->trackId));

    const auto audioPackets = ProbedPackets(f.path, "a:0");
    ASSERT_GT(audioPackets.size(), 120u);  // enough for the cap to bite
    EXPECT_EQ(f.reader->ParkedPacketCount(f.audio->trackId), 99u);
    // The file has been read to its end, yet the audio track has not ended while parked packets
    // wait. It ends only after they are drained below.
    EXPECT_FALSE(f.reader->IsTrackEnd(f.audio->trackId));

    // An output attached later gets the parked packets first: the file's last 99 audio packets.
    auto audioOut = std::make_shared<vel::MediaAssetReaderOutput>(f.audio);
    f.reader->AddOutput(audioOut);
    std::vector<int64_t> audioPts;
    ASSERT_EQ(vel_testing::PullAll(*audioOut, audioPts), nullptr);
    ASSERT_EQ(audioPts.size(), 99u);
    for (size_t i = 0; i < 99; ++i) {
        // If the file had 150 audio packets, i = 0 would be compared with packet 51 and i = 98
        // with packet 149, the last one.
        EXPECT_EQ(audioPts[i], std::stoll(audioPackets[audioPackets.size() - 99 + i].at("pts")));
    }
    EXPECT_TRUE(f.reader->IsTrackEnd(f.audio->trackId));
}

TEST(MediaAssetReaderTest, SeekEmptiesSinksAndMarksActiveOnes) {
    Fixture f;
    auto videoOut = std::make_shared<vel::MediaAssetReaderOutput>(f.video);
    auto audioOut = std::make_shared<vel::MediaAssetReaderOutput>(f.audio);
    f.reader->AddOutput(videoOut);
    f.reader->AddOutput(audioOut);
    ASSERT_EQ(f.reader->StartReading(), nullptr);

    // Read everything through the video output: audio is parked, unbounded, for its output.
    std::vector<int64_t> pts;
    ASSERT_EQ(vel_testing::PullAll(*videoOut, pts), nullptr);
    // The limit of 99 does not apply here because the track has an output, so the count has to
    // equal the whole stream.
    EXPECT_EQ(f.reader->ParkedPacketCount(f.audio->trackId), ProbedPackets(f.path, "a:0").size());

    // Only the video sink was pulled from: it alone gets the marker.
    ASSERT_EQ(f.reader->SeekTo(f.video->trackId, 0, AVSEEK_FLAG_BACKWARD), nullptr);
    // The seek has to bring the reader back to reading, although the video was just pulled to its
    // end.
    EXPECT_EQ(f.reader->GetStatus(), vel::MediaAssetReader::kReading);
    // This single entry is the marker, not a packet. The next pull turns it into
    // kDiscontinuousPacketError, and the pull after that delivers the first packet from the new
    // position.
    EXPECT_EQ(f.reader->ParkedPacketCount(f.video->trackId), 1u);
    EXPECT_EQ(f.reader->ParkedPacketCount(f.audio->trackId), 0u);
    std::shared_ptr<vel::MediaSample> sample;
    EXPECT_EQ(videoOut->NextSample(sample), vel::kDiscontinuousPacketError);
    ASSERT_EQ(videoOut->NextSample(sample), nullptr);
    ASSERT_TRUE(sample);
    EXPECT_EQ(sample->GetPacket()->pts, std::stoll(ProbedPackets(f.path, "v:0")[0].at("pts")));

    // A failed seek empties every sink and marks none.
    ASSERT_EQ(audioOut->NextSample(sample), nullptr);
    // Both outputs have been pulled from by now, so the zero counts below show that the missing
    // markers come from the failure and not from idle sinks.
    auto error = f.reader->SeekTo(99, 0, 0);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain, vel::kFFmpegErrorDomain);
    EXPECT_EQ(f.reader->ParkedPacketCount(f.video->trackId), 0u);
    EXPECT_EQ(f.reader->ParkedPacketCount(f.audio->trackId), 0u);

    // A removed output's track answers with an error; attach errors come out of StartReading.
    f.reader->RemoveOutput(videoOut);
    std::vector<std::shared_ptr<vel::MediaSample>> samples;
    error = f.reader->AppendOutputSample(f.video->trackId, samples);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, -1);
    EXPECT_EQ(error->desc, "output not add to reader");
    EXPECT_STREQ(error->domain, vel::kMediaAssetReaderErrorDomain);
}

// Audio is added first on purpose: with video as track 0 and audio as track 1, the result must
// still be videoError. The order of track ids decides, not the order of the AddOutput calls.
TEST(MediaAssetReaderTest, StartReadingReportsTheLowestTracksAttachError) {
    Fixture f;
    auto videoError = vel::NewError(-7, vel::kFFmpegErrorDomain, "video");
    auto audioError = vel::NewError(-8, vel::kFFmpegErrorDomain, "audio");
    f.reader->AddOutput(std::make_shared<FailingOutput>(f.audio, audioError));
    f.reader->AddOutput(std::make_shared<FailingOutput>(f.video, videoError));
    // Shared pointers compare by address, so StartReading has to pass on the very error object the
    // output holds.
    EXPECT_EQ(f.reader->StartReading(), f.video->trackId < f.audio->trackId ? videoError : audioError);
}

TEST(MediaAssetReaderDeathTest, SecondOutputForATrackEndsTheProcess) {
    Fixture f;
    f.reader->AddOutput(std::make_shared<vel::MediaAssetReaderOutput>(f.video));
    // The statement runs in a child process, whose error output must match the text as a regular
    // expression. The reader in this process does not get the second output.
    EXPECT_DEATH(f.reader->AddOutput(std::make_shared<vel::MediaAssetReaderOutput>(f.video)),
                 "o.first == trackId && o.second->hasOutput == true");
}

// AddOutput needs a shared pointer that owns the reader. One built on the stack has none, so
// std::bad_weak_ptr is thrown; create readers with std::make_shared, as the fixture does.
TEST(MediaAssetReaderTest, AReaderNotHeldBySharedPointerCannotTakeOutputs) {
    Fixture f;
    vel::MediaAssetReader onStack(f.asset);
    EXPECT_THROW(onStack.AddOutput(std::make_shared<vel::MediaAssetReaderOutput>(f.video)), std::bad_weak_ptr);
}

}  // namespace
