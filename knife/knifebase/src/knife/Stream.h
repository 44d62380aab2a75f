// A bounded producer-consumer list fed by a producer thread of its own, started by the first
// Next or Peek. The producer puts elements and calls EndPut after its last one; Put answers
// false once the stream is being destroyed, and the producer should then return.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <list>
#include <mutex>
#include <thread>
#include <utility>

#include "llog/llog.h"

namespace knife {

template <typename T>
class Stream {
public:
    using Producer = std::function<void(Stream<T>* stream)>;

    Stream(size_t queueSize, Producer producer) : queueSize_(queueSize), producer_(std::move(producer)) {}

    // Wakes every waiter and joins the producer, which must return once Put answers false.
    ~Stream() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            quit_ = true;
            cond_.notify_all();
        }
        if (thread_.joinable()) thread_.join();
    }

    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    // Moves the head element out; false when the producer has finished and nothing is left.
    bool Next(T* out) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!WaitForHead(lock)) return false;
        *out = std::move(dataList_.front());
        dataList_.pop_front();
        cond_.notify_all();
        return true;
    }

    // The head element's address (it stays in the list, valid until Next removes it).
    bool Peek(T** out) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!WaitForHead(lock)) return false;
        *out = &dataList_.front();
        return true;
    }

    // Appends, then waits while the list is full; false once the stream is being destroyed.
    bool Put(const T& element) {
        std::unique_lock<std::mutex> lock(mutex_);
        LLOG_CHECK(!endPut_);
        CHECK_OP(dataList_.size(), queueSize_, <);
        dataList_.push_back(element);
        cond_.notify_all();
        cond_.wait(lock, [this] { return dataList_.size() < queueSize_ || quit_; });
        return !quit_;
    }

    // The producer's mark after its last Put.
    void EndPut() {
        std::lock_guard<std::mutex> lock(mutex_);
        endPut_ = true;
    }

private:
    bool WaitForHead(std::unique_lock<std::mutex>& lock) {
        LLOG_CHECK(!quit_);
        if (!producerStarted_) {
            producerStarted_ = true;
            thread_ = std::thread([this] {
                producer_(this);
                std::lock_guard<std::mutex> guard(mutex_);
                producerFinished_ = true;
                cond_.notify_all();
            });
        }
        cond_.wait(lock, [this] { return !dataList_.empty() || producerFinished_ || quit_; });
        return !dataList_.empty() && !quit_;
    }

    const size_t queueSize_;
    Producer producer_;
    std::mutex mutex_;
    std::condition_variable cond_;
    std::list<T> dataList_;
    std::thread thread_;
    bool producerFinished_ = false;
    bool producerStarted_ = false;
    bool quit_ = false;
    bool endPut_ = false;
};

}  // namespace knife
