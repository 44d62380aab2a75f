#pragma once

#include <algorithm>
#include <exception>
#include <future>
#include <system_error>
#include <thread>
#include <vector>

namespace vel {
namespace detail {

// body(first, last) for `count` bands of ⌈rows / count⌉ rows (the last ones may be empty), each
// on a thread of its own, all joined before the call returns. A band whose thread cannot be
// started runs on the caller's thread.
template <class Body>
void runRowBands(int rows, int count, const Body& body) {
    count = std::max(count, 1);
    const int height = (std::max(rows, 0) + count - 1) / count;
    std::vector<std::thread> threads;
    threads.reserve(static_cast<size_t>(count));
    for (int k = 0; k < count; ++k) {
        const int first = std::min(k * height, rows);
        const int last = std::min(first + height, rows);
        if (first >= last) continue;
        try {
            threads.emplace_back([&body, first, last] { body(first, last); });
        } catch (const std::system_error&) {
            body(first, last);
        }
    }
    for (std::thread& t : threads) t.join();
}

// body(first, last) for eight bands: seven of rows / 8 rows, the eighth the rest, run as tasks
// and awaited in order.
template <class Body>
void runEightBands(int rows, const Body& body) {
    const int g = std::max(rows, 0) / 8;
    std::future<void> tasks[8];
    for (int t = 0; t < 8; ++t) {
        const int first = t * g;
        const int last = t == 7 ? std::max(rows, 0) : first + g;
        if (first >= last) continue;
        try {
            tasks[t] = std::async(std::launch::async, [&body, first, last] { body(first, last); });
        } catch (const std::system_error&) {
            body(first, last);
        }
    }
    for (std::future<void>& task : tasks)
        if (task.valid()) task.get();
}

// body(i) for i in [0, count), each on a thread of its own, all joined in order. The first
// failure of a body, or of starting a thread, is rethrown once every started thread has ended.
template <class Body>
void runOnePerThread(int count, const Body& body) {
    std::vector<std::exception_ptr> failures(static_cast<size_t>(std::max(count, 0)));
    std::vector<std::thread> threads;
    threads.reserve(failures.size());
    std::exception_ptr startFailure;
    for (int i = 0; i < count; ++i) {
        try {
            threads.emplace_back([&body, &failures, i] {
                try {
                    body(i);
                } catch (...) {
                    failures[static_cast<size_t>(i)] = std::current_exception();
                }
            });
        } catch (...) {
            startFailure = std::current_exception();
            break;
        }
    }
    for (std::thread& t : threads) t.join();
    if (startFailure) std::rethrow_exception(startFailure);
    for (const std::exception_ptr& failure : failures)
        if (failure) std::rethrow_exception(failure);
}

}  // namespace detail
}  // namespace vel
