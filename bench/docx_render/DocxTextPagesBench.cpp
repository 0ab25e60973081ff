// Fifty pages of Liberation Serif text paragraphs (python3-docx): open with
// pagination plus the render of every page at 150 dpi, per document,
// against LibreOffice converting 20 copies to PDF in one call, less a call
// converting one copy (its start-up), per document. Goal: ours at most a
// quarter of LibreOffice's. Exits 1 when the goal is missed.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../OfficePdfAnchor.h"
#include "BenchTiming.h"
#include "FileHostPages.h"

namespace docx_text_pages_bench {

constexpr int kCopies = 20;
constexpr double kGoal = 0.25;
constexpr int kPages = 50;

// python-docx's page is Letter: 1275 pixels wide at 150 dpi.
bool LetterWide(const BITMAPHANDLE& bitmap) { return bitmap.Width == 1275; }

}  // namespace docx_text_pages_bench

int main() {
  using namespace docx_text_pages_bench;
  char pattern[] = "/tmp/bench_docx_text_pages_XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::string dir = pattern;
  const std::string path = dir + "/text.docx";
  // Like pages: about eight paragraphs of 60 words each, fifty times.
  const std::string make =
      "/usr/bin/python3 -c \"import docx, random\n"
      "from docx.shared import Pt\n"
      "d = docx.Document(); s = d.styles['Normal']; s.font.name = 'Liberation Serif'; s.font.size = Pt(12)\n"
      "w = 'the quick brown fox jumps over a lazy dog while seven wizards box and judge liquor jars'.split()\n"
      "r = random.Random(3)\n"
      "for i in range(" + std::to_string(kPages * 8 + 20) + "): d.add_paragraph(' '.join(r.choice(w) for _ in range(60)))\n"
      "d.save('" + path + "')\"";
  if (vkbench::RunShell(make) != 0) {
    std::fprintf(stderr, "python3-docx cannot write the package\n");
    return 1;
  }
  const double theirs = vkbench::SofficePdfStartupLessSeconds(dir, path, ".docx", kCopies);
  int32_t pages = 0;
  bool ok = true;
  const double ours = vkbench::Best(3, [&] { ok = vkbench::FileHostRenderAll(path, &pages, LetterWide) && ok; });
  vkbench::RunShell("rm -rf " + dir);
  if (!ok || pages < kPages * 9 / 10) {
    std::fprintf(stderr, "docx_text_pages: the package did not open or render (%d pages)\n", pages);
    return 1;
  }
  const double ratio = theirs > 0 ? ours / theirs : 0;
  std::printf("docx_text_pages: %d pages, ours %.4f s per document, LibreOffice %.4f s, ratio %.3f (goal %.2f)\n", pages,
              ours, theirs, ratio, kGoal);
  return theirs > 0 && ratio <= kGoal ? 0 : 1;
}
