#pragma once

#include <algorithm>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace vel {
namespace detail {

// Rows [first, last) of one band.
struct RowRange {
    int first = 0;
    int last = 0;
};

// How `rows` rows are cut into `count` bands. Results depend on the cut (sums and rounding run
// band by band), so each caller keeps the rule it was written with.
enum class BandRounding {
    // ⌈rows / count⌉ rows per band; the last bands may be shorter or empty.
    Up,
    // ⌊rows / count⌋ rows per band, the last band the rest (with fewer rows than bands only the
    // last one works).
    Down,
};

inline RowRange rowBand(int rows, int count, int k, BandRounding rounding) {
    count = std::max(count, 1);
    rows = std::max(rows, 0);
    if (rounding == BandRounding::Up) {
        const int height = (rows + count - 1) / count;
        const int first = std::min(k * height, rows);
        return {first, std::min(first + height, rows)};
    }
    const int height = rows / count;
    const int first = k * height;
    return {first, k == count - 1 ? rows : first + height};
}

// body(first, last) for the `count` bands that bandOf(k) gives, each on a thread of its own, all
// joined in order before the call returns. Empty bands are skipped; a band whose thread cannot
// be started runs on the caller's thread.
template <class BandOf, class Body>
void runBands(int count, const BandOf& bandOf, const Body& body) {
    std::vector<std::thread> threads;
    threads.reserve(static_cast<size_t>(std::max(count, 0)));
    for (int k = 0; k < count; ++k) {
        const RowRange band = bandOf(k);
        const int first = band.first, last = band.last;
        if (first >= last) continue;
        try {
            threads.emplace_back([&body, first, last] { body(first, last); });
        } catch (const std::system_error&) {
            body(first, last);
        }
    }
    for (std::thread& t : threads) t.join();
}

// body(first, last) over `rows` rows cut into `count` bands by `rounding`.
template <class Body>
void runRowBands(int rows, int count, BandRounding rounding, const Body& body) {
    count = std::max(count, 1);
    runBands(
        count, [&](int k) { return rowBand(rows, count, k, rounding); }, body);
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
