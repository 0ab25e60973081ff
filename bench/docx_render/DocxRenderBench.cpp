// An empty python-docx document (its default styles part, about 160 styles):
// open with information plus the render of page 1 at 150 dpi, per document,
// against LibreOffice converting 20 copies to PDF in one call, less its
// start-up (a call converting one copy), per document. Goal: ours at most a
// tenth of LibreOffice's; a render holds at most its page bitmap plus 8 MB,
// both at its peak (resident memory, every allocator) and when it returns
// (kernel blocks). Exits 1 when a goal is missed.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "BenchChild.h"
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

// A /proc/self/status field in bytes ("VmRSS", "VmHWM"), -1 when absent.
int64_t StatusBytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const size_t length = std::strlen(field);
  while (std::getline(status, line))
    if (line.compare(0, length, field) == 0 && line.size() > length && line[length] == ':')
      return std::atoll(line.c_str() + length + 1) * 1024;
  return -1;
}

// Resident memory a render of page 1 adds at its peak beyond its page
// bitmap, measured after the open and information so only the render counts:
// the high-water mark is reset (clear_refs 5) and read back after it. Run in
// a fresh process: after earlier renders their freed pages stay resident and
// hide the render's own. -1 when the render fails or the mark cannot be reset.
int64_t RenderPeakBeyondPage(const std::string& path) {
  VkFileHostDocument* document = nullptr;
  if (V_FileHostOpenA(path.c_str(), nullptr, nullptr, &document) != 1) return -1;
  FilterFileInfo info;
  V_InitFileInfo(&info);
  bool ok = V_FileHostGetInfo(document, &info, sizeof info) == 1;
  FileHostLoadRequest request;
  std::memset(&request, 0, sizeof request);
  request.uStructSize = sizeof request;
  request.Page = 1;
  BITMAPHANDLE bitmap;
  std::memset(&bitmap, 0, sizeof bitmap);
  const int64_t before = StatusBytes("VmRSS");
  std::ofstream reset("/proc/self/clear_refs");
  reset << "5" << std::flush;
  ok = ok && before > 0 && reset.good();
  ok = ok && V_FileHostLoadPage(document, &request, &bitmap) == 1 && LetterAt150(bitmap);
  const int64_t peak = StatusBytes("VmHWM");
  const int64_t page = static_cast<int64_t>(bitmap.BytesPerLine) * bitmap.Height;
  V_FreeBitmap(&bitmap);
  V_FileHostClose(document);
  return ok && peak > 0 ? std::max<int64_t>(0, peak - before - page) : -1;
}

}  // namespace docx_render_bench

int main(int argc, char** argv) {
  using namespace docx_render_bench;
  // Child mode: "--peak FILE" prints the render's peak beyond its page.
  if (argc == 3 && std::strcmp(argv[1], "--peak") == 0) {
    const int64_t peak = RenderPeakBeyondPage(argv[2]);
    std::printf("%lld\n", static_cast<long long>(peak));
    return peak >= 0 ? 0 : 1;
  }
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
  // The largest of three fresh processes.
  int64_t renderPeak = -1;
  const std::string self = vkbench::SelfExecutable();
  for (int round = 0; round < 3 && !self.empty(); ++round) {
    const vkbench::ChildResult child = vkbench::RunChild("'" + self + "' --peak '" + g_dir + "/copy0.docx'");
    long long peak = -1;
    if (!child.ok || std::sscanf(child.output.c_str(), "%lld", &peak) != 1 || peak < 0) {
      renderPeak = -1;
      break;
    }
    renderPeak = std::max<int64_t>(renderPeak, peak);
  }
  vkbench::RunShell("rm -rf " + g_dir);
  if (!ok || renderPeak < 0) {
    std::fprintf(stderr, "docx_render: a package did not open or render, or its peak memory could not be read\n");
    return 1;
  }
  const double ratio = theirs > 0 ? ours / theirs : 0;
  std::printf("docx_render: ours %.4f s per document, LibreOffice %.4f s, ratio %.3f (goal %.2f); render holds %lld bytes "
              "beyond its page at its peak, %lld when it returns (goal %lld)\n",
              ours, theirs, ratio, kGoal, static_cast<long long>(renderPeak), static_cast<long long>(renderHeld),
              static_cast<long long>(kRenderSlack));
  return theirs > 0 && ratio <= kGoal && renderHeld <= kRenderSlack && renderPeak <= kRenderSlack ? 0 : 1;
}
