#pragma once

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

namespace vel {
namespace detail {

// body(first, last) for `count` bands: ⌊rows / count⌋ rows each, the last band the rest (so with
// fewer rows than bands only the last one works). One thread per band, joined in order; a band
// whose thread cannot be started runs on the caller's thread.
template <class Body>
void runFloorBands(int rows, int count, const Body& body) {
    count = std::max(count, 1);
    rows = std::max(rows, 0);
    const int height = rows / count;
    std::vector<std::thread> threads;
    threads.reserve(static_cast<size_t>(count));
    for (int k = 0; k < count; ++k) {
        const int first = k * height;
        const int last = k == count - 1 ? rows : first + height;
        if (first >= last) continue;
        try {
            threads.emplace_back([&body, first, last] { body(first, last); });
        } catch (const std::system_error&) {
            body(first, last);
        }
    }
    for (std::thread& t : threads) t.join();
}

}  // namespace detail
}  // namespace vel
