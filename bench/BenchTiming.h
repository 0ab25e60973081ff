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

// The best of rounds of two runs, their order alternating so that neither
// always runs on a warmer cache.
template <typename A, typename B>
void BestAlternating(int rounds, A first, B second, double* firstBest, double* secondBest) {
  for (int round = 0; round < rounds; ++round) {
    if (round % 2) {
      *firstBest = std::min(*firstBest, Best(1, first));
      *secondBest = std::min(*secondBest, Best(1, second));
    } else {
      *secondBest = std::min(*secondBest, Best(1, second));
      *firstBest = std::min(*firstBest, Best(1, first));
    }
  }
}

// The best of rounds of two timed runs, one after the other, each answering
// its milliseconds (negative when it failed); false at the first failure.
template <typename A, typename B>
bool BestOfPairs(int rounds, A first, B second, double* firstBest, double* secondBest) {
  for (int round = 0; round < rounds; ++round) {
    const double a = first();
    const double b = second();
    if (a < 0 || b < 0) return false;
    *firstBest = std::min(*firstBest, a);
    *secondBest = std::min(*secondBest, b);
  }
  return true;
}

}  // namespace vkbench

#endif
