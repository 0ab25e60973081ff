// Generating the appearances of 1,000 mixed annotations (lines, polygons
// with clouds, squares, circles, markup, ink) through the dispatcher,
// against MuPDF 1.21 synthesising its own for the same file (mutool run),
// each timed inside its child from the first page load to the last
// annotation: time at most 2x. Both children parse the same annotations
// and make one appearance for each: ours marks them before the page load
// (so the library synthesises none), theirs synthesises in the load.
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
constexpr int kAnnots = 1000;

int GenerateAll(const char* file) {
  int status = 0;
  fz_context* ctx = v_pdf_new_context(FZ_STORE_DEFAULT, &status);
  if (!ctx) return 3;
  pdf_document* doc = nullptr;
  pdf_page* page = nullptr;
  int count = 0;
  double ms = -1;
  fz_var(doc);
  fz_var(page);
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
  v_pdf_drop_context(ctx);
  if (ms < 0) return 3;
  printf("%.3f %d\n", ms, count);
  return 0;
}

struct AnnotChildRun {
  double ms = -1;
  int count = 0;
};

AnnotChildRun RunAnnotChild(const std::string& command) {
  AnnotChildRun run;
  const vkbench::ChildResult child = vkbench::RunChild(command);
  if (!child.ok || !vkbench::FiguresLine(child.output, &run.ms, &run.count)) run.ms = -1;
  return run;
}

}  // namespace pdf_annot_appearance_bench

int main(int argc, char** argv) {
  namespace bench = pdf_annot_appearance_bench;
  if (argc == 3 && strcmp(argv[1], "--generate") == 0) return bench::GenerateAll(argv[2]);
  const std::string file = std::string(VK_PDF_ANNOT_BENCH_DIR) + "/annots1000.pdf";
  if (system(("/usr/bin/python3 '" VK_PDF_ANNOT_BENCH_FIXTURES "' '" + file + "' " + std::to_string(bench::kAnnots) +
              " >/dev/null 2>&1")
                 .c_str()) != 0) {
    fprintf(stderr, "the fixture could not be made\n");
    return 1;
  }
  char exe[4096] = {0};
  if (readlink(("/proc/" + std::to_string(getpid()) + "/exe").c_str(), exe, sizeof exe - 1) <= 0) return 1;
  double ours = 1e9, theirs = 1e9;
  int counts[2] = {0, 0};
  for (int round = 0; round < bench::kRounds; ++round) {
    const auto a = bench::RunAnnotChild(std::string("'") + exe + "' --generate '" + file + "'");
    const auto b = bench::RunAnnotChild("mutool run '" VK_PDF_ANNOT_BENCH_ANCHOR "' '" + file + "'");
    if (a.ms < 0 || b.ms < 0) {
      fprintf(stderr, "a run failed\n");
      return 1;
    }
    ours = std::min(ours, a.ms);
    theirs = std::min(theirs, b.ms);
    counts[0] = a.count;
    counts[1] = b.count;
  }
  // MuPDF's clock is whole milliseconds: never below one.
  const double ratio = ours / std::max(theirs, 1.0);
  printf("%d annotations: dispatcher %.1f ms, mutool run %.1f ms (%d), ratio %.3f (goal <= 2)\n", counts[0], ours,
         theirs, counts[1], ratio);
  return ratio <= 2.0 && counts[0] == bench::kAnnots && counts[1] == bench::kAnnots ? 0 : 1;
}
