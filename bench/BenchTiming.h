// Wall-clock helpers the benchmarks share: the best of several rounds keeps
// one slow round on a busy machine from deciding a goal.
#ifndef VK_BENCH_TIMING_H
#define VK_BENCH_TIMING_H

#include <algorithm>
#include <chrono>

namespace vkbench {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

template <typename F>
double Best(int rounds, F f) {
  double best = 1e9;
  for (int i = 0; i < rounds; ++i) {
    const auto started = Clock::now();
    f();
    best = std::min(best, Seconds(started));
  }
  return best;
}

}  // namespace vkbench

#endif
