// An empty python-docx document (its default styles part, about 160 styles):
// open with information plus the render of page 1 at 150 dpi, per document,
// against LibreOffice converting 20 copies to PDF in one call, less its
// start-up (a call converting one copy), per document. Goal: ours at most a
// tenth of LibreOffice's; a render holds at most its page bitmap plus 8 MB.
// Exits 1 when a goal is missed.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "BenchTiming.h"
#include "FileHostPages.h"
#include "OfficePdfAnchor.h"

namespace docx_render_bench {

constexpr int kCopies = 20;
constexpr double kGoal = 0.1;
constexpr int64_t kRenderSlack = 8ll << 20;

std::string g_dir;

// python-docx's page is Letter: 1275 pixels wide at 150 dpi.
bool LetterAt150(const BITMAPHANDLE& bitmap) { return bitmap.Width == 1275 && bitmap.XResolution == 150; }

}  // namespace docx_render_bench

int main() {
  using namespace docx_render_bench;
  char pattern[] = "/tmp/bench_docx_render_XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  g_dir = pattern;
  const std::string make = "/usr/bin/python3 -c \"import docx; docx.Document().save('" + g_dir + "/empty.docx')\"";
  if (vkbench::RunShell(make) != 0) {
    std::fprintf(stderr, "python3-docx cannot write the package\n");
    return 1;
  }
  const double theirs = vkbench::SofficePerDocumentSeconds(g_dir, g_dir + "/empty.docx", ".docx", kCopies);

  int64_t renderHeld = 0;
  bool ok = true;
  const double ours = vkbench::Best(3, [&] {
                        for (int i = 0; i < kCopies; ++i)
                          ok = vkbench::FileHostRenderFirstPage(g_dir + "/copy" + std::to_string(i) + ".docx", &renderHeld,
                                                    LetterAt150) &&
                               ok;
                      }) /
                      kCopies;
  vkbench::RunShell("rm -rf " + g_dir);
  if (!ok) {
    std::fprintf(stderr, "docx_render: a package did not open or render\n");
    return 1;
  }
  const double ratio = theirs > 0 ? ours / theirs : 0;
  std::printf("docx_render: ours %.4f s per document, LibreOffice %.4f s, ratio %.3f (goal %.2f); render holds %lld bytes "
              "beyond its page (goal %lld)\n",
              ours, theirs, ratio, kGoal, static_cast<long long>(renderHeld), static_cast<long long>(kRenderSlack));
  return theirs > 0 && ratio <= kGoal && renderHeld <= kRenderSlack ? 0 : 1;
}
