// The sheet painter's rules in tables: visibility, page scale, the bitmap
// refusal, text lines (wrap widths, long texts), image-part checks, and the
// layout decided by the sheet load (row growth, data-bar extremes, icon rules).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "XlsxCells.h"
#include "XlsxModel.h"
#include "XlsxStyles.h"
#include "XlsxTestSupport.h"
#include "XlsxView.h"
#include "vkbitmap.h"
#include "vkdrw.h"
#include "vkfil.h"
#include "vkstatus.h"

using namespace testing;

namespace xlsx_view_test {

// Two opposite corners of a rectangle, left-top and right-bottom, and the answer expected for the
// page used in the test.
struct VisibleCase {
  double l, t, r, b;
  int expected;
};

class XlsxViewVisibility : public TestWithParam<VisibleCase> {};

TEST_P(XlsxViewVisibility, OverlapOrACornerInside) {
  XlsxWorkbook workbook{};
  // The page is given by its edges, left, top, right and bottom, not by a width and height: 301
  // already lies to the right of it.
  const int32_t page[4] = {100, 200, 300, 400};
  std::memcpy(workbook.pageContent, page, sizeof page);
  const VisibleCase& c = GetParam();
  const double a[2] = {c.l, c.t}, b[2] = {c.r, c.b};
  EXPECT_EQ(XlsxView_IsRectVisible(&workbook, a, b), c.expected);
}

// Edges belong to the page: a rectangle ending at 100, 200 touches it and counts, one ending at
// 99, 199 does not. The last case has no corner inside the page, since its sides lie at 50 and
// 350, so testing corners alone would miss it.
INSTANTIATE_TEST_SUITE_P(Table, XlsxViewVisibility,
                         Values(VisibleCase{150, 250, 160, 260, 1},   // inside
                                VisibleCase{0, 0, 100, 200, 1},       // bottom-right on the corner
                                VisibleCase{300, 400, 350, 450, 1},   // top-left on the far corner
                                VisibleCase{0, 0, 99, 199, 0},        // above and left
                                VisibleCase{301, 250, 400, 260, 0},   // right of it
                                VisibleCase{150, 401, 160, 500, 0},   // below
                                VisibleCase{50, 250, 350, 260, 1}));  // spans it

// Expected scales for content laid on a page of 800 x 1000, the size that the test passes for each
// case.
struct ScaleCase {
  int32_t pageMode, fitMode;
  double contentW, contentH;
  double sx, sy;
};

class XlsxViewPageScale : public TestWithParam<ScaleCase> {};

TEST_P(XlsxViewPageScale, FitModes) {
  const ScaleCase& c = GetParam();
  // Starting from 0, which no case expects, shows a scale that was not written.
  double sx = 0, sy = 0;
  XlsxView_PageScale(c.pageMode, c.fitMode, 800, 1000, c.contentW, c.contentH, &sx, &sy);
  EXPECT_DOUBLE_EQ(sx, c.sx);
  EXPECT_DOUBLE_EQ(sy, c.sy);
}

// A uniform fit takes the smaller ratio: 400 x 250 allows 800 / 400 = 2 and 1000 / 250 = 4, so 2.
// Shrinking caps that at 1. The width fit uses 800 / 1600 = 0.5 on both axes, although a height of
// 100 would allow 10. Stretching takes each axis by itself: 0.5 and 1000 / 500 = 2.
INSTANTIATE_TEST_SUITE_P(Table, XlsxViewPageScale,
                         Values(ScaleCase{1, kXlsxFitNone, 1600, 500, 1, 1},
                                ScaleCase{1, kXlsxShrinkToFit, 400, 500, 1, 1},     // never enlarged
                                ScaleCase{1, kXlsxShrinkToFit, 1600, 1000, 0.5, 0.5},
                                ScaleCase{1, kXlsxFitUniform, 400, 250, 2, 2},      // enlarged
                                ScaleCase{1, kXlsxFitWidth, 1600, 100, 0.5, 0.5},
                                ScaleCase{1, 4, 1600, 500, 0.5, 2},                 // stretch
                                ScaleCase{2, kXlsxFitUniform, 1600, 500, 1, 1}));   // page mode 2 unscaled

// In the fit-to-page mode the test is dropped once a fit is chosen. With printed pages it stays
// on, whatever the fit, which matches the scale of 1 that page mode 2 gets in the table above.
TEST(XlsxView, VisibilityIsTestedInPageModeTwoOrWithoutFit) {
  XlsxWorkbook workbook{};
  workbook.pageMode = kXlsxFitToPage;
  workbook.pageSizeMode = kXlsxShrinkToFit;
  EXPECT_EQ(XlsxView_TestsVisibility(&workbook), 0);
  workbook.pageSizeMode = kXlsxFitNone;
  EXPECT_EQ(XlsxView_TestsVisibility(&workbook), 1);
  workbook.pageMode = kXlsxPrintPages;
  workbook.pageSizeMode = kXlsxFitUniform;
  EXPECT_EQ(XlsxView_TestsVisibility(&workbook), 1);
}

TEST(XlsxView, ABitmapOfTheEngineLimitIsRefusedOutsidePageModeTwo) {
  xlsx_test::LoadedFixture f("paint/paint_fills.xlsx", 1);
  ASSERT_EQ(f.loadStatus, VK_SUCCESS);
  // 22,000 x 24,000 = 528,000,000 pixels; no memory behind it.
  BITMAPHANDLE huge{};
  // Only the header is filled in, so the size check must refuse the bitmap before any pixel is
  // touched.
  huge.Width = 22000;
  huge.Height = 24000;
  huge.BitsPerPixel = 24;
  const int32_t kind = V_Drw_GetDefaultEngine();
  // The refusal is expected for engine kinds 1 and 2 only; the checks below hold for whichever
  // engine is the default.
  if (kind == 1 || kind == 2) EXPECT_EQ(XlsxView_PaintPage(&f.workbook, &f.workbook.sheets[0], &huge, 0), VK_ERR_NO_MEMORY);
  // One column less gives 527,976,000 pixels, just under the limit. The painter may still fail on
  // a bitmap without memory, so the test only rules out the refusal's own code.
  huge.Width = 21999;
  EXPECT_NE(XlsxView_PaintPage(&f.workbook, &f.workbook.sheets[0], &huge, 0), VK_ERR_NO_MEMORY);
  huge.Width = 22000;
  f.workbook.pageMode = kXlsxPrintPages;
  EXPECT_NE(XlsxView_PaintPage(&f.workbook, &f.workbook.sheets[0], &huge, 0), VK_ERR_NO_MEMORY);
  EXPECT_EQ(XlsxView_PaintPage(nullptr, &f.workbook.sheets[0], &huge, 0), VK_ERR_INVALID_PARAMETER);
}

// Lines of one run in a 10-pixel face, measured by the engine.
class XlsxViewLines : public Test {
 protected:
  void SetUp() override { ASSERT_EQ(V_Drw_Create(V_Drw_GetDefaultEngine(), &engine_), VK_SUCCESS); }
  void TearDown() override { V_Drw_Destroy(engine_); }
  // The input takes bare pointers, so the arrays live in members and outlast the call; the next
  // Build replaces them. The caller releases the returned lines with XlsxTextLines_Free.
  XlsxTextLines* Build(const char* text, int32_t wrap, double width) {
    DrawFontDesc font{};
    font.height = 13;
    font.logHeight = -13;
    font.weight = 400;
    std::strcpy(font.faceName, "Carlito");
    fonts_ = {font};
    texts_ = {text};
    colors_ = {0xFF000000u};
    XlsxTextLayoutInput input{};
    input.engine = engine_;
    input.runTexts = texts_.data();
    input.runFonts = fonts_.data();
    input.runColors = colors_.data();
    input.runCount = 1;
    input.wrap = wrap;
    input.wrapWidth = width;
    XlsxTextLines* lines = nullptr;
    EXPECT_EQ(XlsxTextLines_Build(input, &lines), VK_SUCCESS);
    return lines;
  }
  // Joins the runs of one line, which lie next to each other from firstRun on. Each run is copied
  // by its length, not up to a terminator. A null line gives an empty text.
  static std::string LineText(const XlsxTextLines* lines, int32_t i) {
    const XlsxTextLine* line = XlsxTextLines_Line(lines, i);
    std::string text;
    for (int32_t k = 0; line && k < line->runCount; ++k) {
      const XlsxTextRunOut* run = XlsxTextLines_Run(lines, line->firstRun + k);
      text.append(run->text, static_cast<size_t>(run->length));
    }
    return text;
  }
  vkdrw::Engine* engine_ = nullptr;
  std::vector<DrawFontDesc> fonts_;
  std::vector<const char*> texts_;
  std::vector<uint32_t> colors_;
};

TEST_F(XlsxViewLines, WrapsAtTheLastBlankThatFits) {
  XlsxTextLines* lines = Build("alpha beta gamma", 1, 70);
  ASSERT_GE(XlsxTextLines_Count(lines), 2);
  // A search from position 0 backwards is a test for the beginning. The rest of the first line is
  // left open, as it depends on the measured widths; only the last line is fixed.
  EXPECT_EQ(LineText(lines, 0).rfind("alpha", 0), 0u);
  EXPECT_EQ(LineText(lines, XlsxTextLines_Count(lines) - 1), "gamma");
  // Advances of 1.3 line heights.
  EXPECT_DOUBLE_EQ(XlsxTextLines_Line(lines, 1)->yOffset, 1.3 * 13);
  // The sum counts plain line heights without the 1.3 spacing: two lines add up to 26, while the
  // second one starts at 16.9.
  EXPECT_DOUBLE_EQ(XlsxTextLines_LineHeightSum(lines), 13.0 * XlsxTextLines_Count(lines));
  XlsxTextLines_Free(lines);
}

TEST_F(XlsxViewLines, HyphensEndLinesAndLongWordsBreakInside) {
  // The hyphen stays on the line it ends and does not move to the next one.
  XlsxTextLines* lines = Build("well-known", 1, 40);
  ASSERT_GE(XlsxTextLines_Count(lines), 2);
  EXPECT_EQ(LineText(lines, 0), "well-");
  XlsxTextLines_Free(lines);
  // With no blank or hyphen to break at, the word is cut between letters. Joining the lines again
  // shows that no letter is lost or doubled at a cut.
  lines = Build("abcdefghijklmnopqrstuvwxyz", 1, 40);
  EXPECT_GE(XlsxTextLines_Count(lines), 3);
  std::string joined;
  for (int32_t i = 0; i < XlsxTextLines_Count(lines); ++i) joined += LineText(lines, i);
  EXPECT_EQ(joined, "abcdefghijklmnopqrstuvwxyz");
  XlsxTextLines_Free(lines);
}

TEST_F(XlsxViewLines, LineFeedsStartLinesWrappedOrNot) {
  // With wrapping off, the width of 5 must have no effect, so "two three" stays whole. The line
  // feed itself belongs to neither line.
  XlsxTextLines* lines = Build("one\ntwo three", 0, 5);
  ASSERT_EQ(XlsxTextLines_Count(lines), 2);
  EXPECT_EQ(LineText(lines, 0), "one");
  EXPECT_EQ(LineText(lines, 1), "two three");
  XlsxTextLines_Free(lines);
}

// Wrap widths of zero or less: one character a line, and the loop ends.
TEST_F(XlsxViewLines, WidthsOfZeroOrLessKeepOneCharacterALine) {
  // No character fits such a width, yet each line must still take one, or the layout would not
  // move forward. The blank goes with the "c" before it, so six characters make five lines.
  for (double width : {0.0, -5.0, -1e9}) {
    XlsxTextLines* lines = Build("abc de", 1, width);
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(XlsxTextLines_Count(lines), 5) << width;  // "a", "b", "c ", "d", "e"
    for (int32_t i = 0; i < XlsxTextLines_Count(lines); ++i) EXPECT_FALSE(LineText(lines, i).empty());
    XlsxTextLines_Free(lines);
  }
}

// 32,767 characters, wrapped and not. That they are measured once each, not
// every prefix again, bench_xlsx_text_lines judges against a tenth of them.
TEST_F(XlsxViewLines, TheLongestCellTextIsLaidOut) {
  // 32,767 characters are the most that a spreadsheet cell can hold.
  std::string text(32767, 'x');
  // Blanks at 50, 147, 244 and so on leave words of 96 letters, which gives the wrapped layout
  // both places to break and long stretches without one.
  for (size_t i = 50; i < text.size(); i += 97) text[i] = ' ';
  XlsxTextLines* wrapped = Build(text.c_str(), 1, 200);
  XlsxTextLines* plain = Build(text.c_str(), 0, 200);
  EXPECT_GT(XlsxTextLines_Count(wrapped), 100);
  EXPECT_EQ(XlsxTextLines_Count(plain), 1);
  XlsxTextLines_Free(wrapped);
  XlsxTextLines_Free(plain);
}

struct EmfCase {
  std::vector<uint8_t> bytes;
  int expected;
};

// Builds a part of the given size, zero but for the bytes that mark the format. The signature
// fills offsets 38 to 43, so 44 is the smallest size that holds it; shorter parts stay all zero.
std::vector<uint8_t> EmfHeader(size_t size) {
  std::vector<uint8_t> bytes(size, 0);
  if (size >= 44) {
    bytes[0] = 1;
    const uint8_t signature[6] = {0, 0, 0x20, 0x45, 0x4D, 0x46};
    std::memcpy(bytes.data() + 38, signature, sizeof signature);
  }
  return bytes;
}

TEST(XlsxView, EmfPartsAreRecognisedAndShortPartsAreNot) {
  EXPECT_EQ(XlsxView_IsEmf(EmfHeader(44).data(), 44), 1);
  EXPECT_EQ(XlsxView_IsEmf(EmfHeader(200).data(), 200), 1);
  std::vector<uint8_t> shortPart = EmfHeader(44);
  // The buffer still holds the full header and only the stated length is short, so the answer must
  // come from the length and not from the bytes behind it.
  EXPECT_EQ(XlsxView_IsEmf(shortPart.data(), 43), 0);  // shorter than the header read
  EXPECT_EQ(XlsxView_IsEmf(shortPart.data(), 0), 0);
  EXPECT_EQ(XlsxView_IsEmf(nullptr, 100), 0);
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G'};
  // Padded beyond 44 bytes, so that the part is turned down for its content and not for its
  // length.
  png.resize(64, 0);
  EXPECT_EQ(XlsxView_IsEmf(png.data(), png.size()), 0);
}

TEST(XlsxView, PicturesPromisingTooManyPixelsAreNotDecoded) {
  // Builds just the start of a PNG: 8 bytes of signature, then the header chunk's length and name,
  // then width and height at offsets 16 and 20. The rest up to 33 bytes is zero, and there is no
  // image data.
  auto png = [](uint32_t w, uint32_t h) {
    std::vector<uint8_t> b = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    // PNG numbers have the highest byte first: 20000 is 0x4E20 and is written as 00 00 4E 20.
    for (uint32_t v : {w, h})
      for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(v >> s));
    b.resize(33, 0);
    return b;
  };
  // 20000 x 20000 promises 400 million pixels from a file of a few bytes, so the check must work
  // from the header alone, before decoding.
  EXPECT_EQ(XlsxView_IsOversizedPicture(png(20000, 20000).data(), 33), 1);
  // The largest sizes the fields can hold. Multiplied in 32 bits they would wrap round to 1 and
  // pass as a tiny picture.
  EXPECT_EQ(XlsxView_IsOversizedPicture(png(0xFFFFFFFFu, 0xFFFFFFFFu).data(), 33), 1);
  EXPECT_EQ(XlsxView_IsOversizedPicture(png(4000, 3000).data(), 33), 0);
  EXPECT_EQ(XlsxView_IsOversizedPicture(png(1, 1).data(), 33), 0);
  // 20 bytes end right after the width, so the height cannot be read, and the picture is not
  // reported as oversized.
  EXPECT_EQ(XlsxView_IsOversizedPicture(png(20000, 20000).data(), 20), 0);  // too short to tell
}

// Input in thousandths of a percent, output in tenths, so the factor is 100: 20000 becomes 200.
struct LumCase {
  int32_t in, out;
};
class XlsxViewLum : public TestWithParam<LumCase> {};
TEST_P(XlsxViewLum, ThousandthsOfAPercentToTenths) { EXPECT_EQ(XlsxView_LumValue(GetParam().in), GetParam().out); }
// -100050 lies halfway, at -1000.5, and becomes -1001, where cutting off the fraction would give
// -1000. Values beyond 100 percent are passed on without a limit, as -250000 shows.
INSTANTIATE_TEST_SUITE_P(Table, XlsxViewLum,
                         Values(LumCase{20000, 200}, LumCase{-50000, -500}, LumCase{40000, 400}, LumCase{0, 0},
                                LumCase{-100000, -1000}, LumCase{-100050, -1001}, LumCase{-250000, -2500}));

TEST(XlsxView, WrappedRowsGrowInTheLoadAndRowsWithBordersKeepTheirHeight) {
  xlsx_test::LoadedFixture f("paint/paint_texts.xlsx", 1);
  ASSERT_EQ(f.loadStatus, VK_SUCCESS);
  XlsxSheet* sheet = f.Sheet("Texts");
  ASSERT_NE(sheet, nullptr);
  const XlsxSheetGeometry& g = sheet->geometry;
  // Row 14 holds a wrapped text in a narrow column: several lines.
  EXPECT_GT(g.RowHeight(14), 2 * g.defaultRowHeight);
  // The cell keeps its own copy of the height, so growing the row has to update the cell as well
  // as the sheet's geometry.
  const XlsxCell* wrapped = f.Cell("Texts", "A14");
  ASSERT_NE(wrapped, nullptr);
  EXPECT_DOUBLE_EQ(wrapped->height, g.RowHeight(14));
  // Later cells moved with it.
  const XlsxCell* last = f.Cell("Texts", "A23");
  ASSERT_NE(last, nullptr);
  // Row 23 lies below the grown row, so its cells must have been moved by the same amount as the
  // geometry. A stale position would paint the text outside its row.
  EXPECT_DOUBLE_EQ(last->y, g.RowY(23));
  // Row 9 has a custom height and bordered cells: it keeps 40 points.
  EXPECT_NEAR(g.RowHeight(9), 40 * 96.0 / 72, 1e-6);
}

TEST(XlsxView, DataBarExtremesAndIconRulesAreReadOnce) {
  xlsx_test::LoadedFixture f("paint/paint_visuals.xlsx", 1);
  ASSERT_EQ(f.loadStatus, VK_SUCCESS);
  XlsxSheet* sheet = f.Sheet("Visuals");
  ASSERT_NE(sheet, nullptr);
  ASSERT_NE(sheet->cells, nullptr);
  const XlsxSheetCells& cells = *sheet->cells;
  ASSERT_EQ(cells.dataBars.size(), 1u);
  // The lowest and highest value of the bar's range, found during the load. The bar lengths tested
  // further down are scaled between these two.
  EXPECT_EQ(cells.dataBars[0].minimum, 0);
  EXPECT_EQ(cells.dataBars[0].maximum, 10);
  ASSERT_EQ(cells.iconRules.size(), 2u);
  EXPECT_EQ(cells.iconRules[0].showValue, 1);
  // Written without showValue: the default, true.
  EXPECT_EQ(cells.iconRules[1].showValue, 1);
  EXPECT_EQ(cells.iconRules[1].iconCount, 3);
  EXPECT_EQ(cells.iconRules[0].thresholdCount, 2);
  // Thresholds are stored in rising order; the two of them, 4 and 8, divide the values into the
  // three bands of a three-icon set.
  EXPECT_EQ(cells.iconRules[0].thresholds[0], 4);
  EXPECT_EQ(cells.iconRules[0].thresholds[1], 8);
  // Set names are kept in an array, and index 2 is its third entry.
  EXPECT_STREQ(cells.iconRules[0].iconSets[2], "3Stars");
}

// The sheet's first page painted into a new 24-bit bitmap (the caller frees
// it once made): the painter's status, or the bitmap's failure.
int XlsxViewTest_PaintFirstPage(xlsx_test::LoadedFixture* f, XlsxSheet* sheet, BITMAPHANDLE* bitmap) {
  // The first page is read just below, so a sheet without pages is refused here.
  if (!sheet || sheet->pageCount < 1) return VK_ERR_INVALID_PARAMETER;
  const XlsxPageRect& page = sheet->pages[0];
  const int made = V_CreateBitmap(bitmap, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, page.width, page.height, 24, 1,
                                  nullptr, 1, nullptr, 0);
  if (made != VK_SUCCESS) return made;
  // The painter takes the page to draw from the workbook, so it is reset here in case an earlier
  // paint left another one. When painting fails the bitmap exists all the same and is still the
  // caller's to free.
  f->workbook.pageInSheet = 0;
  return XlsxView_PaintPage(&f->workbook, sheet, bitmap, 0);
}

// Bars of 0, 5 and 10 in one range: 0.1, 0.5 and 0.9 of the width.
TEST(XlsxView, DataBarLengthsFollowTheValues) {
  xlsx_test::LoadedFixture f("paint/paint_visuals.xlsx", 0);
  ASSERT_EQ(f.loadStatus, VK_SUCCESS);
  XlsxSheet* sheet = f.Sheet("Visuals");
  ASSERT_NE(sheet, nullptr);
  BITMAPHANDLE bitmap{};
  ASSERT_EQ(XlsxViewTest_PaintFirstPage(&f, sheet, &bitmap), VK_SUCCESS);
  const double width = sheet->geometry.ColumnWidth(1);
  std::vector<uint8_t> row(static_cast<size_t>(bitmap.BytesPerLine));
  // The bar runs from 0.1 to 0.9 of the column, linear between the extremes 0 and 10: the value 5
  // gives 0.1 + 0.8 * 5 / 10 = 0.5.
  const double expected[3] = {0.1, 0.5, 0.9};
  for (int r = 1; r <= 3; ++r) {
    // Samples one pixel line three pixels below the row's top edge, which keeps clear of the edge
    // itself.
    const int32_t y = static_cast<int32_t>(sheet->geometry.RowY(r) + 3);
    ASSERT_GT(V_GetBitmapRow(&bitmap, row.data(), y, static_cast<uint32_t>(bitmap.BytesPerLine)), 0);
    int bar = 0;
    // Counts the pixels of the bar's colour across the first column, so the count divided by the
    // width is the bar's share of it.
    for (int32_t x = 0; x < static_cast<int32_t>(width); ++x) {
      const uint8_t* p = row.data() + 3 * x;  // B, G, R of 0x638EC6
      // Each channel may differ by up to 23, so slightly different shades still count as the bar
      // while the white background does not.
      bar += std::abs(p[0] - 0xC6) < 24 && std::abs(p[1] - 0x8E) < 24 && std::abs(p[2] - 0x63) < 24;
    }
    EXPECT_NEAR(bar / width, expected[r - 1], 0.03) << r;
  }
  V_FreeBitmap(&bitmap);
}

// The inline formats of x14 rules are painted: each cell's upper part has
// the fill LibreOffice paints there (cf_x14_dxf.tsv), or stays white.
TEST(XlsxView, InlineFormatsOfX14RulesArePainted) {
  xlsx_test::LoadedFixture f("cf_x14_dxf.xlsx", 0);
  ASSERT_EQ(f.loadStatus, VK_SUCCESS);
  XlsxSheet* sheet = f.Sheet("Grid");
  ASSERT_NE(sheet, nullptr);
  BITMAPHANDLE bitmap{};
  ASSERT_EQ(XlsxViewTest_PaintFirstPage(&f, sheet, &bitmap), VK_SUCCESS);
  std::vector<uint8_t> row(static_cast<size_t>(bitmap.BytesPerLine));
  int compared = 0;
  for (const std::string& line : xlsx_test::FixtureTsvLines("cf_x14_dxf.tsv")) {
    const size_t tab = line.find('\t');
    ASSERT_NE(tab, std::string::npos);
    const std::string ref = line.substr(0, tab), painted = line.substr(tab + 1);
    // Takes a single column letter, so the table has to stay within columns A to Z: "B12" gives
    // column 2 and row 12.
    const int32_t column = ref[0] - 'A' + 1, r = std::stoi(ref.substr(1));
    // The middle of the cell across, and near its top below, as the expectation covers the upper
    // part of the cell.
    const int32_t x = static_cast<int32_t>(sheet->geometry.ColumnX(column) + sheet->geometry.ColumnWidth(column) / 2);
    const int32_t y = static_cast<int32_t>(sheet->geometry.RowY(r) + 3);
    ASSERT_GT(V_GetBitmapRow(&bitmap, row.data(), y, static_cast<uint32_t>(bitmap.BytesPerLine)), 0);
    const uint8_t* p = row.data() + 3 * x;  // B, G, R
    char hex[8];
    // The bitmap stores blue first, so the bytes are printed in reverse to match the table's red,
    // green, blue order. Six digits and the terminator fit in the buffer.
    std::snprintf(hex, sizeof(hex), "%02X%02X%02X", p[2], p[1], p[0]);
    EXPECT_EQ(std::string(hex), painted == "-" ? "FFFFFF" : painted) << ref;
    ++compared;
  }
  // A missing or shortened table would otherwise pass with few or no cells compared.
  EXPECT_EQ(compared, 50);
  V_FreeBitmap(&bitmap);
}

// Embedded objects: an anchor without area is skipped (the page is no
// error), one with area gets its picture.
TEST(XlsxView, EmbeddedObjectsWithoutAreaAreSkipped) {
  xlsx_test::LoadedFixture f("paint/paint_grid.xlsx", 0);
  ASSERT_EQ(f.loadStatus, VK_SUCCESS);
  XlsxSheet* sheet = f.Sheet("Grid");
  ASSERT_NE(sheet, nullptr);
  ASSERT_NE(sheet->backgroundPictureId, nullptr);
  FilterLoadRecord record{};
  // The pictures are decoded through this callback, so it must be set before the page is painted.
  record.LoadFromMemory = V_LoadBitmapMemoryA;
  f.workbook.loadRecord = &record;
  // The background's picture stands in for an object's preview, once.
  XlsxOleAnchor anchor{};
  // Copies one byte less than the array holds; the anchor was zeroed, so the id stays terminated
  // even when it is cut.
  std::strncpy(anchor.relationshipId, sheet->backgroundPictureId, sizeof anchor.relationshipId - 1);
  anchor.fromColumn = anchor.toColumn = 2;
  anchor.fromRow = anchor.toRow = 3;
  sheet->cells->oleObjects.push_back(anchor);  // no width, no height
  // The same anchor is used again with new corners, so both objects name the same picture and
  // differ only in their area.
  anchor.fromColumn = 4;
  anchor.toColumn = 6;
  anchor.fromRow = 10;
  anchor.toRow = 14;
  sheet->cells->oleObjects.push_back(anchor);
  char* background = sheet->backgroundPictureId;
  // With the background detached, a grey pixel can only come from the object's picture and not
  // from tiles behind it.
  sheet->backgroundPictureId = nullptr;
  BITMAPHANDLE bitmap{};
  const XlsxPageRect& page = sheet->pages[0];
  ASSERT_EQ(V_CreateBitmap(&bitmap, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, page.width, page.height, 24, 1, nullptr,
                           1, nullptr, 0),
            VK_SUCCESS);
  const int status = XlsxView_PaintPage(&f.workbook, sheet, &bitmap, 0);
  sheet->backgroundPictureId = background;
  // The record is declared after the fixture and so is destroyed before it; the workbook must not
  // keep a pointer to it when the fixture closes it.
  f.workbook.loadRecord = nullptr;
  EXPECT_EQ(status, VK_SUCCESS);
  // Inside the object with area: the tile's grey; outside: white.
  std::vector<uint8_t> row(static_cast<size_t>(bitmap.BytesPerLine));
  // Row 12 lies between the object's rows 10 and 14, so this pixel line crosses its picture.
  const int32_t y = static_cast<int32_t>(sheet->geometry.RowY(12));
  ASSERT_GT(V_GetBitmapRow(&bitmap, row.data(), y, static_cast<uint32_t>(bitmap.BytesPerLine)), 0);
  int grey = 0;
  // Two pixels are left out at each side, so rounding at the object's edges does not matter.
  for (int32_t x = static_cast<int32_t>(sheet->geometry.ColumnX(4)) + 2; x < sheet->geometry.ColumnX(6) - 2; ++x)
    grey += row[3 * x] < 255;
  EXPECT_GT(grey, 20);
  // The third pixel lies left of both anchors. White there shows that the background was not
  // painted.
  EXPECT_EQ(row[3 * 2], 255);
  V_FreeBitmap(&bitmap);
}

// Page mode 2: a page below the first gets the background tiles of its own
// part of the sheet.
TEST(XlsxView, LaterPagesOfPageModeTwoGetTheirBackground) {
  // 4 x 3 inches make pages of 384 x 288 pixels, small enough for the sheet to need several. No
  // margins are given, so they are 0.
  xlsx_test::LoadedFixture f("paint/paint_background_pages.xlsx", 2, 4, 3);
  ASSERT_EQ(f.loadStatus, VK_SUCCESS);
  XlsxSheet* sheet = f.Sheet("Pages");
  ASSERT_NE(sheet, nullptr);
  ASSERT_GE(sheet->pageCount, 2);
  FilterLoadRecord record{};
  record.LoadFromMemory = V_LoadBitmapMemoryA;
  f.workbook.loadRecord = &record;
  // Looks for the first page that starts below the top of the sheet; -1 means that there is none,
  // which the check after the loop reports.
  int32_t lower = -1;
  for (int32_t i = 0; i < sheet->pageCount; ++i)
    if (sheet->pages[i].y > 0) {
      lower = i;
      break;
    }
  ASSERT_GE(lower, 0);
  // Chooses the lower page for the painter, whose bitmap is then made in that page's own size.
  f.workbook.pageInSheet = lower;
  const XlsxPageRect& page = sheet->pages[lower];
  BITMAPHANDLE bitmap{};
  ASSERT_EQ(V_CreateBitmap(&bitmap, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, page.width, page.height, 24, 1, nullptr,
                           1, nullptr, 0),
            VK_SUCCESS);
  EXPECT_EQ(XlsxView_PaintPage(&f.workbook, sheet, &bitmap, 0), VK_SUCCESS);
  f.workbook.loadRecord = nullptr;
  // The 2 x 2 tile has one pixel of 250 grey: a quarter of the page.
  std::vector<uint8_t> row(static_cast<size_t>(bitmap.BytesPerLine));
  int64_t tinted = 0, all = 0;
  // Every third pixel line is enough. The odd step falls on both lines of the 2-pixel tile in
  // turn, where a step of 2 would see only one of them.
  for (int32_t y = 0; y < page.height; y += 3) {
    ASSERT_GT(V_GetBitmapRow(&bitmap, row.data(), y, static_cast<uint32_t>(bitmap.BytesPerLine)), 0);
    for (int32_t x = 0; x < page.width; ++x, ++all) tinted += row[3 * x] == 250;
  }
  // A full background tints about a quarter of the pixels. The limit is half of that, which leaves
  // room for cell content that covers some of the tiles.
  EXPECT_GT(tinted, all / 8);
  V_FreeBitmap(&bitmap);
}

}  // namespace xlsx_view_test
