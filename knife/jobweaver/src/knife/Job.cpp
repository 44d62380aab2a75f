/*
 * Carries one job from creation to its end. Run calls the work with the mutex released, then
 * stores the result and the final status under one lock, so a caller woken in Wait finds the
 * result in place. A cancel request is a flag that Run reads before starting and that the work may
 * poll.
 */
#include "knife/Job.h"

#include <cmath>

#include "llog/llog.h"

namespace knife {

const std::string Job::kStatusKey = "status";
const std::string Job::kProgressKey = "progress";

Job::Job(Work work, Observer observer) : work_(std::move(work)), observer_(std::move(observer)) {}

Job::~Job() {
    LLOG_CHECK(status_ == NOT_START || status_ == COMPLETE || status_ == CANCELED)
        << "current status: " << StatusName(status_);
}

const char* Job::StatusName(int status) {
    switch (status) {
        case NOT_START: return "NOT_START";
        case EXECUTING: return "EXECUTING";
        case CANCELED: return "CANCELED";
        case COMPLETE: return "COMPLETE";
        default: return "UNKNOWN";
    }
}

void Job::SetWork(Work work) {
    std::lock_guard<std::mutex> lock(mutex_);
    work_ = std::move(work);
}

void Job::SetObserver(Observer observer) {
    std::lock_guard<std::mutex> lock(mutex_);
    observer_ = std::move(observer);
}

void Job::Run() {
    Work work;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (cancel_.load()) {
            SetStatus(CANCELED);
            return;
        }
        SetStatus(EXECUTING);
        // Copied so the call below runs unlocked; the work can then call GetStatus or SetWork on
        // its own job without deadlock.
        work = work_;
    }
    Any result = work ? work(this) : Any();
    std::lock_guard<std::mutex> lock(mutex_);
    result_ = std::move(result);
    // A cancel request alone still ends COMPLETE; MarkCanceled decides.
    SetStatus(stoppedByCancel_.load() ? CANCELED : COMPLETE);
}

int Job::Cancel() { return cancel_.exchange(1); }

bool Job::IsCanceled() const { return cancel_.load() != 0; }

void Job::MarkCanceled() { stoppedByCancel_.store(1); }

int Job::GetStatus() {
    std::lock_guard<std::mutex> lock(mutex_);
    return status_;
}

void Job::Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    cond_.wait(lock, [this] { return status_ == COMPLETE || status_ == CANCELED; });
}

Any Job::GetResult() {
    std::lock_guard<std::mutex> lock(mutex_);
    return result_;
}

void Job::SetProgress(float progress) {
    const float old = progress_.exchange(progress);
    // The comparison is with the previous call, not the last notice: 0.020 then 0.025 moves 0.005
    // and stays silent.
    if (std::fabs(old - progress) >= 0.01f && observer_) {
        Value value;
        value.real = progress;
        observer_(kProgressKey, value, Any());
    }
}

float Job::GetProgress() const { return progress_.load(); }

void Job::SetStatus(int status) {
    status_ = status;
    cond_.notify_all();
    if (observer_) {
        Value value;
        value.integer = status;
        // Runs with the job mutex held, so an observer must not call GetStatus, GetResult or Wait
        // here.
        observer_(kStatusKey, value, Any());
    }
}

std::shared_ptr<Job> MakeJob(Job::Work work, Job::Observer observer) {
    return std::make_shared<Job>(std::move(work), std::move(observer));
}

}  // namespace knife
