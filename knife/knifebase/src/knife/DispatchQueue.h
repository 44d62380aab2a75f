// A serial task queue with one worker thread of its own. A task counts as queued until it has
// returned, so "empty" means nothing waiting and nothing running, and a queue bounded to 1 is
// full while its one task runs. A bounded queue throttles producers to the worker's pace.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace knife {

class DispatchQueue {
public:
    using Task = std::function<void()>;

    // maxLength <= 0: unbounded.
    explicit DispatchQueue(int maxLength);
    // A running task completes; tasks not started yet are dropped without running.
    ~DispatchQueue();

    DispatchQueue(const DispatchQueue&) = delete;
    DispatchQueue& operator=(const DispatchQueue&) = delete;

    // Blocks while a bounded queue is full; returns once the task is queued.
    void Dispatch(const Task& task);
    // Returns once no task is queued or running. Never call it from one of this queue's tasks.
    void WaitEmpty();
    bool Empty();

private:
    void WorkerLoop();

    const int maxLength_;
    bool quit_ = false;
    std::mutex mutex_;
    std::condition_variable done_;
    std::condition_variable work_;
    std::deque<Task> tasks_;
    std::thread worker_;
};

}  // namespace knife
