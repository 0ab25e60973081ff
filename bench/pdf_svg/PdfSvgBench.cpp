// Converting 20 pages of the LibreOffice fixture to SVG at 72 dpi (with the
// decoration and link passes) against `mutool convert -F svg` of the same
// pages, each a process of its own, timed side by side: at most 1.5x.
#include <mupdf/fitz.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../BenchChild.h"
#include "../BenchTiming.h"
#include "PdfAdaptations.h"
#include "PdfSvg.h"

namespace pdf_svg_bench {

constexpr int kPages = 20;
constexpr int kRounds = 7;

// Child: every page into out_<n>.svg under dir.
int ConvertAll(const char* file, const char* dir, int pages) {
  int status = 0;
  fz_context* ctx = v_pdf_new_context(FZ_STORE_DEFAULT, &status);
  if (!ctx) return 2;
  fz_document* doc = nullptr;
  fz_try(ctx) doc = fz_open_document(ctx, file);
  fz_catch(ctx) doc = nullptr;
  if (!doc) return 2;
  int rc = 0;
  // A document shorter than the requested count is converted whole and still returns 0.
  const int count = std::min(pages, fz_count_pages(ctx, doc));
  for (int page = 0; page < count && rc == 0; ++page) {
    // File names count from one, so page 0 becomes ours_1.svg, beside the theirs_ files that
    // mutool writes to the same directory.
    const std::string path = std::string(dir) + "/ours_" + std::to_string(page + 1) + ".svg";
    fz_output* out = nullptr;
    fz_try(ctx) out = fz_new_output_with_path(ctx, path.c_str(), 0);
    fz_catch(ctx) out = nullptr;
    if (!out) return 3;
    // A failed page only sets rc, so its output is still closed and dropped before the loop
    // condition ends the run.
    if (v_pdf_page_to_svg(ctx, doc, page, 72, kVSvgCollectDecorations, 0, out) != 1) rc = 3;
    // Closing flushes what is still buffered and can throw, so a late write error, such as a full
    // disk, shows up here and becomes rc 3.
    fz_try(ctx) fz_close_output(ctx, out);
    fz_catch(ctx) rc = 3;
    fz_drop_output(ctx, out);
  }
  fz_drop_document(ctx, doc);
  v_pdf_drop_context(ctx);
  return rc;
}

}  // namespace pdf_svg_bench

int main(int argc, char** argv) {
  // main runs its own executable again in this mode, with file, directory and page count as
  // arguments, so our side pays for process start-up just as mutool does.
  if (argc == 5 && strcmp(argv[1], "--convert") == 0)
    return pdf_svg_bench::ConvertAll(argv[2], argv[3], atoi(argv[4]));
  const std::string dir = VK_PDF_BENCH_DIR;
  if (system(("/usr/bin/python3 '" + std::string(VK_PDF_SVG_FIXTURE_SCRIPT) + "' '" + dir + "' >/dev/null 2>&1")
                 .c_str()) != 0) {
    fprintf(stderr, "fixtures could not be made\n");
    return 1;
  }
  const std::string file = dir + "/writer20.pdf";
  const std::string exe = vkbench::SelfExecutable();
  if (exe.empty()) return 1;
  double ours = 1e9, theirs = 1e9;
  const bool ran = vkbench::BestOfPairs(
      pdf_svg_bench::kRounds,
      [&] {
        return vkbench::CommandMilliseconds("'" + exe + "' --convert '" + file + "' '" + dir + "' " +
                                            std::to_string(pdf_svg_bench::kPages));
      },
      [&] {
        // The %d is left for mutool to fill with the page number; the range 1-20 comes from the
        // same kPages that our child receives.
        return vkbench::CommandMilliseconds("mutool convert -F svg -o '" + dir + "/theirs_%d.svg' '" + file + "' 1-" +
                                            std::to_string(pdf_svg_bench::kPages) + " >/dev/null 2>&1");
      },
      &ours, &theirs);
  // A failed run ends the benchmark with exit code 1 before any ratio is formed.
  if (!ran) {
    fprintf(stderr, "a run failed\n");
    return 1;
  }
  const double ratio = ours / theirs;
  printf("20 pages to SVG: ours %.1f ms, mutool convert %.1f ms, ratio %.3f (goal <= 1.5)\n", ours, theirs, ratio);
  return ratio <= 1.5 ? 0 : 1;
}
