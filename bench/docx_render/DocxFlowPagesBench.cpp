// Pagination (open and file information) of about 100 two-column pages in
// 20 continuous and next-page sections with 100 endnotes, against
// LibreOffice converting 20 copies to PDF in one call, less a call
// converting one copy (its start-up), per document. Goal: ours at most a
// tenth of LibreOffice's. Exits 1 when the goal is missed.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../OfficePdfAnchor.h"
#include "BenchTiming.h"
#include "vkfil.h"

namespace docx_flow_pages_bench {

constexpr int kCopies = 20;
constexpr double kGoal = 0.1;

// Opens the package and asks its information: the whole body is paginated.
bool Paginate(const std::string& path, int32_t* pages) {
  VkFileHostDocument* document = nullptr;
  if (V_FileHostOpenA(path.c_str(), nullptr, nullptr, &document) != 1) return false;
  FilterFileInfo info;
  V_InitFileInfo(&info);
  const bool ok = V_FileHostGetInfo(document, &info, sizeof info) == 1 && info.TotalPages >= 1;
  *pages = ok ? info.TotalPages : 0;
  V_FileHostClose(document);
  return ok;
}

}  // namespace docx_flow_pages_bench

int main() {
  using namespace docx_flow_pages_bench;
  char pattern[] = "/tmp/bench_docx_flow_pages_XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::string dir = pattern;
  const std::string path = dir + "/flow.docx";
  if (vkbench::RunShell(std::string("/usr/bin/python3 ") + VK_FIXTURE_SCRIPTS + "/make_docx_flow_fixtures.py --bench " +
                        path) != 0) {
    std::fprintf(stderr, "the fixture script cannot write the package\n");
    return 1;
  }
  const double theirs = vkbench::SofficePdfStartupLessSeconds(dir, path, ".docx", kCopies);
  int32_t pages = 0;
  bool ok = true;
  const double ours = vkbench::Best(3, [&] { ok = Paginate(path, &pages) && ok; });
  vkbench::RunShell("rm -rf " + dir);
  if (!ok || pages < 50) {
    std::fprintf(stderr, "docx_flow_pages: the package did not paginate (%d pages)\n", pages);
    return 1;
  }
  const double ratio = theirs > 0 ? ours / theirs : 0;
  std::printf("docx_flow_pages: %d pages, ours %.4f s per document, LibreOffice %.4f s, ratio %.3f (goal %.2f)\n",
              pages, ours, theirs, ratio, kGoal);
  return theirs > 0 && ratio <= kGoal ? 0 : 1;
}
