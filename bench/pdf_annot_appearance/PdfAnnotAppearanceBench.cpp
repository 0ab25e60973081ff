// Generating the appearances of 1,000 mixed annotations (lines, polygons
// with clouds, squares, circles, markup, ink) through the dispatcher,
// against MuPDF 1.21 synthesising its own for the same file (mutool run),
// each timed inside its child from the first page load to the last
// annotation: time at most 2x. Both children parse the same annotations
// and make one appearance for each: ours marks them before the page load
// (so the library synthesises none), theirs synthesises in the load.
// MuPDF's script clock counts whole milliseconds (a run is about 13), so
// each child does the task kRepeats times on freshly opened documents and
// the goal is judged on the mean; the first run alone is printed beside it.
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../BenchChild.h"
#include "../BenchTiming.h"
#include "PdfAdaptations.h"
#include "PdfAnnotAppearance.h"

namespace pdf_annot_appearance_bench {

constexpr int kRounds = 5;
constexpr int kRepeats = 10;
constexpr int kAnnots = 1000;

// One run of the task on a freshly opened document: milliseconds from the
// first page load to the last appearance (-1 on failure) and the count.
double GenerateOnce(fz_context* ctx, const char* file, int* countOut) {
  pdf_document* doc = nullptr;
  pdf_page* page = nullptr;
  int count = 0;
  double ms = -1;
  fz_var(doc);
  fz_var(page);
  fz_var(count);
  fz_var(ms);
  fz_try(ctx) {
    doc = pdf_open_document(ctx, file);
    const auto started = vkbench::Clock::now();
    const int pages = pdf_count_pages(ctx, doc);
    for (int i = 0; i < pages; ++i) {
      // The engine's page load: the pass, the library's load, our generators.
      page = reinterpret_cast<pdf_page*>(load_page_with_annot_appearances(ctx, doc, i));
      for (pdf_annot* a = pdf_first_annot(ctx, page); a; a = pdf_next_annot(ctx, a))
        if (pdf_is_stream(ctx, pdf_dict_getp(ctx, pdf_annot_obj(ctx, a), "AP/N"))) ++count;
      fz_drop_page(ctx, &page->super);
      page = nullptr;
    }
    ms = vkbench::Seconds(started) * 1000;
  }
  fz_always(ctx) {
    if (page) fz_drop_page(ctx, &page->super);
    if (doc) v_pdf_forget_regeneration_marks(doc);
    pdf_drop_document(ctx, doc);
  }
  fz_catch(ctx) ms = -1;
  *countOut = count;
  return ms;
}

// Prints "first-run-ms mean-ms count", as the anchor's script does.
int GenerateAll(const char* file, int repeats) {
  int status = 0;
  fz_context* ctx = v_pdf_new_context(FZ_STORE_DEFAULT, &status);
  if (!ctx) return 3;
  double first = -1, total = 0;
  int count = 0;
  for (int r = 0; r < repeats; ++r) {
    const double ms = GenerateOnce(ctx, file, &count);
    if (ms < 0) {
      first = -1;
      break;
    }
    if (r == 0) first = ms;
    total += ms;
  }
  v_pdf_drop_context(ctx);
  if (first < 0) return 3;
  printf("%.3f %.3f %d\n", first, total / repeats, count);
  return 0;
}

struct AnnotChildRun {
  double first = -1;
  double mean = -1;
  int count = 0;
};

// The child's "first mean count" line (tools may warn on the same stream).
AnnotChildRun RunAnnotChild(const std::string& command) {
  AnnotChildRun run;
  const vkbench::ChildResult child = vkbench::RunChild(command);
  if (!child.ok) return run;
  size_t start = 0;
  while (start < child.output.size()) {
    size_t end = child.output.find('\n', start);
    if (end == std::string::npos) end = child.output.size();
    const std::string line = child.output.substr(start, end - start);
    AnnotChildRun parsed;
    char rest = 0;
    if (sscanf(line.c_str(), "%lf %lf %d %c", &parsed.first, &parsed.mean, &parsed.count, &rest) == 3 &&
        parsed.mean > 0)
      return parsed;
    start = end + 1;
  }
  return run;
}

}  // namespace pdf_annot_appearance_bench

int main(int argc, char** argv) {
  namespace bench = pdf_annot_appearance_bench;
  if (argc == 4 && strcmp(argv[1], "--generate") == 0) return bench::GenerateAll(argv[2], atoi(argv[3]));
  const std::string file = std::string(VK_PDF_ANNOT_BENCH_DIR) + "/annots1000.pdf";
  if (system(("/usr/bin/python3 '" VK_PDF_ANNOT_BENCH_FIXTURES "' '" + file + "' " + std::to_string(bench::kAnnots) +
              " >/dev/null 2>&1")
                 .c_str()) != 0) {
    fprintf(stderr, "the fixture could not be made\n");
    return 1;
  }
  char exe[4096] = {0};
  if (readlink(("/proc/" + std::to_string(getpid()) + "/exe").c_str(), exe, sizeof exe - 1) <= 0) return 1;
  const std::string repeats = " " + std::to_string(bench::kRepeats);
  double ours = 1e9, theirs = 1e9, oursFirst = 1e9, theirsFirst = 1e9;
  int counts[2] = {0, 0};
  for (int round = 0; round < bench::kRounds; ++round) {
    const auto a = bench::RunAnnotChild(std::string("'") + exe + "' --generate '" + file + "'" + repeats);
    const auto b = bench::RunAnnotChild("mutool run '" VK_PDF_ANNOT_BENCH_ANCHOR "' '" + file + "'" + repeats);
    if (a.mean < 0 || b.mean < 0) {
      fprintf(stderr, "a run failed\n");
      return 1;
    }
    ours = std::min(ours, a.mean);
    theirs = std::min(theirs, b.mean);
    oursFirst = std::min(oursFirst, a.first);
    theirsFirst = std::min(theirsFirst, b.first);
    counts[0] = a.count;
    counts[1] = b.count;
  }
  const double ratio = ours / theirs;
  // A single run against MuPDF's whole milliseconds: never below one.
  const double firstRatio = oursFirst / std::max(theirsFirst, 1.0);
  printf("%d annotations: dispatcher %.2f ms, mutool run %.2f ms (%d), mean of %d runs, ratio %.3f (goal <= 2); "
         "first run alone %.1f vs %.0f ms, ratio %.3f\n",
         counts[0], ours, theirs, counts[1], bench::kRepeats, ratio, oursFirst, theirsFirst, firstRatio);
  return ratio <= 2.0 && counts[0] == bench::kAnnots && counts[1] == bench::kAnnots ? 0 : 1;
}
