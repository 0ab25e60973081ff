// A 100-page recognised document saved in every format the writer API
// writes, timed per format (best of a few runs). Run it twice, once with
// today's libraries first on the library path (the anchor) and once with
// the new ones; bench/writers/save_ratio.sh does both and checks that no
// format takes more than 1.1 times its anchor.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BenchPages.h"
#include "vkdocwrt.h"

namespace {

constexpr int kPages = 100;
constexpr int kLines = 15;
constexpr int kWordsPerLine = 20;
constexpr int kRuns = 7;


BenchPages MakeContent() {
  static const wchar_t* const kVocabulary[] = {L"the",   L"recognised", L"page",   L"holds",   L"words", L"of",
                                               L"varying", L"length",   L"and",    L"numbers", L"12345", L"table"};
  BenchPages pages(kPages);
  uint32_t state = 11;
  for (auto& page : pages)
    for (int line = 0; line < kLines; ++line) {
      double x = 100;
      for (int w = 0; w < kWordsPerLine; ++w) {
        state = state * 1664525u + 1013904223u;
        std::wstring text = kVocabulary[(state >> 8) % (sizeof kVocabulary / sizeof *kVocabulary)];
        page.push_back({text, std::string(), x, 150.0 + line * 60});
        x += static_cast<double>(text.size()) * 14 + 16;
      }
    }
  return pages;
}

}  // namespace

int main() {
  const auto pages = MakeContent();
  const std::string dir = "/tmp/vk_bench_save_" + std::to_string(getpid());
  std::system(("mkdir -p " + dir).c_str());
  const struct {
    const char* name;
    int format;
  } formats[] = {{"pdf", DOCUMENTFORMAT_PDF},   {"rtf", DOCUMENTFORMAT_RTF},   {"html", DOCUMENTFORMAT_HTML},
                 {"txt", DOCUMENTFORMAT_TEXT},  {"docx", DOCUMENTFORMAT_DOCX}, {"xls", DOCUMENTFORMAT_XLS},
                 {"epub", DOCUMENTFORMAT_EPUB}, {"mobi", DOCUMENTFORMAT_MOBI}, {"xml", DOCUMENTFORMAT_ALTOXML}};
  int failed = 0;
  for (const auto& f : formats) {
    double best = -1;
    // Each run replaces the file of the run before, as a repeated save does.
    for (int run = 0; run < kRuns; ++run) {
      const double t = WriteBenchPages(pages, f.format, nullptr, dir + "/book." + f.name);
      if (t < 0) {
        best = -1;
        break;
      }
      best = best < 0 ? t : std::min(best, t);
    }
    if (best < 0) ++failed;
    std::printf("%s %.4f\n", f.name, best);
  }
  std::system(("rm -rf " + dir).c_str());
  return failed ? 1 : 0;
}
