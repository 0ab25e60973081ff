// Pages of table rows: every page of LibreOffice's 20-page DOC of a long
// table (make_doc_table_fixtures.py --bench: three bordered columns, a
// repeated header row, rows of one to four lines, some shaded, one split
// on most pages) drawn at 150 dpi through the file host after its
// pagination (timed apart, not counted), against `pdftoppm -r 150` of
// LibreOffice's PDF of the same DOC, alternating over five rounds, the best
// of each. Goal: at most 1.5x pdftoppm's time per page. Exits 1 on a miss.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "FileHostPages.h"
#include "OfficePdfAnchor.h"
#include "vkbitmap.h"
#include "vkfil.h"

namespace {

constexpr double kGoal = 1.5;
constexpr int kRounds = 5;

// Dark samples (channels summing under 600) of every other row and column:
// a page that drew less than LibreOffice's would time less.
bool Dark(uint32_t rgb) { return (rgb & 0xFF) + ((rgb >> 8) & 0xFF) + ((rgb >> 16) & 0xFF) < 600; }

int64_t Ink(BITMAPHANDLE* bitmap) {
  int64_t ink = 0;
  for (int32_t row = 0; row < bitmap->Height; row += 2)
    for (int32_t col = 0; col < bitmap->Width; col += 2) ink += Dark(V_GetPixelColor(bitmap, row, col));
  return ink;
}

// The same samples of a binary PPM pdftoppm wrote; -1 when unreadable.
int64_t PpmInk(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return -1;
  int width = 0, height = 0, top = 0;
  int64_t ink = -1;
  if (std::fscanf(f, "P6 %d %d %d", &width, &height, &top) == 3 && std::fgetc(f) != EOF && width > 0 &&
      width < 10000 && height > 0 && height < 10000) {
    std::vector<unsigned char> row(static_cast<size_t>(width) * 3);
    ink = 0;
    for (int y = 0; y < height && ink >= 0; ++y) {
      if (std::fread(row.data(), 1, row.size(), f) != row.size()) ink = -1;
      for (int x = 0; ink >= 0 && y % 2 == 0 && x < width; x += 2)
        ink += row[3 * x] + row[3 * x + 1] + row[3 * x + 2] < 600;
    }
  }
  std::fclose(f);
  return ink;
}

// Draws page p at 150 dpi; false when it fails. *ink: its dark samples.
bool DrawPage(VkFileHostDocument* document, int32_t p, int64_t* ink) {
  BITMAPHANDLE bitmap;
  const bool ok = vkbench::FileHostDrawPageAt(document, p, 150, &bitmap);
  if (ok && ink) *ink = bitmap.Width == 1275 ? Ink(&bitmap) : -1;
  if (bitmap.Flags & VK_BMF_ALLOCATED) V_FreeBitmap(&bitmap);
  return ok;
}

}  // namespace

int main() {
  char pattern[] = "/tmp/bench_doc_table_pages_XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::string folder = pattern;
  const std::string doc = folder + "/tablebench.doc";
  if (vkbench::RunShell(std::string("/usr/bin/python3 ") + VK_FIXTURE_SCRIPTS +
                        "/make_doc_table_fixtures.py --bench " + doc + " >/dev/null 2>&1") != 0 ||
      vkbench::RunShell("cd " + folder + " && soffice -env:UserInstallation=file://" + folder +
                        "/profile --headless --convert-to pdf tablebench.doc >/dev/null 2>&1") != 0) {
    std::printf("doc_table_pages: LibreOffice did not make the DOC or its PDF; skipped\n");
    vkbench::RunShell("rm -rf " + folder);
    return 0;
  }
  const auto started = vkbench::Clock::now();
  VkFileHostDocument* document = nullptr;
  bool ok = V_FileHostOpenA(doc.c_str(), nullptr, nullptr, &document) == 1;
  FilterFileInfo info;
  V_InitFileInfo(&info);
  ok = ok && V_FileHostGetInfo(document, &info, sizeof info) == 1 && info.TotalPages >= 10;
  const int32_t pages = ok ? info.TotalPages : 0;
  const double paginate = vkbench::Seconds(started);
  // Every page's ink, untimed.
  std::vector<int64_t> inks(static_cast<size_t>(pages));
  for (int32_t p = 1; ok && p <= pages; ++p) ok = DrawPage(document, p, &inks[p - 1]);
  auto ours = [&] {
    for (int32_t p = 1; ok && p <= pages; ++p) ok = DrawPage(document, p, nullptr);
  };
  auto anchor = [&] {
    if (vkbench::RunShell("pdftoppm -r 150 " + folder + "/tablebench.pdf " + folder + "/page") != 0) ok = false;
  };
  double oursBest = 1e9, anchorBest = 1e9;
  if (ok) vkbench::BestAlternating(kRounds, ours, anchor, &oursBest, &anchorBest);
  if (document) V_FileHostClose(document);
  const std::string count = "pdfinfo " + folder + "/tablebench.pdf | grep -q '^Pages: *" + std::to_string(pages) + "$'";
  const bool samePages = ok && vkbench::RunShell(count) == 0;
  // Each page of ours carries within 30 % of the dark samples of
  // LibreOffice's page (its rules, shading edges and glyphs).
  double least = 1e9, most = 0;
  for (int32_t p = 1; ok && samePages && p <= pages; ++p) {
    char name[32];
    std::snprintf(name, sizeof name, "/page-%0*d.ppm", pages >= 10 ? 2 : 1, p);
    const int64_t theirs = PpmInk(folder + name);
    if (theirs <= 0 || inks[p - 1] <= 0) {
      ok = false;
      break;
    }
    least = std::min(least, double(inks[p - 1]) / theirs);
    most = std::max(most, double(inks[p - 1]) / theirs);
  }
  const bool inked = ok && least >= 0.7 && most <= 1.3;
  vkbench::RunShell("rm -rf " + folder);
  if (!ok) {
    std::printf("doc_table_pages: the DOC's pages did not draw\n");
    return 1;
  }
  const double ratio = oursBest / anchorBest;
  std::printf("doc_table_pages: %d pages of table rows at 150 dpi: ours %.2f ms/page, pdftoppm -r 150 %.2f ms/page: "
              "%.3fx (goal %.1fx); pagination %.1f ms, not counted; ink %.2f-%.2f of LibreOffice's page%s\n",
              pages, oursBest * 1000 / pages, anchorBest * 1000 / pages, ratio, kGoal, paginate * 1000, least, most,
              samePages ? "" : "; LibreOffice's PDF has another page count");
  return ratio <= kGoal && samePages && inked ? 0 : 1;
}
