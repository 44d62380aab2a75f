// A pool that runs jobs on worker threads started on demand, at most maxThreadCount at once, in
// the order the jobs were added. An idle worker retires after the idle time (5 s by default).
#pragma once

#include <chrono>
#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "knife/Job.h"

namespace knife {

class JobWeaver {
public:
    static constexpr std::chrono::milliseconds kDefaultIdleTime{5000};

    JobWeaver(int maxThreadCount, const std::string& name, std::chrono::milliseconds idleTime = kDefaultIdleTime);
    // Finishes by itself only when no job is queued or still running its work; otherwise Finish
    // must come first.
    ~JobWeaver();

    JobWeaver(const JobWeaver&) = delete;
    JobWeaver& operator=(const JobWeaver&) = delete;

    // Adding to a cancelled or finished weaver ends the process.
    void AddJob(const std::shared_ptr<Job>& job);
    // Asks every queued and running job to stop; queued jobs end CANCELED without running.
    // The weaver takes no more jobs.
    void Cancel();
    // Runs every queued job, then waits for all workers to retire. Not from a worker thread.
    void Finish();

    // Worker threads alive now.
    size_t ThreadCount();

private:
    void FinishLocked(std::unique_lock<std::mutex>& lock);
    void AddWorkingThreadLocked();
    void WorkerLoop();
    void JoinRetiredLocked();

    int maxThreadCount_;
    std::string name_;
    std::chrono::milliseconds idleTime_;
    std::mutex mutex_;
    std::condition_variable cond_;
    std::list<std::shared_ptr<Job>> jobs_;
    std::list<std::shared_ptr<Job>> executingJobs_;
    std::list<std::thread> activeThreads_;
    std::list<std::thread> retiredThreads_;
    bool cancel_ = false;
    bool finish_ = false;
};

}  // namespace knife
