// A cancellable unit of work with a status, a progress value and a result of any type. Jobs are
// always held through shared pointers; a JobWeaver runs them.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "knife/Any.h"

namespace knife {

class Job {
public:
    enum Status { NOT_START = 0, EXECUTING = 1, CANCELED = 3, COMPLETE = 4 };

    // What the observer gets: the integer for a status notice, the real for a progress notice.
    struct Value {
        int64_t integer = 0;
        int64_t integer2 = 0;
        double real = 0.0;
        std::string text;
        std::shared_ptr<void> data;
    };

    using Work = std::function<Any(Job* job)>;
    using Observer = std::function<void(const std::string& key, const Value& value, const Any& extra)>;

    // Keys of the observer's notices.
    static const std::string kStatusKey;    // "status"
    static const std::string kProgressKey;  // "progress"

    Job(Work work, Observer observer);
    // Destroying a job while its work runs ends the process.
    virtual ~Job();

    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;

    // Runs the job once: a job cancelled before it starts ends CANCELED without running its work.
    // A job without work completes with an empty result.
    virtual void Run();

    void SetWork(Work work);
    void SetObserver(Observer observer);

    // Asks the work to stop; returns the previous request. Running work is not interrupted.
    int Cancel();
    bool IsCanceled() const;
    // Called by work that gives up because of a cancel request, so the job ends CANCELED.
    void MarkCanceled();

    int GetStatus();
    // Blocks until the job is COMPLETE or CANCELED.
    void Wait();
    // Empty until the work has returned.
    Any GetResult();

    // Notifies the observer when the value moved by at least 0.01 since the previous call.
    void SetProgress(float progress);
    float GetProgress() const;

    static const char* StatusName(int status);

private:
    void SetStatus(int status);  // job mutex held

    Work work_;
    Observer observer_;
    std::mutex mutex_;
    std::condition_variable cond_;
    int status_ = NOT_START;
    Any result_;
    std::atomic<int> cancel_{0};
    std::atomic<float> progress_{0.0f};
    std::atomic<int> stoppedByCancel_{0};
};

std::shared_ptr<Job> MakeJob(Job::Work work, Job::Observer observer);

}  // namespace knife
