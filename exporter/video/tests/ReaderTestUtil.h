#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/mathematics.h>
}

#include "LogCapture.h"
#include "TestMedia.h"
#include "exporter/video/VideoReader.h"

namespace vel_testing {



// Frame times in ms of a stream (v:0, a:0) as ffprobe decodes them, in presentation order,
// rounded to the nearest ms.
inline std::vector<int64_t> ProbedTimesMs(const std::string& path, const std::string& stream) {
    const std::string tb = vel_testing::Probe(path, "stream", "time_base", stream).at(0).at("time_base");
    const AVRational timeBase{std::stoi(tb.substr(0, tb.find('/'))), std::stoi(tb.substr(tb.find('/') + 1))};
    std::vector<int64_t> times;
    for (auto& r : vel_testing::Probe(path, "frame", "pts", stream)) {
        times.push_back(av_rescale_q(std::stoll(r["pts"]), timeBase, AVRational{1, 1000}));
    }
    return times;
}

inline std::vector<int64_t> Within(const std::vector<int64_t>& times, int64_t start, int64_t end) {
    std::vector<int64_t> kept;
    for (int64_t t : times) {
        if (t >= start && t < end) kept.push_back(t);
    }
    return kept;
}

inline int FrameIndex(const std::shared_ptr<vel::MediaSample>& sample) {
    const AVFrame* frame = sample->GetFrame().get();
    return vel_testing::ReadFrameIndex(frame->data[0], frame->linesize[0], frame->width, frame->height);
}

struct Pulled {
    std::vector<std::shared_ptr<vel::MediaUnit>> units;
    std::vector<int64_t> videoTimes;
    std::vector<int64_t> audioTimes;
};

// Every unit up to the end; fails the test on an error or when the end does not stick.
inline Pulled PullAll(vel::VideoReader& reader) {
    Pulled pulled;
    for (int guard = 0; guard < 100000; ++guard) {
        std::shared_ptr<vel::MediaUnit> unit;
        auto error = reader.NextUnit(unit);
        EXPECT_EQ(error, nullptr) << *error;
        if (error || !unit) break;
        pulled.units.push_back(unit);
        (unit->type == vel::MediaUnit::kVideo ? pulled.videoTimes : pulled.audioTimes).push_back(unit->time);
    }
    // The end is sticky and leaves the caller's unit alone.
    auto marker = std::make_shared<vel::MediaUnit>(vel::MediaUnit::kAudio, -42);
    auto kept = marker;
    EXPECT_EQ(reader.NextUnit(kept), nullptr);
    EXPECT_EQ(kept, marker);
    return pulled;
}

}  // namespace vel_testing
