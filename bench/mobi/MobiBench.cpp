// Text decompression of a 5 MB PalmDOC book and a 5 MB HUFF/CDIC book
// against libmobi's mobitool -d on the same books, side by side: the mean of
// 20 runs each, mobitool's start-up (20 runs on an empty book) taken off.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "BenchChild.h"
#include "BenchTiming.h"
#include "MobiReader.h"
#include "vkkrn.h"

namespace {

constexpr int kRuns = 20;

// Binary mode hands the bytes over unchanged, which the exact comparison in main needs. A file
// that cannot be opened gives an empty string, not an error.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Our decompression of the book, once; the text for the check.
bool Decode(const std::string& path, std::string* text) {
  const VKRHANDLE file = V_RedirectedOpenA(path.c_str(), 0, 256);
  if (file == VK_INVALID_RHANDLE) return false;
  MobiReader reader;
  int st = MobiReader_ReadHeader(file, &reader);
  // A stage runs only when the one before it returned 1, and a failure skips straight to the free
  // and close below, which run on both paths.
  if (st == 1) st = MobiReader_ClassifyRecords(file, &reader);
  if (st == 1) st = MobiReader_DecompressText(file, &reader);
  // The text has to be copied out before MobiReader_Free; passing the length keeps any zero bytes
  // in it.
  if (text && st == 1) text->assign(static_cast<const char*>(reader.text.data), reader.text.length);
  MobiReader_Free(&reader);
  V_RedirectedClose(file);
  return st == 1;
}

// Mean seconds per run, process start included; one failed run ends the loop and gives -1, which
// no real time can be.
double MobitoolSeconds(const std::string& dir, const std::string& book) {
  const auto started = vkbench::Clock::now();
  for (int i = 0; i < kRuns; ++i)
    if (!vkbench::RunChild("/usr/bin/mobitool -d -o '" + dir + "' '" + book + "'").ok) return -1;
  return vkbench::Seconds(started) / kRuns;
}

}  // namespace

int main() {
  if (access("/usr/bin/mobitool", X_OK) != 0) {
    std::printf("mobitool missing: nothing to compare with\n");
    return 0;
  }
  char dir[] = "/tmp/vk_mobi_bench_XXXXXX";
  if (!mkdtemp(dir)) return 1;
  const std::string folder = dir;
  const std::string make = std::string("/usr/bin/python3 ") + VK_FIXTURE_SCRIPTS + "/make_mobi_fixtures.py --bench '" +
                           folder + "' 5";
  int failed = std::system(make.c_str()) != 0;
  const double empty = failed ? 0 : MobitoolSeconds(folder, folder + "/bench_empty.mobi");
  struct Goal {
    const char* name;
    double most;
  } goals[] = {{"bench_palmdoc", 1.0}, {"bench_huff", 1.5}};
  for (const Goal& g : goals) {
    if (failed) break;
    const std::string book = folder + "/" + g.name + ".mobi";
    std::string text;
    // Evaluated left to right: the .rawml file is read only after both decoders have succeeded.
    // This pass is untimed.
    if (!Decode(book, &text) || MobitoolSeconds(folder, book) < 0 ||
        text != ReadFile(folder + "/" + g.name + ".rawml")) {
      std::printf("%s: decoding failed or differs from mobitool\n", g.name);
      failed = 1;
      break;
    }
    const auto started = vkbench::Clock::now();
    for (int i = 0; i < kRuns; ++i) Decode(book, nullptr);
    const double ours = vkbench::Seconds(started) / kRuns;
    const double theirs = MobitoolSeconds(folder, book) - empty;
    // When taking off the start-up leaves nothing, 99 stands in and misses both limits. Otherwise,
    // 20 ms against 30 - 5 = 25 ms gives 0.80.
    const double ratio = theirs > 0 ? ours / theirs : 99;
    std::printf("%s: %zu bytes, ours %.2f ms, mobitool %.2f ms (less %.2f ms start-up), ratio %.2f (goal %.1f)\n",
                g.name, text.size(), ours * 1000, theirs * 1000, empty * 1000, ratio, g.most);
    if (ratio > g.most) failed = 1;
  }
  // Failures above leave the loop by break instead of returning, so the folder is removed for them
  // too.
  std::system(("rm -rf '" + folder + "'").c_str());
  return failed;
}
