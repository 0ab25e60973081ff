// Every page of a 100-page DOC at 96 dpi through the file host (parse and
// pagination included), per page, against LibreOffice converting 20 copies
// to PDF in one call less a call converting one copy (its start-up), per
// page. Goals: ours at most 0.2 of LibreOffice's per page, and page 50 drawn
// after page 49 at most twice the drawing of page 1 (pagination resumes
// rather than starting again), and the peak resident size of a process
// rendering every page at most 1.5 times LibreOffice's for converting the
// document. Exits 1 when a goal is missed.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "BenchChild.h"
#include "BenchTiming.h"
#include "FileHostPages.h"
#include "OfficePdfAnchor.h"
#include "vkbitmap.h"
#include "vkfil.h"

namespace doc_render_bench {

constexpr int kCopies = 20;
constexpr double kGoal = 0.2;
constexpr double kResumeGoal = 2.0;
constexpr double kMemoryGoal = 1.5;

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

bool Page(VkFileHostDocument* document, int32_t page) {
  BITMAPHANDLE bitmap;
  const bool ok = vkbench::FileHostDrawPageAt(document, page, 96, &bitmap);
  if (bitmap.Flags & VK_BMF_ALLOCATED) V_FreeBitmap(&bitmap);
  return ok;
}

// Seconds for every page of the document (open included); pages counted.
double AllPages(const std::string& path, int32_t* pages) {
  const double start = Now();
  VkFileHostDocument* document = nullptr;
  if (V_FileHostOpenA(path.c_str(), nullptr, nullptr, &document) != 1) return -1;
  FilterFileInfo info;
  V_InitFileInfo(&info);
  bool ok = V_FileHostGetInfo(document, &info, sizeof info) == 1;
  *pages = ok ? info.TotalPages : 0;
  for (int32_t p = 1; ok && p <= *pages; ++p) ok = Page(document, p);
  V_FileHostClose(document);
  return ok ? Now() - start : -1;
}

// Drawing page 1, and page 50 right after page 49, of one open document.
bool Resume(const std::string& path, double* first, double* fiftieth) {
  VkFileHostDocument* document = nullptr;
  if (V_FileHostOpenA(path.c_str(), nullptr, nullptr, &document) != 1) return false;
  bool ok = true;
  double start = Now();
  ok = Page(document, 1);
  *first = Now() - start;
  for (int32_t p = 2; ok && p < 50; ++p) ok = Page(document, p);
  start = Now();
  ok = ok && Page(document, 50);
  *fiftieth = Now() - start;
  V_FileHostClose(document);
  return ok;
}

}  // namespace doc_render_bench

int main(int argc, char** argv) {
  using namespace doc_render_bench;
  // The child whose peak memory is measured: every page of one document.
  if (argc == 3 && std::string(argv[1]) == "--render") {
    int32_t count = 0;
    return AllPages(argv[2], &count) >= 0 && count > 0 ? 0 : 1;
  }
  char pattern[] = "/tmp/bench_doc_render_XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::string dir = pattern;
  const std::string path = dir + "/bench.doc";
  if (vkbench::RunShell(std::string("/usr/bin/python3 ") + VK_FIXTURE_SCRIPTS + "/make_doc_page_fixtures.py --bench " +
                        path) != 0) {
    std::fprintf(stderr, "the fixture script cannot write the document\n");
    return 1;
  }
  const double theirs = vkbench::SofficePdfStartupLessSeconds(dir, path, ".doc", kCopies);
  int32_t pages = 0;
  bool ok = true;
  const double ours = vkbench::Best(3, [&] { ok = AllPages(path, &pages) >= 0 && ok; });
  double first = 1e9, fiftieth = 1e9;
  for (int i = 0; i < 3 && ok; ++i) {
    double a = 0, b = 0;
    ok = Resume(path, &a, &b);
    if (a < first) first = a;
    if (b < fiftieth) fiftieth = b;
  }
  // Peak resident sizes: a process of ours rendering every page, and one
  // LibreOffice conversion of the document (its profile made by now).
  const std::string self = vkbench::SelfExecutable();
  const vkbench::ChildResult mine = vkbench::RunChild(self + " --render " + path);
  const vkbench::ChildResult office =
      vkbench::RunChild("mkdir -p " + dir + "/memory && soffice -env:UserInstallation=file://" + dir +
                        "/one/profile --headless --convert-to pdf --outdir " + dir + "/memory " + path);
  ok = ok && !self.empty() && mine.ok && office.ok && office.peakKb > 0;
  vkbench::RunShell("rm -rf " + dir);
  if (!ok || pages < 90) {
    std::fprintf(stderr, "doc_render: the document did not render (%d pages)\n", pages);
    return 1;
  }
  const double perPage = ours / pages, theirsPerPage = theirs / pages;
  const double ratio = theirsPerPage > 0 ? perPage / theirsPerPage : 0;
  const double resume = first > 0 ? fiftieth / first : 0;
  std::printf("doc_render: %d pages, ours %.5f s per page, LibreOffice %.5f s, ratio %.3f (goal %.2f)\n", pages,
              perPage, theirsPerPage, ratio, kGoal);
  std::printf("doc_render: page 1 %.4f s, page 50 after 49 %.4f s, ratio %.2f (goal %.1f)\n", first, fiftieth,
              resume, kResumeGoal);
  const double memory = double(mine.peakKb) / double(office.peakKb);
  std::printf("doc_render: peak memory ours %ld KB, LibreOffice %ld KB, ratio %.2f (goal %.1f)\n", mine.peakKb,
              office.peakKb, memory, kMemoryGoal);
  return theirs > 0 && ratio <= kGoal && resume <= kResumeGoal && memory <= kMemoryGoal ? 0 : 1;
}
