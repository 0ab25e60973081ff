// An empty python-docx document (its default styles part, about 160 styles):
// open with information plus the render of page 1 at 150 dpi, per document,
// against LibreOffice converting 20 copies to PDF in one call, less its
// start-up (a call converting one copy), per document. Goal: ours at most a
// tenth of LibreOffice's; a render holds at most its page bitmap plus 8 MB.
// Exits 1 when a goal is missed.
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "BenchTiming.h"
#include "vkbitmap.h"
#include "vkfil.h"
#include "vkkrn.h"

namespace docx_render_bench {

constexpr int kCopies = 20;
constexpr double kGoal = 0.1;
constexpr int64_t kRenderSlack = 8ll << 20;

std::string g_dir;

int Run(const std::string& command) {
  const int rc = std::system(command.c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// LibreOffice's seconds for converting the given packages in one call.
double LibreOfficeSeconds(const std::string& inputs) {
  const std::string command = "cd " + g_dir + " && soffice -env:UserInstallation=file://" + g_dir +
                              "/profile --headless --convert-to pdf --outdir " + g_dir + "/pdf " + inputs +
                              " >/dev/null 2>&1";
  return vkbench::Best(3, [&] { Run(command); });
}

bool OpenAndRender(const std::string& path, int64_t* renderPeak) {
  VkFileHostDocument* document = nullptr;
  if (V_FileHostOpenA(path.c_str(), nullptr, nullptr, &document) != 1) return false;
  FilterFileInfo info;
  V_InitFileInfo(&info);
  bool ok = V_FileHostGetInfo(document, &info, sizeof info) == 1;
  FileHostLoadRequest request;
  std::memset(&request, 0, sizeof request);
  request.uStructSize = sizeof request;
  request.Page = 1;
  // No settings: the host's rasterising options (150 dpi), as the open used
  // them, so the render reuses the open's parse.
  BITMAPHANDLE bitmap;
  std::memset(&bitmap, 0, sizeof bitmap);
  const int64_t before = V_GetMemoryInUse();
  ok = ok && V_FileHostLoadPage(document, &request, &bitmap) == 1;
  // python-docx's page is Letter: 1275 pixels wide at 150 dpi.
  ok = ok && bitmap.Width == 1275 && bitmap.XResolution == 150;
  if (ok) {
    // What the render left beyond the delivered page.
    const int64_t held = V_GetMemoryInUse() - before - static_cast<int64_t>(bitmap.BytesPerLine) * bitmap.Height;
    if (held > *renderPeak) *renderPeak = held;
    V_FreeBitmap(&bitmap);
  }
  V_FileHostClose(document);
  return ok;
}

}  // namespace docx_render_bench

int main() {
  using namespace docx_render_bench;
  char pattern[] = "/tmp/bench_docx_render_XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  g_dir = pattern;
  const std::string make = "/usr/bin/python3 -c \"import docx; docx.Document().save('" + g_dir + "/empty.docx')\"";
  if (Run(make) != 0) {
    std::fprintf(stderr, "python3-docx cannot write the package\n");
    return 1;
  }
  std::string all;
  for (int i = 0; i < kCopies; ++i) {
    const std::string copy = g_dir + "/copy" + std::to_string(i) + ".docx";
    Run("cp " + g_dir + "/empty.docx " + copy);
    all += " " + copy;
  }
  LibreOfficeSeconds(g_dir + "/empty.docx");  // makes the profile
  const double one = LibreOfficeSeconds(g_dir + "/copy0.docx");
  const double many = LibreOfficeSeconds(all);
  const double theirs = (many - one) / (kCopies - 1);

  int64_t renderHeld = 0;
  bool ok = true;
  const double ours = vkbench::Best(3, [&] {
                        for (int i = 0; i < kCopies; ++i)
                          ok = OpenAndRender(g_dir + "/copy" + std::to_string(i) + ".docx", &renderHeld) && ok;
                      }) /
                      kCopies;
  Run("rm -rf " + g_dir);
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
