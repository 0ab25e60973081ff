// Goal: the body document of the last message of a 20,000-message store
// (open, trees, folder walk, body document) at most 0.5x the time
// `readpst -q -e -o DIR` takes to export the whole store, side by side.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "BenchTiming.h"
#include "PstFilter.h"
#include "PstMessage.h"

int main() {
  char dir[] = "/tmp/pst_msg_bench_XXXXXX";
  if (!mkdtemp(dir)) return 1;
  const std::string store = std::string(dir) + "/bench.pst";
  const std::string make = "/usr/bin/python3 " PST_WRITER " --bench 20000 " + store;
  if (std::system(make.c_str()) != 0) return 1;
  bool ok = true;
  int32_t loaded = -1;
  auto ours = [&] {
    PstBlock block;
    int32_t format = kPstFormatStore, index = 1 << 30, kind = kBodyNone;
    ok = ok && pstmsg::LoadMessage(store.c_str(), &block, &format, &index, &kind, 1, -1, nullptr) == 1 &&
         block.body.Size() > 0;
    loaded = index;
  };
  const std::string out = std::string(dir) + "/export";
  auto anchor = [&] {
    std::system(("rm -rf " + out + " && mkdir -p " + out).c_str());
    ok = ok && std::system(("readpst -q -e -o " + out + " " + store + " >/dev/null 2>&1").c_str()) == 0;
  };
  double oursBest = 1e9, anchorBest = 1e9;
  vkbench::BestAlternating(3, ours, anchor, &oursBest, &anchorBest);
  std::system(("rm -rf " + std::string(dir)).c_str());
  if (!ok || loaded != 19999) {
    std::printf("a run failed (loaded %d)\n", loaded);
    return 1;
  }
  const double ratio = oursBest / anchorBest;
  std::printf("last of 20,000 messages: loader %.1f ms, readpst -e %.0f ms, ratio %.3f (goal 0.5)\n",
              oursBest * 1000, anchorBest * 1000, ratio);
  return ratio <= 0.5 ? 0 : 2;
}
