/*
 * Tests a single job without a pool: Run is called directly on the test's thread, so statuses,
 * results and notices can be checked as soon as it returns. Observers come from a recorder that
 * keeps status and progress notices apart. The last test expects the process to die and runs its
 * body in a child process.
 */
#include <gtest/gtest.h>

#include <vector>

#include "knife/Job.h"

namespace {

// Collects notices in the order they arrive. The observer keeps a pointer to this object, so it
// must outlive the job's last notice; there is no lock because these tests notify from one thread.
struct Notices {
    std::vector<int> statuses;
    std::vector<double> progress;
    knife::Job::Observer Observer() {
        return [this](const std::string& key, const knife::Job::Value& value, const knife::Any& extra) {
            EXPECT_TRUE(extra.Is<void>());
            if (key == "status") statuses.push_back(static_cast<int>(value.integer));
            if (key == "progress") progress.push_back(value.real);
        };
    }
};

TEST(JobTest, RunStoresTheResultAndReportsStatuses) {
    Notices notices;
    auto job = knife::MakeJob([](knife::Job*) { return knife::Any(std::string("done")); }, notices.Observer());
    EXPECT_EQ(job->GetStatus(), knife::Job::NOT_START);
    EXPECT_TRUE(job->GetResult().Is<void>());
    job->Run();
    // Returns at once, since the status is already final when Run comes back.
    job->Wait();
    EXPECT_EQ(job->GetStatus(), knife::Job::COMPLETE);
    EXPECT_EQ(job->GetResult().AnyCast<std::string>(), "done");
    EXPECT_EQ(notices.statuses, (std::vector<int>{knife::Job::EXECUTING, knife::Job::COMPLETE}));
}

TEST(JobTest, CancelBeforeRunSkipsTheWork) {
    Notices notices;
    bool ran = false;
    auto job = knife::MakeJob(
        [&ran](knife::Job*) {
            ran = true;
            return knife::Any();
        },
        notices.Observer());
    // Cancel returns the earlier request: 0 the first time, 1 from then on.
    EXPECT_EQ(job->Cancel(), 0);
    EXPECT_EQ(job->Cancel(), 1);
    EXPECT_TRUE(job->IsCanceled());
    EXPECT_EQ(job->GetStatus(), knife::Job::NOT_START);  // a request only
    job->Run();
    EXPECT_FALSE(ran);
    EXPECT_EQ(job->GetStatus(), knife::Job::CANCELED);
    // EXECUTING is absent because Run checks the request before it sets that status.
    EXPECT_EQ(notices.statuses, std::vector<int>{knife::Job::CANCELED});
}

// Both jobs are cancelled from inside their work, after Run's own check has passed. Only the one
// that calls MarkCanceled ends CANCELED, and it still keeps the result it returned.
TEST(JobTest, WorkThatIgnoresACancelCompletes) {
    auto ignoring = knife::MakeJob(
        [](knife::Job* self) {
            self->Cancel();
            return knife::Any(1);
        },
        nullptr);
    ignoring->Run();
    EXPECT_EQ(ignoring->GetStatus(), knife::Job::COMPLETE);

    auto stopping = knife::MakeJob(
        [](knife::Job* self) {
            self->Cancel();
            if (self->IsCanceled()) self->MarkCanceled();
            return knife::Any(2);
        },
        nullptr);
    stopping->Run();
    EXPECT_EQ(stopping->GetStatus(), knife::Job::CANCELED);
    EXPECT_EQ(stopping->GetResult().AnyCast<int>(), 2);
}

TEST(JobTest, JobWithoutWorkCompletesEmpty) {
    auto job = knife::MakeJob(nullptr, nullptr);
    job->Run();
    job->Wait();
    EXPECT_EQ(job->GetStatus(), knife::Job::COMPLETE);
    EXPECT_TRUE(job->GetResult().Is<void>());
}

TEST(JobTest, ProgressNotifiesStepsOfAtLeastOneHundredth) {
    Notices notices;
    auto job = knife::MakeJob(nullptr, notices.Observer());
    // Progress starts at 0, so the moves are 0, 0.005, 0.015 and 0.005; only the third reaches
    // 0.01. The last value is stored even though it sends no notice.
    for (float p : {0.000f, 0.005f, 0.020f, 0.025f}) job->SetProgress(p);
    ASSERT_EQ(notices.progress.size(), 1u);
    EXPECT_FLOAT_EQ(static_cast<float>(notices.progress[0]), 0.020f);
    EXPECT_FLOAT_EQ(job->GetProgress(), 0.025f);

    notices.progress.clear();
    // The value climbs from 0.025 to 0.125, yet each call moves it by only 0.005 from the one
    // before.
    for (int i = 1; i <= 20; ++i) job->SetProgress(0.025f + 0.005f * i);  // small steps report nothing
    EXPECT_TRUE(notices.progress.empty());
    // The size of the move counts, not its direction: falling by 0.125 notifies.
    job->SetProgress(0.0f);
    EXPECT_EQ(notices.progress.size(), 1u);
}

TEST(JobTest, StatusNames) {
    EXPECT_STREQ(knife::Job::StatusName(knife::Job::NOT_START), "NOT_START");
    EXPECT_STREQ(knife::Job::StatusName(knife::Job::EXECUTING), "EXECUTING");
    EXPECT_STREQ(knife::Job::StatusName(knife::Job::CANCELED), "CANCELED");
    EXPECT_STREQ(knife::Job::StatusName(knife::Job::COMPLETE), "COMPLETE");
}

TEST(JobDeathTest, DestroyingARunningJobEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            auto* job = new knife::Job(
                [](knife::Job* self) {
                    // The status is still EXECUTING while the work runs, which the destructor's
                    // check rejects.
                    delete self;
                    return knife::Any();
                },
                nullptr);
            job->Run();
        },
        "\\[Check failed \\(status_ == NOT_START \\|\\| status_ == COMPLETE \\|\\| status_ == CANCELED\\) "
        "Job\\.cpp:[0-9]+\\]current status: EXECUTING");
}

}  // namespace
