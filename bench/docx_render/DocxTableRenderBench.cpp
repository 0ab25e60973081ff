// A 20-page document of one 1,000-row, five-column "Table Grid" table
// (scripts/fixtures/make_docx_table_fixtures.py --bench-package): open plus
// every page rendered at 150 dpi, per document, against LibreOffice
// converting 20 copies to PDF in one call, less its start-up (a call
// converting one copy), per document. Goal: ours at most a quarter of
// LibreOffice's. Exits 1 when the goal is missed.
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "BenchTiming.h"
#include "OfficePdfAnchor.h"
#include "vkbitmap.h"
#include "vkfil.h"
#include "vkkrn.h"

namespace docx_table_bench {

constexpr int kCopies = 20;
constexpr double kGoal = 0.25;

std::string g_dir;

int Run(const std::string& command) {
  const int rc = std::system(command.c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// Opens the package and renders all its pages; the page count out.
bool OpenAndRenderAll(const std::string& path, int32_t* pages) {
  VkFileHostDocument* document = nullptr;
  if (V_FileHostOpenA(path.c_str(), nullptr, nullptr, &document) != 1) return false;
  FilterFileInfo info;
  V_InitFileInfo(&info);
  bool ok = V_FileHostGetInfo(document, &info, sizeof info) == 1 && info.TotalPages >= 1;
  *pages = ok ? info.TotalPages : 0;
  for (int32_t page = 1; ok && page <= info.TotalPages; ++page) {
    FileHostLoadRequest request;
    std::memset(&request, 0, sizeof request);
    request.uStructSize = sizeof request;
    request.Page = page;
    BITMAPHANDLE bitmap;
    std::memset(&bitmap, 0, sizeof bitmap);
    ok = V_FileHostLoadPage(document, &request, &bitmap) == 1 && bitmap.XResolution == 150;
    V_FreeBitmap(&bitmap);
  }
  V_FileHostClose(document);
  return ok;
}

}  // namespace docx_table_bench

int main() {
  using namespace docx_table_bench;
  char pattern[] = "/tmp/bench_docx_table_XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  g_dir = pattern;
  const char* root = std::getenv("VK_SOURCE_ROOT");
  const std::string script = std::string(root ? root : ".") + "/scripts/fixtures/make_docx_table_fixtures.py";
  if (Run("/usr/bin/python3 " + script + " " + g_dir + " --bench-package") != 0) {
    std::fprintf(stderr, "docx_table_render: the fixture script failed (set VK_SOURCE_ROOT)\n");
    return 1;
  }
  const std::string package = g_dir + "/bench.docx";
  const double one = vkbench::SofficePdfSeconds(g_dir, package, ".docx", 1);
  const double many = vkbench::SofficePdfSeconds(g_dir, package, ".docx", kCopies);
  const double theirs = one >= 0 && many >= 0 ? (many - one) / (kCopies - 1) : -1;
  bool ok = true;
  int32_t pages = 0;
  const double ours = vkbench::Best(2, [&] {
                        for (int i = 0; i < kCopies; ++i)
                          ok = OpenAndRenderAll(g_dir + "/copy" + std::to_string(i) + ".docx", &pages) && ok;
                      }) /
                      kCopies;
  Run("rm -rf " + g_dir);
  if (!ok) {
    std::fprintf(stderr, "docx_table_render: a package did not open or render\n");
    return 1;
  }
  const double ratio = theirs > 0 ? ours / theirs : 0;
  std::printf("docx_table_render: %d pages; ours %.4f s per document, LibreOffice %.4f s, ratio %.3f (goal %.2f)\n",
              pages, ours, theirs, ratio, kGoal);
  return theirs > 0 && ratio <= kGoal ? 0 : 1;
}
