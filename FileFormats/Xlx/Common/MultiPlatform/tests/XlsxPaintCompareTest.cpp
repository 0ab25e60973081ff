// Pages painted through fltLoad (FitToPage on letter paper, 96 dpi, the
// file host's picture decoder) against LibreOffice's PDF pages of the same
// fixtures, rendered by pdftoppm: page count, blurred structural similarity,
// fill colours at cell centres and the pictures' rectangles.
#include <gtest/gtest.h>

#include <atomic>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "PageCompare.h"
#include "XlsxCells.h"
#include "XlsxModel.h"
#include "XlsxStyles.h"
#include "XlsxTestSupport.h"
#include "XlsxView.h"
#include "vkbitmap.h"
#include "vkfil.h"
#include "vkkrn.h"
#include "vkstatus.h"

extern "C" {
int fltInfo(FilterInfoRecord* record);
int fltLoad(FilterLoadRecord* record);
int fltFreeData(void* block, int32_t flag);
}

using namespace testing;

namespace xlsx_paint_compare_test {

constexpr uint32_t kGridLines = 0x40;

using page_compare::DeltaE;
using page_compare::LoadReference;
using page_compare::PagePixels;
using page_compare::Ssim;

int KeepRows(FilterFileInfo*, BITMAPHANDLE* bitmap, uint8_t* rows, uint32_t, int32_t row, int32_t count, void* user) {
  auto* page = static_cast<PagePixels*>(user);
  const size_t stride = static_cast<size_t>(bitmap->Width) * 3;
  for (int32_t r = 0; r < count; ++r)
    if (row + r >= 0 && row + r < page->height)
      std::memcpy(&page->bgr[static_cast<size_t>(row + r) * page->width * 3], rows + r * stride,
                  std::min(stride, static_cast<size_t>(page->width) * 3));
  return 1;
}

double ToInches(int32_t, int32_t dpi, int32_t unit, int32_t, int32_t, double value) {
  if (unit == 0) return value / (dpi > 0 ? dpi : 96);
  if (unit == 2) return value / 25.4;
  return value;
}

RenderSettings FitToPage() {
  RenderSettings s{};
  s.uStructSize = VK_RENDERSETTINGS_SIZE;
  s.Unit = 1;
  s.XResolution = s.YResolution = 96;
  s.PageSizeMode = 1;  // shrink to fit, never enlarge
  s.PageWidth = 8.5;
  s.PageHeight = 11;
  return s;
}

// fltInfo then fltLoad of one page; pages of the info call in *pages.
int RenderPage(const std::string& path, int32_t pageNumber, uint32_t flags, PagePixels* page, int32_t* pages,
               FilterDataSlot* slot) {
  FilterFileInfo info{};
  info.uStructSize = VK_FILEINFO_SIZE;
  FilterLoadOptions options{};
  options.uStructSize = VK_LOADOPTIONS_SIZE;
  options.PageNumber = pageNumber;
  FilterInfoRecord record{};
  record.FileName = path.c_str();
  record.FileInfo = &info;
  record.Slot = slot;
  record.Options = &options;
  record.RenderFlags = flags;
  record.Settings = FitToPage();
  record.UnitConvert = ToInches;
  const VKRHANDLE file = V_RedirectedOpenA(path.c_str(), 0x8000, 256);
  record.File = file;
  int status = fltInfo(&record);
  if (file != VK_INVALID_RHANDLE) V_RedirectedClose(file);
  if (status != VK_SUCCESS) return status;
  if (pages) *pages = info.TotalPages;
  page->width = info.Width;
  page->height = info.Height;
  page->bgr.assign(static_cast<size_t>(info.Width) * info.Height * 3, 0);
  BITMAPHANDLE templ{};
  V_InitBitmap(&templ, VK_BITMAPHANDLE_SIZE, info.Width, info.Height, 24);
  templ.XResolution = templ.YResolution = 96;
  FilterLoadRecord load{};
  load.FileName = path.c_str();
  load.Bitmap = &templ;
  load.Callback = KeepRows;
  load.UserData = page;
  load.FileInfo = &info;
  load.Slot = slot;
  load.Options = &options;
  load.Settings = FitToPage();
  load.RenderFlags = flags;
  load.UnitConvert = ToInches;
  load.LoadFromMemory = V_LoadBitmapMemoryA;
  status = fltLoad(&load);
  if (const char* dump = std::getenv("VK_XLSX_PAINT_DUMP")) {
    BITMAPHANDLE out{};
    if (V_CreateBitmap(&out, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, page->width, page->height, 24, 1, nullptr,
                       1, nullptr, 0) == VK_SUCCESS) {
      for (int32_t y = 0; y < page->height; ++y)
        V_PutBitmapRow(&out, &page->bgr[static_cast<size_t>(y) * page->width * 3], y,
                       static_cast<uint32_t>(page->width * 3));
      const std::string name = std::string(dump) + "/" + path.substr(path.find_last_of('/') + 1) + ".png";
      V_SaveBitmapA(name.c_str(), &out, VK_FMT_PNG, 24, 0, nullptr);
      V_FreeBitmap(&out);
    }
  }
  return status;
}

int32_t ReferencePages(const std::string& name) {
  std::ifstream in(xlsx_test::FixturePath("paint/" + name + ".words.tsv"));
  std::string key;
  int32_t pages = 0;
  in >> key >> pages;
  return key == "pages" ? pages : 0;
}

struct PaintCase {
  const char* name;
  uint32_t flags;
};

class XlsxPaintAgainstLibreOffice : public TestWithParam<PaintCase> {};

TEST_P(XlsxPaintAgainstLibreOffice, PageCountAndBlurredSimilarity) {
  const std::string name = GetParam().name;
  PagePixels ours, theirs;
  int32_t pages = 0;
  ASSERT_EQ(RenderPage(xlsx_test::FixturePath("paint/" + name + ".xlsx"), 1, GetParam().flags, &ours, &pages, nullptr),
            VK_SUCCESS);
  ASSERT_EQ(LoadReference(xlsx_test::FixturePath("paint/" + name + ".png"), &theirs), VK_SUCCESS);
  EXPECT_EQ(pages, ReferencePages(name));
  const int32_t w = std::min(ours.width, theirs.width), h = std::min(ours.height, theirs.height);
  ASSERT_GT(w, 100);
  ASSERT_GT(h, 100);
  const double similarity = Ssim(ours, theirs, 0, 0, w, h);
  std::printf("%s: blurred similarity %.3f\n", name.c_str(), similarity);
  EXPECT_GE(similarity, 0.85) << name;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, XlsxPaintAgainstLibreOffice,
                         Values(PaintCase{"paint_fills", 0}, PaintCase{"paint_texts", 0}, PaintCase{"paint_visuals", 0},
                                PaintCase{"paint_pictures", 0}));

// Solid fills of row 1: the colour at each cell's centre within delta E 3.
TEST(XlsxPaint, FillColoursAtCellCentresMatchLibreOffice) {
  PagePixels ours, theirs;
  ASSERT_EQ(RenderPage(xlsx_test::FixturePath("paint/paint_fills.xlsx"), 1, 0, &ours, nullptr, nullptr), VK_SUCCESS);
  ASSERT_EQ(LoadReference(xlsx_test::FixturePath("paint/paint_fills.png"), &theirs), VK_SUCCESS);
  xlsx_test::LoadedFixture f("paint/paint_fills.xlsx", 1);
  ASSERT_EQ(f.loadStatus, VK_SUCCESS);
  int checked = 0;
  for (const char* ref : {"A1", "B1", "C1", "D1", "E1", "F1", "B15"}) {
    const XlsxCell* cell = f.Cell("Fills", ref);
    ASSERT_NE(cell, nullptr) << ref;
    const int32_t x = static_cast<int32_t>(XlsxCell_X(f.Sheet("Fills"), cell) + cell->width * 0.75);
    const int32_t y = static_cast<int32_t>(cell->y + 3);
    ASSERT_LT(x, std::min(ours.width, theirs.width));
    EXPECT_LE(DeltaE(ours.At(x, y), theirs.At(x, y)), 3.0) << ref;
    ++checked;
  }
  EXPECT_EQ(checked, 7);
}

// Table styles: LibreOffice prints no table-style fills, so the fixture
// script works out each checked cell's colour from the style rules and the
// theme (paint_tables.fills.tsv); the page is still LibreOffice's in the
// words and in the blank cells outside the tables.
TEST(XlsxPaint, TableStyleFillsAtCellCentresFollowTheStyleRules) {
  PagePixels ours, theirs;
  ASSERT_EQ(RenderPage(xlsx_test::FixturePath("paint/paint_tables.xlsx"), 1, 0, &ours, nullptr, nullptr), VK_SUCCESS);
  ASSERT_EQ(LoadReference(xlsx_test::FixturePath("paint/paint_tables.png"), &theirs), VK_SUCCESS);
  xlsx_test::LoadedFixture f("paint/paint_tables.xlsx", 1);
  ASSERT_EQ(f.loadStatus, VK_SUCCESS);
  const XlsxSheetGeometry& g = f.Sheet("Tables")->geometry;
  std::ifstream in(xlsx_test::FixturePath("paint/paint_tables.fills.tsv"));
  std::string ref, hex;
  int checked = 0;
  while (in >> ref >> hex) {
    const int32_t column = ref[0] - 'A' + 1, row = std::atoi(ref.c_str() + 1);
    const int32_t x = static_cast<int32_t>(g.ColumnX(column) + g.ColumnWidth(column) / 2);
    const int32_t y = static_cast<int32_t>(g.RowY(row) + 3);
    ASSERT_LT(x, ours.width);
    ASSERT_LT(y, ours.height);
    const unsigned long rgb = std::strtoul(hex.c_str(), nullptr, 16);
    const uint8_t want[3] = {static_cast<uint8_t>(rgb & 0xFF), static_cast<uint8_t>(rgb >> 8 & 0xFF),
                             static_cast<uint8_t>(rgb >> 16)};
    EXPECT_LE(DeltaE(ours.At(x, y), want), 3.0) << ref << " " << hex;
    ++checked;
  }
  EXPECT_GE(checked, 100);
  // Cells outside every table are blank on both pages.
  for (const char* blank : {"A1", "F5", "K3", "A20", "G24"}) {
    const int32_t column = blank[0] - 'A' + 1, row = std::atoi(blank + 1);
    const int32_t x = static_cast<int32_t>(g.ColumnX(column) + g.ColumnWidth(column) / 2);
    const int32_t y = static_cast<int32_t>(g.RowY(row) + g.RowHeight(row) / 2);
    EXPECT_LE(DeltaE(ours.At(x, y), theirs.At(x, y)), 3.0) << blank;
  }
}

// Table-style fonts: each checked cell's shown text, weight and colour
// follow the style rules and the theme (paint_table_fonts.glyphs.tsv, from
// the fixture script; LibreOffice prints no table styles). On the page the
// cell's inkiest pixel, the one farthest from its fill, has that colour.
// The number-format cases (Formula/tests/make_number_format_cases.py) through
// the sheet load: each cell's drawn text is LibreOffice's CSV text, and a
// section's colour tag colours its run ([Red] the palette's red, [Color10]
// its tenth colour), over the font's black.
TEST(XlsxPaint, NumberFormatTextsAndColourTagsOfTheSheet) {
  const std::string cases = "../../../../Formula/tests/fixtures/number_format_cases";
  xlsx_test::LoadedFixture f(cases + ".xlsx", 1);
  ASSERT_EQ(f.loadStatus, VK_SUCCESS);
  XlsxSheet* sheet = f.Sheet("Codes");
  ASSERT_NE(sheet, nullptr);
  std::ifstream in(xlsx_test::FixturePath(cases + ".tsv"));
  std::string line;
  std::getline(in, line);  // the heading
  const std::map<std::string, uint32_t> tagged = {
      {"[Red]0.00|12.345", 0xFF0000}, {"[Red]0.00|-1", 0xFF0000}, {"[Blue]#,##0;[Red]-#,##0|1234.5", 0x0000FF},
      {"[Blue]#,##0;[Red]-#,##0|-1234.5", 0xFF0000}, {"0.00;[Red]-0.00|5", 0x000000},
      {"[Color10]0|7", 0x008000}, {"[Green]0;[Magenta](0);[Cyan]\"zero\"|0", 0x00FFFF},
      {"[>=100][Blue]0;[<0][Red]0;0.0|-20", 0xFF0000}, {"# ?/?|2.375", 0x000000}};
  int row = 1, compared = 0, coloured = 0;
  while (std::getline(in, line)) {
    std::stringstream fields(line);
    std::string code, number, shown;
    std::getline(fields, code, '\t');
    std::getline(fields, number, '\t');
    std::getline(fields, shown);
    const std::string ref = "A" + std::to_string(row++);
    const XlsxCell* cell = f.Cell("Codes", ref);
    ASSERT_NE(cell, nullptr) << ref;
    if (code.find("F800") != std::string::npos) continue;  // the locale's long date
    XlsxTextLines* lines = nullptr;
    ASSERT_EQ(XlsxView_CellLines(&f.workbook, sheet, f.workbook.drawEngine, cell, 0, &lines), VK_SUCCESS) << ref;
    std::string drawn;
    const XlsxTextRunOut* first = nullptr;
    for (int32_t i = 0; lines && XlsxTextLines_Run(lines, i); ++i) {
      const XlsxTextRunOut* run = XlsxTextLines_Run(lines, i);
      if (!first) first = run;
      drawn.append(run->text, static_cast<size_t>(run->length));
    }
    EXPECT_EQ(drawn, shown) << ref << " " << code << " " << number;
    ++compared;
    const auto colour = tagged.find(code + "|" + number);
    if (colour != tagged.end() && first) {
      const uint32_t c = first->color;
      EXPECT_EQ((c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF), colour->second) << ref << " " << code;
      ++coloured;
    }
    XlsxTextLines_Free(lines);
  }
  EXPECT_EQ(compared, 92);
  EXPECT_EQ(coloured, int(tagged.size()));
}

TEST(XlsxPaint, TableStyleFontsColourAndEmboldenTheCellTexts) {
  PagePixels ours;
  ASSERT_EQ(RenderPage(xlsx_test::FixturePath("paint/paint_table_fonts.xlsx"), 1, 0, &ours, nullptr, nullptr),
            VK_SUCCESS);
  xlsx_test::LoadedFixture f("paint/paint_table_fonts.xlsx", 1);
  ASSERT_EQ(f.loadStatus, VK_SUCCESS);
  XlsxSheet* sheet = f.Sheet("Fonts");
  ASSERT_NE(sheet, nullptr);
  const XlsxSheetGeometry& g = sheet->geometry;
  std::ifstream in(xlsx_test::FixturePath("paint/paint_table_fonts.glyphs.tsv"));
  std::string ref, hex, text;
  int bold = 0, checked = 0;
  while (in >> ref >> hex >> bold >> text) {
    const XlsxCell* cell = f.Cell("Fonts", ref);
    ASSERT_NE(cell, nullptr) << ref;
    XlsxTextLines* lines = nullptr;
    ASSERT_EQ(XlsxView_CellLines(&f.workbook, sheet, f.workbook.drawEngine, cell, 0, &lines), VK_SUCCESS) << ref;
    ASSERT_NE(lines, nullptr) << ref;
    const XlsxTextRunOut* run = XlsxTextLines_Run(lines, 0);
    ASSERT_NE(run, nullptr) << ref;
    const unsigned long rgb = std::strtoul(hex.c_str(), nullptr, 16);
    const uint8_t want[3] = {static_cast<uint8_t>(rgb & 0xFF), static_cast<uint8_t>(rgb >> 8 & 0xFF),
                             static_cast<uint8_t>(rgb >> 16)};
    EXPECT_EQ(std::string(run->text, static_cast<size_t>(run->length)), text) << ref;
    EXPECT_EQ(run->font.weight > 500 ? 1 : 0, bold) << ref;
    EXPECT_EQ(run->color & 0xFFFFFFu, (uint32_t{want[0]} << 16) | (uint32_t{want[1]} << 8) | want[2]) << ref;
    const bool ourHeader = cell->row == 15;
    EXPECT_EQ(run->font.italic != 0 && run->font.underline != 0, ourHeader) << ref;
    XlsxTextLines_Free(lines);
    // The fill is the commonest colour inside the cell.
    const int32_t column = static_cast<int32_t>(cell->column), row = static_cast<int32_t>(cell->row);
    const int32_t x0 = static_cast<int32_t>(g.ColumnX(column)) + 2, y0 = static_cast<int32_t>(g.RowY(row)) + 2;
    const int32_t x1 = static_cast<int32_t>(g.ColumnX(column) + g.ColumnWidth(column)) - 2;
    const int32_t y1 = static_cast<int32_t>(g.RowY(row) + g.RowHeight(row)) - 2;
    ASSERT_LT(x1, ours.width);
    ASSERT_LT(y1, ours.height);
    std::map<uint32_t, int> counts;
    for (int32_t y = y0; y < y1; ++y)
      for (int32_t x = x0; x < x1; ++x) {
        const uint8_t* p = ours.At(x, y);
        ++counts[uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16];
      }
    ASSERT_FALSE(counts.empty());
    const uint32_t fill = std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                            return a.second < b.second;
                          })->first;
    const uint8_t back[3] = {static_cast<uint8_t>(fill), static_cast<uint8_t>(fill >> 8),
                             static_cast<uint8_t>(fill >> 16)};
    const uint8_t* inkiest = back;
    double far = 0;
    for (int32_t y = y0; y < y1; ++y)
      for (int32_t x = x0; x < x1; ++x)
        if (DeltaE(ours.At(x, y), back) > far) {
          far = DeltaE(ours.At(x, y), back);
          inkiest = ours.At(x, y);
        }
    EXPECT_GT(far, 30.0) << ref << ": no text on the page";
    EXPECT_LE(DeltaE(inkiest, want), 12.0) << ref << " " << hex;
    ++checked;
  }
  EXPECT_EQ(checked, 72);
}

// Stripe sizes of 0 count as 1 (the band loops end), and a table-part count
// of 2^31 reads only the parts present.
TEST(XlsxPaint, StripeSizesOfZeroPaintBandsOfOneRow) {
  const std::string path = std::string(VK_SOURCE_ROOT) + "/fuzz/xlsx_render/seeds/hostile_table_stripes.xlsx";
  xlsx_test::LoadedFixture f("paint/paint_tables.xlsx", 1);
  ASSERT_EQ(f.openStatus, VK_SUCCESS);
  ASSERT_EQ(f.loadStatus, VK_SUCCESS);
  PagePixels ours;
  ASSERT_EQ(RenderPage(path, 1, 0, &ours, nullptr, nullptr), VK_SUCCESS);
  const XlsxSheetGeometry& g = f.Sheet("Tables")->geometry;
  const uint8_t orange[3] = {0x00, 0xC0, 0xFF}, green[3] = {0x50, 0xD0, 0x92};
  for (int32_t row = 3; row <= 8; ++row) {
    const int32_t x = static_cast<int32_t>(g.ColumnX(3) + g.ColumnWidth(3) / 2);
    const int32_t y = static_cast<int32_t>(g.RowY(row) + 3);
    EXPECT_LE(DeltaE(ours.At(x, y), row % 2 ? orange : green), 3.0) << row;
  }
}

// Each picture's rectangle; the black pixels of the two-level picture.
TEST(XlsxPaint, PicturesMatchLibreOfficeInsideTheirRectangles) {
  PagePixels ours, theirs;
  ASSERT_EQ(RenderPage(xlsx_test::FixturePath("paint/paint_pictures.xlsx"), 1, 0, &ours, nullptr, nullptr),
            VK_SUCCESS);
  ASSERT_EQ(LoadReference(xlsx_test::FixturePath("paint/paint_pictures.png"), &theirs), VK_SUCCESS);
  xlsx_test::LoadedFixture f("paint/paint_pictures.xlsx", 1);
  ASSERT_EQ(f.loadStatus, VK_SUCCESS);
  XlsxSheet* sheet = f.Sheet("Pictures");
  ASSERT_NE(sheet, nullptr);
  for (int i = 0; i < 5; ++i) {
    const int32_t x = static_cast<int32_t>(sheet->geometry.ColumnX(2 + 4 * (i % 3))) + 4;
    const int32_t y = static_cast<int32_t>(sheet->geometry.RowY(2 + 7 * (i / 3))) + 4;
    const int32_t w = 112, h = 82;
    ASSERT_LE(x + w, std::min(ours.width, theirs.width));
    if (i < 4) {
      EXPECT_GE(ShiftedSsim(ours, theirs, x, y, w, h), 0.8) << i;
      continue;
    }
    int both = 0, either = 0;
    for (int32_t yy = y; yy < y + h; ++yy)
      for (int32_t xx = x; xx < x + w; ++xx) {
        const bool a = ours.At(xx, yy)[1] < 64, b = theirs.At(xx, yy)[1] < 64;
        both += a && b;
        either += a || b;
      }
    ASSERT_GT(either, 0);
    EXPECT_GE(static_cast<double>(both) / either, 0.9);
  }
}

// ---- drawings ----
struct DrawBox {
  std::string name;
  int32_t x, y, w, h;
};

std::vector<DrawBox> ReadBoxes(const std::string& name) {
  std::ifstream in(xlsx_test::FixturePath("paint/" + name + ".boxes.tsv"));
  std::vector<DrawBox> boxes;
  DrawBox b;
  while (in >> b.name >> b.x >> b.y >> b.w >> b.h) boxes.push_back(b);
  return boxes;
}

bool Ink(const uint8_t* p, int level) { return p[0] < level || p[1] < level || p[2] < level; }

// Ink masks of a box (grown by 4 pixels) on both pages: the IoU at the best
// shift of LibreOffice's page within 3 pixels, and how far the two ink
// bounding boxes lie apart at that shift (the largest edge distance).
struct InkMatch {
  double iou = 0;
  int32_t edge = 1 << 20;
  int32_t inkOurs = 0, inkTheirs = 0;
  double boxIou = 0;    // of the two ink bounding boxes
  bool inside = false;  // our ink within the object's box (outlines may straddle its edge)
};

InkMatch MatchInk(const PagePixels& ours, const PagePixels& theirs, const DrawBox& box, int level) {
  const int32_t x0 = std::max(0, box.x - 4), y0 = std::max(0, box.y - 4);
  const int32_t x1 = std::min({box.x + box.w + 4, ours.width - 4, theirs.width - 4});
  const int32_t y1 = std::min({box.y + box.h + 4, ours.height - 4, theirs.height - 4});
  InkMatch best;
  for (int32_t dy = -3; dy <= 3; ++dy)
    for (int32_t dx = -3; dx <= 3; ++dx) {
      if (x0 + dx < 0 || y0 + dy < 0) continue;
      int32_t both = 0, either = 0, a = 0, b = 0;
      int32_t ax0 = x1, ay0 = y1, ax1 = -1, ay1 = -1, bx0 = x1, by0 = y1, bx1 = -1, by1 = -1;
      for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x) {
          const bool p = Ink(ours.At(x, y), level), q = Ink(theirs.At(x + dx, y + dy), level);
          both += p && q;
          either += p || q;
          if (p) {
            ++a;
            ax0 = std::min(ax0, x), ay0 = std::min(ay0, y), ax1 = std::max(ax1, x), ay1 = std::max(ay1, y);
          }
          if (q) {
            ++b;
            bx0 = std::min(bx0, x), by0 = std::min(by0, y), bx1 = std::max(bx1, x), by1 = std::max(by1, y);
          }
        }
      const double iou = either ? static_cast<double>(both) / either : 1.0;
      if (iou > best.iou) {
        best.iou = iou;
        best.inkOurs = a;
        best.inkTheirs = b;
        best.edge = a && b ? std::max({std::abs(ax0 - bx0), std::abs(ay0 - by0), std::abs(ax1 - bx1), std::abs(ay1 - by1)})
                           : (a == b ? 0 : 1 << 20);
        const double iw = std::min(ax1, bx1) - std::max(ax0, bx0) + 1, ih = std::min(ay1, by1) - std::max(ay0, by0) + 1;
        const double inter = iw > 0 && ih > 0 ? iw * ih : 0;
        const double uni = double(ax1 - ax0 + 1) * (ay1 - ay0 + 1) + double(bx1 - bx0 + 1) * (by1 - by0 + 1) - inter;
        best.boxIou = a && b && uni > 0 ? inter / uni : 0;
        best.inside = a && ax0 >= box.x - 2 && ay0 >= box.y - 2 && ax1 <= box.x + box.w + 1 && ay1 <= box.y + box.h + 1;
      }
    }
  return best;
}

struct DrawCase {
  const char* name;
  bool byBox;        // compare ink bounding boxes (charts, texts), else ink masks
  double iou;        // each object's IoU at least
  double passShare;  // share of the objects that must reach it
  int32_t edge;      // bounding boxes within this many pixels (masks)
  double similarity; // blurred similarity of the whole page at least
  int inkLevel = 235; // a channel below it is ink
};

class XlsxDrawAgainstLibreOffice : public TestWithParam<DrawCase> {};

TEST_P(XlsxDrawAgainstLibreOffice, InkOfEachObjectMatches) {
  const DrawCase& c = GetParam();
  PagePixels ours, theirs;
  int32_t pages = 0;
  ASSERT_EQ(RenderPage(xlsx_test::FixturePath(std::string("paint/") + c.name + ".xlsx"), 1, 0, &ours, &pages, nullptr),
            VK_SUCCESS);
  ASSERT_EQ(LoadReference(xlsx_test::FixturePath(std::string("paint/") + c.name + ".png"), &theirs), VK_SUCCESS);
  EXPECT_EQ(pages, ReferencePages(c.name));
  const std::vector<DrawBox> boxes = ReadBoxes(c.name);
  ASSERT_FALSE(boxes.empty());
  int passed = 0;
  double sum = 0;
  for (const DrawBox& box : boxes) {
    const InkMatch m = MatchInk(ours, theirs, box, c.inkLevel);
    const double iou = c.byBox ? m.boxIou : m.iou;
    sum += iou;
    const bool ok = iou >= c.iou && (c.byBox ? m.inside : m.edge <= c.edge);
    passed += ok;
    if (!ok || std::getenv("VK_XLSX_DRAW_VERBOSE"))
      std::printf("%s %s: ink IoU %.3f, box IoU %.3f, edges %d px, inside %d (%d/%d px)\n", c.name, box.name.c_str(),
                  m.iou, m.boxIou, m.edge, m.inside, m.inkOurs, m.inkTheirs);
  }
  std::printf("%s: %d of %zu objects at IoU >= %.2f and edges <= %d px; mean IoU %.3f\n", c.name, passed, boxes.size(),
              c.iou, c.edge, sum / boxes.size());
  EXPECT_GE(passed, c.passShare * boxes.size());
  const int32_t w = std::min(ours.width, theirs.width), h = std::min(ours.height, theirs.height);
  const double similarity = Ssim(ours, theirs, 0, 0, w, h);
  std::printf("%s: blurred similarity %.3f\n", c.name, similarity);
  EXPECT_GE(similarity, c.similarity);
}

// Measured: 180 of the 187 presets reach an ink IoU of 0.95 within 2 pixels
// (mean 0.986; the misses are mostly dashed or thin outlines with slants or
// curves, whose dashes fall a little elsewhere), both nested and
// rotated groups 0.98; every chart's and
// text box's ink box 0.98 or more. The chart pages differ most in LibreOffice's
// own axis and legend layout. Controls count their light fills as ink: the
// button's box matches exactly; a check box's ink box reaches 0.78 to 0.79,
// our 13-pixel box picture with its label 1.25 picture widths on against
// LibreOffice's 16-pixel square.
INSTANTIATE_TEST_SUITE_P(Fixtures, XlsxDrawAgainstLibreOffice,
                         Values(DrawCase{"draw_shapes", false, 0.95, 0.96, 2, 0.95},
                                DrawCase{"draw_groups", false, 0.95, 1.0, 2, 0.98},
                                DrawCase{"draw_charts", true, 0.9, 1.0, 0, 0.68},
                                DrawCase{"draw_text", true, 0.9, 1.0, 0, 0.95},
                                DrawCase{"draw_controls", true, 0.75, 1.0, 0, 0.95, 250}));

// Dark pixels of a column of one page row: our gridlines are light grey,
// LibreOffice prints them black.
bool LineAt(const PagePixels& page, int32_t x, int32_t y, int threshold) {
  for (int32_t dx = -1; dx <= 1; ++dx) {
    if (x + dx < 0 || x + dx >= page.width) continue;
    const uint8_t* p = page.At(x + dx, y);
    if (p[0] < threshold && p[1] < threshold && p[2] < threshold) return true;
  }
  return false;
}

std::vector<int32_t> VerticalLines(const PagePixels& page, int32_t y, int threshold) {
  std::vector<int32_t> lines;
  for (int32_t x = 2; x < page.width; ++x) {
    const uint8_t* p = page.At(x, y);
    if (p[0] < threshold && p[1] < threshold && p[2] < threshold && (lines.empty() || x - lines.back() > 4))
      lines.push_back(x);
  }
  return lines;
}

// Printed gridlines: boundaries where LibreOffice draws them, none inside a
// merged range or under overflowing text.
TEST(XlsxPaint, GridLinesSitAtTheBoundariesAndHideUnderMergesAndText) {
  PagePixels ours, theirs;
  ASSERT_EQ(RenderPage(xlsx_test::FixturePath("paint/paint_grid.xlsx"), 1, kGridLines, &ours, nullptr, nullptr),
            VK_SUCCESS);
  ASSERT_EQ(LoadReference(xlsx_test::FixturePath("paint/paint_grid.png"), &theirs), VK_SUCCESS);
  xlsx_test::LoadedFixture f("paint/paint_grid.xlsx", 1);
  ASSERT_EQ(f.loadStatus, VK_SUCCESS);
  const XlsxSheetGeometry& g = f.Sheet("Grid")->geometry;
  // Row 12 crosses every column boundary.
  const int32_t y = static_cast<int32_t>(g.RowY(12) + g.RowHeight(12) / 2);
  const std::vector<int32_t> mine = VerticalLines(ours, y, 0xE0), reference = VerticalLines(theirs, y, 0x80);
  ASSERT_GE(mine.size(), 10u);
  ASSERT_GE(reference.size(), 10u);
  // The reader's columns are 1.7 % narrower than LibreOffice's (its digit
  // width of the default font), so the tolerance grows along the row.
  for (size_t i = 0; i < 10; ++i) EXPECT_NEAR(mine[i], reference[i], 2 + 0.02 * reference[i]) << i;
  // Inside the merged range B3:D5 and under the text of row 8.
  const int32_t mergedY = static_cast<int32_t>(g.RowY(4) + g.RowHeight(4) / 2);
  const int32_t textY = static_cast<int32_t>(g.RowY(8) + g.RowHeight(8) / 2);
  for (int32_t column : {3, 4}) {
    const int32_t x = static_cast<int32_t>(g.ColumnX(column));
    EXPECT_FALSE(LineAt(ours, x, mergedY, 0xE0)) << column;
    EXPECT_TRUE(LineAt(ours, x, y, 0xE0)) << column;
  }
  const int32_t underText = static_cast<int32_t>(g.ColumnX(2));
  EXPECT_FALSE(LineAt(ours, underText, textY + 4, 0xE0));
  EXPECT_FALSE(LineAt(theirs, reference[0], textY + 4, 0x80));
}

struct PlacedWord {
  std::string text;
  double x, y;  // centre, page pixels
  uint32_t row;
};

// LibreOffice's words of page 1, in pixels at 96 dpi.
std::vector<PlacedWord> ReferenceWords(const std::string& name) {
  std::ifstream in(xlsx_test::FixturePath("paint/" + name + ".words.tsv"));
  std::vector<PlacedWord> words;
  std::string line;
  std::getline(in, line);  // pages
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    PlacedWord w{};
    double x0, y0, x1, y1;
    if (std::getline(fields, w.text, '\t') && fields >> x0 >> y0 >> x1 >> y1) {
      w.x = (x0 + x1) / 2 * 96 / 72;
      w.y = (y0 + y1) / 2 * 96 / 72;
      words.push_back(w);
    }
  }
  return words;
}

// Our words: each visible cell's shown lines split at blanks, placed where
// the painter places them.
std::vector<PlacedWord> OurWords(xlsx_test::LoadedFixture& f, XlsxSheet* sheet) {
  std::vector<PlacedWord> words;
  XlsxWorkbook& wb = f.workbook;
  vkdrw::Engine* engine = wb.drawEngine;
  for (const XlsxCell* cell : sheet->cells->list) {
    if (!cell || cell->noValue || sheet->geometry.IsRowHidden(static_cast<int32_t>(cell->row)) ||
        sheet->geometry.IsColumnHidden(static_cast<int32_t>(cell->column)))
      continue;
    const XlsxCellFormat* format =
        wb.styles && wb.styles->cellFormatCount > 0
            ? &wb.styles->cellFormats[cell->style >= 0 && cell->style < wb.styles->cellFormatCount ? cell->style : 0]
            : nullptr;
    const int32_t wrap = format && format->alignment.wrapText ? 1 : 0;
    XlsxTextLines* lines = nullptr;
    if (XlsxView_CellLines(&wb, sheet, engine, cell, wrap, &lines) != VK_SUCCESS || !lines) continue;
    DrawFontDesc font;
    XlsxView_CellFont(&wb, cell->style, 1.0, &font, nullptr);
    for (int32_t l = 0; l < (wrap ? XlsxTextLines_Count(lines) : std::min(1, XlsxTextLines_Count(lines))); ++l) {
      const XlsxTextLine* line = XlsxTextLines_Line(lines, l);
      double x = 0, y = 0;
      if (XlsxView_TextLineOrigin(&wb, sheet, engine, cell, lines, l, font, &x, &y) != VK_SUCCESS) continue;
      for (int32_t k = 0; k < line->runCount; ++k) {
        const XlsxTextRunOut* run = XlsxTextLines_Run(lines, line->firstRun + k);
        const std::string text(run->text, static_cast<size_t>(run->length));
        size_t start = 0;
        while (start < text.size()) {
          while (start < text.size() && text[start] == ' ') ++start;
          size_t end = text.find(' ', start);
          if (end == std::string::npos) end = text.size();
          if (end > start) {
            DrawTextSize before{}, word{};
            DrawObjs_MeasureText(engine, text.c_str(), static_cast<int32_t>(start), &run->font, &before);
            DrawObjs_MeasureText(engine, text.c_str() + start, static_cast<int32_t>(end - start), &run->font, &word);
            words.push_back({text.substr(start, end - start), x + before.width + word.width / 2,
                             y + line->height / 2.0, cell->row});
          }
          start = end;
        }
        x += run->width;
      }
    }
    XlsxTextLines_Free(lines);
  }
  return words;
}

struct WordCase {
  const char* name;
  const char* sheet;
  uint32_t rows;  // the rows above this one are compared
};

class XlsxPaintWords : public TestWithParam<WordCase> {};

// Bag-of-words F1 of the cells' texts against LibreOffice's words, and the
// word centres within 0.05 inch once each axis is fitted by a scale.
TEST_P(XlsxPaintWords, CellTextsMatchLibreOfficesWords) {
  xlsx_test::LoadedFixture f(std::string("paint/") + GetParam().name + ".xlsx", 1);
  ASSERT_EQ(f.loadStatus, VK_SUCCESS);
  XlsxSheet* sheet = f.Sheet(GetParam().sheet);
  ASSERT_NE(sheet, nullptr);
  std::vector<PlacedWord> ours = OurWords(f, sheet), theirs = ReferenceWords(GetParam().name);
  const uint32_t rows = GetParam().rows;
  if (rows <= static_cast<uint32_t>(sheet->geometry.rowCount)) {
    const double bottom = sheet->geometry.RowY(static_cast<int32_t>(rows));
    ours.erase(std::remove_if(ours.begin(), ours.end(), [rows](const PlacedWord& w) { return w.row >= rows; }),
               ours.end());
    theirs.erase(std::remove_if(theirs.begin(), theirs.end(), [bottom](const PlacedWord& w) { return w.y >= bottom; }),
                 theirs.end());
  }
  ASSERT_FALSE(ours.empty());
  ASSERT_FALSE(theirs.empty());
  // Fill alignment repeats a text across its cell there and places it once
  // here (as general text); a repetition counts as the word, and its place
  // is not compared.
  for (PlacedWord& w : theirs)
    for (const PlacedWord& mine : ours) {
      const size_t n = mine.text.size();
      if (n == 0 || w.text.size() <= n || w.text.size() % n != 0) continue;
      bool repeated = true;
      for (size_t i = 0; i < w.text.size() && repeated; ++i) repeated = w.text[i] == mine.text[i % n];
      if (repeated) {
        w.text = mine.text;
        w.x = mine.x;  // its place is not compared
        w.y = mine.y;
      }
    }
  std::vector<bool> used(theirs.size(), false);
  std::vector<std::pair<const PlacedWord*, const PlacedWord*>> pairs;
  for (const PlacedWord& w : ours) {
    int best = -1;
    double bestDistance = 1e300;
    for (size_t i = 0; i < theirs.size(); ++i) {
      if (used[i] || theirs[i].text != w.text) continue;
      const double d = std::hypot(theirs[i].x - w.x, theirs[i].y - w.y);
      if (d < bestDistance) {
        bestDistance = d;
        best = static_cast<int>(i);
      }
    }
    if (best >= 0) {
      used[static_cast<size_t>(best)] = true;
      pairs.emplace_back(&w, &theirs[static_cast<size_t>(best)]);
    }
  }
  const double precision = static_cast<double>(pairs.size()) / ours.size();
  const double recall = static_cast<double>(pairs.size()) / theirs.size();
  const double f1 = 2 * precision * recall / (precision + recall);
  std::printf("%s: %zu of our words, %zu of LibreOffice's, F1 %.3f\n", GetParam().name, ours.size(), theirs.size(),
              f1);
  EXPECT_GE(f1, 0.98);
  // A least-squares scale and offset per axis, then the residuals.
  auto fit = [&pairs](bool vertical, double* k, double* b) {
    double n = 0, sa = 0, sb = 0, saa = 0, sab = 0;
    for (const auto& p : pairs) {
      const double a = vertical ? p.first->y : p.first->x, c = vertical ? p.second->y : p.second->x;
      n += 1;
      sa += a;
      sb += c;
      saa += a * a;
      sab += a * c;
    }
    const double det = n * saa - sa * sa;
    *k = det != 0 ? (n * sab - sa * sb) / det : 1;
    *b = n > 0 ? (sb - *k * sa) / n : 0;
  };
  double kx, bx, ky, by;
  fit(false, &kx, &bx);
  fit(true, &ky, &by);
  double worst = 0;
  for (const auto& p : pairs) {
    const double d = std::hypot(kx * p.first->x + bx - p.second->x, ky * p.first->y + by - p.second->y);
    worst = std::max(worst, d);
    EXPECT_LE(d, 0.05 * 96) << p.first->text;
  }
  std::printf("%s: scales %.4f %.4f, worst centre %.2f px\n", GetParam().name, kx, ky, worst);
}

// On the texts sheet, rows from 12 on hold overflowing and wrapped texts:
// LibreOffice's PDF keeps only their visible characters, and its wrapped row
// keeps its height where the painter grows it.
INSTANTIATE_TEST_SUITE_P(Fixtures, XlsxPaintWords,
                         Values(WordCase{"paint_fills", "Fills", 1u << 30}, WordCase{"paint_visuals", "Visuals", 1u << 30},
                                WordCase{"paint_texts", "Texts", 12}, WordCase{"paint_tables", "Tables", 1u << 30},
                                WordCase{"paint_table_fonts", "Fonts", 14}));

// Every page of one cached file rendered on 8 threads: the bitmaps of one.
class XlsxPaintThreads : public TestWithParam<const char*> {};

TEST_P(XlsxPaintThreads, EightThreadsPaintTheBitmapsOfOne) {
  const std::string path = xlsx_test::FixturePath(std::string("paint/") + GetParam() + ".xlsx");
  FilterDataSlot slot{};
  PagePixels alone;
  ASSERT_EQ(RenderPage(path, 1, kGridLines, &alone, nullptr, &slot), VK_SUCCESS);
  std::atomic<int> differing{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&] {
      for (int round = 0; round < 2; ++round) {
        PagePixels page;
        if (RenderPage(path, 1, kGridLines, &page, nullptr, &slot) != VK_SUCCESS || page.bgr != alone.bgr) ++differing;
      }
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(differing, 0);
  if (slot.Block) fltFreeData(slot.Block, 0);
}

INSTANTIATE_TEST_SUITE_P(Files, XlsxPaintThreads,
                         Values("paint_texts", "paint_tables", "paint_table_fonts", "draw_shapes", "draw_charts",
                                "draw_text", "draw_controls", "slicer_pivot", "slicer_table"));

}  // namespace xlsx_paint_compare_test
