// Engine base speed goals; prints each measure and exits non-zero on a miss:
//  - engine_qsort at most 1.3x the C library's qsort on 10^6 int32, random
//    and with 90% duplicates;
//  - extracting a 200 MB component at least half the throughput of cp.
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "ccutil/language_data.h"
#include "cutil/engine_qsort.h"

namespace {

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The two comparisons avoid x - y, which overflows int32 for values far apart, such as 2000000000
// and -2000000000, and would then give the wrong order.
int CompareInt(const void* a, const void* b) {
  int32_t x = *static_cast<const int32_t*>(a), y = *static_cast<const int32_t*>(b);
  return x < y ? -1 : x > y;
}

// Best of several runs, to keep a shared machine's noise out of the ratio.
template <typename Run>
double Best(int runs, Run run) {
  // The start value equals the 1e9 s that a failed timing run returns in ExtractGoal, so a failure
  // never beats a real time and one good run is enough.
  double best = 1e9;
  for (int i = 0; i < runs; ++i) best = std::min(best, run());
  return best;
}

bool SortGoal(const char* name, bool duplicates) {
  std::mt19937 rng(42);
  std::vector<int32_t> input(1000000);
  // With duplicates, a first draw picks 12345 in nine cases of ten and a second draw fills the
  // rest; without them the test short-circuits and each element takes one draw. The fixed seed
  // makes the input the same on each start of the program.
  for (int32_t& v : input) v = duplicates && rng() % 10 ? 12345 : int32_t(rng());
  std::vector<int32_t> work;
  double ours = Best(5, [&] {
    // The copy is made before the clock starts, and anew for each run: without it the second run
    // would sort data that is already in order.
    work = input;
    auto t = Clock::now();
    engine_qsort(work.data(), work.size(), 4, CompareInt);
    return Seconds(t);
  });
  // This has to come before the C library's runs, which overwrite work. It checks the result of
  // the last engine_qsort run, and an unsorted result fails the goal whatever its speed.
  if (!std::is_sorted(work.begin(), work.end())) return false;
  double theirs = Best(5, [&] {
    work = input;
    auto t = Clock::now();
    qsort(work.data(), work.size(), 4, CompareInt);
    return Seconds(t);
  });
  double ratio = ours / theirs;
  bool ok = ratio <= 1.3;
  printf("engine_qsort 1e6 int32 %-14s %.4f s, anchor glibc qsort() %.4f s, ratio %.2f (goal <= 1.30) %s\n", name,
         ours, theirs, ratio, ok ? "ok" : "MISSED");
  return ok;
}

bool ExtractGoal() {
  char dir[] = "/tmp/ldbenchXXXXXX";
  // mkdtemp replaces the six X characters in place, which is why dir is a writable array and not a
  // pointer to a literal.
  if (!mkdtemp(dir)) return false;
  std::string base = dir;
  {
    std::vector<char> block(1 << 20);
    // Cut to a byte, i * 131 runs 0, 131, 6, 137 and so on through all 256 values, since 131 is
    // odd, so the block is not one repeated byte.
    for (size_t i = 0; i < block.size(); ++i) block[i] = char(i * 131);
    FILE* f = fopen((base + "/b.unicharset").c_str(), "wb");
    fputs("1\n", f);
    fclose(f);
    f = fopen((base + "/b.inttemp").c_str(), "wb");
    for (int i = 0; i < 200; ++i) fwrite(block.data(), 1, block.size(), f);
    fclose(f);
    for (const char* kind : {"pffmtable", "normproto"}) {
      f = fopen((base + "/b." + kind).c_str(), "wb");
      fputs("x\n", f);
      fclose(f);
    }
  }
  LanguageDataManager builder;
  bool success = false;
  builder.combine_component_files((base + "/b.").c_str(), (base + "/VORK.b.bin").c_str(), &success);
  if (!success) return false;
  std::string out = base + "/out.inttemp";
  double ours = Best(3, [&] {
    // Removing the last output outside the timed part lets each run create a new file, as the cp
    // runs below do too.
    unlink(out.c_str());
    auto t = Clock::now();
    LanguageDataManager m;
    // Opening the combined file counts towards the measured time, just as cp has to open its
    // source.
    m.Init(nullptr, (base + "/VORK.b.bin").c_str());
    bool ok = false;
    m.extract_component(out.c_str(), &ok);
    return ok ? Seconds(t) : 1e9;
  });
  std::string command = "cp " + base + "/b.inttemp " + base + "/copy.inttemp";
  double theirs = Best(3, [&] {
    unlink((base + "/copy.inttemp").c_str());
    auto t = Clock::now();
    int rc = system(command.c_str());
    return rc == 0 ? Seconds(t) : 1e9;
  });
  system(("rm -rf " + base).c_str());
  // The division is the other way round from SortGoal, so higher is better here: cp at 0.10 s
  // against extraction at 0.16 s gives 0.625, which meets 0.5.
  double ratio = theirs / ours;  // throughput relative to cp
  bool ok = ratio >= 0.5;
  printf("extract 200 MB component %.3f s, anchor `cp` %.3f s, throughput ratio %.2f (goal >= 0.50) %s\n", ours,
         theirs, ratio, ok ? "ok" : "MISSED");
  return ok;
}

}  // namespace

int main() {
  bool ok = true;
  // The &= operator does not short-circuit, so a miss in one goal still lets the later ones run.
  ok &= SortGoal("random", false);
  ok &= SortGoal("90% duplicate", true);
  ok &= ExtractGoal();
  return ok ? 0 : 1;
}
