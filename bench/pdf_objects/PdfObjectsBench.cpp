// The page objects of a 100-page LibreOffice text document (the engine
// fixture's 20 pages five times over, joined by qpdf) in one run, against
// `mutool draw -F stext` of the same pages, each a process of its own, timed
// side by side: at most 1.2x.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../BenchChild.h"
#include "../BenchTiming.h"
#include "vkpdf.h"
#include "vkpdfpsengine.h"

namespace pdf_objects_bench {

constexpr int kRounds = 7;

int ExtractAll(const char* file) {
  PdfEngineList objects{sizeof(PdfEngineList), 0, nullptr};
  const int status = V_PdfEngineExtractObjects(V_PdfFileCreateFromPath(file), nullptr, nullptr, 1, -1, &objects);
  const int count = objects.count;
  V_PdfEngineFreeObjects(&objects);
  return status == 1 && count > 10000 ? 0 : 3;
}

}  // namespace pdf_objects_bench

int main(int argc, char** argv) {
  if (argc == 3 && strcmp(argv[1], "--extract") == 0) return pdf_objects_bench::ExtractAll(argv[2]);
  const std::string dir = VK_PDF_BENCH_DIR;
  const std::string report = dir + "/report.pdf";
  const std::string file = dir + "/report100.pdf";
  if (system(("/usr/bin/python3 '" + std::string(VK_PDF_ENGINE_FIXTURE_SCRIPT) + "' '" + dir + "' >/dev/null 2>&1")
                 .c_str()) != 0 ||
      system(("qpdf --empty --pages '" + report + "' '" + report + "' '" + report + "' '" + report + "' '" + report +
              "' -- '" + file + "'")
                 .c_str()) != 0) {
    fprintf(stderr, "fixtures could not be made\n");
    return 1;
  }
  const std::string exe = vkbench::SelfExecutable();
  if (exe.empty()) return 1;
  double ours = 1e9, theirs = 1e9;
  const bool ran = vkbench::BestOfPairs(
      pdf_objects_bench::kRounds,
      [&] { return vkbench::CommandMilliseconds("'" + exe + "' --extract '" + file + "'"); },
      [&] {
        return vkbench::CommandMilliseconds("mutool draw -F stext -o /dev/null '" + file + "' 1-100 >/dev/null 2>&1");
      },
      &ours, &theirs);
  if (!ran) {
    fprintf(stderr, "a run failed\n");
    return 1;
  }
  const double ratio = ours / theirs;
  printf("objects of 100 pages: ours %.1f ms, mutool draw -F stext %.1f ms, ratio %.3f (goal <= 1.2)\n", ours, theirs,
         ratio);
  return ratio <= 1.2 ? 0 : 1;
}
