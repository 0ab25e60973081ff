// Annotation extraction of 200 pages holding 2,000 annotations through
// V_PdfEngineExtractAnnotations, against python3-fitz reading the same
// annotations' rectangles, colours, borders, vertices and texts, each in
// one run with start-up left out: time at most 1.5x.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../BenchChild.h"
#include "../BenchTiming.h"
#include "vkpdf.h"
#include "vkpdfpsengine_annot.h"

namespace pdf_annots_bench {

constexpr int kRounds = 5;

// Child: the whole document once; prints the milliseconds and the count.
int ExtractAll(const char* file) {
  const auto started = vkbench::Clock::now();
  PdfEngineAnnotationList list = {};
  if (V_PdfEngineExtractAnnotations(V_PdfFileCreateFromPath(file), nullptr, nullptr, &list, 1, -1, 0) != 1) return 3;
  const int count = list.count;
  V_PdfEngineFreeAnnotations(&list);
  printf("%.3f %d\n", vkbench::Seconds(started) * 1000, count);
  return 0;
}

}  // namespace pdf_annots_bench

int main(int argc, char** argv) {
  if (argc == 3 && strcmp(argv[1], "--extract") == 0) return pdf_annots_bench::ExtractAll(argv[2]);
  const std::string dir = VK_PDF_ANNOT_BENCH_DIR;
  const std::string script = VK_PDF_ANNOT_BENCH_SCRIPT;
  if (system(("/usr/bin/python3 '" + script + "' make '" + dir + "' >/dev/null 2>&1").c_str()) != 0) {
    fprintf(stderr, "fixtures could not be made\n");
    return 1;
  }
  const std::string file = dir + "/bench.pdf";
  const std::string exe = vkbench::SelfExecutable();
  if (exe.empty()) return 1;
  double ours = 1e9, theirs = 1e9;
  int counts[2] = {0, 0};
  auto timed = [&](const std::string& command, int* count) {
    const vkbench::TimedChild run = vkbench::RunTimedChild(command);
    *count = run.count;
    return run.ms;
  };
  const bool ran = vkbench::BestOfPairs(
      pdf_annots_bench::kRounds, [&] { return timed("'" + exe + "' --extract '" + file + "'", &counts[0]); },
      [&] { return timed("/usr/bin/python3 '" + script + "' read '" + file + "'", &counts[1]); }, &ours, &theirs);
  if (!ran) {
    fprintf(stderr, "a run failed\n");
    return 1;
  }
  const double ratio = ours / theirs;
  printf("%d annotations on 200 pages: engine %.1f ms, python3-fitz %.1f ms (%d), ratio %.3f (goal <= 1.5)\n",
         counts[0], ours, theirs, counts[1], ratio);
  return ratio <= 1.5 && counts[0] == 2000 && counts[1] == 2000 ? 0 : 1;
}
