/*
 * Tests the pool's thread limit, job order, idle retirement, cancelling and finishing, and the
 * misuse that ends the process. Where timing matters, jobs are held at gates, so a test knows
 * which ones are running and which still wait before it looks at the pool. A gate that holds a job
 * has to be opened before Finish, which otherwise waits forever. The death tests at the end match
 * the text of the failed check, to prove that the intended one fired.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Gate.h"
#include "knife/JobWeaver.h"

using namespace std::chrono_literals;
using vel_testing::Gate;

namespace {

// Records which jobs run and holds each one until its gate opens.
class Board {
public:
    explicit Board(int jobs) : gates_(jobs) {}

    // The returned work points back to this board, so the board must outlive the job; tests
    // declare it before the weaver. The index must be below the count given to the constructor, as
    // it is not checked.
    knife::Job::Work Work(int index) {
        return [this, index](knife::Job*) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                started_.push_back(index);
                // The peak can only rise when a job starts, so this is the one place that updates
                // it.
                maxRunning_ = std::max(maxRunning_, ++running_);
                cond_.notify_all();
            }
            // Waits with the mutex released; otherwise one held job would keep the others from
            // recording their start.
            gates_[index].Wait();
            std::lock_guard<std::mutex> lock(mutex_);
            --running_;
            return knife::Any(index);
        };
    }

    // Counts starts, not jobs running now, so the count never falls when jobs end.
    void WaitStarted(size_t count) {
        std::unique_lock<std::mutex> lock(mutex_);
        cond_.wait(lock, [&] { return started_.size() >= count; });
    }
    std::vector<int> Started() {
        std::lock_guard<std::mutex> lock(mutex_);
        return started_;
    }
    int MaxRunning() {
        std::lock_guard<std::mutex> lock(mutex_);
        return maxRunning_;
    }
    void Release(int index) { gates_[index].Open(); }

private:
    std::mutex mutex_;
    std::condition_variable cond_;
    std::vector<int> started_;
    int running_ = 0;
    int maxRunning_ = 0;
    std::deque<Gate> gates_;
};

// Polls for a state that gives no signal, such as a worker's retirement. Gives up after 2000
// sleeps of 5 ms, at least 10 s, with one last look.
template <typename Predicate>
bool WaitUntil(Predicate predicate) {
    for (int i = 0; i < 2000; ++i) {
        if (predicate()) return true;
        std::this_thread::sleep_for(5ms);
    }
    return predicate();
}

TEST(JobWeaverTest, RunsAtMostMaxThreadsInArrivalOrder) {
    constexpr int kJobs = 20;
    Board board(kJobs);
    knife::JobWeaver weaver(8, "limit");
    std::vector<std::shared_ptr<knife::Job>> jobs;
    for (int i = 0; i < kJobs; ++i) {
        jobs.push_back(knife::MakeJob(board.Work(i), nullptr));
        weaver.AddJob(jobs.back());
    }
    // Eight threads are certain with 20 jobs. Even if workers take jobs at once, seven busy ones
    // leave eight waiting when job 15 is added, and 7 < 8 starts the eighth.
    board.WaitStarted(8);
    EXPECT_EQ(weaver.ThreadCount(), 8u);
    std::vector<int> first = board.Started();
    // Jobs are taken in order, but the workers race to record their start, so only the set of the
    // first eight is fixed.
    std::sort(first.begin(), first.end());
    EXPECT_EQ(first, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    for (int i = 8; i < kJobs; ++i) EXPECT_EQ(jobs[i]->GetStatus(), knife::Job::NOT_START);

    // Each finished job frees a worker for the oldest waiting one.
    for (int i = 0; i + 8 < kJobs; ++i) {
        board.Release(i);
        // Eight jobs started at first, so releasing job 0 brings the ninth start, which is job 8;
        // the last round, i = 11, brings the twentieth, job 19.
        board.WaitStarted(9 + i);
        EXPECT_EQ(board.Started().back(), i + 8);
    }
    // Jobs 12 to 19 still hold all eight workers.
    for (int i = kJobs - 8; i < kJobs; ++i) board.Release(i);
    weaver.Finish();
    EXPECT_LE(board.MaxRunning(), 8);
    for (int i = 0; i < kJobs; ++i) {
        EXPECT_EQ(jobs[i]->GetStatus(), knife::Job::COMPLETE);
        EXPECT_EQ(jobs[i]->GetResult().AnyCast<int>(), i);
    }
    EXPECT_EQ(weaver.ThreadCount(), 0u);
}

TEST(JobWeaverTest, StartsAThreadOnlyWhenJobsOutnumberThreads) {
    Board board(3);
    knife::JobWeaver weaver(4, "lazy");
    EXPECT_EQ(weaver.ThreadCount(), 0u);
    auto busy = knife::MakeJob(board.Work(0), nullptr);
    weaver.AddJob(busy);
    board.WaitStarted(1);
    EXPECT_EQ(weaver.ThreadCount(), 1u);
    weaver.AddJob(knife::MakeJob(board.Work(1), nullptr));
    EXPECT_EQ(weaver.ThreadCount(), 1u);  // one busy worker, one waiting job
    weaver.AddJob(knife::MakeJob(board.Work(2), nullptr));
    EXPECT_EQ(weaver.ThreadCount(), 2u);
    board.WaitStarted(2);
    // Whichever worker is free takes the front of the queue, so job 1 goes before job 2.
    EXPECT_EQ(board.Started()[1], 1);
    for (int i = 0; i < 3; ++i) board.Release(i);
    weaver.Finish();
}

TEST(JobWeaverTest, IdleWorkersRetireAndNewOnesStart) {
    knife::JobWeaver weaver(2, "idle", 20ms);
    auto first = knife::MakeJob([](knife::Job*) { return knife::Any(1); }, nullptr);
    weaver.AddJob(first);
    first->Wait();
    // The worker leaves only after 20 ms without a job, so the count is polled, not read once.
    EXPECT_TRUE(WaitUntil([&] { return weaver.ThreadCount() == 0; }));
    auto second = knife::MakeJob([](knife::Job*) { return knife::Any(2); }, nullptr);
    weaver.AddJob(second);  // starts a new worker and joins the retired one
    EXPECT_EQ(weaver.ThreadCount(), 1u);
    second->Wait();
    EXPECT_EQ(second->GetResult().AnyCast<int>(), 2);
    weaver.Finish();
}

// Aims jobs at the moment a worker's 1 ms idle time runs out. A worker still listed as active
// keeps AddJob from starting another for a single job, so it must look at the queue again after
// its timeout; a job missed there would hang in Wait.
TEST(JobWeaverTest, JobsArrivingAsWorkersRetireStillRun) {
    knife::JobWeaver weaver(3, "race", 1ms);
    for (int i = 0; i < 300; ++i) {
        auto job = knife::MakeJob([i](knife::Job*) { return knife::Any(i); }, nullptr);
        weaver.AddJob(job);
        job->Wait();
        ASSERT_EQ(job->GetResult().AnyCast<int>(), i);
        // Pauses run from 500 to 1100 microseconds, on both sides of the idle limit: i = 3 gives
        // 800, i = 6 gives 1100.
        if (i % 3 == 0) std::this_thread::sleep_for(std::chrono::microseconds(500 + (i % 7) * 100));
    }
    weaver.Finish();
    EXPECT_EQ(weaver.ThreadCount(), 0u);
}

TEST(JobWeaverTest, FinishRunsEveryQueuedJob) {
    knife::JobWeaver weaver(1, "finish");
    std::vector<std::shared_ptr<knife::Job>> jobs;
    for (int i = 0; i < 3; ++i) {
        jobs.push_back(knife::MakeJob(
            [](knife::Job*) {
                // Slows the single worker, so that jobs are likely still queued when Finish is
                // called.
                std::this_thread::sleep_for(2ms);
                return knife::Any();
            },
            nullptr));
        weaver.AddJob(jobs.back());
    }
    weaver.Finish();
    for (auto& job : jobs) EXPECT_EQ(job->GetStatus(), knife::Job::COMPLETE);
    EXPECT_EQ(weaver.ThreadCount(), 0u);
}

TEST(JobWeaverTest, CancelStopsRunningWorkAndSkipsQueuedJobs) {
    knife::JobWeaver weaver(1, "cancel");
    Gate running;
    auto polling = knife::MakeJob(
        [&running](knife::Job* self) {
            running.Open();
            while (!self->IsCanceled()) std::this_thread::yield();
            // Without this the job would end COMPLETE despite the request.
            self->MarkCanceled();
            return knife::Any();
        },
        nullptr);
    bool queuedRan = false;
    auto queued = knife::MakeJob(
        [&queuedRan](knife::Job*) {
            queuedRan = true;
            return knife::Any();
        },
        nullptr);
    weaver.AddJob(polling);
    weaver.AddJob(queued);
    // Makes sure the first job is inside its work; cancelled earlier, it would be skipped like the
    // second.
    running.Wait();
    weaver.Cancel();
    // Returns because the worker still takes the cancelled job and lets Run end it.
    queued->Wait();
    polling->Wait();
    EXPECT_EQ(polling->GetStatus(), knife::Job::CANCELED);
    EXPECT_EQ(queued->GetStatus(), knife::Job::CANCELED);
    EXPECT_FALSE(queuedRan);
    weaver.Finish();
}

TEST(JobWeaverTest, SingleJobCancelledBeforePickup) {
    Board board(1);
    knife::JobWeaver weaver(1, "single");
    weaver.AddJob(knife::MakeJob(board.Work(0), nullptr));
    // The only worker is now held at the gate, so the next job cannot start before it is
    // cancelled.
    board.WaitStarted(1);
    bool ran = false;
    auto later = knife::MakeJob(
        [&ran](knife::Job*) {
            ran = true;
            return knife::Any();
        },
        nullptr);
    weaver.AddJob(later);
    // Cancels just this job; unlike the weaver's Cancel, it leaves the pool open.
    later->Cancel();
    board.Release(0);
    later->Wait();
    EXPECT_EQ(later->GetStatus(), knife::Job::CANCELED);
    EXPECT_FALSE(ran);
    weaver.Finish();
}

TEST(JobWeaverTest, DestructorFinishesAnIdleWeaver) {
    auto job = knife::MakeJob([](knife::Job*) { return knife::Any(); }, nullptr);
    {
        knife::JobWeaver weaver(2, "implicit");
        weaver.AddJob(job);
        // Wait may return before the worker has taken the job off the executing list; the
        // destructor goes by the job's status, so this still counts as idle.
        job->Wait();
    }
    EXPECT_EQ(job->GetStatus(), knife::Job::COMPLETE);
}

class JobWeaverDeathTest : public testing::Test {
protected:
    // This style runs each death test in a freshly started process, which suits code that starts
    // threads.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// The constructor accepts a limit of 0; the check comes with the first AddJob, where 0 > 0 fails.
TEST_F(JobWeaverDeathTest, NoAllowedThread) {
    EXPECT_DEATH(
        {
            knife::JobWeaver weaver(0, "none");
            weaver.AddJob(knife::MakeJob(nullptr, nullptr));
        },
        "E vel:  CHECK_OP\\(maxThreadCount_, 0, >\\) failed<0, 0>\\(JobWeaver\\.cpp:[0-9]+ knife::JobWeaver::AddJob\\)");
}

TEST_F(JobWeaverDeathTest, AddingAfterCancelOrFinish) {
    EXPECT_DEATH(
        {
            knife::JobWeaver weaver(1, "closed");
            weaver.Cancel();
            weaver.AddJob(knife::MakeJob(nullptr, nullptr));
        },
        "\\[Check failed \\(!cancel_ && !finish_\\) JobWeaver\\.cpp:[0-9]+\\]\n");
    // Same check as above, now failing through finish_ instead of cancel_.
    EXPECT_DEATH(
        {
            knife::JobWeaver weaver(1, "closed");
            weaver.Finish();
            weaver.AddJob(knife::MakeJob(nullptr, nullptr));
        },
        "\\[Check failed \\(!cancel_ && !finish_\\) JobWeaver\\.cpp:[0-9]+\\]\n");
}

TEST_F(JobWeaverDeathTest, FinishFromAWorker) {
    EXPECT_DEATH(
        {
            knife::JobWeaver weaver(1, "self");
            auto job = knife::MakeJob(
                [&weaver](knife::Job*) {
                    weaver.Finish();
                    return knife::Any();
                },
                nullptr);
            weaver.AddJob(job);
            job->Wait();
        },
        "\\[Check failed \\(itr == activeThreads_\\.end\\(\\)\\) JobWeaver\\.cpp:[0-9]+\\]Can't call Finish in job "
        "working thread");
}

TEST_F(JobWeaverDeathTest, DestroyedWithPendingJobs) {
    EXPECT_DEATH(
        {
            Gate never;
            knife::JobWeaver weaver(1, "GlobalImageClipReader");
            weaver.AddJob(knife::MakeJob(
                [&never](knife::Job*) {
                    // The gate stays shut, so the job is either queued or running when the weaver
                    // is destroyed; both keep the destructor from finishing by itself.
                    never.Wait();
                    return knife::Any();
                },
                nullptr));
        },
        "\\[Check failed \\(finish_\\) JobWeaver\\.cpp:[0-9]+\\]JobWeaver still has job running, must Finish\\(\\) "
        "before destruct\\. \\(GlobalImageClipReader\\)");
}

}  // namespace
