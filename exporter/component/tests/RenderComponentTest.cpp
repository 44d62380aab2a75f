/*
 * Drives the render component with hand-made units and a scripted renderer, then checks how many
 * outputs come back, how they are stamped and which errors surface. The fixture builds a clip from
 * speed segments at 30 fps with a 1/30000 time base, so one output frame is 1000 ticks. Its
 * helpers wrap a time in a video or audio unit, send it through the component and keep the
 * returned error for the test to read. The renderer logs the times it is called with and takes its
 * answers from plain fields, which a test may change after the component has been initialised.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/pixfmt.h>
#include <libavutil/samplefmt.h>
}

#include "av_toolbox/frame_util.h"
#include "exporter/component/RenderComponent.h"

namespace {

// Renders a tiny blank picture and records what the component asked for.
class ScriptedRender : public vel::FrameRender {
public:
    int Prepare() override {
        ++prepared;
        return 0;
    }
    // A false answer must surface from the component as an error. The call is logged whatever the
    // answer, which lets a test count dropped units.
    bool UpdateDiscardUnit(std::shared_ptr<vel::MediaUnit>& unit, double, double) override {
        discarded.push_back(unit->time);
        return discardAnswer;
    }
    // Reads the time from the first sample's metadata, which by now has to hold the output time.
    // front() needs a sample, so the component must skip this call for a unit without any.
    bool UpdateUnit(std::shared_ptr<vel::MediaUnit>& unit) override {
        updatedOutputMs.push_back(unit->samples.front()->GetMeta()->mediaTimeMs);
        return updateAnswer;
    }
    std::shared_ptr<vel::Error> RenderUnit(int64_t timeMs, std::shared_ptr<vel::MediaSample>& frame) override {
        // Logged before the error check, so a failed render still counts as asked for.
        rendered.push_back(timeMs);
        if (renderError) return renderError;
        frame = std::make_shared<vel::MediaSample>(vel::NewVideoAVFrame(16, 16, AV_PIX_FMT_YUV420P, 32));
        return nullptr;
    }
    // In two steps the n-th drawn picture is read as a frame 16 + 2n wide.
    bool RendersInTwoSteps() const override { return twoSteps; }
    std::shared_ptr<vel::Error> SubmitUnit(int64_t timeMs) override {
        EXPECT_FALSE(drawn) << "a drawn picture is read before the next draw";
        submitted.push_back(timeMs);
        drawn = true;
        return nullptr;
    }
    std::shared_ptr<vel::Error> TakeSubmitted(std::shared_ptr<vel::MediaSample>& frame) override {
        EXPECT_TRUE(drawn);
        // Cleared before the error is returned: a failed read also uses up the drawn picture, so
        // the next draw does not count as a second one in a row.
        drawn = false;
        if (renderError) return renderError;
        // Index of the latest draw. After two submits n is 1 and the frame is 18 wide, so the
        // width tells which draw an output came from.
        const int n = int(submitted.size()) - 1;
        frame = std::make_shared<vel::MediaSample>(vel::NewVideoAVFrame(16 + 2 * n, 16, AV_PIX_FMT_YUV420P, 32));
        return nullptr;
    }
    std::shared_ptr<vel::Error> RenderInsertUnit(int64_t, std::shared_ptr<vel::MediaSample>&) override {
        ADD_FAILURE() << "stretched units render through RenderUnit";
        return nullptr;
    }
    std::shared_ptr<vel::MediaSample> RenderInsertFrame(const std::shared_ptr<vel::MediaSample>&) override {
        ADD_FAILURE() << "stretched units render through RenderUnit";
        return nullptr;
    }

    int prepared = 0;
    bool discardAnswer = true;
    bool updateAnswer = true;
    // Null means success. When set, RenderUnit and TakeSubmitted return this very object, while
    // SubmitUnit still succeeds.
    std::shared_ptr<vel::Error> renderError;
    std::vector<int64_t> discarded, updatedOutputMs, rendered, submitted;
    // Tests set this after the fixture has run Init, so the component has to ask for it when a
    // unit arrives and not earlier.
    bool twoSteps = false;
    bool drawn = false;
};

// 30 ticks make a millisecond.
constexpr AVRational kVideoTimeBase{1, 30000};
// One tick is one sample, so 48 ticks make a millisecond.
constexpr AVRational kAudioTimeBase{1, 48000};

struct Fixture {
    // The member initialisers further down create info and render before this body runs, so both
    // can be handed to the component here.
    explicit Fixture(std::vector<vel::SpeedSegment> segments, double frameStep = 1, bool withAudio = false,
                     bool silence = false, int64_t clipEndMs = 10000) {
        // Set before InitVideoRebuild, which is given no exact rate below and falls back on this
        // whole number.
        info->fps = 30;
        clip = std::make_shared<vel::ExporterFileClip>("clip.mp4", 0, clipEndMs, std::move(segments));
        component = std::make_shared<vel::RenderComponent>(clip, render, info);
        component->InitVideoRebuild(&kVideoTimeBase, frameStep);
        if (withAudio) component->InitAudioRebuild(1024, 48000, &kAudioTimeBase, silence);
        EXPECT_EQ(component->Init(), nullptr);
    }

    std::vector<std::shared_ptr<vel::MediaUnit>> Video(int64_t timeMs, bool withSample = true) {
        auto unit = std::make_shared<vel::MediaUnit>(vel::MediaUnit::kVideo, timeMs);
        if (withSample) {
            auto frame = vel::NewVideoAVFrame(16, 16, AV_PIX_FMT_YUV420P, 32);
            // Serves as a marker: the scripted render sets no ratio, so 4:3 on an output has to
            // come from the decoded frame.
            frame->sample_aspect_ratio = AVRational{4, 3};
            auto sample = std::make_shared<vel::MediaSample>(frame);
            auto meta = std::make_shared<vel::MediaSampleMeta>();
            // Both times start as the source time; the component is expected to put the output
            // time into mediaTimeMs before the renderer sees it.
            meta->sourceTimeMs = meta->mediaTimeMs = timeMs;
            sample->SetMeta(meta);
            unit->samples.push_back(sample);
        }
        return Action(unit);
    }

    std::vector<std::shared_ptr<vel::MediaUnit>> Audio(int64_t timeMs) {
        auto unit = std::make_shared<vel::MediaUnit>(vel::MediaUnit::kAudio, timeMs);
        auto frame = vel::NewSilentAudioAVFrame(AV_CH_LAYOUT_STEREO, 48000, 1024, AV_SAMPLE_FMT_FLTP);
        frame->pts = timeMs * 48;
        unit->samples.push_back(std::make_shared<vel::MediaSample>(frame));
        return Action(unit);
    }

    std::vector<std::shared_ptr<vel::MediaUnit>> Flush() {
        std::vector<std::shared_ptr<vel::MediaUnit>> out;
        lastError = component->Flush(out);
        return out;
    }

    std::vector<std::shared_ptr<vel::MediaUnit>> Action(std::shared_ptr<vel::MediaUnit>& unit) {
        std::vector<std::shared_ptr<vel::MediaUnit>> out;
        // Overwritten on each call, success included, so a loop that looks for an error has to
        // check before sending the next unit.
        lastError = component->ActionUnit(unit, out);
        return out;
    }

    std::shared_ptr<vel::ExporterInfo> info = std::make_shared<vel::ExporterInfo>();
    std::shared_ptr<vel::ExporterFileClip> clip;
    std::shared_ptr<ScriptedRender> render = std::make_shared<ScriptedRender>();
    std::shared_ptr<vel::RenderComponent> component;
    std::shared_ptr<vel::Error> lastError;
};

TEST(RenderComponentTest, VideoUnitsAreRenderedStampedAndPlacedAfterTheStartTime) {
    Fixture f({});
    EXPECT_EQ(f.render->prepared, 1);
    f.component->SetStartTime(1033);
    std::vector<int64_t> pts;
    for (int i = 0; i < 3; ++i) {
        // Gives 0, 33 and 67 ms: the third frame lies at 66.7 ms, which 2 * 33 would round the
        // wrong way.
        auto out = f.Video(i * 33 + (i == 2 ? 1 : 0));
        ASSERT_EQ(out.size(), 1u);
        ASSERT_EQ(out[0]->type, vel::MediaUnit::kVideo);
        const AVFrame* frame = out[0]->samples.at(0)->GetFrame().get();
        pts.push_back(frame->pts);
        EXPECT_EQ(out[0]->time, (frame->pts + 15) / 30);  // rounded to the nearest ms
        EXPECT_EQ(frame->sample_aspect_ratio.num, 4) << "the source frame's properties travel along";
    }
    EXPECT_EQ(pts, (std::vector<int64_t>{0, 1000, 2000}));
    // The stamps above count from the clip's own start, while the renderer is told times on the
    // whole output: 1033 + 33 = 1066 and 1033 + 67 = 1100.
    EXPECT_EQ(f.render->updatedOutputMs, (std::vector<int64_t>{1033, 1066, 1100}));

    // A unit without samples (a still picture) is rendered without an update.
    auto still = f.Video(100, false);
    ASSERT_EQ(still.size(), 1u);
    EXPECT_EQ(f.render->updatedOutputMs.size(), 3u);
    EXPECT_EQ(f.render->rendered.size(), 4u);
    // Another unit type and a time outside every segment give nothing and no error.
    auto other = std::make_shared<vel::MediaUnit>(7, 200);
    EXPECT_TRUE(f.Action(other).empty());
    // The fixture's clip ends at 10000 ms, so this time lies beyond it.
    EXPECT_TRUE(f.Video(20000).empty());
    EXPECT_EQ(f.lastError, nullptr);
}

TEST(RenderComponentTest, FrameStepDropsUnitsThroughTheDiscardUpdate) {
    Fixture f({}, 4);  // 120 fps footage in a 30 fps export
    int frames = 0;
    // i * 25 / 3 is the 120 fps time in whole milliseconds: 0, 8, 16, 25. Forty units span 333 ms,
    // which is ten frames at 30 fps.
    for (int i = 0; i < 40; ++i) frames += static_cast<int>(f.Video(i * 25 / 3).size());
    EXPECT_NEAR(frames, 10, 1);
    // A unit is either rendered once or given to the discard update; a lost or doubled one would
    // break the sum.
    EXPECT_EQ(static_cast<int>(f.render->discarded.size()) + frames, 40);
}

TEST(RenderComponentTest, FrameStepGivesAOneSecondClipExactlyOneSecondOfFrames) {
    struct Case {
        int sourceFps;
        double frameStep;
    };
    // 100 fps into 30 is a ratio of 3.33, but the step here is 3. Keeping every third of 100 units
    // by count alone would give 34 frames, so the output timeline has to limit them to 30.
    for (const Case c : {Case{120, 4}, Case{100, 3}, Case{60, 2}, Case{30, 1}}) {
        SCOPED_TRACE(::testing::Message() << c.sourceFps << " fps footage");
        Fixture f({}, c.frameStep, false, false, 1000);
        std::vector<int64_t> outputMs;
        for (int i = 0; i < c.sourceFps; ++i) {
            // Worked out from the index so that rounding does not pile up: the last 120 fps unit
            // is at 119 * 1000 / 120 = 991 ms, where adding 8 ms each time would only reach 952.
            for (const auto& out : f.Video(int64_t(i) * 1000 / c.sourceFps)) outputMs.push_back(out->time);
        }
        ASSERT_EQ(outputMs.size(), 30u);
        // The thirtieth frame is stamped 29000 ticks, and (29000 + 15) / 30 = 967. One more would
        // start at 1000 ms, the clip's end.
        EXPECT_EQ(outputMs.back(), 967);
        EXPECT_EQ(f.lastError, nullptr);
    }
}

TEST(RenderComponentTest, StretchedUnitRepeatsItsRenderedPictureAtEveryTimestamp) {
    // Ratio 2 plays the second from 1000 to 2000 ms at half speed, so a unit inside it owes two
    // output frames.
    Fixture f({{2.0, 1000, 2000}});
    std::vector<std::shared_ptr<vel::MediaUnit>> stretched;
    for (int i = 0; i <= 60; ++i) {
        auto out = f.Video(i * 100 / 3);
        // Stays 40 ms, a little more than one frame, away from the segment's edges, where the
        // count per unit is left open. Units 32 (1066 ms) to 58 (1933 ms) are checked.
        if (i * 100 / 3 > 1040 && i * 100 / 3 < 1960) {
            EXPECT_EQ(out.size(), 2u) << "unit " << i;
            if (out.size() == 2) stretched = out;
        }
    }
    ASSERT_EQ(stretched.size(), 2u);
    const AVFrame* a = stretched[0]->samples[0]->GetFrame().get();
    const AVFrame* b = stretched[1]->samples[0]->GetFrame().get();
    // The timestamp sits in the frame record, so one shared record would give both outputs the
    // same time.
    EXPECT_NE(a, b) << "each output needs its own frame record";
    EXPECT_EQ(a->data[0], b->data[0]) << "the pixels are shared, not copied";
    EXPECT_EQ(b->pts - a->pts, 1000);
}

TEST(RenderComponentTest, RendererRefusalsBecomeComponentErrorsAndRenderErrorsPassThrough) {
    {
        Fixture f({});
        f.render->updateAnswer = false;
        f.Video(0);
        ASSERT_NE(f.lastError, nullptr);
        // A plain false from the renderer becomes an error of the component's own domain. Both
        // refusals share this code; the text tells them apart.
        EXPECT_EQ(f.lastError->code, 225);
        EXPECT_STREQ(f.lastError->domain, "RenderComponent");
        EXPECT_EQ(f.lastError->desc, "update unit");
    }
    {
        Fixture f({}, 4);
        f.render->discardAnswer = false;
        // At step 4 one of the first four units is dropped. The loop stops at the error, since a
        // later success would clear lastError.
        for (int i = 0; i < 4 && !f.lastError; ++i) f.Video(i * 25 / 3);
        ASSERT_NE(f.lastError, nullptr);
        EXPECT_EQ(f.lastError->code, 225);
        EXPECT_EQ(f.lastError->desc, "update discard unit");
    }
    {
        Fixture f({});
        f.render->renderError = vel::NewError(5, "Somewhere", "gl lost");
        EXPECT_TRUE(f.Video(0).empty());
        // Compares pointers: the renderer's error object comes back itself, not wrapped in
        // another.
        EXPECT_EQ(f.lastError, f.render->renderError);
    }
}

TEST(RenderComponentTest, AudioPassesThroughAtNormalSpeedAndBecomesSilenceOtherwise) {
    {
        // Ratio 0.5 plays 1000 to 2000 ms at double speed; the unit at 0 lies outside that
        // segment.
        Fixture f({{0.5, 1000, 2000}}, 1, true);
        auto out = f.Audio(0);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0]->type, vel::MediaUnit::kAudio);
        EXPECT_EQ(out[0]->samples[0]->GetFrame()->pts, 0) << "untouched, own timestamp";
        int kept = 0;
        for (int i = 0; i < 40; ++i) {
            // 64 / 3 ms is the length of 1024 samples at 48 kHz. The last unit is at 1000 + 832 =
            // 1832 ms, still inside the segment.
            for (auto& unit : f.Audio(1000 + i * 64 / 3)) {
                ++kept;
                const AVFrame* frame = unit->samples[0]->GetFrame().get();
                EXPECT_EQ(frame->nb_samples, 1024);
                EXPECT_EQ(frame->sample_rate, 48000);
            }
        }
        EXPECT_NEAR(kept, 20, 2) << "fast motion keeps about every second unit";
    }
    {
        Fixture f({}, 1, true, true);
        auto out = f.Audio(0);
        // One unit in and one out: silence keeps the length of the sound it replaces.
        ASSERT_EQ(out.size(), 1u);
        const AVFrame* frame = out[0]->samples[0]->GetFrame().get();
        EXPECT_EQ(frame->format, AV_SAMPLE_FMT_FLTP);
        EXPECT_EQ(frame->ch_layout.nb_channels, 2);
    }
    {
        Fixture f({});  // no audio track: audio units give nothing
        EXPECT_TRUE(f.Audio(0).empty());
    }
}

// A renderer that draws in two steps reads each picture after the next unit has loaded: its
// frames, and the sound that came after them, come one video unit later in the same order, and
// the clip's end hands on the last.
TEST(RenderComponentTest, TwoStepPicturesComeOneUnitLateInTheSameOrder) {
    // Turns outputs into short text so that order, picture and time are compared at once: a frame
    // 18 wide at tick 1000 reads v18@1000, a sound unit at 10 ms reads a10.
    const auto widths = [](const std::vector<std::shared_ptr<vel::MediaUnit>>& units) {
        std::vector<std::string> seen;
        for (const auto& unit : units) {
            const AVFrame* frame = unit->samples.at(0)->GetFrame().get();
            seen.push_back(unit->type == vel::MediaUnit::kVideo ? "v" + std::to_string(frame->width) + "@" +
                                                                       std::to_string(frame->pts)
                                                                 : "a" + std::to_string(unit->time));
        }
        return seen;
    };
    {
        Fixture f({}, 1, true);
        f.render->twoSteps = true;
        EXPECT_TRUE(f.Video(0).empty());
        EXPECT_TRUE(f.Audio(10).empty());
        EXPECT_TRUE(f.Audio(31).empty());
        const auto second = f.Video(33);
        EXPECT_EQ(widths(second), (std::vector<std::string>{"v16@0", "a10", "a31"}));
        EXPECT_EQ(second.at(0)->samples.at(0)->GetFrame()->sample_aspect_ratio.num, 4)
            << "the source frame's properties travel along";
        EXPECT_EQ(widths(f.Flush()), (std::vector<std::string>{"v18@1000"}));
        EXPECT_EQ(f.lastError, nullptr);
        // The first flush gave up the held unit. A second one must not read again, which
        // TakeSubmitted would report as a failure.
        EXPECT_TRUE(f.Flush().empty());
        EXPECT_EQ(f.render->submitted, (std::vector<int64_t>{0, 33}));
        EXPECT_TRUE(f.render->rendered.empty());
    }
    {
        // A stretched unit's repeats share the picture read later.
        Fixture f({{2.0, 1000, 2000}});
        f.render->twoSteps = true;
        // Stops at unit 33, at 1100 ms and well inside the segment, so the unit still held is a
        // stretched one with two output times.
        for (int i = 0; i <= 33; ++i) f.Video(i * 100 / 3);
        const auto out = f.Flush();
        ASSERT_EQ(out.size(), 2u);
        EXPECT_EQ(out[0]->samples[0]->GetFrame()->data[0], out[1]->samples[0]->GetFrame()->data[0]);
        EXPECT_EQ(out[1]->samples[0]->GetFrame()->pts - out[0]->samples[0]->GetFrame()->pts, 1000);
    }
    {
        Fixture f({});
        f.render->twoSteps = true;
        f.Video(0);
        // Set after the draw has succeeded, so the error is met by the read inside Flush.
        f.render->renderError = vel::NewError(5, "Somewhere", "gl lost");
        EXPECT_TRUE(f.Flush().empty());
        EXPECT_EQ(f.lastError, f.render->renderError);
    }
}

}  // namespace
