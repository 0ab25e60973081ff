// The DOC plug-in end to end: LibreOffice's DOC files of
// scripts/fixtures/make_doc_page_fixtures.py through the file host (page
// count, each page's words against pdftotext, blurred similarity against
// pdftoppm), and the entry points called directly for the page requests,
// the cache in the host's slot and the failure statuses.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "CpsPropLayout.h"
#include "DocFixtures.h"
#include "DocFloatingObject.h"
#include "DocHostPages.h"
#include "DocPlugin.h"
#include "DocLoad.h"
#include "DocMixedFolders.h"
#include "DocTextWords.h"
#include "FilterData.h"
#include "RecordingEngine.h"
#include "VkFixtureCache.h"
#include "vkbitmap.h"
#include "vkdrw.h"
#include "vkfil.h"
#include "vkkrn.h"
#include "vkkrn_io.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"
#include "VkScratch.h"

extern "C" {
int fltInfo(FilterInfoRecord* record);
int fltLoad(FilterLoadRecord* record);
int fltFreeData(void* block, int32_t flag);
}

namespace doc_plugin_test {

using namespace doc_host_pages;

// The fixtures, made once per test program ("" when they cannot be).
const std::string& Folder() {
  static const std::string folder = ScriptFixtures("vk-doc-pages", "make_doc_page_fixtures.py");
  return folder;
}

#define NEED_FIXTURES()                                                       \
  if (Folder().empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable"; \
  do {                                                                        \
  } while (0)

int32_t LibreOfficePages(const std::string& name) { return std::atoi(Read(Folder() + "/" + name + ".pages").c_str()); }

// Rows of [top, bottom) of a 24-bit page holding dark ink, as runs of
// consecutive rows {first, last, widest dark run}.
std::vector<std::array<int32_t, 3>> InkBands(const BITMAPHANDLE& bitmap, int32_t top, int32_t bottom) {
  std::vector<std::array<int32_t, 3>> bands;
  std::vector<uint8_t> row(static_cast<size_t>(bitmap.Width) * 3);
  for (int32_t y = std::max(0, top); y < std::min(bottom, bitmap.Height); ++y) {
    V_GetBitmapRow(&bitmap, row.data(), y, static_cast<uint32_t>(row.size()));
    int32_t run = 0, widest = 0;
    for (int32_t x = 0; x < bitmap.Width; ++x) {
      const uint8_t* p = &row[static_cast<size_t>(x) * 3];
      run = p[0] < 160 && p[1] < 160 && p[2] < 160 ? run + 1 : 0;
      widest = std::max(widest, run);
    }
    if (widest == 0) continue;
    if (!bands.empty() && bands.back()[1] == y - 1) {
      bands.back()[1] = y;
      bands.back()[2] = std::max(bands.back()[2], widest);
    } else {
      bands.push_back({y, y, widest});
    }
  }
  return bands;
}

// The footnotes of a page stand where LibreOffice sets them: the separator
// line (the band of one long run) a tenth of an inch above them, each note
// parted from the next by its space after, the last one's lines ending at
// the body's bottom, and the page's last body line above them as in
// LibreOffice's page.
TEST(DocPluginPages, FootnotesStandWhereLibreOfficeSetsThem) {
  NEED_FIXTURES();
  VkFileHostDocument* document = nullptr;
  ASSERT_EQ(V_FileHostOpenA((Folder() + "/long.doc").c_str(), nullptr, nullptr, &document), VK_SUCCESS);
  BITMAPHANDLE ours{}, theirs{};
  ASSERT_EQ(LoadPage(document, 2, nullptr, &ours), VK_SUCCESS) << V_FileHostLastError();
  ASSERT_EQ(V_LoadBitmapA((Folder() + "/long-2.png").c_str(), &theirs, VK_BITMAPHANDLE_SIZE, 24, VK_ORDER_BGR, nullptr,
                          nullptr),
            VK_SUCCESS);
  const auto mine = InkBands(ours, 820, ours.Height), lo = InkBands(theirs, 820, theirs.Height);
  V_FreeBitmap(&ours);
  V_FreeBitmap(&theirs);
  EXPECT_EQ(V_FileHostClose(document), VK_SUCCESS);
  // The separator: the first thin band of a long run; lines of text around it.
  auto separator = [](const std::vector<std::array<int32_t, 3>>& bands) {
    for (size_t k = 0; k < bands.size(); ++k)
      if (bands[k][1] - bands[k][0] <= 2 && bands[k][2] >= 100) return static_cast<int32_t>(k);
    return -1;
  };
  const int32_t a = separator(mine), b = separator(lo);
  ASSERT_GE(a, 1);
  ASSERT_GE(b, 1);
  EXPECT_NEAR(mine[a][0], lo[b][0], 2);
  // The body line above and the two notes below, text bands of 9 rows or more.
  auto text = [](const std::vector<std::array<int32_t, 3>>& bands, int32_t from, int step) {
    std::vector<int32_t> tops;
    for (int32_t k = from; k >= 0 && k < static_cast<int32_t>(bands.size()) && tops.size() < 2; k += step)
      if (bands[k][1] - bands[k][0] >= 8) tops.push_back(bands[k][0]);
    return tops;
  };
  const std::vector<int32_t> aboveMine = text(mine, a - 1, -1), aboveLo = text(lo, b - 1, -1);
  const std::vector<int32_t> notesMine = text(mine, a + 1, 1), notesLo = text(lo, b + 1, 1);
  ASSERT_EQ(aboveMine.size(), 2u);
  ASSERT_EQ(aboveLo.size(), 2u);
  EXPECT_NEAR(aboveMine[0], aboveLo[0], 2);
  ASSERT_EQ(notesMine.size(), 2u);
  ASSERT_EQ(notesLo.size(), 2u);
  for (size_t k = 0; k < 2; ++k) EXPECT_NEAR(notesMine[k], notesLo[k], 2) << "note " << k + 1;
}

// Fixtures without floating objects: LibreOffice's page count exactly, every
// page's words and its picture.
TEST(DocPluginPages, PagesMatchLibreOffice) {
  NEED_FIXTURES();
  for (const char* name : {"long", "flow", "columns", "picture"}) {
    SCOPED_TRACE(name);
    const std::string path = Folder() + "/" + name + ".doc";
    VkFileHostDocument* document = nullptr;
    ASSERT_EQ(V_FileHostOpenA(path.c_str(), nullptr, nullptr, &document), VK_SUCCESS) << V_FileHostLastError();
    FilterFileInfo info;
    V_InitFileInfo(&info);
    ASSERT_EQ(V_FileHostGetInfo(document, &info, VK_FILEINFO_SIZE), VK_SUCCESS);
    EXPECT_EQ(info.Format, 342);
    const int32_t expected = LibreOfficePages(name);
    EXPECT_EQ(info.TotalPages, expected);
    std::vector<std::string> pairs;
    for (int32_t page = 1; page <= std::min(info.TotalPages, expected); ++page) {
      SCOPED_TRACE("page " + std::to_string(page));
      const HostPage drawn = DrawIntoEngine(document, page);
      ASSERT_EQ(drawn.status, VK_SUCCESS) << V_FileHostLastError();
      const std::string theirs = Read(Folder() + "/" + name + "-" + std::to_string(page) + ".txt");
      const std::multiset<std::string> mine = Words(drawn.text), lo = Words(theirs);
      EXPECT_GE(F1(mine, lo), 0.97) << mine.size() << " words drawn, " << lo.size() << " in LibreOffice's page";
      BITMAPHANDLE bitmap{};
      ASSERT_EQ(LoadPage(document, page, nullptr, &bitmap), VK_SUCCESS) << V_FileHostLastError();
      EXPECT_EQ(bitmap.Width, 816);
      EXPECT_EQ(bitmap.Height, 1056);
      const std::string ours = vk_scratch::ProcessDir() + "/ours-" + name + "-" + std::to_string(page) + ".ppm";
      ASSERT_TRUE(WritePpm(bitmap, ours));
      V_FreeBitmap(&bitmap);
      pairs.push_back(ours);
      pairs.push_back(Folder() + "/" + name + "-" + std::to_string(page) + ".png");
    }
    EXPECT_EQ(V_FileHostClose(document), VK_SUCCESS);
    const std::vector<double> ssim = Similarities(pairs);
    ASSERT_EQ(ssim.size() * 2, pairs.size());
    for (size_t k = 0; k < ssim.size(); ++k) EXPECT_GE(ssim[k], 0.85) << "page " << k + 1;
  }
}

// A two-column continuous section that a single-column one follows ends
// with its columns balanced on its last page, as in LibreOffice's page: the
// right column holds LibreOffice's words, and the text after the section
// starts below the taller column.
TEST(DocPluginPages, ContinuousSectionColumnsAreBalanced) {
  NEED_FIXTURES();
  VkFileHostDocument* document = nullptr;
  ASSERT_EQ(V_FileHostOpenA((Folder() + "/columns.doc").c_str(), nullptr, nullptr, &document), VK_SUCCESS);
  const HostPage drawn = DrawIntoEngine(document, 2);
  EXPECT_EQ(V_FileHostClose(document), VK_SUCCESS);
  ASSERT_EQ(drawn.status, VK_SUCCESS);
  // LibreOffice's words of the page, by the half of the page they start in.
  const std::string bbox = Folder() + "/columns-2.bbox";
  ASSERT_EQ(std::system(("pdftotext -bbox -f 2 -l 2 '" + Folder() + "/columns.pdf' '" + bbox + "'").c_str()), 0);
  std::ifstream in(bbox);
  // Words by line (their top); a line of the columns has the column gap in
  // its middle, a full-width line does not.
  std::map<double, std::vector<std::pair<std::array<double, 2>, std::string>>> lines;
  for (std::string line; std::getline(in, line);) {
    double x = 0, y = 0, x2 = 0, y2 = 0;
    if (std::sscanf(line.c_str(), " <word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\"", &x, &y, &x2, &y2) != 4)
      continue;
    const size_t open = line.find('>'), close = line.rfind('<');
    lines[y].push_back({{x, x2}, line.substr(open + 1, close - open - 1)});
  }
  std::multiset<std::string> theirsRight;
  double theirsLastLeft = 0;  // the last line's top, points
  for (auto& line : lines) {
    std::sort(line.second.begin(), line.second.end());
    theirsLastLeft = std::max(theirsLastLeft, line.first);
    for (size_t k = 1; k < line.second.size(); ++k)
      if (line.second[k].first[0] - line.second[k - 1].first[1] > 12) {
        for (size_t r = k; r < line.second.size(); ++r) theirsRight.insert(line.second[r].second);
        break;
      }
  }
  ASSERT_GE(theirsRight.size(), 10u);
  // The page is drawn in layout pixels of 150 dpi.
  const double scale = 150.0 / 72;
  std::multiset<std::string> oursRight;
  double oursBottom = 0;
  for (const DrawnString& s : DrawnStrings(drawn.calls)) {
    if (s.x > 306 * scale)
      for (const std::string& w : Words(s.text)) oursRight.insert(w);
    oursBottom = std::max(oursBottom, s.y);
  }
  std::string right;
  for (const std::string& w : oursRight) right += w + " ";
  EXPECT_GE(F1(oursRight, theirsRight), 0.97) << right;
  // The last line of the page (the paragraph after the section) within a
  // line of LibreOffice's.
  EXPECT_NEAR(oursBottom, theirsLastLeft * scale, 12 * scale);
}

// Floating shapes of LibreOffice's DOC page: drawn behind and in front of
// the text by the page itself, each in its colour, the page like
// LibreOffice's, the header's shape among them.
TEST(DocPluginPages, FloatingShapesAreDrawnOnThePage) {
  const char* scripts = std::getenv("VK_FIXTURE_SCRIPTS");
  const char* python = std::getenv("VK_PYTHON");
  if (!scripts || !python) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  const std::string script = std::string(scripts) + "/make_doc_shape_draw_lo_fixtures.py";
  const std::string dir = vk_fixture_cache::KeyedFolder("vk-doc-page-shapes", vk_fixture_cache::HashFile(script));
  if (!vk_fixture_cache::MakeOnceByCommand(dir, "made",
                                           std::string(python) + " '" + script + "' '" + dir + "' >/dev/null 2>&1"))
    GTEST_SKIP() << "LibreOffice fixtures unavailable";
  VkFileHostDocument* document = nullptr;
  ASSERT_EQ(V_FileHostOpenA((dir + "/shapes.doc").c_str(), nullptr, nullptr, &document), VK_SUCCESS)
      << V_FileHostLastError();
  FileHostLoadRequest request{};
  request.uStructSize = sizeof request;
  request.Page = 1;
  request.BitsPerPixel = 24;
  request.Settings = At96();
  request.Settings.XResolution = request.Settings.YResolution = 150;
  BITMAPHANDLE bitmap{};
  ASSERT_EQ(V_FileHostLoadPage(document, &request, &bitmap), VK_SUCCESS) << V_FileHostLastError();
  EXPECT_EQ(V_FileHostClose(document), VK_SUCCESS);
  const std::string ours = vk_scratch::ProcessDir() + "/ours-page.ppm";
  ASSERT_TRUE(WritePpm(bitmap, ours));
  std::vector<uint8_t> row(static_cast<size_t>(bitmap.BytesPerLine));
  std::map<std::string, int> found;
  std::ifstream colours(dir + "/colours.tsv");
  std::vector<std::pair<std::string, std::array<int, 3>>> wanted;
  std::string name;
  int r = 0, g = 0, b = 0;
  while (colours >> name >> r >> g >> b) wanted.push_back({name, {r, g, b}});
  ASSERT_GE(wanted.size(), 11u);
  for (int32_t y = 0; y < bitmap.Height; ++y) {
    V_GetBitmapRow(&bitmap, row.data(), y, static_cast<uint32_t>(row.size()));
    for (int32_t x = 0; x < bitmap.Width; ++x)
      for (const auto& w : wanted)
        if (std::abs(row[3 * x + 2] - w.second[0]) <= 8 && std::abs(row[3 * x + 1] - w.second[1]) <= 8 &&
            std::abs(row[3 * x] - w.second[2]) <= 8)
          ++found[w.first];
  }
  V_FreeBitmap(&bitmap);
  for (const auto& w : wanted) EXPECT_GE(found[w.first], 200) << w.first;
  const std::vector<double> ssim = Similarities({ours, dir + "/page.ppm"});
  ASSERT_EQ(ssim.size(), 1u);
  EXPECT_GE(ssim[0], 0.85);
}

// The share of a region's pixels that are text-dark and of the given colour.
struct RegionInk {
  double dark = 0, colour = 0;
};

RegionInk InkIn(const std::string& path, double x0, double y0, double x1, double y1, const std::array<int, 3>& rgb) {
  RegionInk ink;
  VkFileHostDocument* document = nullptr;
  if (V_FileHostOpenA(path.c_str(), nullptr, nullptr, &document) != VK_SUCCESS) return ink;
  FileHostLoadRequest request{};
  request.uStructSize = sizeof request;
  request.Page = 1;
  request.BitsPerPixel = 24;
  request.Settings = At96();
  BITMAPHANDLE bitmap{};
  if (V_FileHostLoadPage(document, &request, &bitmap) == VK_SUCCESS) {
    std::vector<uint8_t> row(static_cast<size_t>(bitmap.BytesPerLine));
    int64_t total = 0, dark = 0, colour = 0;
    for (int32_t y = static_cast<int32_t>(y0); y < static_cast<int32_t>(y1) && y < bitmap.Height; ++y) {
      V_GetBitmapRow(&bitmap, row.data(), y, static_cast<uint32_t>(row.size()));
      for (int32_t x = static_cast<int32_t>(x0); x < static_cast<int32_t>(x1) && x < bitmap.Width; ++x) {
        const bool bgr = bitmap.Order == VK_ORDER_BGR;
        const int r = row[3 * x + (bgr ? 2 : 0)], g = row[3 * x + 1], b = row[3 * x + (bgr ? 0 : 2)];
        ++total;
        dark += r + g + b < 250;
        colour += std::abs(r - rgb[0]) < 20 && std::abs(g - rgb[1]) < 20 && std::abs(b - rgb[2]) < 20;
      }
    }
    if (total > 0) ink = {static_cast<double>(dark) / total, static_cast<double>(colour) / total};
  }
  if (bitmap.Flags & VK_BMF_ALLOCATED) V_FreeBitmap(&bitmap);
  V_FileHostClose(document);
  return ink;
}

// A light shape behind the first lines leaves their words readable over it;
// a dark one in front of the fifth and sixth lines hides them, as in
// LibreOffice's page.
TEST(DocPluginPages, ShapesBehindTheTextShowItAndShapesInFrontHideIt) {
  NEED_FIXTURES();
  const double cm = 96 / 2.54;
  const std::string ours = Folder() + "/passes.doc", theirs = Folder() + "/passes-1.png";
  // Inside each shape, two pixels in from its edges.
  const RegionInk behindOurs = InkIn(ours, 2 * cm + 2, 2 * cm + 2, 14 * cm - 2, 4.3 * cm - 2, {0x20, 0x40, 0xc0});
  const RegionInk behindTheirs = InkIn(theirs, 2 * cm + 2, 2 * cm + 2, 14 * cm - 2, 4.3 * cm - 2, {0x20, 0x40, 0xc0});
  EXPECT_GT(behindOurs.dark, 0.03);
  EXPECT_NEAR(behindOurs.dark, behindTheirs.dark, 0.3 * behindTheirs.dark);
  const RegionInk frontOurs = InkIn(ours, 2 * cm + 2, 4.4 * cm + 2, 14 * cm - 2, 5.6 * cm - 2, {0x20, 0x40, 0xc0});
  const RegionInk frontTheirs = InkIn(theirs, 2 * cm + 2, 4.4 * cm + 2, 14 * cm - 2, 5.6 * cm - 2, {0x20, 0x40, 0xc0});
  EXPECT_GT(frontTheirs.colour, 0.95);
  EXPECT_GT(frontOurs.colour, 0.95);
  EXPECT_LT(frontOurs.dark, 0.01);
}

// A text box's lines are broken by its width and drawn inside it: the page's
// words, the box's among them, are LibreOffice's.
TEST(DocPluginPages, TextBoxWordsAreDrawnInTheirBox) {
  NEED_FIXTURES();
  VkFileHostDocument* document = nullptr;
  ASSERT_EQ(V_FileHostOpenA((Folder() + "/passes.doc").c_str(), nullptr, nullptr, &document), VK_SUCCESS);
  const HostPage drawn = DrawIntoEngine(document, 1);
  EXPECT_EQ(V_FileHostClose(document), VK_SUCCESS);
  ASSERT_EQ(drawn.status, VK_SUCCESS);
  const std::multiset<std::string> mine = Words(drawn.text), lo = Words(Read(Folder() + "/passes-1.txt"));
  EXPECT_GE(F1(mine, lo), 0.97) << drawn.text;
  EXPECT_EQ(mine.count("Boxed"), 1u) << drawn.text;
  // Inside the box (3 cm to 11 cm across, 16 cm to 20 cm down): ink of its lines.
  const double cm = 96 / 2.54;
  const RegionInk box = InkIn(Folder() + "/passes.doc", 3 * cm + 3, 16 * cm + 3, 11 * cm - 3, 20 * cm - 3, {0, 0, 0});
  const RegionInk theirs = InkIn(Folder() + "/passes-1.png", 3 * cm + 3, 16 * cm + 3, 11 * cm - 3, 20 * cm - 3, {0, 0, 0});
  EXPECT_GT(box.dark, 0.01);
  EXPECT_NEAR(box.dark, theirs.dark, 0.3 * theirs.dark);
}

// ---- the entry points called directly ----

struct Call {
  FilterFileInfo fileInfo{};
  FilterLoadOptions options{};
  FilterDataSlot slot{};
  FilterInfoRecord info{};
  VKRHANDLE handle = VK_INVALID_RHANDLE;
  std::string path;
  explicit Call(const std::string& file) : path(file) {
    V_InitFileInfo(&fileInfo);
    V_InitLoadOptions(&options);
    handle = V_RedirectedOpenA(path.c_str(), 0, 256);
  }
  ~Call() {
    FreeSlot();
    if (handle != VK_INVALID_RHANDLE) V_RedirectedClose(handle);
  }
  void FreeSlot() {
    if (slot.Block) fltFreeData(slot.Block, 0);
    slot.Block = nullptr;
  }
  int Info(int32_t page, bool withSlot = true) {
    std::memset(&info, 0, sizeof info);
    info.FileName = path.c_str();
    info.File = static_cast<int64_t>(handle);
    info.FileInfo = &fileInfo;
    info.Slot = withSlot ? &slot : nullptr;
    options.PageNumber = page;
    info.Options = &options;
    info.Settings = At96();
    return fltInfo(&info);
  }
  DocLayout* Cached() {
    auto* block = static_cast<DocFilterData*>(FilterData_FindBlock(&slot, kDocFilterTag));
    return block ? block->layout : nullptr;
  }
};

struct Rows {
  int32_t rows = 0;
  uint32_t lastFlags = 0;
  static int Callback(FilterFileInfo*, BITMAPHANDLE*, uint8_t*, uint32_t flags, int32_t, int32_t count, void* user) {
    auto* self = static_cast<Rows*>(user);
    self->rows += count;
    self->lastFlags = flags;
    return 1;
  }
};

int Load(Call& call, int32_t page, Rows* rows) {
  FilterLoadRecord load{};
  BITMAPHANDLE bitmap{};
  load.FileName = call.path.c_str();
  load.Bitmap = &bitmap;
  load.Callback = Rows::Callback;
  load.UserData = rows;
  load.FileInfo = &call.fileInfo;
  load.Slot = &call.slot;
  call.options.PageNumber = page;
  load.Options = &call.options;
  load.Settings = At96();
  return fltLoad(&load);
}

TEST(DocPluginCalls, PageRequestsLayOutOnlyWhatTheyNeed) {
  NEED_FIXTURES();
  Call call(Folder() + "/long.doc");
  ASSERT_EQ(call.Info(5), VK_SUCCESS);
  DocLayout* layout = call.Cached();
  ASSERT_NE(layout, nullptr);
  // Pages 1 to 5 complete and page 6 begun, nothing further.
  EXPECT_EQ(layout->pageCount, 6);
  EXPECT_FALSE(DocLayout_IsComplete(layout));
  const int32_t fifth = layout->pages[4].firstChar;
  // A later request resumes from the last record and keeps the pages made.
  ASSERT_EQ(call.Info(15), VK_SUCCESS);
  ASSERT_EQ(call.Cached(), layout);
  EXPECT_EQ(layout->pageCount, 16);
  EXPECT_EQ(layout->pages[4].firstChar, fifth);
  for (int32_t p = 1; p < layout->pageCount; ++p) EXPECT_EQ(layout->pages[p].firstChar, layout->pages[p - 1].lastChar + 1);
  // A load past the laid-out pages resumes too, to the end.
  Rows rows;
  ASSERT_EQ(Load(call, LibreOfficePages("long"), &rows), VK_SUCCESS);
  EXPECT_TRUE(DocLayout_IsComplete(layout));
  EXPECT_EQ(layout->pageCount, LibreOfficePages("long"));
  EXPECT_EQ(rows.rows, 1056);
  EXPECT_EQ(rows.lastFlags, 11u);
  // The same layout from one parse in one go.
  Call whole(Folder() + "/long.doc");
  whole.slot.Flags = VK_SLOT_COUNT_PAGES;
  ASSERT_EQ(whole.Info(1), VK_SUCCESS);
  ASSERT_NE(whole.Cached(), nullptr);
  ASSERT_EQ(whole.Cached()->pageCount, layout->pageCount);
  EXPECT_EQ(whole.fileInfo.TotalPages, layout->pageCount);
  for (int32_t p = 0; p < layout->pageCount; ++p) EXPECT_EQ(whole.Cached()->pages[p].firstChar, layout->pages[p].firstChar);
}

// Page by page, a layout resumed at each page a split row continues on
// gives the pages of one layout in one go: the continuation page reserves
// its repeated header row whichever call lays it out.
TEST(DocPluginCalls, PageRequestsResumeInsideSplitRows) {
  if (TableFixtureFolder().empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  const std::string path = TableFixtureFolder() + "/split.doc";
  Call whole(path);
  whole.slot.Flags = VK_SLOT_COUNT_PAGES;
  ASSERT_EQ(whole.Info(1), VK_SUCCESS);
  const DocLayout* all = whole.Cached();
  ASSERT_NE(all, nullptr);
  ASSERT_GE(all->pageCount, 4);
  Call steps(path);
  for (int32_t page = 1; page <= all->pageCount; ++page) ASSERT_EQ(steps.Info(page), VK_SUCCESS) << page;
  const DocLayout* resumed = steps.Cached();
  ASSERT_NE(resumed, nullptr);
  ASSERT_EQ(resumed->pageCount, all->pageCount);
  for (int32_t p = 0; p < all->pageCount; ++p) {
    EXPECT_EQ(resumed->pages[p].firstChar, all->pages[p].firstChar) << "page " << p + 1;
    EXPECT_EQ(resumed->pages[p].lastChar, all->pages[p].lastChar) << "page " << p + 1;
  }
}

TEST(DocPluginCalls, PageCountFieldInHeaderLaysOutEveryPage) {
  NEED_FIXTURES();
  Call call(Folder() + "/flow.doc");
  ASSERT_EQ(call.Info(1), VK_SUCCESS);
  ASSERT_NE(call.Cached(), nullptr);
  EXPECT_TRUE(DocLayout_IsComplete(call.Cached()));
  EXPECT_EQ(call.fileInfo.TotalPages, call.Cached()->pageCount);
}

TEST(DocPluginCalls, RequestedPagesAreClamped) {
  NEED_FIXTURES();
  struct Case {
    int32_t asked, expected;
  };
  Call call(Folder() + "/columns.doc");
  const int32_t count = LibreOfficePages("columns");
  for (const Case& c : {Case{0, 1}, Case{-5, 1}, Case{32000, 1}, Case{count + 3, count}, Case{count, count}}) {
    SCOPED_TRACE(c.asked);
    ASSERT_EQ(call.Info(c.asked), VK_SUCCESS);
    EXPECT_EQ(call.fileInfo.PageNumber, c.expected);
    Rows rows;
    EXPECT_EQ(Load(call, c.asked, &rows), VK_SUCCESS);
    EXPECT_EQ(rows.rows, 1056);
  }
}

// A page size of the caller's (the rasterize options a document opens
// with) reaches the layout through the host's own unit conversion: the
// text stands within that page's margins.
TEST(DocPluginCalls, CustomPageSizeLaysTheTextWithinItsMargins) {
  NEED_FIXTURES();
  RenderSettings saved{};
  saved.uStructSize = VK_RENDERSETTINGS_SIZE;
  ASSERT_EQ(V_GetRasterizeDocOptions(&saved), VK_SUCCESS);
  struct Case {
    int32_t unit;
    double width, height, margin;  // in the case's unit
    int dpi;
  };
  for (const Case& c : {Case{1, 5, 7, 0.5, 96}, Case{2, 127, 177.8, 12.7, 150}}) {
    SCOPED_TRACE(c.unit);
    RenderSettings settings = AtDpi(c.dpi);
    settings.PageSizeMode = 1;
    settings.Unit = c.unit;
    settings.PageWidth = c.width;
    settings.PageHeight = c.height;
    settings.LeftMargin = settings.RightMargin = settings.TopMargin = settings.BottomMargin = c.margin;
    ASSERT_EQ(V_SetRasterizeDocOptions(&settings), VK_SUCCESS);
    VkFileHostDocument* document = nullptr;
    const int opened = V_FileHostOpenA((Folder() + "/flow.doc").c_str(), nullptr, nullptr, &document);
    ASSERT_EQ(V_SetRasterizeDocOptions(&saved), VK_SUCCESS);
    ASSERT_EQ(opened, VK_SUCCESS) << V_FileHostLastError();
    FileHostLoadRequest request{};
    request.uStructSize = sizeof request;
    request.Page = 1;
    request.BitsPerPixel = 24;
    request.Settings = settings;
    BITMAPHANDLE bitmap{};
    ASSERT_EQ(V_FileHostLoadPage(document, &request, &bitmap), VK_SUCCESS) << V_FileHostLastError();
    EXPECT_EQ(V_FileHostClose(document), VK_SUCCESS);
    const int width = bitmap.Width, height = bitmap.Height;
    // Ink columns: every dark pixel lies within the half-inch margins.
    int left = width, right = -1;
    std::vector<uint8_t> row(static_cast<size_t>(bitmap.BytesPerLine));
    for (int y = 0; y < height; ++y) {
      ASSERT_GT(V_GetBitmapRow(&bitmap, row.data(), y, static_cast<uint32_t>(row.size())), 0);
      for (int x = 0; x < width; ++x) {
        const uint8_t* px = &row[static_cast<size_t>(x) * 3];
        if (px[0] + px[1] + px[2] < 3 * 128) left = std::min(left, x), right = std::max(right, x);
      }
    }
    V_FreeBitmap(&bitmap);
    EXPECT_EQ(width, 5 * c.dpi);
    EXPECT_EQ(height, 7 * c.dpi);
    ASSERT_GE(right, 0) << "no text drawn";
    EXPECT_GE(left, c.dpi / 2 - 2);
    EXPECT_LE(right, width - c.dpi / 2 + 2);
    EXPECT_GT(right - left, 3 * c.dpi) << "the text fills the 4-inch measure " << left << " " << right;
  }
}

TEST(DocPluginCalls, InfoOnlyAndLoadsWithoutInfoKeepNothing) {
  NEED_FIXTURES();
  Call call(Folder() + "/long.doc");
  ASSERT_EQ(call.Info(VK_PAGE_INFO_ONLY), VK_SUCCESS);
  EXPECT_EQ(call.slot.Block, nullptr);
  EXPECT_EQ(call.fileInfo.Format, 342);
  EXPECT_EQ(call.fileInfo.Width, 816);
  EXPECT_EQ(call.fileInfo.Height, 1056);
  Rows rows;
  ASSERT_EQ(Load(call, 2, &rows), VK_SUCCESS);
  EXPECT_EQ(rows.rows, 1056);
  EXPECT_EQ(call.slot.Block, nullptr);
}

// A damaged or foreign file fails with its own status, never as a lack of
// memory, and leaves nothing in the slot.
TEST(DocPluginCalls, DamagedFilesFailWithTheirOwnStatus) {
  NEED_FIXTURES();
  const std::string bytes = Read(Folder() + "/long.doc");
  struct Case {
    const char* name;
    std::string content;
  };
  std::string header = bytes.substr(0, 4096);
  std::string zeroedFib = bytes;
  // The WordDocument stream's FIB zeroed past its magic: the tables cannot be found.
  for (size_t at = zeroedFib.find(std::string("\xEC\xA5", 2)); at != std::string::npos && at < zeroedFib.size();) {
    std::memset(&zeroedFib[at + 2], 0xFF, 400);
    break;
  }
  for (const Case& c : {Case{"text", "plain text, not a compound file"}, Case{"cut", header}, Case{"fib", zeroedFib}}) {
    SCOPED_TRACE(c.name);
    const std::string path = vk_scratch::ProcessDir() + "/damaged-" + c.name + ".doc";
    std::ofstream(path, std::ios::binary) << c.content;
    Call call(path);
    const int info = call.Info(1);
    EXPECT_LT(info, 0);
    EXPECT_NE(info, VK_ERR_NO_MEMORY);
    EXPECT_EQ(call.slot.Block, nullptr);
    Rows rows;
    const int load = Load(call, 1, &rows);
    EXPECT_LT(load, 0);
    EXPECT_NE(load, VK_ERR_NO_MEMORY);
    EXPECT_EQ(rows.rows, 0);
  }
}

// Words of a matched in order in b, over the words of b.
double InOrder(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  if (b.empty()) return 1;
  std::vector<uint32_t> prev(b.size() + 1, 0), cur(b.size() + 1, 0);
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j)
      cur[j] = a[i - 1] == b[j - 1] ? prev[j - 1] + 1 : std::max(prev[j], cur[j - 1]);
    std::swap(prev, cur);
  }
  return static_cast<double>(prev[b.size()]) / b.size();
}

using doc_fixtures::TextWords;

// The "text" strings of a document-core JSON export, in order, unescaped
// (control escapes read as white space).
std::string JsonTexts(const std::string& json) {
  std::string out;
  const std::string key = "\"text\":\"";
  for (size_t at = json.find(key); at != std::string::npos; at = json.find(key, at)) {
    at += key.size();
    std::string value;
    while (at < json.size() && json[at] != '"') {
      if (json[at] == '\\' && at + 1 < json.size()) {
        const char e = json[++at];
        if (e == 'u' && at + 4 < json.size()) {
          value += ' ';  // only controls and line separators are written as \u
          at += 5;
          continue;
        }
        value += e == '"' || e == '\\' || e == '/' ? e : ' ';
        ++at;
        continue;
      }
      value += json[at++];
    }
    out += value + " ";
  }
  return out;
}

// The characters of a UTF-8 text but white space and a byte-order mark.
std::u32string VisibleChars(const std::string& text) {
  std::u32string out;
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    char32_t cp = n == 1 ? c : c & (0x3F >> (n - 1));
    for (int k = 1; k < n && i + k < text.size(); ++k) cp = cp << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    i += n;
    if (cp != 0xFEFF && cp != 0xA0 && !(cp < 0x80 && std::isspace(static_cast<int>(cp)))) out += cp;
  }
  return out;
}

// Characters of b matched in order by a (longest common subsequence by the
// greedy diff of two sequences, edits bounded), over the characters of b.
double CharsInOrder(const std::u32string& a, const std::u32string& b) {
  if (b.empty()) return 1;
  const int64_t n = static_cast<int64_t>(a.size()), m = static_cast<int64_t>(b.size());
  const int64_t limit = std::min<int64_t>(n + m, 20000);
  std::vector<int64_t> v(static_cast<size_t>(2 * limit + 3), 0);
  const int64_t off = limit + 1;
  for (int64_t d = 0; d <= limit; ++d)
    for (int64_t k = -d; k <= d; k += 2) {
      int64_t x = k == -d || (k != d && v[off + k - 1] < v[off + k + 1]) ? v[off + k + 1] : v[off + k - 1] + 1;
      int64_t y = x - k;
      while (x < n && y < m && a[x] == b[y]) ++x, ++y;
      v[off + k] = x;
      if (x >= n && y >= m) return static_cast<double>((n + m - d) / 2) / m;
    }
  return 0;  // more edits than the bound: far apart
}

// The document-core road: paragraphs in LibreOffice's order, the table with
// its rows and columns, the page setup, the link target and the text as
// written ("R&D" stays).
TEST(DocPluginDocCore, DocumentCoreHoldsTheDocument) {
  NEED_FIXTURES();
  const std::string path = Folder() + "/flow.doc";
  const std::string out = vk_scratch::ProcessDir() + "/flow-ours.json";
  ASSERT_EQ(WriteDocCore(path, out), VK_SUCCESS) << V_FileHostLastError();
  const std::string json = Read(out);
  EXPECT_NE(json.find("\"rows\":61,\"columns\":3"), std::string::npos);
  EXPECT_NE(json.find("R&D"), std::string::npos);
  EXPECT_EQ(json.find(" R D "), std::string::npos);
  EXPECT_NE(json.find("https://example.com/doc"), std::string::npos);
  EXPECT_NE(json.find("\"value\":\"8.5\",\"key\":\"width\""), std::string::npos);
  EXPECT_NE(json.find("\"value\":\"1\",\"key\":\"marginLeft\""), std::string::npos);
  const std::vector<std::string> ours = TextWords(JsonTexts(json)), theirs = TextWords(Read(Folder() + "/flow.txt"));
  ASSERT_GT(theirs.size(), 500u);
  EXPECT_GE(InOrder(ours, theirs), 0.995);
  const std::u32string ourChars = VisibleChars(JsonTexts(json)), theirChars = VisibleChars(Read(Folder() + "/flow.txt"));
  ASSERT_GT(theirChars.size(), 2000u);
  EXPECT_GE(CharsInOrder(ourChars, theirChars), 0.995) << ourChars.size() << " against " << theirChars.size();
}

// Compressed metafile pictures: inflated whole, refused past the bound,
// and a stream cut short ends instead of waiting for more input.
TEST(DocPluginDocCore, InflateIsBoundedAndEndsOnCutStreams) {
  std::string plain;
  for (int i = 0; i < 20000; ++i) plain += "metafile record " + std::to_string(i) + "\n";
  uLongf packedSize = compressBound(plain.size());
  std::vector<uint8_t> packed(packedSize);
  ASSERT_EQ(compress(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(plain.data()), plain.size()), Z_OK);
  packed.resize(packedSize);
  uint8_t* out = nullptr;
  uint64_t size = 0;
  ASSERT_EQ(CpsProp_Inflate(packed.data(), static_cast<uint32_t>(packed.size()), 0, &out, &size), VK_SUCCESS);
  ASSERT_EQ(size, plain.size());
  EXPECT_EQ(std::memcmp(out, plain.data(), plain.size()), 0);
  V_LocalFree(out, VK_SRC);
  struct Case {
    const char* name;
    size_t bytes;
    uint64_t limit;
  };
  for (const Case& c : {Case{"cut short", packed.size() / 2, 0}, Case{"past the bound", packed.size(), 1000},
                        Case{"header only", 2, 0}}) {
    SCOPED_TRACE(c.name);
    out = nullptr;
    EXPECT_LT(CpsProp_Inflate(packed.data(), static_cast<uint32_t>(c.bytes), c.limit, &out, &size), 0);
    EXPECT_EQ(out, nullptr);
  }
}

// The encrypted fixture opens with its password and draws; a wrong or a
// missing password fails with the password statuses; the properties of the
// plain and the encrypted files are python3-olefile's.
TEST(DocPluginPasswords, ProtectedDocumentOpensOnlyWithItsPassword) {
  NEED_FIXTURES();
  const std::string path = Folder() + "/protected.doc";
  struct Case {
    const char* password;
    int status;
  };
  for (const Case& c : {Case{"secret", VK_SUCCESS}, Case{"wrong", VK_ERR_WRONG_PASSWORD}, Case{nullptr, VK_ERR_NO_PASSWORD}}) {
    SCOPED_TRACE(c.password ? c.password : "none");
    PasswordSource source{};
    source.Password = c.password;
    VkFileHostDocument* document = nullptr;
    const int opened = V_FileHostOpenA(path.c_str(), c.password ? &source : nullptr, nullptr, &document);
    int status = opened;
    FilterFileInfo info;
    V_InitFileInfo(&info);
    if (opened == VK_SUCCESS) status = V_FileHostGetInfo(document, &info, VK_FILEINFO_SIZE);
    EXPECT_EQ(status, c.status) << V_FileHostLastError();
    if (status == VK_SUCCESS) {
      EXPECT_EQ(info.TotalPages, LibreOfficePages("columns"));
      const HostPage page = DrawIntoEngine(document, 1);
      EXPECT_EQ(page.status, VK_SUCCESS);
      EXPECT_GE(F1(Words(page.text), Words(Read(Folder() + "/columns-1.txt"))), 0.97);
    }
    if (document) V_FileHostClose(document);
  }
  for (const char* name : {"flow", "protected"}) {
    SCOPED_TRACE(name);
    PasswordSource source{};
    source.Password = "secret";
    VkFileHostDocument* document = nullptr;
    ASSERT_EQ(V_FileHostOpenA((Folder() + "/" + name + ".doc").c_str(), &source, nullptr, &document), VK_SUCCESS);
    std::vector<MetaDataItem> items(64);
    int32_t count = 0;
    ASSERT_EQ(V_FileHostGetMetaData(document, items.data(), static_cast<int32_t>(items.size()), &count), VK_SUCCESS);
    std::map<std::string, std::string> found;
    for (int32_t i = 0; i < count; ++i) found[items[static_cast<size_t>(i)].Name] = items[static_cast<size_t>(i)].Value;
    std::istringstream expected(Read(Folder() + "/" + (std::string(name) == "flow" ? "flow" : "columns") + ".meta"));
    std::string title, author, keywords;
    std::getline(expected, title);
    std::getline(expected, author);
    std::getline(expected, keywords);
    EXPECT_EQ(found["title"], title);
    EXPECT_EQ(found["author"], author);
    EXPECT_EQ(found["keywords"], keywords);
    V_FileHostClose(document);
  }
}

// ---- threads ----

uint64_t PageHash(VkFileHostDocument* document, int32_t page, int* status) {
  FileHostLoadRequest request{};
  request.uStructSize = sizeof request;
  request.Page = page;
  request.BitsPerPixel = 24;
  request.Settings = At96();
  request.Settings.XResolution = request.Settings.YResolution = 48;
  BITMAPHANDLE bitmap{};
  *status = V_FileHostLoadPage(document, &request, &bitmap);
  uint64_t hash = 1469598103934665603ull;
  if (*status == VK_SUCCESS) {
    std::vector<uint8_t> row(static_cast<size_t>(bitmap.BytesPerLine));
    for (int32_t y = 0; y < bitmap.Height; ++y) {
      V_GetBitmapRow(&bitmap, row.data(), y, static_cast<uint32_t>(row.size()));
      for (uint8_t b : row) hash = (hash ^ b) * 1099511628211ull;
    }
  }
  if (bitmap.Flags & VK_BMF_ALLOCATED) V_FreeBitmap(&bitmap);
  return hash;
}

// Eight threads load the pages of one file, each through a document of its
// own and all through one shared document: every page equals the serial
// load of it. The files: plain paragraphs, a table over pages, and an
// endnote that goes on on the next page (make_doc_notes_lists_fixtures.py),
// whose pages are laid out in each thread's order; turned text of a
// vertical merge, laid out as the page is paginated, and cells of their own
// margins (make_doc_table_fixtures.py); header and footer tables, whose
// stories every page of the section draws (make_doc_marginal_tables.py).
TEST(DocPluginThreads, ConcurrentLoadsOfOneFileEqualSerialOnes) {
  NEED_FIXTURES();
  const std::string notes = doc_host_pages::ScriptFixtures("vk-doc-notes-lists", "make_doc_notes_lists_fixtures.py",
                                                           {"make_doc_pitch_fixtures.py"});
  struct File {
    std::string path;
    int32_t pages;
  };
  std::vector<File> files = {{Folder() + "/long.doc", 4}, {Folder() + "/flow.doc", 4}};
  if (!notes.empty()) files.push_back({notes + "/giveway.doc", 2});
  const std::string& tables = doc_host_pages::TableFixtureFolder();
  if (!tables.empty()) {
    files.push_back({tables + "/turnedmerge.doc", 1});
    files.push_back({tables + "/aligned.doc", 1});
  }
  const std::string& marginal = doc_mixed_folders::MarginalTablesFolder();
  if (!marginal.empty()) files.push_back({marginal + "/hfcols.doc", 4});
  for (const File& file : files) {
    SCOPED_TRACE(file.path);
    const std::string& path = file.path;
    const int32_t kPages = file.pages;
    std::array<uint64_t, 5> expected{};
    VkFileHostDocument* shared = nullptr;
    ASSERT_EQ(V_FileHostOpenA(path.c_str(), nullptr, nullptr, &shared), VK_SUCCESS) << V_FileHostLastError();
    for (int32_t page = 1; page <= kPages; ++page) {
      int status = 0;
      expected[page] = PageHash(shared, page, &status);
      ASSERT_EQ(status, VK_SUCCESS) << page;
    }
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
      threads.emplace_back([&, t] {
        VkFileHostDocument* own = nullptr;
        if (V_FileHostOpenA(path.c_str(), nullptr, nullptr, &own) != VK_SUCCESS) {
          ++wrong;
          return;
        }
        for (int32_t n = 0; n < kPages; ++n) {
          const int32_t page = 1 + (n + t) % kPages;  // each thread in its own order
          int status = 0;
          if (PageHash(own, page, &status) != expected[page] || status != VK_SUCCESS) ++wrong;
          if (PageHash(shared, page, &status) != expected[page] || status != VK_SUCCESS) ++wrong;
        }
        V_FileHostClose(own);
      });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(V_FileHostClose(shared), VK_SUCCESS);
  }
}

// A page loaded through a call's kept layout with options and file record
// of the caller's own (threads share only the slot): a hash of its rows, 0
// when the load fails.
uint64_t LoadHashed(Call& call, int32_t page) {
  struct Hash {
    uint64_t value = 1469598103934665603ull;
    static int Callback(FilterFileInfo*, BITMAPHANDLE* bitmap, uint8_t* rows, uint32_t, int32_t, int32_t count,
                        void* user) {
      auto* self = static_cast<Hash*>(user);
      const size_t bytes = static_cast<size_t>((static_cast<int64_t>(bitmap->Width) * bitmap->BitsPerPixel + 7) / 8);
      for (size_t i = 0; i < bytes * static_cast<size_t>(count); ++i) self->value = (self->value ^ rows[i]) * 1099511628211ull;
      return 1;
    }
  } hash;
  FilterFileInfo fileInfo = call.fileInfo;
  FilterLoadOptions options = call.options;
  options.PageNumber = page;
  FilterLoadRecord load{};
  BITMAPHANDLE bitmap{};
  load.FileName = call.path.c_str();
  load.Bitmap = &bitmap;
  load.Callback = Hash::Callback;
  load.UserData = &hash;
  load.FileInfo = &fileInfo;
  load.Slot = &call.slot;
  load.Options = &options;
  load.Settings = AtDpi(48);
  return fltLoad(&load) == VK_SUCCESS ? hash.value : 0;
}

// Later pages of a document laid out only as far as page 1, asked first
// from two threads at once through the one kept layout: the pagination
// one call resumes never meets another's drawing, and each page equals
// that of a layout made whole first.
TEST(DocPluginThreads, LaterPagesAskedFirstFromTwoThreadsEqualAWholeLayouts) {
  const std::string folder = doc_fixtures::PropScriptFolder("make_doc_race_fixtures.py", "vk-doc-race");
  if (folder.empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  const std::string path = folder + "/later.doc";
  Call whole(path);
  whole.slot.Flags = VK_SLOT_COUNT_PAGES;
  ASSERT_EQ(whole.Info(1), VK_SUCCESS);
  ASSERT_NE(whole.Cached(), nullptr);
  const int32_t pages = whole.Cached()->pageCount;
  ASSERT_GE(pages, 10);
  std::vector<uint64_t> expected(static_cast<size_t>(pages) + 1);
  for (int32_t page = 1; page <= pages; ++page) ASSERT_NE(expected[page] = LoadHashed(whole, page), 0u) << page;
  for (int32_t round = 0; round < 3; ++round) {
    Call call(path);
    ASSERT_EQ(call.Info(1), VK_SUCCESS);
    ASSERT_NE(call.Cached(), nullptr);
    ASSERT_FALSE(DocLayout_IsComplete(call.Cached()));
    std::atomic<int32_t> wrong{0}, ready{0};
    std::vector<std::thread> threads;
    for (int32_t t = 0; t < 2; ++t)
      threads.emplace_back([&, t] {
        for (++ready; ready.load() < 2;) std::this_thread::yield();
        // The last page first, then each thread down its own way.
        for (int32_t n = 0; n < pages; ++n) {
          const int32_t page = pages - (n * (t + 1) + round) % pages;
          if (LoadHashed(call, page) != expected[page]) ++wrong;
        }
      });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0) << "round " << round;
    EXPECT_TRUE(DocLayout_IsComplete(call.Cached()));
  }
}

// A floating object put on an anchor character that takes no room; the
// story frees it with its attachments.
void AnchorObject(DocStory* story, int32_t anchor, DocFloatingObject* f) {
  DocCharRecord& c = story->chars[anchor];
  c.kind = kDocCharObject;
  DocStory_CharExtra(story, anchor)->object = f;
  c.fineWidth = c.width = 0;
  ++story->attachments;
}

// The paginator's caches a reader holds.
void FreeReaderCaches(DocReader* reader) {
  CpsProp_FreeExclusions(reader);
  CpsProp_FreeRowCache(reader);
  CpsProp_FreeGlyphCache(reader);
}

// A layout's stories and pages and its reader's caches freed however a test
// ends; a header story's objects are the test's own (unhooked first).
struct FreedLayout {
  DocReader* reader;
  DocLayout* layout;
  DocStory* header = nullptr;
  ~FreedLayout() {
    if (header) {
      for (int32_t i = 0; i < header->charCount; ++i)
        if (header->chars[i].extra) header->chars[i].extra->object = nullptr;
      CpsProp_FreeStory(header);
    }
    FreeReaderCaches(reader);
    for (auto& s : layout->stories) CpsProp_FreeStory(&s);
    if (layout->pages) V_LocalFree(layout->pages, VK_SRC);
  }
};

// The layout's one section: a letter page of 1-inch margins (rightMargin
// on the right) and one column, over limitCp characters; page 1 asked for.
void OneColumnSection(DocLayout* layout, DocSection* section, int32_t rightMargin, int32_t limitCp) {
  section->leftMargin = section->topMargin = section->bottomMargin = 1440;
  section->rightMargin = rightMargin;
  section->pageWidth = 12240;
  section->pageHeight = 15840;
  section->currentColumn = section->columnCount = 1;
  section->columnWidths[0] = section->pageWidth - section->leftMargin - rightMargin;
  section->limitCp = limitCp;
  section->horizontalScale = 1;
  layout->sections = section;
  layout->sectionCount = 1;
  layout->requestedPage = 1;
}

// Page 1 laid out again after a test's edits to the story: line and column
// ends cleared (and the first wrap marks, when asked), the caches freed.
int32_t RepaginateFirstPage(DocLayout* layout, DocStory* story, bool clearWrap, int32_t page = 1) {
  for (int32_t k = 0; k < story->charCount; ++k) {
    story->chars[k].lineEnd = story->chars[k].columnEnd = 0;
    if (clearWrap) story->chars[k].wrapFlags[0] = 0;
  }
  layout->allPages = 0;
  layout->requestedPage = page;
  DocReader reader;
  reader.layout = layout;
  const int32_t status = CpsProp_Paginate(&reader, story, 0, page);
  FreeReaderCaches(&reader);
  return status;
}

// The drawing calls of a layout's page 1 at 150 dpi (empty when it fails).
std::vector<std::string> RecordedCalls(DocLayout* layout) {
  vkdrw::Engine* real = nullptr;
  if (V_Drw_Create(V_Drw_GetDefaultEngine(), &real) != VK_SUCCESS) {
    ADD_FAILURE() << "no drawing engine";
    return {};
  }
  std::vector<std::string> calls;
  {
    RecordingEngine engine(real);
    EXPECT_EQ(DocPage_DrawPage(layout, &engine, 1, 150, nullptr, 0), VK_SUCCESS);
    calls = engine.calls;
  }
  V_Drw_Destroy(real);
  return calls;
}

// A header of many wrapped squares over many pages of mirrored margins: its
// characters are searched once for odd pages and once for even ones, not on
// every page.
TEST(DocPluginPages, HeaderAreasAreBuiltOncePerKind) {
  constexpr int32_t kParas = 1000, kSquares = 200;
  std::u16string text;
  for (int32_t p = 0; p < kParas; ++p) text += u"word word\r";
  DocLayout layout{};
  DocSection section{};
  OneColumnSection(&layout, &section, 2880, static_cast<int32_t>(text.size()));
  section.mirrorMargins = 1;
  section.storiesRead = 1;
  layout.allPages = 1;
  DocStory& story = layout.stories[kDocStoryMain];
  ASSERT_EQ(DocStory_Allocate(&story, static_cast<int32_t>(text.size()), 0, 0), 1);
  for (int32_t p = 0; p < kParas; ++p) {
    DocParaRecord* para = DocStory_AppendParagraph(&story, nullptr);
    ASSERT_NE(para, nullptr);
    para->limit = 10 * (p + 1);
  }
  for (size_t i = 0; i < text.size(); ++i) {
    DocCharRecord& c = story.chars[i];
    c.ch = text[i];
    c.paragraph = static_cast<int32_t>(i / 10);
    c.fineWidth = text[i] == u'\r' ? 0 : 10;
    c.width = c.fineWidth * 3.75 / 9.6;
    c.height = c.lineHeight = c.baseHeight = 20;
    c.run = -1;
    c.kind = text[i] == u' ' ? kDocCharBreakOpportunity : kDocCharText;
  }
  DocStory& header = section.marginals[kDocDefaultHeader].story;
  ASSERT_EQ(DocStory_Allocate(&header, kSquares, 0, 0), 1);
  ASSERT_NE(DocStory_AppendParagraph(&header, nullptr), nullptr);
  header.paras[0].limit = kSquares;
  std::vector<DocFloatingObject> squares(kSquares);
  for (int32_t i = 0; i < kSquares; ++i) {
    DocFloatingObject& f = squares[i];
    f.wr = 2;
    f.posH = f.posV = 1;
    f.posRelH = f.posRelV = 2;
    f.xaLeft = 1440 + 20 * i;
    f.yaTop = 1440 + 20 * i;
    f.xaRight = f.xaLeft + 720;
    f.yaBottom = f.yaTop + 360;
    f.width = 720;
    f.height = 360;
    header.chars[i].kind = kDocCharObject;
    DocStory_CharExtra(&header, i)->object = &f;
    header.chars[i].run = -1;
  }
  DocReader reader;
  reader.layout = &layout;
  const FreedLayout freed{&reader, &layout, &header};
  const int32_t scans = g_docMarginalAreaScans.load();
  ASSERT_EQ(CpsProp_Paginate(&reader, &story, 0, 1), VK_SUCCESS);
  EXPECT_GE(layout.pageCount, 8);
  EXPECT_LE(g_docMarginalAreaScans.load() - scans, 2);
}

// A dropped word keeps the text beside it clear of all its letters (the
// paginator widens its first letter's area by the rest); one in the margin
// of its first letter only, as a dropped letter. Letters 10 fine units wide,
// the text 40 twips (10.67 fine units) from the capital.
TEST(DocPluginPages, DroppedWordAreaTakesAllItsLetters) {
  for (const int32_t kind : {1, 2}) {
    SCOPED_TRACE(kind);
    const std::u16string text = u"Word\rtext beside it\r";
    DocLayout layout{};
    DocSection section{};
    OneColumnSection(&layout, &section, 1440, static_cast<int32_t>(text.size()));
    DocStory& story = layout.stories[kDocStoryMain];
    ASSERT_EQ(DocStory_Allocate(&story, static_cast<int32_t>(text.size()), 0, 0), 1);
    for (int32_t p = 0; p < 2; ++p) {
      DocParaRecord* para = DocStory_AppendParagraph(&story, nullptr);
      ASSERT_NE(para, nullptr);
      para->limit = p == 0 ? 5 : static_cast<int32_t>(text.size());
    }
    story.paras[0].dropCapKind = kind;
    story.paras[0].dropCapLines = 2;
    story.paras[0].dropCapFromText = 40;
    for (size_t i = 0; i < text.size(); ++i) {
      DocCharRecord& c = story.chars[i];
      c.ch = text[i];
      c.paragraph = i < 5 ? 0 : 1;
      c.fineWidth = text[i] == u'\r' ? 0 : 10;
      c.width = c.fineWidth * 3.75 / 9.6;
      c.height = c.lineHeight = c.baseHeight = 20;
      c.run = -1;
      c.kind = text[i] == u' ' ? kDocCharBreakOpportunity : kDocCharText;
    }
    DocReader reader;
    reader.layout = &layout;
    const FreedLayout freed{&reader, &layout};
    const int32_t status = CpsProp_Paginate(&reader, &story, 0, 1);
    EXPECT_EQ(status, VK_SUCCESS);
    // The first line beside the capital resumes past its area (fine units, then pixels).
    const DocCharRecord& beside = story.chars[5];
    ASSERT_NE(beside.wrapFlags[0], 0);
    const double letters = kind == 1 ? 40 : 10;
    EXPECT_NEAR(DocChar_Extra(beside).resume[0], letters + 40 / 3.75, 1e-9);
    EXPECT_NEAR(DocChar_Extra(beside).resume[1], letters * 3.75 / 9.6 + 40 / 9.6, 1e-9);
  }
}

// A floating shape anchored in the third paragraph but placed at the top of
// the page (square wrapping, 2 by 1 inches at the column's left): the lines
// laid out before its anchor was reached are laid out again around it, once.
TEST(DocPluginPages, ShapeAboveItsAnchorLaysTheColumnOutAgain) {
  NEED_FIXTURES();
  Call call(Folder() + "/long.doc");
  ASSERT_EQ(call.Info(1), VK_SUCCESS);
  DocLayout* layout = call.Cached();
  ASSERT_NE(layout, nullptr);
  DocStory& story = layout->stories[kDocStoryMain];
  ASSERT_GT(story.paraCount, 4);
  const int32_t pagesBefore = layout->pageCount;
  const int32_t anchor = story.paras[2].limit - 2;
  const DocSection& section = layout->sections[0];
  auto* f = static_cast<DocFloatingObject*>(V_LocalAllocInit(1, sizeof(DocFloatingObject), VK_SRC));
  ASSERT_NE(f, nullptr);
  f->wr = 2;
  f->posH = f->posV = 1;
  f->posRelH = f->posRelV = 2;
  f->xaLeft = section.leftMargin;
  f->yaTop = section.topMargin;
  f->xaRight = f->xaLeft + 2880;
  f->yaBottom = f->yaTop + 1440;
  f->width = 2880;
  f->height = 1440;
  AnchorObject(&story, anchor, f);
  ASSERT_EQ(RepaginateFirstPage(layout, &story, true), VK_SUCCESS);
  ASSERT_GE(layout->pageCount, 1);
  ASSERT_GT(layout->pages[0].lastChar, anchor);
  // Lines beside the inch-high shape resume past its right edge, those before
  // its anchor among them; nothing below it moves.
  int32_t before = 0, resumed = 0;
  for (int32_t k = 0; k <= layout->pages[0].lastChar; ++k) {
    const DocCharRecord& r = story.chars[k];
    if (r.wrapFlags[0] != 2) continue;
    ++resumed;
    if (k < anchor) ++before;
    EXPECT_GE(DocChar_Extra(r).resume[0], 2880 / kDocTwipsPerFineUnit - 1) << k;
  }
  EXPECT_GE(before, 4);
  EXPECT_LE(resumed, 8);
  EXPECT_LE(layout->pageCount, pagesBefore + 1);
}

// A continuous two-column section longer than a column, balanced above
// one-column paragraphs (A00 ... under it at about 650 pt in LibreOffice's
// page), with a shape standing in the right margin from the page's top to
// its bottom: the shape's area fills a column's place, which leaves the
// section one column to deal its lines over, so it is not balanced; the
// first column stays filled to the body's bottom and A00 stands below it.
TEST(DocPluginPages, AnAreaAsTallAsTheColumnsLeavesTheSectionUnbalanced) {
  const std::string folder =
      ScriptFixtures("vk-doc-pitch-pages", "make_doc_pitch_fixtures.py", {"make_doc_lo_steps.py"});
  if (folder.empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  for (const bool shape : {false, true}) {
    SCOPED_TRACE(shape ? "with the shape" : "without");
    Call call(folder + "/leadcols.doc");
    ASSERT_EQ(call.Info(1), VK_SUCCESS);
    DocLayout* layout = call.Cached();
    ASSERT_NE(layout, nullptr);
    DocStory& story = layout->stories[kDocStoryMain];
    ASSERT_GT(story.paraCount, 3);
    const DocPageRecord& first = layout->pages[0];
    ASSERT_NE(first.section, nullptr);
    const DocSection& one = *first.section;
    // The shape stands for the "0" after the "S" of the section's second paragraph.
    int32_t anchor = -1;
    for (int32_t k = 0; k + 2 < story.charCount && anchor < 0; ++k)
      if (story.chars[k].ch == 'S' && story.chars[k + 1].ch == '0' && story.chars[k + 2].ch == '1') anchor = k + 1;
    ASSERT_GT(anchor, 0);
    ASSERT_EQ(story.chars[anchor].kind, kDocCharText);
    if (shape) {
      auto* f = static_cast<DocFloatingObject*>(V_LocalAllocInit(1, sizeof(DocFloatingObject), VK_SRC));
      ASSERT_NE(f, nullptr);
      f->wr = 2;
      f->posH = f->posV = 1;
      f->posRelH = f->posRelV = 2;
      f->xaLeft = one.pageWidth - one.rightMargin + 144;
      f->xaRight = f->xaLeft + 432;
      f->yaTop = 0;
      f->yaBottom = one.pageHeight;
      f->width = 432;
      f->height = one.pageHeight;
      AnchorObject(&story, anchor, f);
    }
    ASSERT_EQ(RepaginateFirstPage(layout, &story, true), VK_SUCCESS);
    const std::vector<std::string> calls = RecordedCalls(layout);
    // Layout pixels of 150 dpi: the page's middle and the body's bottom.
    const double middle = 4.25 * 150, bottom = 10 * 150, line = 14 * 150 / 72.0;
    double lowestLeft = 0, after = 0;
    int32_t right = 0;
    // The section's lines are drawn before the paragraphs under it.
    for (const DrawnString& d : DrawnStrings(calls)) {
      if (d.text.rfind("A00", 0) == 0) {
        after = d.y;
        break;
      }
      if (d.x < middle) lowestLeft = std::max(lowestLeft, d.y);
      else ++right;
    }
    EXPECT_GT(right, 10);
    if (shape) {
      EXPECT_GT(lowestLeft, bottom - 4 * line);
      if (after > 0) { EXPECT_GT(after, bottom - 3 * line); }
    } else {
      // Balanced: A00 about where LibreOffice has it.
      EXPECT_NEAR(after, 649 * 150 / 72.0, 2 * line);
    }
  }
}

// A framed block (positioned paragraphs, which LibreOffice does not write
// in DOC files: the test frames a paragraph of its DOC in place): its lines
// are broken by the frame's width and drawn in the frame, 3 inches from the
// column's left edge; anchored to the text, it takes no height of its own
// and the lines beside it keep out of it.
TEST(DocPluginPages, FramedBlocksAreDrawnInTheirFrame) {
  NEED_FIXTURES();
  Call call(Folder() + "/long.doc");
  ASSERT_EQ(call.Info(1), VK_SUCCESS);
  DocLayout* layout = call.Cached();
  ASSERT_NE(layout, nullptr);
  DocStory& story = layout->stories[kDocStoryMain];
  // The second paragraph becomes a frame 2 inches wide.
  ASSERT_GT(story.paraCount, 4);
  const int32_t first = story.paras[0].limit, last = story.paras[1].limit - 1;
  DocFrameRecord& frame = DocStory_CharExtra(&story, first)->frame;
  frame = DocFrameRecord{};
  frame.positioned = 1;
  frame.width = 2880;
  frame.dxaAbs = 4320;
  frame.hAlign = 255;  // at its offset
  frame.vAlign = 255;
  frame.pcVert = 2;
  story.chars[last].kind = kDocCharFrameParaMark;
  ASSERT_EQ(RepaginateFirstPage(layout, &story, false), VK_SUCCESS);
  const std::vector<std::string> calls = RecordedCalls(layout);
  // The frame's text: its first characters' strings, between its edges.
  const DocSection& section = layout->sections[0];
  const double left = section.leftMargin / 9.6 + 4320 / 9.6, right = left + 2880 / 9.6;
  std::string framed;
  for (int32_t k = first; k < first + 12; ++k) framed += static_cast<char>(story.chars[k].ch);
  framed = framed.substr(0, framed.find(' '));
  int32_t inside = 0, beside = 0;
  double top = 1e9, bottom = -1e9;
  for (const DrawnString& d : DrawnStrings(calls)) {
    if (d.x >= left - 1 && d.x < right) {
      ++inside;
      top = std::min(top, d.y);
      bottom = std::max(bottom, d.y);
    }
  }
  for (const DrawnString& d : DrawnStrings(calls)) {
    if (d.x >= left - 1 || d.y < top - 1 || d.y > bottom + 1) continue;
    // Lines beside the frame end before it.
    ++beside;
    if (d.width >= 0) { EXPECT_LE(d.x + d.width, left + 1) << d.text; }
  }
  for (const DrawnString& d : DrawnStrings(calls)) {
    if (d.text.compare(0, framed.size(), framed) == 0 && d.text.size() >= framed.size() && d.x >= left - 1)
      framed.clear();
  }
  EXPECT_TRUE(framed.empty()) << "the frame's first word is drawn in the frame";
  // A 2-inch frame of a 60-word paragraph holds a dozen lines.
  EXPECT_GE(inside, 8);
  EXPECT_GE(beside, 8);
}

// A positioned (floating) table: LibreOffice writes none into DOC files (a
// floating table becomes a text box), so the test positions the 2.5-inch
// table of its DOC in place, anchored to the text with a tenth of an inch
// from the text on its right. Its rows stand one under another where the
// table was, it takes no height in the flow, and the lines beside it keep
// out of it.
TEST(DocPluginPages, PositionedTablesLetTheTextFlowBesideThem) {
  const std::string folder = doc_host_pages::TableFixtureFolder();
  if (folder.empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  Call call(folder + "/floating.doc");
  ASSERT_EQ(call.Info(1), VK_SUCCESS);
  DocLayout* layout = call.Cached();
  ASSERT_NE(layout, nullptr);
  DocStory& story = layout->stories[kDocStoryMain];
  std::vector<int32_t> rows;
  for (int32_t k = 0; k < story.charCount; ++k)
    if (story.chars[k].rowStart && story.chars[k].rowLayouts) rows.push_back(k);
  ASSERT_EQ(rows.size(), 3u);
  // Laid out in the flow first: where the table stands and what follows it.
  const auto draw = [&]() { return DrawnStrings(RecordedCalls(layout)); };
  const auto find = [](const std::vector<DrawnString>& drawn, const std::string& word) {
    for (const DrawnString& d : drawn)
      if (d.text.compare(0, word.size(), word) == 0) return d;
    return DrawnString{};
  };
  const std::vector<DrawnString> inFlow = draw();
  const DrawnString flowTop = find(inFlow, "Float0a");
  ASSERT_FALSE(flowTop.text.empty());
  double prior = -1;  // the last line above the table
  for (const DrawnString& d : inFlow)
    if (d.text.compare(0, 5, "Float") != 0 && d.y < flowTop.y) prior = std::max(prior, d.y);
  ASSERT_GT(prior, 0);
  const DocSection& section = layout->sections[0];
  const double left = section.leftMargin / 9.6, right = left + 2.5 * 150, clear = right + 144 / 9.6;
  // Anchored to the text where it stood, and to the page 2.6 inches down
  // (below its place in the text) and 1.2 inches down (above it: the lines
  // placed before it are laid out again around it).
  const struct {
    uint8_t vAnchor;
    int16_t vPosition;
  } cases[] = {{2, 0}, {1, 3744}, {1, 1728}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.vAnchor);
    for (const int32_t r : rows) {
      DocTableRowLayout& row = story.chars[r].rowLayouts[0];
      row.vAnchor = c.vAnchor;
      row.vPosition = c.vPosition;
      row.fromText[2] = 144;
    }
    ASSERT_EQ(RepaginateFirstPage(layout, &story, true), VK_SUCCESS);
    const std::vector<DrawnString> drawn = draw();
    // The rows one under another at the table's place.
    double previousY = -1;
    for (const char* label : {"Float0a", "Float1a", "Float2a"}) {
      const DrawnString d = find(drawn, label);
      ASSERT_FALSE(d.text.empty()) << label;
      EXPECT_GT(d.y, previousY) << label;
      EXPECT_GE(d.x, left - 1) << label;
      EXPECT_LT(d.x, right) << label;
      previousY = d.y;
    }
    const double rowTop = find(drawn, "Float0a").y;
    // The first cell's text stands as far below the table's top in both.
    if (c.vAnchor == 2) {
      EXPECT_NEAR(rowTop, flowTop.y, 1);
    } else {
      EXPECT_GE(rowTop, c.vPosition / 9.6);
      EXPECT_LT(rowTop, c.vPosition / 9.6 + 15);
    }
    // A line reaching the table's area runs beside it; lines above it keep
    // the column's width.
    const double areaTop = c.vAnchor == 2 ? prior + 1 : c.vPosition / 9.6 - 5, tableBottom = previousY + 20;
    int32_t beside = 0, above = 0;
    double firstBeside = 1e9;
    // A line's text stands its face's line gap (a pixel) below its top.
    for (const DrawnString& d : drawn) {
      if (d.text.compare(0, 5, "Float") == 0 || d.y > tableBottom) continue;
      if (d.y < areaTop - 22) {
        ++above;
        EXPECT_NEAR(d.x, left, 1) << d.text;
        continue;
      }
      if (d.y < areaTop) continue;
      ++beside;
      firstBeside = std::min(firstBeside, d.y);
      EXPECT_GE(d.x, clear - 1) << d.text << " at " << d.x << "," << d.y;
    }
    EXPECT_GE(beside, 4);
    EXPECT_GE(above, c.vPosition > 3000 ? 4 : 1);
    // The paragraph after the table runs beside its first row, whose text
    // stands below the cell's top margin: the table took no height in the flow.
    EXPECT_LT(firstBeside, rowTop);
  }
}

}  // namespace doc_plugin_test
