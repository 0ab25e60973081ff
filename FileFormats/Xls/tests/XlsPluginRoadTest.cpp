// Pages of the plug-in against LibreOffice's print of the same workbook
// (margins 0, no header or footer, US Letter at 100 %): fixtures/page.xls
// and its pages from make_page_fixture.py, fixtures/shapes.xls and its page
// from make_shapes_fixture.py. The page count, the words each page draws
// against pdftotext's words of that page, the blurred similarity of each
// page against pdftoppm's picture of it at 96 dpi, and for the shapes the
// boxes of the page's ink regions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "PageCompare.h"
#include "RecordingEngine.h"
#include "Workbook.h"
#include "vkbitmap.h"
#include "vkdrw.h"
#include "vkfil.h"
#include "vkkrn.h"
#include "vkkrn_io.h"
#include "vkstatus.h"

extern "C" {
int fltInfo(FilterInfoRecord* record);
int fltLoad(FilterLoadRecord* record);
int fltFreeData(void* block, int32_t flag);
}

namespace xls_plugin_road_test {

std::string RoadFixture(const std::string& name) {
  const char* dir = std::getenv("VK_TEST_SOURCE_DIR");
  return std::string(dir ? dir : ".") + "/fixtures/" + name;
}

RenderSettings LetterAt96() {
  RenderSettings s{};
  s.uStructSize = VK_RENDERSETTINGS_SIZE;
  s.Unit = 1;
  s.XResolution = s.YResolution = 96;
  s.PageSizeMode = 1;
  s.PageWidth = 8.5;
  s.PageHeight = 11;
  return s;
}

// LibreOffice's words of each page (1-based) and its page count.
int32_t ReferenceWords(const std::string& fixture, std::map<int32_t, std::multiset<std::string>>* words) {
  std::ifstream in(RoadFixture(fixture + ".words.tsv"));
  std::string line;
  int32_t pages = 0;
  while (std::getline(in, line)) {
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    if (line.compare(0, tab, "pages") == 0)
      pages = std::atoi(line.c_str() + tab + 1);
    else
      (*words)[std::atoi(line.substr(0, tab).c_str())].insert(line.substr(tab + 1));
  }
  return pages;
}

double BagF1(const std::multiset<std::string>& ours, const std::multiset<std::string>& theirs) {
  std::multiset<std::string> left = theirs;
  size_t common = 0;
  for (const std::string& w : ours) {
    auto it = left.find(w);
    if (it != left.end()) {
      ++common;
      left.erase(it);
    }
  }
  if (ours.empty() || theirs.empty()) return ours.empty() && theirs.empty() ? 1 : 0;
  const double p = static_cast<double>(common) / ours.size(), r = static_cast<double>(common) / theirs.size();
  return p + r > 0 ? 2 * p * r / (p + r) : 0;
}

struct RoadLoad {
  FilterFileInfo info{};
  FilterLoadOptions options{};
  FilterLoadRecord record{};
  std::string name;
  page_compare::PagePixels page;
  RoadLoad(const std::string& fixture, int32_t number, vkdrw::Engine* engine) : name(RoadFixture(fixture + ".xls")) {
    V_InitFileInfo(&info);
    options.uStructSize = sizeof options;
    options.PageNumber = number;
    record.FileName = name.c_str();
    record.FileInfo = &info;
    record.Options = &options;
    record.Settings = LetterAt96();
    record.Engine = engine;
    record.LoadFromMemory = V_LoadBitmapMemoryA;  // as the file host hands it over
    record.UserData = this;
    record.Callback = [](FilterFileInfo*, BITMAPHANDLE* bitmap, uint8_t* row, uint32_t, int32_t, int32_t count,
                         void* user) -> int {
      auto* self = static_cast<RoadLoad*>(user);
      self->page.width = bitmap->Width;
      self->page.height += count;
      self->page.bgr.insert(self->page.bgr.end(), row, row + static_cast<size_t>(bitmap->Width) * 3 * count);
      return 1;
    };
  }
};

// Page n of a fixture as rows, and the words it draws on the host's engine.
void LoadRoadPage(const std::string& fixture, int32_t n, page_compare::PagePixels* pixels,
                  std::multiset<std::string>* words) {
  RoadLoad rows(fixture, n, nullptr);
  ASSERT_EQ(fltLoad(&rows.record), VK_SUCCESS);
  *pixels = rows.page;
  BITMAPHANDLE bitmap{};
  ASSERT_EQ(
      V_CreateBitmap(&bitmap, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, 816, 1056, 24, 1, nullptr, 1, nullptr, 0),
      VK_SUCCESS);
  vkdrw::Engine* engine = nullptr;
  ASSERT_EQ(V_Drw_FromBitmap(V_Drw_GetDefaultEngine(), &engine, &bitmap), VK_SUCCESS);
  {
    RecordingEngine recorder(engine);
    RoadLoad drawn(fixture, n, &recorder);
    EXPECT_EQ(fltLoad(&drawn.record), VK_SUCCESS);
    EXPECT_EQ(drawn.page.height, 0);  // nothing handed over as rows
    for (const std::string& call : recorder.With("text '")) {
      std::istringstream split(call.substr(6, call.rfind("' at ") - 6));
      for (std::string w; split >> w;) words->insert(w);
    }
  }
  V_Drw_Destroy(engine);
  V_FreeBitmap(&bitmap);
}

// A page as a binary PPM where VK_XLS_ROAD_DUMP names a folder (for a look).
void DumpRoadPage(const std::string& name, const page_compare::PagePixels& page) {
  const char* dir = std::getenv("VK_XLS_ROAD_DUMP");
  if (!dir) return;
  std::ofstream out(std::string(dir) + "/" + name + ".ppm", std::ios::binary);
  out << "P6\n" << page.width << " " << page.height << "\n255\n";
  for (size_t i = 0; i + 2 < page.bgr.size(); i += 3) out.put(page.bgr[i + 2]).put(page.bgr[i + 1]).put(page.bgr[i]);
}

TEST(XlsPluginAgainstLibreOffice, PageCountWordsAndBlurredSimilarity) {
  std::map<int32_t, std::multiset<std::string>> theirWords;
  const int32_t pages = ReferenceWords("page", &theirWords);
  ASSERT_EQ(pages, 2);
  {
    FilterFileInfo info{};
    V_InitFileInfo(&info);
    FilterLoadOptions options{};
    options.uStructSize = sizeof options;
    options.PageNumber = 1;
    FilterInfoRecord record{};
    const std::string name = RoadFixture("page.xls");
    record.FileName = name.c_str();
    const VKRHANDLE file = V_RedirectedOpenA(name.c_str(), 0x8000, 0x100);
    record.File = file;
    record.FileInfo = &info;
    record.Options = &options;
    record.Settings = LetterAt96();
    ASSERT_EQ(fltInfo(&record), VK_SUCCESS);
    V_RedirectedClose(file);
    EXPECT_EQ(info.TotalPages, pages);
    EXPECT_EQ(info.Width, 816);
    EXPECT_EQ(info.Height, 1056);
  }
  for (int32_t n = 1; n <= pages; ++n) {
    page_compare::PagePixels ours;
    std::multiset<std::string> words;
    ASSERT_NO_FATAL_FAILURE(LoadRoadPage("page", n, &ours, &words));
    page_compare::PagePixels theirs;
    ASSERT_EQ(page_compare::LoadReference(RoadFixture("page-" + std::to_string(n) + ".png"), &theirs), VK_SUCCESS);
    ASSERT_EQ(ours.width, theirs.width);
    ASSERT_EQ(ours.height, theirs.height);
    const double ssim = page_compare::Ssim(ours, theirs, 0, 0, theirs.width, theirs.height);
    const double f1 = BagF1(words, theirWords[n]);
    std::printf("page.xls page %d: blurred similarity %.3f, words F1 %.3f\n", n, ssim, f1);
    EXPECT_GE(ssim, 0.85) << n;
    EXPECT_GE(f1, 0.98) << n;
  }
}

// Where a page has ink: the boxes of its regions, pixels of ink joined
// through 4-pixel cells that touch (text lines and outlines stay whole).
struct RoadInkBox {
  int32_t x0, y0, x1, y1;
  int64_t ink;
};

std::vector<RoadInkBox> InkRegions(const page_compare::PagePixels& page) {
  constexpr int32_t kCell = 4;
  const int32_t gw = (page.width + kCell - 1) / kCell, gh = (page.height + kCell - 1) / kCell;
  std::vector<RoadInkBox> cells(static_cast<size_t>(gw) * gh, RoadInkBox{1 << 30, 1 << 30, -1, -1, 0});
  for (int32_t y = 0; y < page.height; ++y)
    for (int32_t x = 0; x < page.width; ++x) {
      const uint8_t* p = page.At(x, y);
      if (p[0] >= 215 && p[1] >= 215 && p[2] >= 215) continue;
      RoadInkBox& c = cells[static_cast<size_t>(y / kCell) * gw + x / kCell];
      c.x0 = std::min(c.x0, x), c.y0 = std::min(c.y0, y), c.x1 = std::max(c.x1, x), c.y1 = std::max(c.y1, y);
      ++c.ink;
    }
  std::vector<int32_t> seen(cells.size(), 0);
  std::vector<RoadInkBox> regions;
  for (size_t start = 0; start < cells.size(); ++start) {
    if (!cells[start].ink || seen[start]) continue;
    RoadInkBox box{1 << 30, 1 << 30, -1, -1, 0};
    std::vector<size_t> todo{start};
    seen[start] = 1;
    while (!todo.empty()) {
      const size_t at = todo.back();
      todo.pop_back();
      const RoadInkBox& c = cells[at];
      box.x0 = std::min(box.x0, c.x0), box.y0 = std::min(box.y0, c.y0);
      box.x1 = std::max(box.x1, c.x1), box.y1 = std::max(box.y1, c.y1);
      box.ink += c.ink;
      const int32_t cx = static_cast<int32_t>(at % gw), cy = static_cast<int32_t>(at / gw);
      for (int32_t dy = -1; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx) {
          const int32_t nx = cx + dx, ny = cy + dy;
          if (nx < 0 || ny < 0 || nx >= gw || ny >= gh) continue;
          const size_t next = static_cast<size_t>(ny) * gw + nx;
          if (cells[next].ink && !seen[next]) seen[next] = 1, todo.push_back(next);
        }
    }
    if (box.ink >= 40) regions.push_back(box);
  }
  return regions;
}

double BoxIoU(const RoadInkBox& a, const RoadInkBox& b) {
  const double ix = std::max(0, std::min(a.x1, b.x1) - std::max(a.x0, b.x0) + 1);
  const double iy = std::max(0, std::min(a.y1, b.y1) - std::max(a.y0, b.y0) + 1);
  const double both = ix * iy;
  const double area = double(a.x1 - a.x0 + 1) * (a.y1 - a.y0 + 1) + double(b.x1 - b.x0 + 1) * (b.y1 - b.y0 + 1);
  return both / (area - both);
}

// Page n of the shapes fixture, ours and LibreOffice's, with their words.
struct ShapesPage {
  page_compare::PagePixels ours, theirs;
  std::multiset<std::string> words, theirWords;
};

void LoadShapesPage(int32_t n, ShapesPage* page) {
  std::map<int32_t, std::multiset<std::string>> theirWords;
  ASSERT_EQ(ReferenceWords("shapes", &theirWords), 2);
  page->theirWords = theirWords[n];
  LoadRoadPage("shapes", n, &page->ours, &page->words);
  DumpRoadPage("shapes-" + std::to_string(n) + "-ours", page->ours);
  ASSERT_EQ(page_compare::LoadReference(RoadFixture("shapes-" + std::to_string(n) + ".png"), &page->theirs),
            VK_SUCCESS);
  ASSERT_EQ(page->ours.width, page->theirs.width);
  ASSERT_EQ(page->ours.height, page->theirs.height);
}

// Shapes, pictures, a line, a text box and a check box on one page: each region
// of LibreOffice's ink is met by one of ours, the words and the picture as
// a whole agree.
TEST(XlsPluginAgainstLibreOffice, ShapesPageInkBoxesWordsAndSimilarity) {
  ShapesPage page;
  ASSERT_NO_FATAL_FAILURE(LoadShapesPage(1, &page));
  const page_compare::PagePixels &ours = page.ours, &theirs = page.theirs;
  const std::vector<RoadInkBox> mine = InkRegions(ours), lo = InkRegions(theirs);
  ASSERT_FALSE(lo.empty());
  double sum = 0, worst = 1;
  int32_t loose = 0;
  for (const RoadInkBox& t : lo) {
    double best = 0;
    for (const RoadInkBox& o : mine) best = std::max(best, BoxIoU(t, o));
    std::printf("LibreOffice ink %d,%d-%d,%d: best IoU %.3f\n", t.x0, t.y0, t.x1, t.y1, best);
    sum += best;
    worst = std::min(worst, best);
    if (best < 0.9) ++loose;
  }
  const double ssim = page_compare::Ssim(ours, theirs, 0, 0, theirs.width, theirs.height);
  const double f1 = BagF1(page.words, page.theirWords);
  std::printf("shapes.xls: %zu regions (ours %zu), mean IoU %.3f, worst %.3f, blurred similarity %.3f, words F1 %.3f\n",
              lo.size(), mine.size(), sum / lo.size(), worst, ssim, f1);
  EXPECT_EQ(lo.size(), mine.size());
  EXPECT_GE(sum / lo.size(), 0.9);
  // The check box alone may sit apart: its picture starts half its width
  // into the control, LibreOffice's at the control's left edge.
  EXPECT_LE(loose, 1);
  EXPECT_GE(worst, 0.3);
  EXPECT_GE(ssim, 0.85);
  EXPECT_GE(f1, 0.98);
}

// An embedded column chart below its data: where the chart's ink lies, the
// words and the page.
TEST(XlsPluginAgainstLibreOffice, EmbeddedChartPage) {
  ShapesPage page;
  ASSERT_NO_FATAL_FAILURE(LoadShapesPage(2, &page));
  const page_compare::PagePixels &ours = page.ours, &theirs = page.theirs;
  auto largest = [](const std::vector<RoadInkBox>& regions) {
    RoadInkBox best{0, 0, -1, -1, 0};
    for (const RoadInkBox& r : regions)
      if (double(r.x1 - r.x0 + 1) * (r.y1 - r.y0 + 1) > double(best.x1 - best.x0 + 1) * (best.y1 - best.y0 + 1))
        best = r;
    return best;
  };
  const RoadInkBox mine = largest(InkRegions(ours)), lo = largest(InkRegions(theirs));
  // Neither draws a chart-area frame: the largest ink is the shaded plot
  // area. Ours lies inside LibreOffice's, from the same top edge, and both
  // are mostly the plot area's grey (D9D9D9) between the bars.
  const double ix = std::max(0, std::min(mine.x1, lo.x1) - std::max(mine.x0, lo.x0) + 1);
  const double iy = std::max(0, std::min(mine.y1, lo.y1) - std::max(mine.y0, lo.y0) + 1);
  const double inside = ix * iy / (double(mine.x1 - mine.x0 + 1) * (mine.y1 - mine.y0 + 1));
  auto greyShare = [](const page_compare::PagePixels& p, const RoadInkBox& box) {
    int64_t grey = 0, all = 0;
    for (int32_t y = box.y0; y <= box.y1; ++y)
      for (int32_t x = box.x0; x <= box.x1; ++x, ++all) {
        const uint8_t* px = p.At(x, y);
        grey += std::abs(px[0] - 0xD9) <= 6 && std::abs(px[1] - 0xD9) <= 6 && std::abs(px[2] - 0xD9) <= 6;
      }
    return all ? double(grey) / all : 0.0;
  };
  const double ourGrey = greyShare(ours, mine), theirGrey = greyShare(theirs, lo);
  const double ssim = page_compare::Ssim(ours, theirs, 0, 0, theirs.width, theirs.height);
  const double f1 = BagF1(page.words, page.theirWords);
  std::printf("shapes.xls page 2: plot ink %d,%d-%d,%d (LibreOffice %d,%d-%d,%d, %.3f of it inside theirs), grey "
              "%.2f (theirs %.2f), blurred similarity %.3f, words F1 %.3f\n", mine.x0, mine.y0, mine.x1, mine.y1, lo.x0,
              lo.y0, lo.x1, lo.y1, inside, ourGrey, theirGrey, ssim, f1);
  EXPECT_GE(inside, 0.98);
  EXPECT_NEAR(mine.y0, lo.y0, 4);
  EXPECT_GE(ourGrey, 0.3);
  EXPECT_GE(theirGrey, 0.3);
  EXPECT_GE(ssim, 0.85);
  EXPECT_GE(f1, 0.9);
}

}  // namespace xls_plugin_road_test
