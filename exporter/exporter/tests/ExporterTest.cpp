/*
 * Checks the progress and state reporting of vel::Exporter through a small subclass that makes the
 * two protected entry points callable. A value given to setProgress is stored and then handed to
 * progressCallback if one is set; notifyState hands its arguments to stateCallback in the same
 * way. The last test reads progress on one thread while another writes it.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "exporter/exporter/Exporter.h"

namespace {

// A job that reports what its test tells it to.
class ScriptedExporter : public vel::Exporter {
public:
    void start() override { started = true; }
    void cancel() override {}
    void Release() override {}
    int64_t estimateSize() override { return 0; }

    using vel::Exporter::notifyState;
    using vel::Exporter::setProgress;
    bool started = false;
};

TEST(ExporterTest, ProgressIsZeroBeforeStartAndFollowsEveryUpdate) {
    auto job = std::make_shared<ScriptedExporter>();
    EXPECT_EQ(job->getProgress(), 0.0);
    job->setProgress(0.25);  // no callback set: only stored
    EXPECT_EQ(job->getProgress(), 0.25);

    std::vector<double> reported;
    // Captures job by reference: job owns this callback, so a captured shared_ptr copy would form
    // a cycle and the job would never be freed.
    job->progressCallback = [&](double x) {
        // The value is stored before the callback sees it.
        EXPECT_EQ(job->getProgress(), x);
        reported.push_back(x);
    };
    job->setProgress(0.5);
    job->setProgress(1.0);
    EXPECT_EQ(reported, (std::vector<double>{0.5, 1.0}));
    EXPECT_EQ(job->getProgress(), 1.0);
}

TEST(ExporterTest, NotifyStatePassesStateAndErrorToTheCallbackWhenSet) {
    auto job = std::make_shared<ScriptedExporter>();
    job->notifyState(vel::Exporter::kFinished, nullptr);  // no callback: nothing happens

    std::vector<std::pair<vel::Exporter::State, std::shared_ptr<vel::Error>>> states;
    job->stateCallback = [&](vel::Exporter::State state, const std::shared_ptr<vel::Error>& error) {
        states.emplace_back(state, error);
    };
    auto error = vel::NewError(222, "SingleVideoReader", "no video tracks");
    job->notifyState(vel::Exporter::kError, error);
    job->notifyState(vel::Exporter::kCancelled, nullptr);
    ASSERT_EQ(states.size(), 2u);
    EXPECT_EQ(states[0].first, vel::Exporter::kError);
    EXPECT_EQ(states[0].second, error);
    EXPECT_EQ(states[1].first, vel::Exporter::kCancelled);
    EXPECT_EQ(states[1].second, nullptr);
    // The numbers themselves are pinned, so reordering the enumerators fails here although the
    // checks above would still pass.
    EXPECT_EQ(static_cast<int>(vel::Exporter::kError), 0);
    EXPECT_EQ(static_cast<int>(vel::Exporter::kCancelled), 1);
    EXPECT_EQ(static_cast<int>(vel::Exporter::kFinished), 2);
}

TEST(ExporterTest, ProgressCanBeReadWhileAnotherThreadUpdatesIt) {
    auto job = std::make_shared<ScriptedExporter>();
    std::thread writer([&] {
        // The last step stores 10000 / 10000.0, exactly 1.0, so the check after join() can compare
        // for equality.
        for (int i = 1; i <= 10000; ++i) job->setProgress(i / 10000.0);
    });
    double last = 0.0;
    for (int i = 0; i < 10000; ++i) {
        const double now = job->getProgress();
        // The reader may see one value several times or skip some, but must not see progress go
        // back.
        EXPECT_GE(now, last);
        last = now;
    }
    writer.join();
    EXPECT_EQ(job->getProgress(), 1.0);
}

}  // namespace
