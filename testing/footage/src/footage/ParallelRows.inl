#pragma once

#include <algorithm>
#include <thread>
#include <vector>

namespace vel_testing {

template <class Body>
void ParallelRows(int rows, int threads, const Body& body) {
  if (threads <= 0) threads = int(std::max(1u, std::thread::hardware_concurrency()));
  threads = std::max(1, std::min(threads, rows));
  if (threads == 1) {
    body(0, rows);
    return;
  }
  // Interleaved bands of a few rows keep the threads' loads even when some rows are cheap.
  const int band = 8;
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) {
    pool.emplace_back([&, t] {
      for (int start = t * band; start < rows; start += threads * band) {
        body(start, std::min(rows, start + band));
      }
    });
  }
  for (std::thread& th : pool) th.join();
}

}  // namespace vel_testing
