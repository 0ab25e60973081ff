// One page of 20 anchored 1000 x 1000 PNG pictures and 20 preset shapes
// (make_docx_drawing_fixtures.py --bench): open plus the render of page 1 at
// 150 dpi, per document, against LibreOffice converting 20 copies to PDF in
// one call, less its start-up (a call converting one copy), per document.
// Goals: ours at most half of LibreOffice's; a render holds at most its page
// bitmap plus three decoded pictures. Exits 1 when a goal is missed.
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "BenchTiming.h"
#include "vkbitmap.h"
#include "vkfil.h"
#include "vkkrn.h"

namespace docx_drawing_bench {

constexpr int kCopies = 20;
constexpr double kGoal = 0.5;
constexpr int64_t kThreePictures = 3ll * 1000 * 1000 * 4;

std::string g_dir;

int Run(const std::string& command) {
  const int rc = std::system(command.c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

double LibreOfficeSeconds(const std::string& inputs) {
  const std::string command = "cd " + g_dir + " && soffice -env:UserInstallation=file://" + g_dir +
                              "/profile --headless --convert-to pdf --outdir " + g_dir + "/pdf " + inputs +
                              " >/dev/null 2>&1";
  return vkbench::Best(3, [&] { Run(command); });
}

bool OpenAndRender(const std::string& path, int64_t* held) {
  VkFileHostDocument* document = nullptr;
  if (V_FileHostOpenA(path.c_str(), nullptr, nullptr, &document) != 1) return false;
  FilterFileInfo info;
  V_InitFileInfo(&info);
  bool ok = V_FileHostGetInfo(document, &info, sizeof info) == 1;
  FileHostLoadRequest request;
  std::memset(&request, 0, sizeof request);
  request.uStructSize = sizeof request;
  request.Page = 1;
  BITMAPHANDLE bitmap;
  std::memset(&bitmap, 0, sizeof bitmap);
  const int64_t before = V_GetMemoryInUse();
  ok = ok && V_FileHostLoadPage(document, &request, &bitmap) == 1;
  if (ok) {
    const int64_t left = V_GetMemoryInUse() - before - static_cast<int64_t>(bitmap.BytesPerLine) * bitmap.Height;
    if (left > *held) *held = left;
    V_FreeBitmap(&bitmap);
  }
  V_FileHostClose(document);
  return ok;
}

}  // namespace docx_drawing_bench

int main() {
  using namespace docx_drawing_bench;
  char pattern[] = "/tmp/bench_docx_drawing_XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  g_dir = pattern;
  if (Run("/usr/bin/python3 " VK_FIXTURE_SCRIPTS "/make_docx_drawing_fixtures.py " + g_dir + " --bench") != 0) {
    std::fprintf(stderr, "the fixture script cannot write the package\n");
    return 1;
  }
  std::string all;
  for (int i = 0; i < kCopies; ++i) {
    const std::string copy = g_dir + "/copy" + std::to_string(i) + ".docx";
    Run("cp " + g_dir + "/bench.docx " + copy);
    all += " " + copy;
  }
  LibreOfficeSeconds(g_dir + "/bench.docx");  // makes the profile
  const double one = LibreOfficeSeconds(g_dir + "/copy0.docx");
  const double many = LibreOfficeSeconds(all);
  const double theirs = (many - one) / (kCopies - 1);

  int64_t held = 0;
  bool ok = true;
  const double ours = vkbench::Best(3, [&] {
                        for (int i = 0; i < kCopies; ++i)
                          ok = OpenAndRender(g_dir + "/copy" + std::to_string(i) + ".docx", &held) && ok;
                      }) /
                      kCopies;
  Run("rm -rf " + g_dir);
  if (!ok) {
    std::fprintf(stderr, "docx_drawing: a package did not open or render\n");
    return 1;
  }
  const double ratio = theirs > 0 ? ours / theirs : 0;
  std::printf("docx_drawing: ours %.4f s per page, LibreOffice %.4f s, ratio %.3f (goal %.2f); render holds %lld bytes "
              "beyond its page (goal %lld)\n",
              ours, theirs, ratio, kGoal, static_cast<long long>(held), static_cast<long long>(kThreePictures));
  return theirs > 0 && ratio <= kGoal && held <= kThreePictures ? 0 : 1;
}
