#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "TestMedia.h"
#include "av_toolbox/ffmpeg_util.h"
#include "editor2/MediaAsset.h"
#include "editor2/reader/MediaAssetReader.h"
#include "editor2/reader/MediaAssetReaderOutput.h"

namespace vel_testing {


inline std::shared_ptr<vel::MediaAsset> OpenAsset(const std::string& path) {
    vel::InitFFmpeg();
    auto asset = std::make_shared<vel::MediaAsset>(path);
    auto error = asset->Open();
    EXPECT_EQ(error, nullptr) << path;
    return asset;
}

inline std::shared_ptr<vel::MediaAssetTrack> TrackOf(const std::shared_ptr<vel::MediaAsset>& asset, AVMediaType type) {
    auto tracks = asset->GetTracksOfType(type);
    return tracks.empty() ? nullptr : tracks.front();
}

// Frame times of a stream as ffprobe decodes them (v:0 or a:0), in presentation order.
inline std::vector<int64_t> ProbedFramePts(const std::string& path, const std::string& stream) {
    std::vector<int64_t> pts;
    for (auto& r : vel_testing::Probe(path, "frame", "pts", stream)) pts.push_back(std::stoll(r["pts"]));
    return pts;
}

// Pulls frames until the end (null sample) or an error; returns the error.
inline std::shared_ptr<vel::Error> PullAll(vel::MediaAssetReaderOutput& output, std::vector<int64_t>& pts) {
    for (;;) {
        std::shared_ptr<vel::MediaSample> sample;
        auto error = output.NextSample(sample);
        if (error) return error;
        if (!sample) return nullptr;
        pts.push_back(sample->GetFrame() ? sample->GetFrame()->pts : sample->GetPacket()->pts);
    }
}

// A reader over one file with a frame output per track (video and audio when present).
struct Reading {
    explicit Reading(const std::string& url, vel::OutputSettings settings = {}) {
        asset = OpenAsset(url);
        reader = std::make_shared<vel::MediaAssetReader>(asset);
        video = TrackOf(asset, AVMEDIA_TYPE_VIDEO);
        audio = TrackOf(asset, AVMEDIA_TYPE_AUDIO);
        if (video) videoOut = std::make_shared<vel::MediaAssetReaderFrameOutput>(video, settings);
        if (audio) audioOut = std::make_shared<vel::MediaAssetReaderFrameOutput>(audio, settings);
    }
    void Start(bool withAudio) {
        if (videoOut) reader->AddOutput(videoOut);
        if (audioOut && (withAudio || !videoOut)) reader->AddOutput(audioOut);
        ASSERT_EQ(reader->StartReading(), nullptr);
    }
    std::shared_ptr<vel::MediaAsset> asset;
    std::shared_ptr<vel::MediaAssetReader> reader;
    std::shared_ptr<vel::MediaAssetTrack> video;
    std::shared_ptr<vel::MediaAssetTrack> audio;
    std::shared_ptr<vel::MediaAssetReaderFrameOutput> videoOut;
    std::shared_ptr<vel::MediaAssetReaderFrameOutput> audioOut;
};

// Runs the ffmpeg command with `args` and the output path `out`; fails the test when it fails.
inline std::string MakeWithFFmpeg(const std::string& out, std::vector<std::string> args) {
    std::vector<std::string> argv = {"ffmpeg", "-v", "error", "-nostdin", "-y"};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.push_back(out);
    int exitCode = -1;
    vel_testing::RunProgram(argv, &exitCode);
    EXPECT_EQ(exitCode, 0) << out;
    return out;
}

}  // namespace vel_testing
