/*
 * Pins down the time arithmetic of a project's ordered item list, the player tracks and export
 * clips built from it, and what happens to keyframes and transitions when items come or go. Still
 * images of chosen length fill the lists, so expected start times are plain sums in milliseconds.
 * The editor tests add items through the editor, then read the outcome from the source and render
 * of the same project object.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "ProjectFootage.h"
#include "editor2/preview2/RenderTrack.h"
#include "exporter/util/ExporterFileClip.h"
#include "project/Project.h"
#include "project/items/SingleImageSequenceItem.h"
#include "project/items/VideoClipItem.h"
#include "project/model/ProjectEditor.h"

namespace {

using studio::ProjectItem;
using studio::ProjectSource;
using studio::sp;
using vel_testing::Footage;

// The caller's duration is the whole length of the item, so sums like 1000 + 2000 hold for the
// list. Each call returns a new object, which the source treats as a different item even for the
// same picture.
sp<ProjectItem> Still(int64_t durationMs) {
    return std::make_shared<studio::SingleImageSequenceItem>(Footage("flatphoto"), durationMs, 30.0f);
}

// A trimmed video item with a speed change over a span of its source.
class ScaledItem final : public ProjectItem {
public:
    ScaledItem(int64_t in, int64_t out, vel::TimeScale scale) : in_(in), out_(out) { timeScales_.push_back(scale); }
    int64_t GetFrameCount() override { return 0; }
    // The length is the trimmed span alone; a range of 2000 to 5000 gives 3000 whatever the speed.
    int64_t GetDuration() override { return out_ - in_; }
    float GetFrameRate() override { return 30; }
    int GetWidth() override { return 0; }
    int GetHeight() override { return 0; }
    std::shared_ptr<vel::Clip> CreateMediaClip(int) override { return nullptr; }
    void Split(int64_t, sp<ProjectItem>&, sp<ProjectItem>&) override {}
    std::vector<std::string> GetFiles() override { return {"a.velv"}; }
    int64_t GetTrimIn() override { return in_; }
    int64_t GetTrimOut() override { return out_; }
    std::shared_ptr<kelrender::Asset> GetAsset() override { return nullptr; }

private:
    int64_t in_, out_;
};

// At a boundary the two lookups differ: for 1000 LocateItem stays on the first item at offset
// 1000, while FindItemAt already gives the second. Outside the list they differ too: LocateItem
// answers -5 with the first item but finds nothing at 3001, and FindItemAt does the reverse.
TEST(ProjectSource, LocatesItemsByTimeOnEitherSideOfABoundary) {
    ProjectSource source;
    const sp<ProjectItem> first = Still(1000);
    const sp<ProjectItem> second = Still(2000);
    ASSERT_TRUE(source.InsertItem(first, 0));
    ASSERT_TRUE(source.InsertItem(second, 1));

    struct Case {
        int64_t time;
        sp<ProjectItem> located;
        int64_t offset;
        int index;
        sp<ProjectItem> found;
    };
    const Case cases[] = {
        {0, first, 0, 0, first},         {1000, first, 1000, 0, second}, {1001, second, 1, 1, second},
        {3000, second, 2000, 1, second}, {3001, nullptr, 0, 0, second},  {-5, first, -5, 0, nullptr},
    };
    for (const Case& c : cases) {
        const studio::ItemLocation location = source.LocateItem(c.time);
        EXPECT_EQ(location.item, c.located) << c.time;
        EXPECT_EQ(location.offset, c.offset) << c.time;
        EXPECT_EQ(location.index, c.index) << c.time;
        EXPECT_EQ(source.FindItemAt(c.time), c.found) << c.time;
    }
    // An index below zero counts as 0, and one past the last item gives the end of the list, 1000
    // + 2000.
    EXPECT_EQ(source.GetStartTimeByIndex(-1), 0);
    EXPECT_EQ(source.GetStartTimeByIndex(1), 1000);
    EXPECT_EQ(source.GetStartTimeByIndex(2), 3000);
    EXPECT_EQ(source.GetTotalDuration(), 3000);
    EXPECT_EQ(source.GetItemStartTime(second), 1000);
    // An item that is not listed is reported as starting at the end of the list.
    EXPECT_EQ(source.GetItemStartTime(Still(5)), 3000);
    EXPECT_EQ(source.GetAssetByIndex(1), second->GetAsset());
    EXPECT_FALSE(source.GetAssetByIndex(-1));
    EXPECT_FALSE(source.GetAssetByIndex(2));
    EXPECT_EQ(source.GetItemAssetAt(1000), second->GetAsset());
    EXPECT_FALSE(source.GetItemAssetAt(-1));
}

TEST(ProjectSource, InsertsOnlyNewItemsInsideTheListAndSignalsEachChange) {
    ProjectSource source;
    QSignalSpy added(&source, &ProjectSource::ItemAdded);
    QSignalSpy removed(&source, &ProjectSource::ItemRemoved);
    const sp<ProjectItem> a = Still(10), b = Still(20), c = Still(30);
    // Valid positions run from 0 to the current count, so an empty list takes only 0.
    EXPECT_FALSE(source.InsertItem(a, 1));
    EXPECT_FALSE(source.InsertItem(a, -1));
    EXPECT_TRUE(source.InsertItem(a, 0));
    EXPECT_TRUE(source.InsertItem(b, 1));
    EXPECT_TRUE(source.InsertItem(c, 0));
    EXPECT_TRUE(source.InsertItem(a, 2));  // already listed: nothing changes
    EXPECT_EQ(added.count(), 3);
    EXPECT_EQ(source.ItemCount(), 3);
    EXPECT_EQ(source.LocateItem(0).item, c);

    source.RemoveItem(Still(5));
    EXPECT_EQ(removed.count(), 0);
    source.RemoveAllItems();
    // Asserted, since the lines below index three recorded signals. They must arrive front to back
    // in list order.
    ASSERT_EQ(removed.count(), 3);
    EXPECT_EQ(removed[0][0].value<sp<ProjectItem>>(), c);
    EXPECT_EQ(removed[1][0].value<sp<ProjectItem>>(), a);
    EXPECT_EQ(removed[2][0].value<sp<ProjectItem>>(), b);
    EXPECT_EQ(source.ItemCount(), 0);
}

TEST(ProjectSource, BuildsPlayerTracksFromItsItems) {
    ProjectSource empty;
    // An empty source still yields a track, only without clips; null is the answer to a failure,
    // as with the missing file below.
    auto none = empty.BuildVideoTrack();
    ASSERT_TRUE(none);
    EXPECT_EQ(none->GetClipCount(), 0);

    ProjectSource stills;
    stills.InsertItem(Still(1000), 0);
    auto video = stills.BuildVideoTrack();
    ASSERT_TRUE(video);
    EXPECT_EQ(video->GetClipCount(), 1);
    EXPECT_EQ(video->GetName().rfind("vtrack_", 0), 0u);
    auto audio = stills.BuildAudioTrack();
    ASSERT_TRUE(audio);
    EXPECT_EQ(audio->GetClipCount(), 0);
    EXPECT_EQ(audio->GetName().rfind("atrack_", 0), 0u);

    const std::string missing = vel_testing::TempFolder("missing").toStdString() + "/gone.mp4";
    stills.InsertItem(std::make_shared<studio::VideoClipItem>(std::vector<std::string>{missing}, 0, 0), 1);
    // One clip that cannot be built fails the whole track, though the still before it built on its
    // own.
    EXPECT_FALSE(stills.BuildVideoTrack());
}

TEST(ProjectSource, ExportClipsKeepTheSpeedSegmentsInsideTheTrimRange) {
    ProjectSource source;
    // The speed span 0 to 10000 is cut to the trim range 2000 to 5000, while the span 6000 to 8000
    // of the next item lies outside that range and is dropped.
    source.InsertItem(std::make_shared<ScaledItem>(2000, 5000, vel::TimeScale{0, 10000, 4.0, 0}), 0);
    source.InsertItem(std::make_shared<ScaledItem>(2000, 5000, vel::TimeScale{6000, 8000, 4.0, 0}), 1);
    source.InsertItem(Still(1000), 2);
    const auto clips = source.BuildExporterClips();
    ASSERT_EQ(clips.size(), 3u);
    const auto quarter = clips[0]->getSegmentsWithFactor(4.0);
    ASSERT_EQ(quarter.size(), 1u);
    EXPECT_EQ(quarter[0].start, 2000);
    EXPECT_EQ(quarter[0].end, 5000);
    EXPECT_EQ(clips[0]->start, 2000);
    EXPECT_EQ(clips[0]->end, 5000);
    EXPECT_TRUE(clips[1]->getSegmentsWithFactor(4.0).empty());
    // A still is exported with a range of 0 to 0, although it lasts 1000 in the list.
    EXPECT_EQ(clips[2]->files, std::vector<std::string>{Footage("flatphoto").toStdString()});
    EXPECT_EQ(clips[2]->start, 0);
    EXPECT_EQ(clips[2]->end, 0);
}

sp<studio::KeyFrame> Key(int64_t time) {
    auto frame = std::make_shared<studio::KeyFrame>();
    frame->time = time;
    frame->renderType = 1;
    return frame;
}

std::vector<int64_t> Times(const studio::ProjectRender& render) {
    std::vector<int64_t> times;
    for (const auto& frame : render.keyFrames()) times.push_back(frame->time);
    return times;
}

TEST(ProjectEditor, AddsItemsAtAnIndexOrAtTheEnd) {
    auto project = std::make_shared<studio::Project>();
    studio::ProjectEditor editor(project);
    const std::vector<std::string> file{Footage("long").toStdString()};
    EXPECT_TRUE(editor.AddImageSequence(Footage("flatphoto"), 1000, 30.0f, -1));
    EXPECT_TRUE(editor.AddVideoClip(file, 0, 2000, -1));
    // A range of 0 to 0 takes the whole file, counted as 12500 in the total below.
    EXPECT_TRUE(editor.AddVideoClip(file, 0, 0, -1));
    // 1000 + 2000 ends the second item at 3000, and an end time belongs to the earlier item.
    EXPECT_EQ(project->GetSource()->LocateItem(3000).index, 1);
    EXPECT_EQ(project->GetSource()->LocateItem(3001).index, 2);
    // With three items listed, index 5 lies past the end. An empty file list is refused too, and
    // none of the refusals changes the list.
    EXPECT_FALSE(editor.AddVideoClip(file, 0, 0, 5));
    EXPECT_FALSE(editor.AddVideoClip({}, 0, 0, -1));
    EXPECT_FALSE(editor.AddImageSequence(Footage("flatphoto"), 1000, 30.0f, 9));
    EXPECT_EQ(project->GetSource()->ItemCount(), 3);
    EXPECT_EQ(project->GetSource()->GetTotalDuration(), 1000 + 2000 + 12500);
}

TEST(ProjectEditor, RemovingAnItemRemovesTheKeyframesOfItsSpan) {
    auto project = std::make_shared<studio::Project>();
    studio::ProjectEditor editor(project);
    ASSERT_TRUE(editor.AddImageSequence(Footage("flatphoto"), 10000, 30.0f, -1));
    const auto render = project->GetRender();
    // Both ends of the item's span count: 0, 5000 and 10000 go with the item, while 12000 lies
    // beyond it and stays.
    for (int64_t t : {0, 5000, 10000, 12000}) render->AddKeyFrame(Key(t));
    project->GetSource()->RemoveAllItems();
    EXPECT_EQ(Times(*render), std::vector<int64_t>{12000});
    editor.Clear();
    EXPECT_TRUE(render->keyFrames().empty());
    EXPECT_TRUE(render->animations().empty());
    editor.Clear();
    EXPECT_EQ(project->GetSource()->ItemCount(), 0);
}

TEST(ProjectEditor, ItemChangesDropTransitionsBetweenNonNeighboursOrOutOfOrder) {
    auto project = std::make_shared<studio::Project>();
    studio::ProjectEditor editor(project);
    const auto render = project->GetRender();
    const auto k1 = Key(1000), k2 = Key(2000), k3 = Key(3000), k4 = Key(4000), k5 = Key(5000);
    for (const auto& k : {k1, k3, k4, k5}) render->AddKeyFrame(k);
    // Accepted because k2 is not in the render yet, so k1 and k3 are neighbours at this point.
    const auto skipping = std::make_shared<studio::KeyFrameAnimation>(k1, k3, 0);
    const auto reversed = std::make_shared<studio::KeyFrameAnimation>(k4, k5, 0);
    ASSERT_TRUE(render->AddTransition(skipping));
    ASSERT_TRUE(render->AddTransition(reversed));
    render->AddKeyFrame(k2);  // k1 and k3 are no longer neighbours
    const auto kept = std::make_shared<studio::KeyFrameAnimation>(k2, k3, 0);
    ASSERT_TRUE(render->AddTransition(kept));
    {
        // The block ends the lock before the calls below, because a std::mutex must not be locked
        // again by the thread that holds it.
        std::lock_guard<std::mutex> values(studio::KeyFrame::valuesMutex());
        k4->time = 5500;  // now after its transition's second keyframe
    }
    // Neither adding k2 nor moving k4 drops a transition by itself; that happens when the item is
    // added below.
    ASSERT_EQ(render->animations().size(), 3);
    ASSERT_TRUE(editor.AddImageSequence(Footage("flatphoto"), 10000, 30.0f, -1));
    ASSERT_EQ(render->animations().size(), 1);
    EXPECT_EQ(render->animations()[0], kept);
}

}  // namespace
