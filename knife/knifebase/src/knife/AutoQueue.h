// A bounded read-ahead queue filled by a producer thread of its own. The producer is called with
// a flag (false on entry) that it sets on the last item; the thread starts with the first Next
// and stays at most `queueSize` items ahead of the consumer.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

#include "llog/llog.h"

namespace knife {

template <typename T>
class AutoQueue {
public:
    using Producer = std::function<T(bool* lastOne)>;

    AutoQueue(uint32_t queueSize, Producer producer) : queueSize_(queueSize), producer_(std::move(producer)) {}

    // A producer call in progress finishes first; queued items are dropped.
    ~AutoQueue() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            quit_ = true;
            cond_.notify_all();
        }
        if (thread_.joinable()) thread_.join();
    }

    AutoQueue(const AutoQueue&) = delete;
    AutoQueue& operator=(const AutoQueue&) = delete;

    void StartExecutor() {
        std::lock_guard<std::mutex> lock(mutex_);
        StartExecutorLocked();
    }

    // The next item, waiting for the producer when none is queued. Calling it again after the
    // last item, or while the queue is being destroyed, ends the process.
    T Next() {
        std::unique_lock<std::mutex> lock(mutex_);
        LLOG_CHECK(!lastOneConsumed_);
        LLOG_CHECK(!quit_);
        if (!started_) StartExecutorLocked();
        cond_.wait(lock, [this] { return !items_.empty() || quit_; });
        LLOG_CHECK(!quit_);
        T item = std::move(items_.front());
        items_.pop_front();
        cond_.notify_all();
        if (items_.empty() && lastOneProduced_) lastOneConsumed_ = true;
        return item;
    }

private:
    void StartExecutorLocked() {
        if (started_) return;
        started_ = true;
        thread_ = std::thread(&AutoQueue::Produce, this);
    }

    void Produce() {
        LLOG_CHECK(queueSize_ > 0);
        while (true) {
            {
                std::unique_lock<std::mutex> lock(mutex_);
                cond_.wait(lock, [this] { return items_.size() < queueSize_ || quit_; });
                if (quit_) return;
            }
            bool lastOne = false;
            T item = producer_(&lastOne);
            std::lock_guard<std::mutex> lock(mutex_);
            lastOneProduced_ = lastOne;
            items_.push_back(std::move(item));
            cond_.notify_all();
            if (lastOne) return;
        }
    }

    const uint32_t queueSize_;
    Producer producer_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable cond_;
    std::deque<T> items_;
    bool lastOneProduced_ = false;
    bool started_ = false;
    bool quit_ = false;
    bool lastOneConsumed_ = false;
};

}  // namespace knife
