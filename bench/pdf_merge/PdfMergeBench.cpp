// Merging 20 copies of a 50-page LibreOffice text document (the engine
// fixture's 20 pages joined by qpdf to 50) into one file, against
// `qpdf --empty --pages` of the same 20 files, each a process of its own,
// timed side by side: at most 1.2x.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../BenchChild.h"
#include "../BenchTiming.h"
#include "vkpdf.h"
#include "vkpdfpsengine.h"
#include "vkpdfpsengine_forms.h"

namespace pdf_merge_bench {

// Started plainly, the program builds the 50-page input and times two commands that each write a
// merged file; started with --merge, it is the child behind the first of them. The child tells its
// parent the outcome through its exit status, 0 for a merge that returned 1 and 3 otherwise.
constexpr int kRounds = 9;
constexpr int kCopies = 20;

int MergeAll(const char* file, const char* out) {
  std::vector<PdfEngineMergeItem> items(kCopies);
  // Each item gets a file object of its own, though all 20 name the same path.
  for (PdfEngineMergeItem& item : items) item = {sizeof item, V_PdfFileCreateFromPath(file), nullptr, nullptr, 1, -1};
  // The list points into the vector's storage, so items must stay alive and unresized until the
  // merge returns.
  PdfEngineMergeList list{sizeof list, items.data(), kCopies};
  PdfEngineMergeOutput output{0, out};
  return V_PdfEngineMergeDocuments(&list, &output, nullptr) == 1 ? 0 : 3;
}

}  // namespace pdf_merge_bench

int main(int argc, char** argv) {
  if (argc == 4 && strcmp(argv[1], "--merge") == 0) return pdf_merge_bench::MergeAll(argv[2], argv[3]);
  const std::string dir = VK_PDF_BENCH_DIR;
  const std::string report = dir + "/report.pdf";
  const std::string file = dir + "/report50.pdf";
  // The script has to succeed first, because qpdf reads the report it writes. The range 1-10
  // applies to the third copy only: 20 + 20 + 10 = 50 pages.
  if (system(("/usr/bin/python3 '" + std::string(VK_PDF_ENGINE_FIXTURE_SCRIPT) + "' '" + dir + "' >/dev/null 2>&1")
                 .c_str()) != 0 ||
      system(("qpdf --empty --pages '" + report + "' '" + report + "' '" + report + "' 1-10 -- '" + file + "'")
                 .c_str()) != 0) {
    fprintf(stderr, "fixtures could not be made\n");
    return 1;
  }
  std::string copies;
  // Each name brings its own leading space, so the list can follow --pages directly.
  for (int i = 0; i < pdf_merge_bench::kCopies; ++i) copies += " '" + file + "'";
  const std::string exe = vkbench::SelfExecutable();
  if (exe.empty()) return 1;
  double ours = 1e9, theirs = 1e9;
  const bool ran = vkbench::BestOfPairs(
      pdf_merge_bench::kRounds,
      [&] { return vkbench::CommandMilliseconds("'" + exe + "' --merge '" + file + "' '" + dir + "/ours.pdf'"); },
      [&] { return vkbench::CommandMilliseconds("qpdf --empty --pages" + copies + " -- '" + dir + "/qpdf.pdf'"); },
      &ours, &theirs);
  if (!ran) {
    fprintf(stderr, "a run failed\n");
    return 1;
  }
  const double ratio = ours / theirs;
  printf("merge of 20 x 50 pages: ours %.1f ms, qpdf --pages %.1f ms, ratio %.3f (goal <= 1.2)\n", ours, theirs,
         ratio);
  return ratio <= 1.2 ? 0 : 1;
}
