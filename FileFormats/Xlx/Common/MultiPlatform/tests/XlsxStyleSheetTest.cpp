// The style sheet and its records against independent readers of the same
// fixtures: python3-openpyxl's reading of every cell's style and LibreOffice's
// resolved colours (both written to expected.tsv by the fixture script).
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "XlsxChartSeam.h"
#include "XlsxStyles.h"
#include "XlsxTestSupport.h"
#include "vkstatus.h"

using namespace testing;
using VuviVodurezeduzov::StyleSheet;

namespace xlsx_style_sheet_test {

// The index is the number an edge holds in style, so the order is fixed: 5 is "thick" and 7 is
// "hair", as the reader tests further down expect. OurValue indexes this array after testing for 0
// to 13, so its length and that range must change together.
const char* const kBorderNames[14] = {"none",    "thin",         "medium",  "dashed",        "dotted",
                                      "thick",   "double",       "hair",    "mediumDashed",  "dashDot",
                                      "mediumDashDot", "dashDotDot", "mediumDashDotDot", "slantDashDot"};

// Several pattern names share one hatch number, so a match proves the hatch group and not the
// exact pattern: "darkUp", "lightUp" and "gray125" all give 2. An unknown name gives -1, which is
// none of the table's numbers 0 to 5.
int32_t HatchOfPattern(const std::string& name) {
  static const std::map<std::string, int32_t> table = {
      {"darkHorizontal", 0}, {"darkTrellis", 0}, {"lightHorizontal", 0}, {"darkGray", 1},  {"darkVertical", 1},
      {"gray0625", 1},       {"lightGray", 1},   {"lightVertical", 1},   {"darkUp", 2},    {"gray125", 2},
      {"lightUp", 2},        {"darkDown", 3},    {"lightDown", 3},       {"darkGrid", 4},  {"lightGrid", 4},
      {"mediumGray", 4},     {"lightTrellis", 5}};
  const auto found = table.find(name);
  return found == table.end() ? -1 : found->second;
}

// #rrggbb against 0xAABBGGRR, per channel.
int ChannelDistance(const std::string& hex, uint32_t color) {
  // The + 1 steps over the '#', so hex must not be empty. The text has red in its high byte while
  // the packed colour has red in its low byte: "#FF0000" against 0xFF0000FF gives 0. Alpha takes
  // no part, so callers that care about it test it themselves.
  const uint32_t rgb = static_cast<uint32_t>(std::strtoul(hex.c_str() + 1, nullptr, 16));
  const int r = rgb >> 16 & 0xFF, g = rgb >> 8 & 0xFF, b = rgb & 0xFF;
  const int cr = color & 0xFF, cg = color >> 8 & 0xFF, cb = color >> 16 & 0xFF;
  return std::max({std::abs(r - cr), std::abs(g - cg), std::abs(b - cb)});
}

// Turns a size in pixels back into points, rounded to two decimals. %g drops trailing zeros so
// that the text can equal the expected one: 11 points at 96 dots per inch are 14.6667 pixels,
// which come back as "11" and not "11.00".
std::string Points(double pixels, uint32_t resolution) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", std::round(pixels * 72.0 / resolution * 100) / 100);
  return text;
}

// What our reading says for one field of a cell.
std::string OurValue(xlsx_test::OpenedWorkbook& opened, const xlsx_test::ExpectedRecord& r, bool* comparable) {
  *comparable = true;
  XlsxWorkbook& wb = opened.workbook();
  const StyleSheet& styles = *wb.styles;
  const int32_t s = opened.StyleOf(r.sheet, r.cell);
  // A style index outside the table becomes a text that names it. comparable stays true here, so
  // the caller reports a mismatch instead of skipping the record.
  if (s < 0 || s >= styles.cellFormatCount) return "<no style " + std::to_string(s) + ">";
  const XlsxCellFormat& xf = styles.cellFormats[s];
  // A format may carry no font or fill id (the default format has fontId -1), so an id out of
  // range falls back to entry 0. This relies on the sheet holding at least one font and one fill.
  const XlsxFont& font = styles.fonts[xf.fontId >= 0 && xf.fontId < styles.fontCount ? xf.fontId : 0];
  const XlsxFill& fill = styles.fills[xf.fillId >= 0 && xf.fillId < styles.fillCount ? xf.fillId : 0];
  // A border has no fallback entry: a missing table or an id out of range leaves a null pointer,
  // which the border fields below read as style 0, "none".
  const XlsxBorder* border =
      styles.borders && xf.borderId >= 0 && xf.borderId < styles.borderCount ? &styles.borders[xf.borderId] : nullptr;
  const std::string& f = r.field;
  if (f == "font.name") return font.faceName;
  // Font sizes are held in pixels of the vertical resolution, so the same resolution has to be
  // used to get the points back.
  if (f == "font.size") return Points(font.size, wb.resolutionY);
  if (f == "font.bold") return font.weight == 700 ? "1" : "0";
  if (f == "font.italic") return font.italic ? "1" : "0";
  if (f == "font.underline") return font.underline ? "1" : "0";
  if (f == "font.strike") return font.strikeout ? "1" : "0";
  if (f == "fill.kind") {
    // On a mismatch the returned text names the kind that was read, so the failure message shows
    // it next to the expected value.
    if (r.value == "none") return fill.kind == kFillNone ? "none" : "kind " + std::to_string(fill.kind);
    // Gradients are held as a solid fill of one colour, so the three gradient names and "solid"
    // all ask for kFillSolid. The expected name is handed back unchanged when that holds, which
    // means this check cannot tell a gradient from a plain solid fill.
    if (r.value == "solid" || r.value == "linear" || r.value == "path" || r.value == "gradient")
      return fill.kind == kFillSolid ? r.value : "kind " + std::to_string(fill.kind);
    if (fill.kind == kFillPattern && fill.hatch == HatchOfPattern(r.value)) return r.value;
    return "kind " + std::to_string(fill.kind) + " hatch " + std::to_string(fill.hatch);
  }
  if (f.compare(0, 7, "border.") == 0) {
    const std::string edge = f.substr(7);
    // Any edge name other than left, right and top ends up at the bottom edge.
    const int index = edge == "left" ? kEdgeLeft : edge == "right" ? kEdgeRight : edge == "top" ? kEdgeTop : kEdgeBottom;
    const int32_t style = border ? border->edges[index].style : 0;
    return style >= 0 && style <= 13 ? kBorderNames[style] : "?";
  }
  // The second member of the reference picks a differential format; -1 means none, so the cell
  // format's own number format answers.
  if (f == "numfmt") return styles.GetNumberFormat(&wb, XlsxCellStyleRef{s, -1, nullptr});
  *comparable = false;
  // A field that is not known here clears comparable, and the caller neither compares nor counts
  // it.
  return "";
}

// Unlike OurValue, this starts with comparable cleared and sets it per field, so a bad style index
// or an unknown field drops the record without a failure. The lower bound on the number of
// compared records in the calling test is what notices if too many drop out.
uint32_t OurColour(xlsx_test::OpenedWorkbook& opened, const xlsx_test::ExpectedRecord& r, bool* comparable) {
  *comparable = false;
  const StyleSheet& styles = *opened.workbook().styles;
  const int32_t s = opened.StyleOf(r.sheet, r.cell);
  if (s < 0 || s >= styles.cellFormatCount) return 0;
  const XlsxCellFormat& xf = styles.cellFormats[s];
  if (r.field == "lo.font") {
    *comparable = true;
    return styles.fonts[xf.fontId].color;
  }
  if (r.field == "lo.fill") {
    // LibreOffice blends pattern and gradient fills into one colour.
    const XlsxFill& fill = styles.fills[xf.fillId];
    // The record alone cannot tell a gradient from a solid fill, because both have kind
    // kFillSolid. The XML element with the same index is looked up to leave gradients out, which
    // works because fillId counts the children of the fills element from 0.
    pugi::xml_node fillElement = XlsxNthChildElement(
        opened.workbook().package->stylesXml->child("styleSheet").child("fills"), xf.fillId);
    *comparable = fill.kind == kFillSolid && !fillElement.child("gradientFill");
    return fill.color;
  }
  if (r.field.compare(0, 10, "lo.border.") == 0) {
    const std::string edge = r.field.substr(10);
    const int index = edge == "left" ? kEdgeLeft : edge == "right" ? kEdgeRight : edge == "top" ? kEdgeTop : kEdgeBottom;
    *comparable = styles.borders != nullptr;
    return *comparable ? styles.borders[xf.borderId].edges[index].color : 0;
  }
  return 0;
}

class XlsxFixtureStyles : public TestWithParam<const char*> {};

TEST_P(XlsxFixtureStyles, EveryCellMatchesOpenpyxl) {
  const std::string fixture = GetParam();
  xlsx_test::OpenedWorkbook opened(xlsx_test::FixturePath(fixture));
  ASSERT_EQ(opened.status(), VK_SUCCESS);
  int compared = 0;
  for (const xlsx_test::ExpectedRecord& r : xlsx_test::ExpectedRecords()) {
    // The expected table covers all fixtures in one list. Records with cell "-" belong to no cell,
    // and the "lo." fields hold colours that are compared with a tolerance in
    // ResolvedColoursWithinThreeOfLibreOffice.
    if (r.fixture != fixture || r.cell == "-" || r.field.compare(0, 3, "lo.") == 0) continue;
    bool comparable = false;
    const std::string ours = OurValue(opened, r, &comparable);
    if (!comparable) continue;
    EXPECT_EQ(ours, r.value) << fixture << " " << r.sheet << "!" << r.cell << " " << r.field;
    ++compared;
  }
  // Without a lower bound the test would pass when no record matched the fixture name or every
  // field was skipped. libreoffice.xlsx has a smaller bound than the other fixtures.
  EXPECT_GT(compared, fixture == "libreoffice.xlsx" ? 20 : 50);
}

TEST_P(XlsxFixtureStyles, SheetNamesAndStatesMatchOpenpyxl) {
  const std::string fixture = GetParam();
  xlsx_test::OpenedWorkbook opened(xlsx_test::FixturePath(fixture));
  ASSERT_EQ(opened.status(), VK_SUCCESS);
  std::vector<std::pair<std::string, std::string>> expected;
  for (const xlsx_test::ExpectedRecord& r : xlsx_test::ExpectedRecords())
    if (r.fixture == fixture && r.field == "state") expected.emplace_back(r.sheet, r.value);
  // The sizes must agree before the loop, which indexes the workbook's sheets by position in the
  // expected list. The records must therefore stand in workbook order.
  ASSERT_EQ(static_cast<size_t>(opened.workbook().sheetCount), expected.size());
  // The position is the number held in a sheet's state: 0 visible, 1 hidden, 2 veryHidden.
  static const char* const kStates[] = {"visible", "hidden", "veryHidden"};
  for (size_t i = 0; i < expected.size(); ++i) {
    const XlsxSheet& sheet = opened.workbook().sheets[i];
    EXPECT_EQ(sheet.name, expected[i].first);
    EXPECT_EQ(kStates[sheet.state], expected[i].second) << sheet.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, XlsxFixtureStyles,
                         Values("styles.xlsx", "palette.xlsx", "libreoffice.xlsx", "d3p1.xlsx", "absolute.xlsx"));

class XlsxFixtureColours : public TestWithParam<const char*> {};

TEST_P(XlsxFixtureColours, ResolvedColoursWithinThreeOfLibreOffice) {
  const std::string fixture = GetParam();
  xlsx_test::OpenedWorkbook opened(xlsx_test::FixturePath(fixture));
  ASSERT_EQ(opened.status(), VK_SUCCESS);
  int compared = 0;
  for (const xlsx_test::ExpectedRecord& r : xlsx_test::ExpectedRecords()) {
    if (r.fixture != fixture || r.field.compare(0, 3, "lo.") != 0) continue;
    // Automatic colours are LibreOffice's own choice.
    if (r.field == "lo.font" && r.value == "#000000") continue;
    bool comparable = false;
    const uint32_t ours = OurColour(opened, r, &comparable);
    if (!comparable) continue;
    char text[16];
    // The hexadecimal text serves only the failure message; the comparison uses the number. It
    // prints alpha, blue, green, red, while LibreOffice's value beside it reads red, green, blue.
    std::snprintf(text, sizeof text, "%08X", ours);
    EXPECT_LE(ChannelDistance(r.value, ours), 3) << fixture << " " << r.sheet << "!" << r.cell << " " << r.field
                                                 << " LibreOffice " << r.value << " ours " << text;
    ++compared;
  }
  EXPECT_GE(compared, 7);
}

// LibreOffice does not apply a file's own indexed palette (it shows white for
// those colours), so palette.xlsx is judged by FileOwnPaletteReplacesTheDefault.
INSTANTIATE_TEST_SUITE_P(Fixtures, XlsxFixtureColours, Values("styles.xlsx", "libreoffice.xlsx"));

TEST(XlsxPalette, EveryDefaultEntryMatchesOpenpyxl) {
  for (int i = 0; i < 64; ++i) {
    const std::string rgb = xlsx_test::ExpectedValue("-", "palette." + std::to_string(i));
    // Six digits without '#' are expected. The size is asserted first because the next line puts
    // the '#' in front and ChannelDistance would read a text of another length as some other
    // colour.
    ASSERT_EQ(rgb.size(), 6u) << i;
    EXPECT_EQ(ChannelDistance("#" + rgb, kXlsxDefaultPalette[i]), 0) << "index " << i;
    // ChannelDistance leaves alpha out, so opacity needs its own check.
    EXPECT_EQ(kXlsxDefaultPalette[i] >> 24, 0xFFu);
  }
}

TEST(XlsxPalette, FileOwnPaletteReplacesTheDefault) {
  xlsx_test::OpenedWorkbook custom(xlsx_test::FixturePath("palette.xlsx"));
  ASSERT_EQ(custom.status(), VK_SUCCESS);
  // Packed colours read backwards against the file's hex: 0xFF563412 is red 12, green 34, blue 56.
  // Index 10 is read again from styles.xlsx below, where the default red shows that one workbook's
  // palette does not leak into another.
  EXPECT_EQ(custom.workbook().ReadIndexedColor(10), 0xFF563412u);
  EXPECT_EQ(custom.workbook().ReadIndexedColor(12), 0xFFEFCDABu);
  xlsx_test::OpenedWorkbook plain(xlsx_test::FixturePath("styles.xlsx"));
  ASSERT_EQ(plain.status(), VK_SUCCESS);
  EXPECT_EQ(plain.workbook().ReadIndexedColor(10), 0xFF0000FFu);
}

TEST(XlsxBuiltInFormats, MendedTextsAreTheStandardOnes) {
  StyleSheet styles;
  StyleSheet::Init(&styles);
  ASSERT_EQ(styles.InitBuiltInNumberFormats(nullptr), VK_SUCCESS);
  // The same 36 built-in formats are expected below for a package without any style sheet, so a
  // change to the built-in list touches both tests.
  EXPECT_EQ(styles.numberFormats.size(), 36u);
  for (int id : {5, 6, 7, 8, 41, 42, 43, 44}) {
    std::string expected = xlsx_test::ExpectedValue("-", "builtin." + std::to_string(id));
    // This is a copy, so removing the separators below leaves the sheet's own text whole for the
    // later checks on the same id.
    std::string ours = styles.numberFormats.at(id);
    if (id == 44) {
      // openpyxl's text of 44 lost its section separators; the sections agree.
      ours.erase(std::remove(ours.begin(), ours.end(), ';'), ours.end());
    }
    EXPECT_EQ(ours, expected) << "id " << id;
    EXPECT_NE(styles.numberFormats.at(id)[0], '(') << "id " << id;
  }
  // The loop compares id 44 without its semicolons, so a lost separator would go unnoticed there.
  // This line pins the complete text with its four sections.
  EXPECT_EQ(std::string(styles.numberFormats.at(44)), "_(\"$\"* #,##0.00_);_(\"$\"* \\(#,##0.00\\);_(\"$\"* \"-\"??_);_(@_)");
  // The ids 23 to 36 have no built-in text and must stay absent from the map, not present with an
  // empty one.
  for (int id = 23; id <= 36; ++id) EXPECT_EQ(styles.numberFormats.count(id), 0u);
  // This sheet is set up by hand with Init and not through XlsxStylesFromText, whose destructor
  // would do the clearing.
  styles.Clear();
}

TEST(XlsxStyleDefaults, PackageWithoutStylesGetsOneOfEach) {
  xlsx_test::OpenedWorkbook opened(xlsx_test::FixturePath("nostyles.xlsx"), 1, 150);
  ASSERT_EQ(opened.status(), VK_SUCCESS);
  const StyleSheet& s = *opened.workbook().styles;
  EXPECT_EQ(s.loaded, 1);
  EXPECT_EQ(s.cellFormatCount, 1);
  EXPECT_EQ(s.cellStyleFormatCount, 1);
  EXPECT_EQ(s.fontCount, 1);
  EXPECT_EQ(s.borderCount, 1);
  EXPECT_EQ(s.fillCount, 1);
  EXPECT_STREQ(s.fonts[0].faceName, "Calibri");
  EXPECT_NEAR(s.fonts[0].size, 150 * 11 / 72.0, 1e-9);
  // The height is the negative of the size rounded to whole pixels: 11 points at 150 dots per inch
  // are 22.92 pixels, hence -23.
  EXPECT_EQ(s.fonts[0].height, -23);
  EXPECT_EQ(s.fills[0].kind, kFillNone);
  EXPECT_EQ(s.borders[0].noVisibleEdge, 1);
  EXPECT_EQ(s.numberFormats.size(), 36u);
  EXPECT_EQ(s.cellFormats[0].applyFill, 1);
  // The default format points at no font at all, although one default font exists. Code that
  // indexes fonts by this id has to handle -1, as OurValue does.
  EXPECT_EQ(s.cellFormats[0].fontId, -1);
}

TEST(XlsxStyleDefaults, HostileCountsSizeNothingBeyondTheChildren) {
  xlsx_test::OpenedWorkbook opened(xlsx_test::FixturePath("hostile_counts.xlsx"));
  ASSERT_EQ(opened.status(), VK_SUCCESS);
  const StyleSheet& s = *opened.workbook().styles;
  // The bound holds for each table, however large the count attributes in the file are. The check
  // after the loop makes sure that limiting the counts did not throw away the formats that are
  // really there.
  for (int32_t count : {s.cellFormatCount, s.cellStyleFormatCount, s.fontCount, s.fillCount, s.borderCount})
    EXPECT_LE(count, 1024 + 64);
  EXPECT_GE(s.cellFormatCount, 2);
}

// A style sheet read from an XML text with a workbook of 96 dots per inch.
class XlsxStylesFromText {
 public:
  // Init has to run before ReadStyles fills the sheet. A constructor cannot return the result, so
  // it is kept in status_ for the test to assert. The resolution decides how points become pixels
  // in the fonts that are read.
  explicit XlsxStylesFromText(const char* xml, uint32_t resolution = 96) {
    document_.load_string(xml);
    workbook_.resolutionX = workbook_.resolutionY = resolution;
    workbook_.packageFile = VK_INVALID_RHANDLE;
    StyleSheet::Init(&styles_);
    status_ = styles_.ReadStyles(document_.child("styleSheet"), &workbook_);
  }
  // The destructor body runs before any member is destroyed, so the document and the workbook
  // still exist while the sheet is cleared.
  ~XlsxStylesFromText() { styles_.Clear(); }
  int status() const { return status_; }
  StyleSheet& styles() { return styles_; }
  XlsxWorkbook& workbook() { return workbook_; }

 private:
  pugi::xml_document document_;
  XlsxWorkbook workbook_{};
  StyleSheet styles_;
  int status_ = 0;
};

// The count attribute wins over the number of children when it is larger. The third format has no
// xf element and gets the defaults, fontId -1 and applyBorder 1, so that a cell pointing at index
// 2 still finds a valid record.
TEST(XlsxStyleSheetReader, CountThreeWithTwoChildrenMakesThreeFormats) {
  XlsxStylesFromText s("<styleSheet><cellXfs count='3'><xf fontId='1' numFmtId='14'/><xf applyFont='1'/></cellXfs>"
                       "</styleSheet>");
  ASSERT_EQ(s.status(), VK_SUCCESS);
  ASSERT_EQ(s.styles().cellFormatCount, 3);
  EXPECT_EQ(s.styles().cellFormats[0].fontId, 1);
  EXPECT_EQ(s.styles().cellFormats[1].applyFont, 1);
  EXPECT_EQ(s.styles().cellFormats[2].fontId, -1);
  EXPECT_EQ(s.styles().cellFormats[2].applyBorder, 1);
}

// Covers four outcomes: id 14 replaces a built-in format, the later of the two entries for 171
// wins, 170 has no formatCode and is ignored, and format index 9 lies beyond the three xf
// elements. The last two give "General".
TEST(XlsxStyleSheetReader, NumberFormatsReplaceAndIgnore) {
  XlsxStylesFromText s("<styleSheet><numFmts><numFmt numFmtId='14' formatCode='dd/mm/yyyy'/>"
                       "<numFmt numFmtId='170'/><numFmt numFmtId='171' formatCode='0.0'/>"
                       "<numFmt numFmtId='171' formatCode='0.00'/></numFmts>"
                       "<cellXfs><xf numFmtId='14'/><xf numFmtId='171'/><xf numFmtId='170'/></cellXfs></styleSheet>");
  ASSERT_EQ(s.status(), VK_SUCCESS);
  EXPECT_STREQ(s.styles().GetNumberFormat(&s.workbook(), {0, -1, nullptr}), "dd/mm/yyyy");
  EXPECT_STREQ(s.styles().GetNumberFormat(&s.workbook(), {1, -1, nullptr}), "0.00");
  EXPECT_STREQ(s.styles().GetNumberFormat(&s.workbook(), {2, -1, nullptr}), "General");
  EXPECT_STREQ(s.styles().GetNumberFormat(&s.workbook(), {9, -1, nullptr}), "General");
}

// A count of 0 still yields one font, which keeps the fallback to entry 0 valid. Its size is 11
// points at 150 dots per inch, about 22.92 pixels.
TEST(XlsxStyleSheetReader, FontsOfCountZeroGetTheDefaultFont) {
  XlsxStylesFromText s("<styleSheet><fonts count='0'/></styleSheet>", 150);
  ASSERT_EQ(s.status(), VK_SUCCESS);
  ASSERT_EQ(s.styles().fontCount, 1);
  EXPECT_NEAR(s.styles().fonts[0].size, 22.9, 0.05);
  EXPECT_EQ(s.styles().fonts[0].height, -23);
}

TEST(XlsxStyleSheetReader, FillsBeyondTheChildrenHaveNoFill) {
  XlsxStylesFromText s("<styleSheet><fills count='3'><fill><patternFill patternType='solid'>"
                       "<fgColor rgb='FF00FF00'/></patternFill></fill></fills></styleSheet>");
  ASSERT_EQ(s.status(), VK_SUCCESS);
  ASSERT_EQ(s.styles().fillCount, 3);
  EXPECT_EQ(s.styles().fills[0].kind, kFillSolid);
  EXPECT_EQ(s.styles().fills[0].backgroundColor, 0xFFFFFFFFu);  // no bgColor
  EXPECT_EQ(s.styles().fills[1].kind, kFillNone);
  EXPECT_EQ(s.styles().fills[2].kind, kFillNone);
}

TEST(XlsxStyleSheetReader, TableStyleSectionKeepsTheFirstOfTwoNames) {
  XlsxStylesFromText s("<styleSheet><tableStyles defaultTableStyle='TableStyleMedium9' defaultPivotStyle='P1'>"
                       "<tableStyle name='Mine'/><tableStyle name='Mine' pivot='0'/><tableStyle name=''/>"
                       "</tableStyles></styleSheet>");
  ASSERT_EQ(s.status(), VK_SUCCESS);
  // Three children make one custom style: the second "Mine" and the empty name add no entry.
  EXPECT_EQ(s.styles().customTableStyles.size(), 1u);
  EXPECT_EQ(s.styles().hasCustomTableStyles, 1);
  EXPECT_EQ(s.styles().builtInTableStyles.size(), 12u);
  EXPECT_EQ(s.styles().builtInTableStyles.at("TableStyleMedium3"), StyleSheet::kTableStyleMedium3);
  EXPECT_STREQ(s.styles().defaultTableStyle, "TableStyleMedium9");
  // Built-in names hold without the section (LibreOffice writes none, and
  // its tables and pivot tables name built-in styles): no custom ones.
  XlsxStylesFromText none("<styleSheet/>");
  EXPECT_EQ(none.styles().builtInTableStyles.size(), 12u);
  EXPECT_TRUE(none.styles().customTableStyles.empty());
  EXPECT_EQ(none.styles().defaultTableStyle, nullptr);
}

TEST(XlsxStyleSheetReader, DifferentialFormatsReadEveryPart) {
  XlsxStylesFromText s("<styleSheet><dxfs count='1'><dxf><font><b/><i val='0'/><color rgb='FFFF0000'/></font>"
                       "<numFmt numFmtId='200' formatCode='0.0%'/><fill><patternFill><bgColor rgb='FF00FF00'/>"
                       "</patternFill></fill><alignment horizontal='right'/><border><left style='thick'/></border>"
                       "</dxf></dxfs><cellXfs><xf/></cellXfs></styleSheet>");
  ASSERT_EQ(s.status(), VK_SUCCESS);
  ASSERT_EQ(s.styles().dxfCount, 1);
  const XlsxDxf& d = s.styles().dxfs[0];
  // The flags tell which child elements the dxf has, and the order of the elements in the file
  // does not matter.
  EXPECT_EQ(d.flags, kDxfAlignment | kDxfBorder | kDxfFill | kDxfFont | kDxfNumberFormat);
  // A font flag means that the property is stated, not that it is switched on: <i val='0'/> sets
  // kDxfFontItalic too. That lets a differential format turn italics off as well as on.
  EXPECT_EQ(d.font.flags, kDxfFontWeight | kDxfFontItalic | kDxfFontColor);
  EXPECT_EQ(d.font.font.weight, 700);
  EXPECT_EQ(d.font.font.color, 0xFF0000FFu);
  EXPECT_EQ(d.alignment.horizontal, 3);
  EXPECT_EQ(d.border.edges[kEdgeLeft].style, 5);
  EXPECT_EQ(d.fill.kind, kFillSolid);
  EXPECT_EQ(d.fill.color, 0xFF00FF00u);
  // The second member is now 0, so differential format 0 is asked and its "0.0%" comes before the
  // format of cell format 0.
  EXPECT_STREQ(s.styles().GetNumberFormat(&s.workbook(), {0, 0, nullptr}), "0.0%");
  XlsxFont font;
  XlsxFont_InitDefault(&font, 96);
  // The last argument decides whether the colour is applied. With 0 the weight becomes 700 while
  // the font keeps its default black; the second call with 1 brings the red in.
  XlsxDxfFont::ApplyTo(&d.font, &font, 0);
  EXPECT_EQ(font.weight, 700);
  EXPECT_EQ(font.color, 0xFF000000u);
  XlsxDxfFont::ApplyTo(&d.font, &font, 1);
  EXPECT_EQ(font.color, 0xFF0000FFu);
}

// ---- Colours, fills, fonts and borders from single elements ------------------------

struct ColourCase {
  // The text holds one element, whose root node is handed to ReadColor.
  const char* element;
  // Packed as 0xAABBGGRR, so 1F497D from the theme is written 0xFF7D491F.
  uint32_t expected;
};

class XlsxColourCases : public TestWithParam<ColourCase> {};

TEST_P(XlsxColourCases, ResolvesAsDocumented) {
  pugi::xml_document theme;
  // The scheme lists the dark colour of each pair first, but theme indexes count the light one
  // first: 0 is lt1, 1 is dk1, 3 is dk2 and 4 is accent1. The a: prefixes need no declaration
  // because pugixml treats them as plain parts of the names.
  theme.load_string("<a:theme><a:themeElements><a:clrScheme><a:dk1><a:srgbClr val='000000'/></a:dk1>"
                    "<a:lt1><a:sysClr val='window' lastClr='FFFFFF'/></a:lt1><a:dk2><a:srgbClr val='1F497D'/></a:dk2>"
                    "<a:lt2><a:srgbClr val='EEECE1'/></a:lt2><a:accent1><a:srgbClr val='4F81BD'/></a:accent1>"
                    "</a:clrScheme></a:themeElements></a:theme>");
  XlsxPackage package{};
  package.themeXml = &theme;
  XlsxWorkbook workbook{};
  workbook.package = &package;
  pugi::xml_document element;
  element.load_string(GetParam().element);
  EXPECT_EQ(workbook.ReadColor(element.first_child()), GetParam().expected) << GetParam().element;
}

// The alpha of the file is dropped, so 80FF0000 comes out opaque. A tint of 0.5 moves black
// halfway to white, 0x7F per channel, and -0.5 leaves black as it is. An automatic colour gives 0,
// whose zero alpha sets it apart from the opaque black 0xFF000000.
INSTANTIATE_TEST_SUITE_P(
    Table, XlsxColourCases,
    Values(ColourCase{"<color rgb='80FF0000'/>", 0xFF0000FFu}, ColourCase{"<color rgb='00FF00'/>", 0xFF00FF00u},
           ColourCase{"<color theme='1' tint='-0.5'/>", 0xFF000000u},
           ColourCase{"<color theme='1' tint='0.5'/>", 0xFF7F7F7Fu}, ColourCase{"<color theme='0'/>", 0xFFFFFFFFu},
           ColourCase{"<color theme='3'/>", 0xFF7D491Fu}, ColourCase{"<color theme='4'/>", 0xFFBD814Fu},
           ColourCase{"<color indexed='64'/>", 0xFF000000u}, ColourCase{"<color indexed='65'/>", 0xFFFFFFFFu},
           ColourCase{"<color indexed='78'/>", 0xFFFFFFFFu}, ColourCase{"<color indexed='200'/>", 0xFF000000u},
           ColourCase{"<color indexed='2'/>", 0xFF0000FFu}, ColourCase{"<color auto='1'/>", 0u},
           // Tints outside -1..1 are held to it: NaN and -5 darken fully, 7 lightens fully.
           ColourCase{"<color rgb='FF808080' tint='nan'/>", 0xFF000000u},
           ColourCase{"<color rgb='FF808080' tint='-5'/>", 0xFF000000u},
           ColourCase{"<color rgb='FF808080' tint='7'/>", 0xFFFFFFFFu}));

// The zeroed workbook has no package, so there is no scheme to look in: index 1 gives black, 0 and
// 7 give white. This differs from a scheme whose holder is empty, which gives black in the next
// test.
TEST(XlsxColours, AbsentSchemeGivesWhiteAndBlack) {
  XlsxWorkbook workbook{};
  EXPECT_EQ(workbook.ReadThemeColor(0), 0xFFFFFFFFu);
  EXPECT_EQ(workbook.ReadThemeColor(1), 0xFF000000u);
  EXPECT_EQ(workbook.ReadThemeColor(7), 0xFFFFFFFFu);
}

uint32_t DoubleSolidColour(const pugi::xml_node&) { return 0xFF123456u; }

TEST(XlsxColours, ThemeColoursGoThroughTheChartSeam) {
  pugi::xml_document theme;
  theme.load_string("<a:theme><a:themeElements><a:clrScheme><a:dk1/><a:lt1/></a:clrScheme></a:themeElements></a:theme>");
  XlsxPackage package{};
  package.themeXml = &theme;
  XlsxWorkbook workbook{};
  workbook.package = &package;
  // The double starts as a copy of the services in force, so the other functions keep working and
  // just readSolidColor is replaced.
  XlsxChartColorServices double_ = XlsxChartColors();
  double_.readSolidColor = DoubleSolidColour;
  XlsxChartColors_Install(&double_);
  EXPECT_EQ(workbook.ReadThemeColor(0), 0xFF123456u);
  // The installed services are shared by the whole process. Without this reset, later tests would
  // go on reading 0xFF123456 from their themes.
  XlsxChartColors_Install(nullptr);
  EXPECT_EQ(workbook.ReadThemeColor(0), 0xFF000000u);  // an empty holder is black
}

struct FillCase {
  const char* element;
  // Handed to ReadFill. With 1, as in the last case of the table, the red foreground goes unused
  // and both colours are the green bgColor.
  int32_t differential;
  // In the table 0 stands for a solid fill, 1 for none and 2 for a pattern.
  int32_t kind;
  uint32_t color;
  uint32_t background;
  int32_t hatch;
};

class XlsxFillCases : public TestWithParam<FillCase> {};

TEST_P(XlsxFillCases, ReadsAsDocumented) {
  XlsxWorkbook workbook{};
  pugi::xml_document element;
  element.load_string(GetParam().element);
  // The record starts zeroed, so a field that the reader leaves alone compares as 0, which is what
  // several cases expect.
  XlsxFill fill{};
  workbook.ReadFill(element.first_child(), &fill, GetParam().differential);
  EXPECT_EQ(fill.kind, GetParam().kind) << GetParam().element;
  EXPECT_EQ(fill.color, GetParam().color) << GetParam().element;
  EXPECT_EQ(fill.backgroundColor, GetParam().background) << GetParam().element;
  EXPECT_EQ(fill.hatch, GetParam().hatch) << GetParam().element;
}

// An unknown pattern name such as zigzag gives a solid fill with colour 0, while a patternFill
// with a colour and no patternType gives a solid fill in that colour. The gradient takes the
// colour of its stop. Hatch 2 for gray125 agrees with HatchOfPattern.
INSTANTIATE_TEST_SUITE_P(
    Table, XlsxFillCases,
    Values(FillCase{"<fill><patternFill patternType='solid'><bgColor rgb='FF00FF00'/></patternFill></fill>", 0, 0,
                    0xFF00FF00u, 0xFF00FF00u, 0},
           FillCase{"<fill><patternFill patternType='gray125'/></fill>", 0, 2, 0xFF000000u, 0xFF000000u, 2},
           FillCase{"<fill><patternFill patternType='zigzag'/></fill>", 0, 0, 0, 0xFF000000u, 0},
           FillCase{"<fill><patternFill patternType='none'/></fill>", 0, 1, 0, 0, 0},
           FillCase{"<fill><patternFill><fgColor rgb='FF0000FF'/></patternFill></fill>", 0, 0, 0xFFFF0000u, 0, 0},
           FillCase{"<fill><gradientFill><stop position='0'><color rgb='FF112233'/></stop></gradientFill></fill>", 0,
                    0, 0xFF332211u, 0, 0},
           FillCase{"<fill><patternFill patternType='solid'><fgColor indexed='2'/><bgColor rgb='FF00FF00'/>"
                    "</patternFill></fill>", 0, 0, 0xFF00FF00u, 0xFF0000FFu, 0},
           FillCase{"<fill><patternFill patternType='solid'><fgColor rgb='FFFF0000'/><bgColor rgb='FF00FF00'/>"
                    "</patternFill></fill>", 1, 0, 0xFF00FF00u, 0xFF00FF00u, 0}));

TEST(XlsxFonts, UnderlineValuesAndRunDefaults) {
  XlsxWorkbook workbook{};
  workbook.resolutionY = 96;
  pugi::xml_document d;
  d.load_string("<f><font><u val='double'/></font><font><u val='none'/></font><font><rFont val='Arial'/></font>"
                "<font><b val='0'/><i/><strike val='1'/><charset val='2'/><family val='3'/><sz val='24'/></font></f>");
  // The size must match the number of font elements in the text above, because the loop indexes by
  // a running counter without a check.
  std::vector<XlsxFont> fonts(4);
  int i = 0;
  for (pugi::xml_node font : d.first_child().children()) {
    std::memset(&fonts[i], 0, sizeof fonts[i]);
    ASSERT_EQ(XlsxFont_Read(&fonts[i], &workbook, font, 1, nullptr), VK_SUCCESS);
    ++i;
  }
  // Any underline is reduced to 1, and val='none' counts as off although the element is present.
  // In the same way <b val='0'/> gives weight 400, while <i/> without a value is on.
  EXPECT_EQ(fonts[0].underline, 1);
  EXPECT_EQ(fonts[1].underline, 0);
  EXPECT_STREQ(fonts[0].faceName, "Calibri");
  EXPECT_NEAR(fonts[0].size, 11 * 96 / 72.0, 1e-9);
  EXPECT_STREQ(fonts[2].faceName, "Arial");
  EXPECT_EQ(fonts[3].weight, 400);
  EXPECT_EQ(fonts[3].italic, 1);
  EXPECT_EQ(fonts[3].strikeout, 1);
  EXPECT_EQ(fonts[3].charset, 2);
  EXPECT_EQ(fonts[3].pitchAndFamily, 3);
  EXPECT_EQ(fonts[3].height, -32);
  d.load_string("<font><sz val='1e308'/></font>");
  XlsxFont huge;
  std::memset(&huge, 0, sizeof huge);
  ASSERT_EQ(XlsxFont_Read(&huge, &workbook, d.first_child(), 1, nullptr), VK_SUCCESS);
  // Sizes are held to 4096 points before they become pixels, so 1e308 ends at about 5461 pixels
  // and cannot overflow the height.
  EXPECT_NEAR(huge.size, 4096 * 96 / 72.0, 1e-9);
}

TEST(XlsxBorders, EdgesFlagsAndPlainStyle) {
  XlsxWorkbook workbook{};
  pugi::xml_document d;
  d.load_string("<b><border><left/><right style=''/></border>"
                "<border diagonalUp='1'><left style='thin'><color rgb='FF00FF00'/></left><right style='thin'/>"
                "<top style='thin'/><bottom style='thin'/></border>"
                "<border><left style='fancy'/><top style='hair'><color auto='1'/></top></border></b>");
  XlsxBorder borders[3];
  int i = 0;
  for (pugi::xml_node border : d.first_child().children()) {
    XlsxBorder_InitRecord(&borders[i]);
    ASSERT_EQ(XlsxBorder::Read(&borders[i], border, &workbook), VK_SUCCESS);
    ++i;
  }
  // An edge without a style and one with an empty style both count as invisible.
  EXPECT_EQ(borders[0].noVisibleEdge, 1);
  EXPECT_EQ(borders[1].noVisibleEdge, 0);
  // The left edge is green and the others have no colour, yet the four count as equal: the flag
  // does not take the colour into account.
  EXPECT_EQ(borders[1].fourEqualEdges, 1);
  EXPECT_EQ(borders[1].diagonalUp, 1);
  EXPECT_EQ(borders[1].edges[kEdgeLeft].color, 0xFF00FF00u);
  EXPECT_EQ(borders[2].edges[kEdgeLeft].lineKind, 5);
  EXPECT_EQ(borders[2].edges[kEdgeTop].style, 7);
  EXPECT_EQ(borders[2].edges[kEdgeTop].lineKind, 4);
  // ReadColor gives 0 for an automatic colour, but an edge ends up with opaque black, so the line
  // does not vanish.
  EXPECT_EQ(borders[2].edges[kEdgeTop].color, 0xFF000000u);
  // Indexed by style number. Style 14 is one past the last name in kBorderNames and must give 5,
  // the same as style 0.
  static const int kKinds[15] = {5, 0, 0, 1, 2, 0, 0, 4, 1, 3, 3, 4, 4, 3, 5};
  for (int style = 0; style <= 14; ++style) EXPECT_EQ(XlsxBorderStyleToLineKind(style), kKinds[style]);
  // These records belong to no style sheet, so the style names that the reader stored in them have
  // to be freed by hand.
  for (XlsxBorder& b : borders)
    for (XlsxBorderSide& side : b.edges) XlsxStrFree(&side.styleName);

  StyleSheet styles;
  StyleSheet::Init(&styles);
  XlsxCellFormat formats[3];
  for (XlsxCellFormat& f : formats) XlsxCellFormat_InitRecord(&f);
  formats[0].borderId = 0;
  formats[0].fillId = 0;
  formats[1].borderId = 1;
  formats[2].fillId = 1;
  XlsxFill fills[2] = {};
  fills[0].kind = kFillNone;
  fills[1].kind = kFillSolid;
  fills[1].color = 0xFFFFFFFFu;
  XlsxBorder plainBorders[2];
  XlsxBorder_InitRecord(&plainBorders[0]);
  XlsxBorder_InitRecord(&plainBorders[1]);
  plainBorders[1].noVisibleEdge = 0;
  styles.cellFormats = formats;
  styles.cellFormatCount = 3;
  styles.fills = fills;
  styles.fillCount = 2;
  styles.borders = plainBorders;
  styles.borderCount = 2;
  // Format 0 has an invisible border and no fill, and format 1 fails on its visible border. Format
  // 2 is filled with solid white, which counts as plain while the third argument is white too and
  // the second is 0; changing either one makes it not plain. Index 99 is out of range and counts
  // as plain.
  EXPECT_EQ(styles.IsPlainStyle(0, 0, 0xFFFFFFFFu), 1);
  EXPECT_EQ(styles.IsPlainStyle(1, 0, 0xFFFFFFFFu), 0);
  EXPECT_EQ(styles.IsPlainStyle(2, 0, 0xFFFFFFFFu), 1);
  EXPECT_EQ(styles.IsPlainStyle(2, 1, 0xFFFFFFFFu), 0);
  EXPECT_EQ(styles.IsPlainStyle(2, 0, 0xFF000000u), 0);
  EXPECT_EQ(styles.IsPlainStyle(99, 0, 0), 1);
  // The arrays are locals declared after the sheet, so they are destroyed before it. Taking the
  // pointers out keeps the sheet from ending with pointers to dead records, or from releasing
  // memory it does not own.
  styles.cellFormats = nullptr;
  styles.fills = nullptr;
  styles.borders = nullptr;
}

TEST(XlsxAlignments, NamesAndNumbers) {
  pugi::xml_document d;
  d.load_string("<alignment horizontal='centerContinuous' vertical='distributed' indent='3' wrapText='1' "
                "textRotation='90' readingOrder='2' shrinkToFit='true'/>");
  XlsxAlignment a;
  XlsxAlignment_InitRecord(&a);
  EXPECT_EQ(XlsxAlignment_Read(&a, d.first_child()), VK_SUCCESS);
  EXPECT_EQ(a.horizontal, 6);
  EXPECT_EQ(a.vertical, 4);
  EXPECT_EQ(a.indent, 3u);
  EXPECT_EQ(a.wrapText, 1);
  EXPECT_EQ(a.textRotation, 90u);
  EXPECT_EQ(a.readingOrder, 2);
  EXPECT_EQ(a.shrinkToFit, 1);
  d.load_string("<alignment horizontal='sideways'/>");
  // The record is deliberately not set up again: an unknown name must leave the earlier value in
  // place, so horizontal is still 6 from the first read.
  XlsxAlignment_Read(&a, d.first_child());
  EXPECT_EQ(a.horizontal, 6);
}

}  // namespace xlsx_style_sheet_test
