// Redacting 100 pages, one Rect area each (text lines and part of a
// picture under it), through the content filter, against MuPDF 1.21
// applying the same Redact annotations (mutool run), each timed inside its
// child from the first page load to the last redaction: time at most 1.5x.
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../BenchChild.h"
#include "../BenchTiming.h"
#include "PdfAdaptations.h"
#include "PdfContentFilter.h"

namespace pdf_redact_bench {

constexpr int kRounds = 5;
constexpr int kPages = 100;

int RedactAll(const char* file) {
  int status = 0;
  fz_context* ctx = v_pdf_new_context(FZ_STORE_DEFAULT, &status);
  if (!ctx) return 3;
  pdf_document* doc = nullptr;
  pdf_page* page = nullptr;
  VRedactImageTable table;
  int count = 0;
  double ms = -1;
  fz_var(doc);
  fz_var(page);
  fz_try(ctx) {
    doc = pdf_open_document(ctx, file);
    if (redact_image_table_init(&table, 50) != 1) fz_throw(ctx, FZ_ERROR_MEMORY, "no table");
    const auto started = vkbench::Clock::now();
    const int pages = pdf_count_pages(ctx, doc);
    for (int i = 0; i < pages; ++i) {
      page = pdf_load_page(ctx, doc, i);
      table.current_page = i;
      VRedactOptions options;
      options.table = &table;
      count += redact_filter_page_contents(ctx, doc, page, &options);
      fz_drop_page(ctx, &page->super);
      page = nullptr;
    }
    ms = vkbench::Seconds(started) * 1000;
  }
  fz_always(ctx) {
    if (page) fz_drop_page(ctx, &page->super);
    redact_image_table_release(&table);
    pdf_drop_document(ctx, doc);
  }
  fz_catch(ctx) ms = -1;
  v_pdf_drop_context(ctx);
  if (ms < 0) return 3;
  printf("%.3f %d\n", ms, count);
  return 0;
}

}  // namespace pdf_redact_bench

int main(int argc, char** argv) {
  namespace bench = pdf_redact_bench;
  if (argc == 3 && strcmp(argv[1], "--redact") == 0) return bench::RedactAll(argv[2]);
  const std::string file = std::string(VK_PDF_REDACT_BENCH_DIR) + "/redact100.pdf";
  if (system(("/usr/bin/python3 '" VK_PDF_REDACT_BENCH_FIXTURE "' '" + file + "' " + std::to_string(bench::kPages) +
              " >/dev/null 2>&1")
                 .c_str()) != 0) {
    fprintf(stderr, "the fixture could not be made\n");
    return 1;
  }
  const std::string exe = vkbench::SelfExecutable();
  vkbench::SideBySide best;
  if (exe.empty() ||
      !vkbench::RunSideBySide("'" + exe + "' --redact '" + file + "'",
                              "mutool run '" VK_PDF_REDACT_BENCH_ANCHOR "' '" + file + "'", bench::kRounds, &best)) {
    fprintf(stderr, "a run failed\n");
    return 1;
  }
  // MuPDF's clock is whole milliseconds: never below one.
  const double ratio = best.ours / std::max(best.theirs, 1.0);
  printf("%d pages: content filter %.1f ms, mutool run %.1f ms (%d), ratio %.3f (goal <= 1.5)\n", best.ours_count,
         best.ours, best.theirs, best.theirs_count, ratio);
  return ratio <= 1.5 && best.ours_count == bench::kPages && best.theirs_count == bench::kPages ? 0 : 1;
}
