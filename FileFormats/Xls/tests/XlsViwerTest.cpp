// The XLS cell painters over sheet models built here: visibility, border
// batching, fills, text placement and spill, the two walks of the cell pass,
// table stripes and pivot separators, and hostile models.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "WorkbookTableStyles.h"
#include "XlsViwerModel.h"
#include "DrawObjects.h"
#include "vkfil.h"
#include "vkstatus.h"

namespace {

int CountPrefix(const RecordingEngine& e, const std::string& prefix) { return static_cast<int>(e.With(prefix).size()); }

// The x and y of the first drawn text "text '<t>' at x,y".
bool TextAt(const RecordingEngine& e, const std::string& text, double* x, double* y) {
  for (const std::string& c : e.With("text '" + text + "' at ")) {
    return std::sscanf(c.c_str() + 10 + text.size(), "%lf,%lf", x, y) == 2;
  }
  return false;
}

struct VisibilityCase {
  double x1, y1, x2, y2;
  int visible;
};

TEST(XlsViwer, VisibilityAtTheRegionsBorder) {
  XlsWorkbook wb;
  wb.viewRegion[0] = 100;
  wb.viewRegion[1] = 100;
  wb.viewRegion[2] = 300;
  wb.viewRegion[3] = 300;
  const VisibilityCase cases[] = {
      {50, 150, 100, 160, 1},     // right edge on the region's left edge (third rule)
      {50, 150, 99.5, 160, 0},    // half a unit left of it
      {0, 0, 400, 400, 1},        // covers the region, every corner outside
      {100, 100, 100, 100, 1},    // no area, corner on the border
      {301, 150, 320, 160, 0},    // right of the region
      {150, 301, 160, 320, 0},    // below
      {299, 299, 400, 400, 1},    // overlaps a corner
  };
  for (const VisibilityCase& c : cases)
    EXPECT_EQ(XlsView_IsVisible(&wb, {c.x1, c.y1}, {c.x2, c.y2}), c.visible) << c.x1 << "," << c.y1;
  wb.fitMode = 1;
  EXPECT_EQ(XlsView_Culled(&wb, 301, 150, 320, 160), 0) << "fit mode sees everything";
  wb.paintMode = 2;
  EXPECT_EQ(XlsView_Culled(&wb, 301, 150, 320, 160), 1) << "paint mode 2 culls always";
}

TEST(XlsViwer, BoundedCopyAndLineListsAreSafe) {
  char out[8] = "xxxxxxx";
  XlsCopyBounded(out, 1, "abc", 3);
  EXPECT_EQ(out[0], 0);
  XlsCopyBounded(out, sizeof out, "abcdefghij", 20);
  EXPECT_STREQ(out, "abcdefg");
  XlsCopyBounded(out, sizeof out, "abc", 2);
  EXPECT_STREQ(out, "ab");
  XlsLinesHolder lines;
  DrawFontDesc font{};
  font.logHeight = -12;
  ASSERT_EQ(XlsTextLines_AddLine(&lines, &font, 0xFF000000u, 4), VK_SUCCESS);
  ASSERT_EQ(lines.count, 1);
  EXPECT_EQ(lines.lines[0].height, 12);
  ASSERT_EQ(XlsTextRun_Append(&lines.lines[0].runs[0], "hello world", 11), VK_SUCCESS);
  EXPECT_STREQ(lines.lines[0].runs[0].text, "hello world");
  XlsTextLines_Free(&lines);
  XlsTextLines_Free(&lines);
  EXPECT_EQ(lines.lines, nullptr);
}

TEST(XlsViwer, FontLookupSkipsIndexFourAndFallsBackToFontZero) {
  XlsViwerModel m;
  m.fonts.resize(6);
  for (size_t i = 0; i < m.fonts.size(); ++i) m.fonts[i].colour = 0xFF000000u + static_cast<uint32_t>(i);
  m.Publish();
  const struct {
    int32_t index;
    uint32_t colour;
  } cases[] = {{0, 0xFF000000u}, {3, 0xFF000003u}, {4, 0xFF000000u}, {5, 0xFF000004u}, {99, 0xFF000000u}, {-3, 0xFF000000u}};
  for (const auto& c : cases) {
    XlsViewFont f;
    XlsFont_Lookup(&f, &m.workbook, c.index);
    EXPECT_EQ(f.colour, c.colour) << c.index;
  }
  XlsViewFont d;
  XlsFont_Lookup(&d, nullptr, 2);
  EXPECT_EQ(d.desc.logHeight, -15);
  EXPECT_STREQ(d.desc.faceName, "Calibri");
}

// Four equal borders: one closed polyline of five points; direct mode draws
// four lines; diagonals come with the diagonal style.
TEST(XlsViwer, BatchedBordersJoinIntoOnePolyline) {
  struct Case {
    int batched, diagonals;
    int polylines, points;
  } const cases[] = {{1, 0, 1, 5}, {0, 0, 4, 2}, {1, 1, 3, 5}};
  for (const Case& c : cases) {
    XlsViwerModel m;
    XlsXf& xf = m.Xf(1);
    for (int side = 0; side < 4; ++side) xf.edges[side] = {0, 2, 0xFF0000FFu};
    if (c.diagonals) {
      xf.edges[4] = {1, 2, 0xFF00FF00u};
      xf.diagonalDown = xf.diagonalUp = 1;
    }
    m.Add(1, 1, "x", 1);
    m.Publish();
    ASSERT_TRUE(m.MakeEngine());
    m.workbook.batchedBorders = c.batched;
    ASSERT_EQ(XlsView_DrawCellBorders(&m.workbook, m.engine, &m.cells[0]), VK_SUCCESS);
    const auto polylines = m.engine->With("polyline ");
    int lines = c.batched ? static_cast<int>(polylines.size()) : 0;
    if (!c.batched)
      for (const std::string& p : polylines) lines += p.compare(0, 11, "polyline 2 ") == 0;
    const int direct = c.batched ? 0 : CountPrefix(*m.engine, "line ");
    EXPECT_EQ(lines + direct, c.polylines) << c.batched << c.diagonals;
    if (c.batched) {
      ASSERT_FALSE(polylines.empty());
      EXPECT_EQ(polylines[0], "polyline 5 64,20 128,20 128,40 64,40 64,20");
      if (c.diagonals) {
        EXPECT_EQ(polylines.back(), "polyline 2 64,40 128,20") << "the up diagonal alone";
      }
    }
    EXPECT_EQ(m.engine->made, m.engine->disposed);
  }
}

// A back colour without fill shows only in workbooks of build year 1997.
TEST(XlsViwer, BackColourWithoutFillFollowsTheBuildYear) {
  for (int year : {1997, 2000, 0}) {
    XlsViwerModel m;
    XlsXf& xf = m.Xf(1);
    xf.fillKind = 1;
    xf.patternBackground = 0xFF00FFFFu;
    m.Add(0, 0, nullptr, 1);
    m.workbook.bofYear = static_cast<uint16_t>(year);
    m.Publish();
    ASSERT_TRUE(m.MakeEngine());
    ASSERT_EQ(XlsView_FillCell(&m.workbook, m.engine, &m.cells[0], nullptr), VK_SUCCESS);
    EXPECT_EQ(CountPrefix(*m.engine, "rect "), year == 1997 ? 1 : 0) << year;
  }
}

// The right neighbour of a cell with a right border starts one unit in; a
// merged range without fill hides the gridlines inside and keeps its outline.
TEST(XlsViwer, FillsKeepNeighbourBordersAndMergedOutlines) {
  XlsViwerModel m;
  XlsXf& bordered = m.Xf(1);
  bordered.fillKind = 0;
  bordered.patternColour = 0xFF00FF00u;
  bordered.edges[1] = {0, 2, 0xFF000000u};
  XlsXf& plain = m.Xf(2);
  plain.fillKind = 0;
  plain.patternColour = 0xFFFF0000u;
  m.Add(0, 0, "a", 1);
  m.Add(0, 1, "b", 2);
  m.Add(2, 2, nullptr, 0);
  m.merged.push_back({2, 3, 2, 3, 1, -1});
  m.Merge(2, 0);
  m.workbook.gridLines = 1;
  m.Publish();
  ASSERT_TRUE(m.MakeEngine());
  ASSERT_EQ(XlsView_FillCell(&m.workbook, m.engine, &m.cells[1], &m.cells[0]), VK_SUCCESS);
  ASSERT_EQ(XlsView_FillCell(&m.workbook, m.engine, &m.cells[2], nullptr), VK_SUCCESS);
  const auto rects = m.engine->With("rect ");
  ASSERT_EQ(rects.size(), 2u);
  EXPECT_EQ(rects[0], "rect 65,0 64x20 pen brush");
  EXPECT_EQ(rects[1], "rect 128,40 64x20 pen brush");
  EXPECT_EQ(m.engine->With("pen ffc0c0c0").size(), 1u) << "the outline in the grid colour";
  EXPECT_EQ(m.Pixel(100, 10), 0xFF0000u) << "the right cell's fill (0xAABBGGRR blue)";
}

struct PlaceCase {
  const char* name;
  uint8_t horizontal;
  double number;
  uint8_t charSet;
  uint8_t indent;
  const char* text;
  int expect;  // 1 left, 2 centre, 3 right
};

// Horizontal place: general numbers right, texts left, Hebrew and Arabic
// right, "#REF!" centred; an indent of 2 moves right-aligned text 6 spaces.
TEST(XlsViwer, HorizontalPlaceOfALine) {
  const PlaceCase cases[] = {
      {"number", 0, 42, 0, 0, "42", 3},       {"text", 0, NAN, 0, 0, "abc", 1},
      {"hebrew", 0, NAN, 177, 0, "abc", 3},   {"arabic", 0, NAN, 178, 0, "abc", 3},
      {"ref", 0, NAN, 0, 0, "#REF!", 2},      {"centre", 2, NAN, 0, 0, "abc", 2},
      {"right indent", 3, NAN, 0, 2, "abc", 3}, {"left indent", 1, NAN, 0, 1, "abc", 1},
  };
  for (const PlaceCase& c : cases) {
    XlsViwerModel m;
    m.fonts[0].charSet = c.charSet;
    XlsXf& xf = m.Xf(1);
    xf.horizontal = c.horizontal;
    xf.indent = c.indent;
    xf.wrap = 1;  // no spill: the line stays in the cell
    m.Add(1, 2, c.text, 1, c.number);
    m.Publish();
    ASSERT_TRUE(m.MakeEngine());
    XlsLinesHolder lines;
    ASSERT_EQ(XlsView_LayoutCellText(&m.workbook, m.engine, &m.cells[0], &lines), VK_SUCCESS);
    ASSERT_EQ(XlsView_DrawCellTextLine(&m.workbook, m.engine, &lines, 0, 1, 1), VK_SUCCESS);
    XlsViewFont font;
    XlsFont_Lookup(&font, &m.workbook, 0);
    DrawTextSize zeros{}, spaced{};
    DrawObjs_MeasureText(m.engine, "00", 2, &font.desc, &zeros);
    DrawObjs_MeasureText(m.engine, "0 0", 3, &font.desc, &spaced);
    const double x0 = 128 + 0.125 * zeros.width, a = 64 - 0.25 * zeros.width, w = lines.lines[0].width;
    const double indent = (spaced.width - zeros.width) * 3 * c.indent;
    const double expect = c.expect == 1 ? x0 + indent : c.expect == 2 ? x0 - (w - a) * 0.5 : x0 + a - w - indent;
    double x = 0, y = 0;
    ASSERT_TRUE(TextAt(*m.engine, c.text, &x, &y)) << c.name;
    EXPECT_NEAR(x, expect, 0.01) << c.name;
    XlsTextLines_Free(&lines);
  }
}

// A colour tag of the section a number takes colours its text with the
// workbook's palette ([Red] position 10, [ColorN] position 7 + N); a
// section without one keeps the font's colour.
TEST(XlsViwer, NumberFormatColourTagsColourTheText) {
  struct ColourCase {
    const char* code;
    double value;
    uint32_t colour;
  };
  const uint32_t red = 0xFF0000FFu, tenth = 0xFF008000u, font = 0xFF112233u;
  const ColourCase cases[] = {
      {"0.00;[Red]-0.00", -1, red}, {"0.00;[Red]-0.00", 1, font}, {"[Color10]0", 7, tenth}, {"[Red]0;0;[Color10]0", 0, tenth}};
  for (const ColourCase& c : cases) {
    XlsViwerModel m;
    m.fonts[0].colour = font;
    m.globals.palette[10] = red;
    m.globals.palette[17] = tenth;
    std::vector<int32_t> code(c.code, c.code + std::strlen(c.code));
    code.push_back(0);
    m.globals.formats[200] = code.data();
    m.Xf(1).format = 200;
    m.Add(1, 2, "text", 1, c.value);
    m.Publish();
    ASSERT_TRUE(m.MakeEngine());
    XlsLinesHolder lines;
    ASSERT_EQ(XlsView_LayoutCellText(&m.workbook, m.engine, &m.cells[0], &lines), VK_SUCCESS);
    ASSERT_GE(lines.count, 1);
    ASSERT_GE(lines.lines[0].count, 1);
    EXPECT_EQ(lines.lines[0].runs[0].colour, c.colour) << c.code << " " << c.value;
    XlsTextLines_Free(&lines);
    m.globals.formats.clear();
  }
}

// Three lines of 10-pixel fonts in a bottom-aligned cell of height 50: the
// first line's top is y + 50 - 39.
TEST(XlsViwer, ThreeLineBottomAlignedCell) {
  XlsViwerModel m(12, 8, 64, 50);
  m.fonts[0].height = 10;
  m.fonts[0].cellHeight = -10;
  XlsXf& xf = m.Xf(1);
  xf.vertical = 2;
  xf.wrap = 1;
  m.Add(2, 1, "one\ntwo\nsix", 1);
  m.Publish();
  ASSERT_TRUE(m.MakeEngine());
  XlsLinesHolder lines;
  ASSERT_EQ(XlsView_LayoutCellText(&m.workbook, m.engine, &m.cells[0], &lines), VK_SUCCESS);
  ASSERT_EQ(lines.count, 3);
  for (int l = 1; l <= 3; ++l) ASSERT_EQ(XlsView_DrawCellTextLine(&m.workbook, m.engine, &lines, 0, l, 1), VK_SUCCESS);
  const char* words[3] = {"one", "two", "six"};
  for (int l = 0; l < 3; ++l) {
    double x = 0, y = 0;
    ASSERT_TRUE(TextAt(*m.engine, words[l], &x, &y)) << words[l];
    EXPECT_NEAR(y, 100 + 50 - 39 + 13 * l, 1e-9) << words[l];
  }
  XlsTextLines_Free(&lines);
}

// A centred text wider than its cell spills both ways over empty columns:
// the gridlines it crosses are covered and the clip is 0 to the sheet width,
// or the nearest value cells.
TEST(XlsViwer, SpillOnBothSidesAndClipAtValueCells) {
  for (bool neighbours : {false, true}) {
    XlsViwerModel m;
    XlsXf& xf = m.Xf(1);
    xf.horizontal = 2;
    if (neighbours) {
      m.Add(1, 0, "L");
    }
    m.Add(1, 3, "a centred text that is much wider than one column", 1);
    if (neighbours) m.Add(1, 7, "R");
    m.Publish();
    ASSERT_TRUE(m.MakeEngine());
    const int32_t index = neighbours ? 1 : 0;
    XlsLinesHolder lines;
    ASSERT_EQ(XlsView_LayoutCellText(&m.workbook, m.engine, &m.cells[index], &lines), VK_SUCCESS);
    const double w = lines.lines[0].width;
    ASSERT_GT(w, 64 * 3) << "wide enough to cross two boundaries each side";
    ASSERT_EQ(XlsView_DrawCellTextLine(&m.workbook, m.engine, &lines, index, 1, 0), VK_SUCCESS);
    // Background lines at the column edges the text crosses (3 wide, white).
    const auto lineCalls = m.engine->With("line ");
    EXPECT_GE(lineCalls.size(), 4u);
    for (const std::string& l : lineCalls) {
      double x = 0;
      ASSERT_EQ(std::sscanf(l.c_str(), "line %lf", &x), 1);
      EXPECT_EQ(static_cast<int>(x) % 64, 0) << l;
      EXPECT_GE(x, neighbours ? 128 : 64) << l;
      EXPECT_LE(x, neighbours ? 384 : 448) << l;
    }
    // Without neighbours the text stays unclipped; else it stops at them.
    const auto clips = m.engine->With("clip ");
    ASSERT_EQ(clips.size(), neighbours ? 1u : 0u);
    if (neighbours) {
      EXPECT_EQ(clips[0], "clip 64,20 384x20");
    }
    XlsTextLines_Free(&lines);
  }
}

// A long left-aligned text with a value in the next column neither spills
// nor paints over the gridline; it is clipped at the value's left edge.
TEST(XlsViwer, NoSpillIntoAValueCell) {
  XlsViwerModel m;
  m.Add(0, 1, "a left-aligned text wider than its column");
  m.Add(0, 2, "v");
  m.Publish();
  ASSERT_TRUE(m.MakeEngine());
  XlsLinesHolder lines;
  ASSERT_EQ(XlsView_LayoutCellText(&m.workbook, m.engine, &m.cells[0], &lines), VK_SUCCESS);
  ASSERT_EQ(XlsView_DrawCellTextLine(&m.workbook, m.engine, &lines, 0, 1, 0), VK_SUCCESS);
  EXPECT_EQ(CountPrefix(*m.engine, "line "), 0);
  const auto clips = m.engine->With("clip ");
  ASSERT_EQ(clips.size(), 1u);
  EXPECT_EQ(clips[0], "clip 0,0 128x20");
  XlsTextLines_Free(&lines);
}

// A filled blank neighbour with side borders under a spilling text keeps its
// fill and gets its edges repainted in its fill colour (pixels at the
// boundaries); gridlines of empty columns are covered in white.
TEST(XlsViwer, SpillRepaintsFilledNeighbourEdgesAndCoversGridlines) {
  XlsViwerModel m;
  XlsXf& filled = m.Xf(1);
  filled.fillKind = 0;
  filled.patternColour = 0xFF00FFFFu;  // yellow
  filled.edges[0] = {0, 2, 0xFF000000u};
  m.Add(0, 0, "a long text that runs over several columns to the right", 0);
  m.Add(0, 1, nullptr, 1);
  m.Publish();
  ASSERT_TRUE(m.MakeEngine());
  // Gridlines as the page painter draws them, then the cell pass.
  vkdrw::Pen* pen = nullptr;
  DrawObjs_MakePen(m.engine, 0xFF808080u, 0, &pen, nullptr, 1);
  for (int c = 1; c < 8; ++c) DrawObjs_Line(m.engine, pen, c * 64 + 0.5, 0, c * 64 + 0.5, 240);
  DrawObjs_DisposeObject(m.engine, pen);
  ASSERT_EQ(XlsView_PaintCells(&m.workbook, m.engine), VK_SUCCESS);
  EXPECT_EQ(m.Pixel(64, 3), 0x00FFFFu) << "left edge of the filled cell in its fill colour";
  EXPECT_EQ(m.Pixel(128, 3), 0x00FFFFu) << "right edge of the filled cell in its fill colour";
  EXPECT_EQ(m.Pixel(100, 3), 0x00FFFFu) << "the fill stays";
  for (int x : {192, 256}) EXPECT_EQ(m.Pixel(x, 1), 0xFFFFFFu) << "a crossed gridline covered at " << x;
  EXPECT_EQ(m.Pixel(192, 30), 0x808080u) << "the gridline of the next row stays";
}

// Pass 1: a formatted row gets its format in the empty columns before and
// between its cells (hidden columns skipped); a merged range is painted once.
TEST(XlsViwer, FormattedRowGapsAndMergedRangesOnce) {
  XlsViwerModel m;
  XlsXf& row = m.Xf(1);
  row.fillKind = 0;
  row.patternColour = 0xFF0000FFu;
  m.rows[1].formatted = 1;
  m.rows[1].xfIndex = 1;
  m.columns[3].hidden = 1;
  m.Add(1, 0, "a");
  m.Add(1, 5, "b");
  m.rows[4].formatted = 1;
  m.rows[4].xfIndex = 1;
  m.Add(4, 3 - 0, "c");  // hidden column 3: gaps 0 to 2
  m.Add(6, 1, nullptr, 1);
  m.Add(6, 2, nullptr, 1);
  m.merged.push_back({6, 6, 1, 2, 1, 1});
  m.Merge(3, 0);
  m.Merge(4, 0);
  m.cells[3].placement |= kXlsCellSpans;  // the range's two columns wide
  m.Publish();
  ASSERT_TRUE(m.MakeEngine());
  ASSERT_EQ(XlsView_PaintCells(&m.workbook, m.engine), VK_SUCCESS);
  const auto rects = m.engine->With("rect ");
  std::vector<std::string> expect = {"rect 64,20 64x20 pen brush",  "rect 128,20 64x20 pen brush",
                                     "rect 256,20 64x20 pen brush", "rect 0,80 64x20 pen brush",
                                     "rect 64,80 64x20 pen brush",  "rect 128,80 64x20 pen brush",
                                     "rect 64,120 128x20 pen brush"};
  EXPECT_EQ(rects, expect);
}

// An unwrapped text with a line break shows its first line; a wrapped cell
// breaks a word wider than the cell between characters and moves a word
// that would overflow its line whole.
TEST(XlsViwer, LineBreaksAndWordWrap) {
  XlsViwerModel m;
  XlsXf& wrap = m.Xf(1);
  wrap.wrap = 1;
  m.Add(0, 0, "first\nsecond");
  m.Add(2, 0, "abcdefghijklmnopqrstuvwxyz", 1);
  m.Add(4, 0, "aa bbbbbb", 1);
  m.Publish();
  ASSERT_TRUE(m.MakeEngine());
  ASSERT_EQ(XlsView_PaintCells(&m.workbook, m.engine), VK_SUCCESS);
  EXPECT_EQ(CountPrefix(*m.engine, "text 'first'"), 1);
  EXPECT_EQ(CountPrefix(*m.engine, "text 'second'"), 0);
  XlsLinesHolder lines;
  ASSERT_EQ(XlsView_LayoutCellText(&m.workbook, m.engine, &m.cells[1], &lines), VK_SUCCESS);
  EXPECT_GE(lines.count, 2);
  std::string joined;
  for (int i = 0; i < lines.count; ++i) {
    joined += lines.lines[i].runs[0].text;
    EXPECT_LE(lines.lines[i].width, 64) << i;
  }
  EXPECT_EQ(joined, "abcdefghijklmnopqrstuvwxyz");
  XlsTextLines_Free(&lines);
  ASSERT_EQ(XlsView_LayoutCellText(&m.workbook, m.engine, &m.cells[2], &lines), VK_SUCCESS);
  ASSERT_EQ(lines.count, 2);
  EXPECT_STREQ(lines.lines[0].runs[0].text, "aa ");
  EXPECT_STREQ(lines.lines[1].runs[0].text, "bbbbbb");
  XlsTextLines_Free(&lines);
}

// The lines of a wrapped cell as measuring every prefix finds them: a
// line ends before the word whose end first overflows it; a text without
// spaces is cut before the first character that overflows its piece.
std::vector<std::string> LinesByEveryPrefix(vkdrw::Engine* engine, const DrawFontDesc& font, const std::string& t,
                                            int32_t available) {
  auto width = [&](size_t from, size_t to) {
    DrawTextSize size{};
    DrawObjs_MeasureText(engine, t.c_str() + from, static_cast<int32_t>(to - from), &font, &size);
    return size.width;
  };
  auto next = [&](size_t at) {
    const uint8_t b = static_cast<uint8_t>(t[at]);
    return at + (b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1);
  };
  std::vector<std::string> lines;
  size_t start = 0;
  const bool words = t.find(' ') != std::string::npos;
  for (size_t at = 0, word = 0; at < t.size(); at = next(at)) {
    if (t[at] == ' ') {
      word = next(at);
    } else if (words && word > start && width(start, next(at)) > available) {
      lines.push_back(t.substr(start, word - start));
      start = word;
    } else if (!words && at > start && width(start, next(at)) > available) {
      lines.push_back(t.substr(start, at - start));
      start = at;
    }
  }
  lines.push_back(t.substr(start));
  return lines;
}

std::string Repeated(const std::string& unit, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += unit;
  return out;
}

// Breaks equal those of measuring every prefix, in narrow and wide columns,
// for text whose widths add up (Latin, CJK, zero-width controls) and for
// shaped scripts; a line of 32,000 characters takes a few dozen measures.
TEST(XlsViwer, WrappedLinesBreakWhereEveryPrefixWouldBreakThem) {
  struct BreakCase {
    const char* name;
    std::string text;
    double column;
  };
  const std::string sentence = "The quick brown fox jumps over the lazy dog, pack my box with five dozen jugs. ";
  const std::string arabic = "\xd8\xa7\xd9\x84\xd9\x84\xd8\xba\xd8\xa9 \xd8\xa7\xd9\x84\xd8\xb9\xd8\xb1\xd8\xa8\xd9\x8a"
                             "\xd8\xa9 \xd8\xac\xd9\x85\xd9\x8a\xd9\x84\xd8\xa9 ";
  const std::string hindi = "\xe0\xa4\xb9\xe0\xa4\xbf\xe0\xa4\xa8\xe0\xa5\x8d\xe0\xa4\xa6\xe0\xa5\x80 \xe0\xa4\xad"
                            "\xe0\xa4\xbe\xe0\xa4\xb7\xe0\xa4\xbe ";
  const std::string cjk = "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x81\xae\xe6\x96\x87\xe7\xab\xa0\xed\x95\x9c"
                          "\xea\xb5\xad\xef\xbc\xa1";
  const BreakCase cases[] = {
      {"words, narrow", Repeated(sentence, 4), 72},
      {"words, wide", Repeated(sentence, 60), 2000},
      {"cjk", Repeated(cjk, 40), 100},
      {"arabic words", Repeated(arabic, 30), 150},
      {"hindi words, wide", Repeated(hindi, 200), 1500},
      {"arabic letters", Repeated("\xd8\xb9\xd8\xb1\xd8\xa8\xd9\x8a", 200), 180},
      {"zero-width controls", Repeated(std::string(250, '\x0f') + "ab", 12), 40},
  };
  for (const BreakCase& c : cases) {
    XlsViwerModel m(4, 4, c.column);
    m.Xf(1).wrap = 1;
    m.Add(1, 1, c.text.c_str(), 1);
    m.Publish();
    ASSERT_TRUE(m.MakeEngine());
    XlsLinesHolder lines;
    ASSERT_EQ(XlsView_LayoutCellText(&m.workbook, m.engine, &m.cells[0], &lines), VK_SUCCESS) << c.name;
    std::vector<std::string> got;
    for (int32_t l = 0; l < lines.count; ++l) {
      std::string line;
      for (int32_t r = 0; r < lines.lines[l].count; ++r)
        line.append(lines.lines[l].runs[r].text ? lines.lines[l].runs[r].text : "", lines.lines[l].runs[r].length);
      got.push_back(line);
    }
    XlsViewFont font;
    XlsView_CellMetrics(&m.workbook, m.engine, &m.sheet, 0, &font, nullptr, nullptr);
    const std::vector<std::string> want =
        LinesByEveryPrefix(m.engine, font.desc, c.text, static_cast<int32_t>(c.column - 0.25 * lines.zeros));
    EXPECT_GT(want.size(), 1u) << c.name;
    EXPECT_EQ(got, want) << c.name;
  }
  // Thousands of zero-width characters between visible ones on each line.
  XlsViwerModel m(4, 4, 2000);
  m.Xf(1).wrap = 1;
  const std::string line = Repeated(std::string(1000, '\x0f') + "abc ", 32);
  m.Add(1, 1, line.c_str(), 1);
  m.Publish();
  ASSERT_TRUE(m.MakeEngine());
  XlsLinesHolder lines;
  ASSERT_EQ(XlsView_LayoutCellText(&m.workbook, m.engine, &m.cells[0], &lines), VK_SUCCESS);
  EXPECT_EQ(lines.count, 1);
  EXPECT_LT(CountPrefix(*m.engine, "measure '"), 100);
}

// Rich text: runs in their fonts; runs past the end of the text or claimed
// without a run array are harmless.
TEST(XlsViwer, RichTextRunsAndHostileRuns) {
  XlsViwerModel m;
  m.fonts.resize(3);
  m.fonts[1].weight = 700;
  m.fonts[1].colour = 0xFF0000FFu;
  m.fonts[2].colour = 0xFF00FF00u;
  m.AddShared(0, 0, "plain bold", {6, 1});
  m.AddShared(1, 0, "runs past", {4, 5, 900, 1, 60000, 2});
  m.AddShared(2, 0, "claimed", {});
  m.entries.back().runCount = 3;  // no run array behind it
  m.Publish();
  ASSERT_TRUE(m.MakeEngine());
  XlsLinesHolder lines;
  ASSERT_EQ(XlsView_LayoutCellText(&m.workbook, m.engine, &m.cells[0], &lines), VK_SUCCESS);
  ASSERT_EQ(lines.count, 1);
  ASSERT_EQ(lines.lines[0].count, 2);
  EXPECT_STREQ(lines.lines[0].runs[0].text, "plain ");
  EXPECT_STREQ(lines.lines[0].runs[1].text, "bold");
  EXPECT_EQ(lines.lines[0].runs[1].font.weight, 700);
  EXPECT_EQ(lines.lines[0].runs[1].colour, 0xFF0000FFu);
  XlsTextLines_Free(&lines);
  for (int32_t i = 1; i < 3; ++i) {
    ASSERT_EQ(XlsView_LayoutCellText(&m.workbook, m.engine, &m.cells[i], &lines), VK_SUCCESS);
    std::string joined;
    for (int r = 0; r < lines.lines[0].count; ++r) joined += lines.lines[0].runs[r].text ? lines.lines[0].runs[r].text : "";
    EXPECT_EQ(joined, i == 1 ? "runs past" : "claimed");
    XlsTextLines_Free(&lines);
  }
  ASSERT_EQ(XlsView_PaintCells(&m.workbook, m.engine), VK_SUCCESS);
}

// The marks the text painter reads of a neighbour come from its XF: the
// fill kind and colour, and a left border, or a right border of the XF of
// its merged range's last column; without XFs, no fill on the sheet's
// background colour.
TEST(XlsViwer, CellMarksComeFromTheXf) {
  XlsViwerModel m;
  m.sheet.backgroundColour = 0x00ABCDEF;
  XlsXf& solid = m.Xf(1);
  solid.fillKind = 0;
  solid.patternColour = 0xFF112233u;
  XlsXf& left = m.Xf(2);
  left.fillKind = 2;
  left.patternColour = 0xFF445566u;
  left.edges[0] = {0, 2, 0xFF000000u};
  XlsXf& right = m.Xf(3);
  right.edges[1] = {1, 2, 0xFF000000u};
  m.Add(0, 0, "solid", 1);
  m.Add(0, 1, "left", 2);
  m.Add(1, 0, "merged", 1);
  m.Add(1, 1, nullptr, 1);
  m.merged.push_back({1, 1, 0, 1, 1, 3});  // its last column's XF: a right border
  m.Merge(2, 0);
  m.Merge(3, 0);
  m.Add(2, 0, "no such range", 1);
  m.MergeLast(7);
  m.Publish();
  const struct {
    size_t cell;
    XlsCellMarks want;
  } cases[] = {
      {0, {0, 0, int32_t(0xFF112233u)}},
      {1, {2, 1, int32_t(0xFF445566u)}},
      {2, {0, 1, int32_t(0xFF112233u)}},
      {3, {0, 1, int32_t(0xFF112233u)}},
      {4, {0, 0, int32_t(0xFF112233u)}},
  };
  for (const auto& k : cases) {
    const XlsCellMarks got = XlsView_CellMarks(&m.workbook, &m.sheet, m.cells[k.cell]);
    EXPECT_EQ(got.drawMark, k.want.drawMark) << k.cell;
    EXPECT_EQ(got.overflowMark, k.want.overflowMark) << k.cell;
    EXPECT_EQ(got.backgroundColour, k.want.backgroundColour) << k.cell;
  }
  m.globals.xfs = nullptr;
  m.globals.xfCount = 0;
  const XlsCellMarks bare = XlsView_CellMarks(&m.workbook, &m.sheet, m.cells[0]);
  EXPECT_EQ(bare.drawMark, 1);
  EXPECT_EQ(bare.overflowMark, 0);
  EXPECT_EQ(bare.backgroundColour, 0x00ABCDEF);
  EXPECT_EQ(XlsView_CellMarks(nullptr, nullptr, m.cells[0]).backgroundColour, -1);
}

// A zero-width cell is skipped in pass 2 and is not the previous cell.
TEST(XlsViwer, ZeroWidthCellIsSkipped) {
  XlsViwerModel m;
  XlsXf& bordered = m.Xf(1);
  bordered.edges[1] = {0, 2, 0xFF000000u};
  bordered.fillKind = 0;
  bordered.patternColour = 0xFF00FF00u;
  m.Add(0, 0, "a", 1);
  m.Add(0, 1, "zero", 1);
  m.Add(0, 2, "c", 1);
  m.columns[1].width = 0;
  m.columns[2].x = 64;
  m.Publish();
  ASSERT_TRUE(m.MakeEngine());
  ASSERT_EQ(XlsView_PaintCells(&m.workbook, m.engine), VK_SUCCESS);
  EXPECT_EQ(CountPrefix(*m.engine, "text 'zero'"), 0);
  const auto rects = m.engine->With("rect ");
  ASSERT_EQ(rects.size(), 2u);
  EXPECT_EQ(rects[1], "rect 64,0 64x20 pen brush") << "column 2 is not column 0's right neighbour";
}

// The status callback stops the pass with its value.
TEST(XlsViwer, StatusCallbackStopsThePass) {
  XlsViwerModel m;
  m.Add(0, 0, "a");
  m.Publish();
  ASSERT_TRUE(m.MakeEngine());
  StatusCallbackRecord record{};
  record.Callback = [](int, void*) -> int { return -77; };
  m.workbook.status = &record;
  EXPECT_EQ(XlsView_PaintCells(&m.workbook, m.engine), -77);
  EXPECT_EQ(XlsView_PaintCells(nullptr, m.engine), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(XlsView_PaintCells(&m.workbook, nullptr), VK_ERR_INVALID_PARAMETER);
}

int32_t* WideName(const char* name) {
  static int32_t buffers[4][40];
  static int next = 0;
  int32_t* out = buffers[next++ % 4];
  size_t i = 0;
  for (; name[i] && i < 39; ++i) out[i] = static_cast<uint8_t>(name[i]);
  out[i] = 0;
  return out;
}

// Stripes of size 1 and step 1 fill every other row after the header; a
// size and step of 0 count as 1 and end; the header off shows no header fill.
TEST(XlsViwer, TableStripeBands) {
  struct Case {
    int32_t size, step, header;
    std::vector<int> rows;  // rows filled by stripes
  } const cases[] = {{1, 1, 1, {2, 4, 6}}, {0, 0, 1, {2, 4, 6}}, {2, 1, 0, {2, 3, 5, 6}}, {1, 3, 1, {2, 6}}};
  for (const Case& c : cases) {
    XlsViwerModel m;
    XlsTable table;
    table.area[0] = 1;
    table.area[1] = 6;
    table.area[2] = 1;
    table.area[3] = 3;
    table.headerRows = c.header;
    table.rowStripes = 1;
    table.styleName = WideName("TableStyleMedium2");
    m.tables.push_back(table);
    m.Publish();
    XlsTableStyle* style = m.globals.tableStyles ? m.globals.tableStyles->styles->Find(table.styleName) : nullptr;
    ASSERT_NE(style, nullptr) << "built at load";
    for (int32_t e = 0; e < style->count; ++e) {
      if (style->elements[e].type == 5) style->elements[e].band = c.size;
      if (style->elements[e].type == 7) style->elements[e].band = c.step;
    }
    ASSERT_TRUE(m.MakeEngine());
    ASSERT_EQ(XlsView_DrawTableStyles(&m.workbook, m.engine), VK_SUCCESS);
    std::vector<int> filled;
    bool header = false;
    for (const std::string& r : m.engine->With("rect ")) {
      double x = 0, y = 0, w = 0, h = 0;
      ASSERT_EQ(std::sscanf(r.c_str(), "rect %lf,%lf %lfx%lf", &x, &y, &w, &h), 4);
      if (y == 20) {
        header = true;
        continue;
      }
      for (int row = static_cast<int>(y / 20); row < static_cast<int>((y + h) / 20); ++row) filled.push_back(row);
    }
    EXPECT_EQ(header, c.header != 0);
    EXPECT_EQ(filled, c.rows) << c.size << "/" << c.step;
  }
}

// A pivot table of three columns: two white vertical separators and one
// white line at its first data row; cells in column 0 of its data rows keep
// their font colour, others take the style's text colour, both bold.
TEST(XlsViwer, PivotSeparatorsAndTextOverrides) {
  XlsViwerModel m;
  XlsPivotView pivot;
  pivot.area[0] = 0;
  pivot.area[1] = 4;
  pivot.area[2] = 0;
  pivot.area[3] = 2;
  pivot.area[5] = 2;
  pivot.styleName = WideName("PivotStyleMedium27");
  m.pivots.push_back(pivot);
  m.fonts[0].colour = 0xFF123456u;
  m.Add(3, 0, "keep");
  m.Add(3, 1, "takes");
  m.Publish();
  ASSERT_TRUE(m.MakeEngine());
  ASSERT_EQ(XlsView_DrawTableStyles(&m.workbook, m.engine), VK_SUCCESS);
  EXPECT_EQ(CountPrefix(*m.engine, "pen ffffffff dash 0 width 1"), 1);
  const auto polylines = m.engine->With("polyline 2 ");
  int vertical = 0, horizontal = 0;
  for (const std::string& p : polylines) {
    double x1, y1, x2, y2;
    ASSERT_EQ(std::sscanf(p.c_str(), "polyline 2 %lf,%lf %lf,%lf", &x1, &y1, &x2, &y2), 4);
    vertical += x1 == x2 && (x1 == 64 || x1 == 128);
    horizontal += y1 == y2 && y1 == 40;
  }
  const int lines = CountPrefix(*m.engine, "line ");
  EXPECT_EQ(vertical + horizontal + lines, 3);
  const XlsTableStyle* style = XlsView_FindStyle(&m.workbook, pivot.styleName, 1);
  ASSERT_NE(style, nullptr);
  XlsLinesHolder keep, takes;
  ASSERT_EQ(XlsView_LayoutCellText(&m.workbook, m.engine, &m.cells[0], &keep), VK_SUCCESS);
  ASSERT_EQ(XlsView_LayoutCellText(&m.workbook, m.engine, &m.cells[1], &takes), VK_SUCCESS);
  EXPECT_EQ(keep.lines[0].runs[0].colour, 0xFF123456u);
  EXPECT_EQ(takes.lines[0].runs[0].colour, style->wholeColour2);
  EXPECT_EQ(keep.lines[0].runs[0].font.weight, 700);
  EXPECT_EQ(takes.lines[0].runs[0].font.weight, 700);
  XlsTextLines_Free(&keep);
  XlsTextLines_Free(&takes);
}

// Hostile models: XFs and fonts out of range, rows and columns beyond the
// geometry, inverted merged ranges, texts of 32,767 characters, fonts of
// height 0, widths below the margins.
TEST(XlsViwer, HostileModelsPaintSafely) {
  XlsViwerModel m;
  m.fonts[0].height = 0;
  m.fonts[0].cellHeight = 0;
  XlsXf& xf = m.Xf(1);
  xf.font = 4000;
  xf.wrap = 1;
  std::string longText(32767, 'w');
  for (size_t i = 100; i < longText.size(); i += 97) longText[i] = ' ';
  m.Add(0, 0, longText.c_str(), 1);
  m.Add(1, 0, longText.c_str(), 77);
  m.Add(2, 2, longText.c_str(), -5);
  m.Add(3, 1, std::string(32767, 'x').c_str(), 1);
  m.columns[1].width = 2;
  m.columns[2].width = 1;
  m.Add(500, 1, "beyond rows");
  m.Add(3, 900, "beyond columns");
  m.merged.push_back({5, 2, 4, 1, 1, 99});
  m.Add(5, 4, nullptr, 99);
  m.MergeLast(0);
  m.Add(6, 0, "bad merge", 1);
  m.MergeLast(12);
  m.Publish();
  ASSERT_TRUE(m.MakeEngine());
  m.workbook.batchedBorders = 1;
  EXPECT_EQ(XlsView_PaintCells(&m.workbook, m.engine), VK_SUCCESS);
  EXPECT_EQ(m.engine->made, m.engine->disposed);
}

}  // namespace
