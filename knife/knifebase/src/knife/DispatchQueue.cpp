#include "knife/DispatchQueue.h"

namespace knife {

DispatchQueue::DispatchQueue(int maxLength) : maxLength_(maxLength) {
    worker_ = std::thread(&DispatchQueue::WorkerLoop, this);
}

DispatchQueue::~DispatchQueue() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
        work_.notify_all();
    }
    worker_.join();
    tasks_.clear();
}

void DispatchQueue::Dispatch(const Task& task) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (maxLength_ > 0) {
        done_.wait(lock, [this] { return tasks_.size() < static_cast<size_t>(maxLength_); });
    }
    tasks_.push_back(task);
    work_.notify_one();
}

void DispatchQueue::WaitEmpty() {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return tasks_.empty(); });
}

bool DispatchQueue::Empty() {
    std::lock_guard<std::mutex> lock(mutex_);
    return tasks_.empty();
}

void DispatchQueue::WorkerLoop() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
        work_.wait(lock, [this] { return quit_ || !tasks_.empty(); });
        if (quit_) return;
        // The front task stays in the queue while it runs; only this thread removes tasks, and
        // Dispatch only appends, so the reference stays valid without the lock.
        Task& task = tasks_.front();
        lock.unlock();
        task();
        lock.lock();
        tasks_.pop_front();
        done_.notify_all();
    }
}

}  // namespace knife
