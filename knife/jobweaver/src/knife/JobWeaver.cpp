/*
 * Hands queued jobs to worker threads that share two job lists and two thread lists under one
 * mutex. AddJob queues a job and may start a worker; WorkerLoop moves the job to the executing
 * list, runs it unlocked and removes it. A worker that leaves puts its own thread handle on the
 * retired list, and a later AddJob or Finish joins it. One condition variable serves both idle
 * workers and Finish, hence notify_all throughout.
 */
#include "knife/JobWeaver.h"

#include <unistd.h>

#include <algorithm>

#include "llog/llog.h"

namespace knife {

namespace {

using Clock = std::chrono::steady_clock;

auto FindThread(std::list<std::thread>& threads, std::thread::id id) {
    return std::find_if(threads.begin(), threads.end(), [id](const std::thread& t) { return t.get_id() == id; });
}

}  // namespace

JobWeaver::JobWeaver(int maxThreadCount, const std::string& name, std::chrono::milliseconds idleTime)
    : maxThreadCount_(maxThreadCount), name_(name), idleTime_(idleTime) {}

JobWeaver::~JobWeaver() {
    std::unique_lock<std::mutex> lock(mutex_);
    // A job whose work has returned can sit in executingJobs_ a moment longer, until its worker
    // takes the lock again; it counts as done, so a weaver is not fatal to destroy right after
    // its last job's Wait returned.
    const bool running = std::any_of(executingJobs_.begin(), executingJobs_.end(), [](const auto& job) {
        const int status = job->GetStatus();
        return status != Job::COMPLETE && status != Job::CANCELED;
    });
    if (!finish_ && jobs_.empty() && !running) FinishLocked(lock);
    LLOG_CHECK(finish_) << "JobWeaver still has job running, must Finish() before destruct. (" << name_ << ")";
    LLOG_CHECK(jobs_.empty());
    LLOG_CHECK(executingJobs_.empty());
}

void JobWeaver::AddJob(const std::shared_ptr<Job>& job) {
    CHECK_OP(maxThreadCount_, 0, >);
    std::unique_lock<std::mutex> lock(mutex_);
    LLOG_CHECK(!cancel_ && !finish_);
    jobs_.push_back(job);
    cond_.notify_all();
    // Only waiting jobs count, not running ones: with one busy worker, a first waiting job starts
    // no thread (1 < 1 fails), a second one does (1 < 2).
    if (activeThreads_.size() < jobs_.size() && activeThreads_.size() < static_cast<size_t>(maxThreadCount_)) {
        AddWorkingThreadLocked();
    }
    JoinRetiredLocked();
}

void JobWeaver::Cancel() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& job : jobs_) job->Cancel();
    for (auto& job : executingJobs_) job->Cancel();
    // Workers do not stop on this flag; they go on taking the queued jobs, whose Run then ends
    // them as CANCELED and releases their waiters.
    cancel_ = true;
    cond_.notify_all();
}

void JobWeaver::Finish() {
    std::unique_lock<std::mutex> lock(mutex_);
    FinishLocked(lock);
}

size_t JobWeaver::ThreadCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    return activeThreads_.size();
}

void JobWeaver::FinishLocked(std::unique_lock<std::mutex>& lock) {
    auto itr = FindThread(activeThreads_, std::this_thread::get_id());
    // A worker waiting here would wait for its own retirement and never wake.
    LLOG_CHECK(itr == activeThreads_.end()) << "Can't call Finish in job working thread";
    finish_ = true;
    cond_.notify_all();
    cond_.wait(lock, [this] { return jobs_.empty() && executingJobs_.empty() && activeThreads_.empty(); });
    JoinRetiredLocked();
}

// The new thread needs the mutex the caller holds, so its handle is in the list before WorkerLoop
// looks for it.
void JobWeaver::AddWorkingThreadLocked() { activeThreads_.emplace_back(&JobWeaver::WorkerLoop, this); }

void JobWeaver::JoinRetiredLocked() {
    // Joining under the mutex cannot deadlock: a thread on this list takes the mutex no more.
    for (auto& thread : retiredThreads_) thread.join();
    retiredThreads_.clear();
}

void JobWeaver::WorkerLoop() {
    const auto started = Clock::now();
    LLOG(INFO) << "JobWeaver working thread start: " << gettid();
    auto deadline = Clock::now() + idleTime_;
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
        bool retire = false;
        while (jobs_.empty() && !finish_) {
            // The deadline is fixed before the loop, so wakeups meant for others do not prolong
            // the idle time.
            if (cond_.wait_until(lock, deadline) == std::cv_status::timeout && jobs_.empty()) {
                retire = true;  // a job that arrived just as the wait timed out is still taken
                break;
            }
        }
        if (retire || (finish_ && jobs_.empty())) break;

        LLOG_CHECK(!jobs_.empty());
        std::shared_ptr<Job> job = jobs_.front();
        jobs_.pop_front();
        // Same locked section as the pop, so Finish cannot find both lists empty while a job is in
        // hand.
        executingJobs_.push_back(job);
        lock.unlock();

        job->Run();

        lock.lock();
        auto itr = std::find(executingJobs_.begin(), executingJobs_.end(), job);
        LLOG_CHECK(itr != executingJobs_.end());
        executingJobs_.erase(itr);
        cond_.notify_all();
        lock.unlock();
        // May destroy the job and what its work captured, so the mutex is released first.
        job.reset();
        deadline = Clock::now() + idleTime_;
        lock.lock();
    }

    auto thrdItr = FindThread(activeThreads_, std::this_thread::get_id());
    LLOG_CHECK(thrdItr != activeThreads_.end());
    retiredThreads_.splice(retiredThreads_.end(), activeThreads_, thrdItr);
    cond_.notify_all();
    lock.unlock();
    LLOG(INFO) << "JobWeaver working thread end: " << gettid() << ", working duration: "
               << std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count() << "ms";
}

}  // namespace knife
