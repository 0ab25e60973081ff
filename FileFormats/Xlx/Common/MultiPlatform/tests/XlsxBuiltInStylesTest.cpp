// The twelve built-in table styles, each built from the fixture's theme and
// checked element by element against its family description.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "XlsxModel.h"
#include "XlsxStyles.h"
#include "XlsxTestSupport.h"
#include "vkstatus.h"

using namespace testing;

namespace xlsx_built_in_styles_test {

// Checks built-in table styles against a small text notation instead of long lists of field
// assertions. Each case in the table at the end reaches the parameterised test, which looks the
// style up by name in a loaded workbook and first compares its flags and stripe sizes. The element
// text is then cut at semicolons into elements and at commas into parts, and each part is read
// word by word from a stream. Expected colours come from the same workbook's theme, so the fixture
// has to load before any part is read. What the text leaves out is checked as well: an unnamed
// flag, font, fill, border or edge must be absent.
struct BuiltInCase {
  const char* name;
  // "type (size): part, part; ..." with parts "text C", "bold C", "fill C"
  // and "edges LETTERS C", C a theme colour with an optional tint.
  const char* elements;
  // Flags set to 1 besides the ones every built-in has.
  const char* flags;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BuiltInCase. A failing case is then reported by its style name.
void PrintTo(const BuiltInCase& c, std::ostream* out) { *out << c.name; }

// Trims blanks around each piece, keeps those inside it, and drops pieces that are empty or all
// blanks. "a, ,b c" cut at the comma gives "a" and "b c"; an empty text gives no pieces.
std::vector<std::string> SplitOnChar(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::stringstream in(text);
  for (std::string part; std::getline(in, part, separator);) {
    const size_t a = part.find_first_not_of(' '), b = part.find_last_not_of(' ');
    if (a != std::string::npos) parts.push_back(part.substr(a, b - a + 1));
  }
  return parts;
}

// "accent1 +0.3999" -> the theme's colour, tinted.
uint32_t ThemeColour(const XlsxWorkbook& w, std::istream& in) {
  // Theme indices as ReadThemeColor takes them. Only the colours the cases use are listed, so a
  // case with another one needs an entry here first.
  static const std::map<std::string, int32_t> kThemes = {{"lt1", 0},     {"dk1", 1},     {"accent1", 4},
                                                         {"accent2", 5}, {"accent4", 7}, {"accent5", 8},
                                                         {"accent6", 9}};
  std::string name;
  in >> name;
  // The expectation names the unknown colour in the report but doesn't stop; the at() below then
  // throws, which ends the test as a failure.
  EXPECT_EQ(kThemes.count(name), 1u) << name;
  double tint = 0;
  // The tint is optional: with nothing left in the stream the extraction fails and the plain theme
  // colour is returned. This consumes the rest of the part, so the colour must come last in it.
  if (in >> tint) return XlsxTintColor(w.ReadThemeColor(kThemes.at(name)), tint);
  return w.ReadThemeColor(kThemes.at(name));
}

class XlsxBuiltInStyles : public TestWithParam<BuiltInCase> {};

TEST_P(XlsxBuiltInStyles, ElementsFlagsAndColoursFollowTheFamily) {
  xlsx_test::LoadedFixture f("paint/paint_tables.xlsx", 1);
  ASSERT_EQ(f.loadStatus, VK_SUCCESS);
  int status = 0;
  const XlsxTableStyle* style = f.workbook.styles->FindTableStyle(GetParam().name, &f.workbook, &status);
  ASSERT_EQ(status, VK_SUCCESS);
  ASSERT_NE(style, nullptr);
  EXPECT_EQ(style->ownsFormats, 1);
  EXPECT_EQ(style->pivot, 1);
  EXPECT_EQ(style->table, 1);
  EXPECT_EQ(style->hasFontOrNumberFormat, 1);
  EXPECT_EQ(style->hasHeaderRow, 0);
  for (int32_t size : {style->firstRowStripeSize, style->secondRowStripeSize, style->firstColumnStripeSize,
                       style->secondColumnStripeSize})
    EXPECT_EQ(size, 1);
  // Holds the style's actual values under the names the cases use. TableStyleLight1 names just
  // hasTotalRow, so the other four must be 0.
  std::map<std::string, int32_t> flags = {{"headerRowHasFill", style->headerRowHasFill},
                                          {"totalRowHasFill", style->totalRowHasFill},
                                          {"hasTotalRow", style->hasTotalRow},
                                          {"hasFirstColumn", style->hasFirstColumn},
                                          {"hasLastColumn", style->hasLastColumn}};
  for (const std::string& set : SplitOnChar(GetParam().flags, ',')) {
    ASSERT_EQ(flags.count(set), 1u) << set;
    EXPECT_EQ(flags[set], 1) << set;
    // Whatever is still in the map after this loop is expected to be 0, so a flag already checked
    // as 1 has to leave it.
    flags.erase(set);
  }
  for (const auto& unset : flags) EXPECT_EQ(unset.second, 0) << unset.first;

  const std::vector<std::string> elements = SplitOnChar(GetParam().elements, ';');
  // Stops on a mismatch, since the loop indexes the style's elements by position in the text. The
  // order of the elements is therefore part of the check.
  ASSERT_EQ(style->elementCount, static_cast<int32_t>(elements.size()));
  for (size_t i = 0; i < elements.size(); ++i) {
    SCOPED_TRACE(elements[i]);
    const XlsxTableStyleElement& e = style->elements[i];
    const size_t colon = elements[i].find(':');
    std::string head = elements[i].substr(0, colon);
    int32_t size = 0;
    // For "firstRowStripe (1)", stoi reads "1)" up to the parenthesis and gives 1, then the head
    // is cut at the blank to "firstRowStripe". The size must be taken before the cut. Without
    // parentheses the expected size stays 0.
    if (head.find('(') != std::string::npos) {
      size = std::stoi(head.substr(head.find('(') + 1));
      head = head.substr(0, head.find(' '));
    }
    EXPECT_EQ(e.kind, XlsxTableStyle_KindOf(head.c_str()));
    EXPECT_EQ(e.size, size);
    ASSERT_NE(e.format, nullptr);
    const XlsxDxf& d = *e.format;
    // Gathers what the parts mention; the comparison waits until after the loop, so that both a
    // missing and an unexpected property fail.
    bool font = false, fill = false, border = false, bold = false;
    uint32_t edgeColour[kEdgeCount] = {};
    bool edge[kEdgeCount] = {};
    for (const std::string& part : SplitOnChar(elements[i].substr(colon + 1), ',')) {
      std::istringstream in(part);
      std::string what;
      in >> what;
      if (what == "text" || what == "bold") {
        font = true;
        bold = bold || what == "bold";
        EXPECT_EQ(d.font.font.color, ThemeColour(f.workbook, in)) << part;
        EXPECT_TRUE(d.font.flags & kDxfFontColor) << part;
      } else if (what == "fill") {
        fill = true;
        // Read once into a variable because reading uses up the stream; a solid fill must carry
        // the colour in both of its fields.
        const uint32_t c = ThemeColour(f.workbook, in);
        EXPECT_EQ(d.fill.kind, kFillSolid);
        EXPECT_EQ(d.fill.color, c) << part;
        EXPECT_EQ(d.fill.backgroundColor, c) << part;
      } else if (what == "edges" || what == "edge") {
        border = true;
        std::string letters;
        in >> letters;
        const uint32_t c = ThemeColour(f.workbook, in);
        for (char letter : letters) {
          // A letter's position here is its index in kEdges, so both lists must keep the same
          // order: B is at 3, which gives kEdgeBottom.
          const std::string all = "LRTBHV";
          const XlsxBorderEdge kEdges[6] = {kEdgeLeft,   kEdgeRight,      kEdgeTop,
                                            kEdgeBottom, kEdgeHorizontal, kEdgeVertical};
          // Must stop here, as an unknown letter would index far outside kEdges.
          ASSERT_NE(all.find(letter), std::string::npos) << part;
          edge[kEdges[all.find(letter)]] = true;
          edgeColour[kEdges[all.find(letter)]] = c;
        }
      } else {
        // A misspelt word in a case fails instead of being skipped unchecked.
        ADD_FAILURE() << part;
      }
    }
    EXPECT_EQ((d.flags & kDxfFont) != 0, font);
    // Also fails when a plain "text" element carries a weight, as for the header row of
    // TableStyleMedium9.
    EXPECT_EQ((d.font.flags & kDxfFontWeight) != 0, bold);
    if (bold) EXPECT_EQ(d.font.font.weight, 700);
    EXPECT_EQ((d.flags & kDxfFill) != 0, fill);
    EXPECT_EQ((d.flags & kDxfBorder) != 0, border);
    if (border) EXPECT_EQ(d.border.noVisibleEdge, 0);
    // Runs for elements without a border part too, so their edges must all have lineKind 5.
    for (int k = 0; k < kEdgeCount; ++k) {
      EXPECT_EQ(d.border.edges[k].lineKind, edge[k] ? 0 : 5) << k;
      if (edge[k]) EXPECT_EQ(d.border.edges[k].color, edgeColour[k]) << k;
    }
  }
}

// Leaves out totalRowHasFill, which the test then requires to be 0.
constexpr const char* kAllColumns = "headerRowHasFill, hasTotalRow, hasFirstColumn, hasLastColumn";
// The argument must be a string literal, because it is joined to its neighbours: with "accent1"
// the stripe part becomes "fill accent1 +0.7999".
#define VK_TEST_MEDIUM_ACCENT(a)                                                                          \
  "wholeTable: text dk1, edges LRTBH " a " +0.3999; headerRow: bold lt1, fill " a "; totalRow: bold dk1, " \
  "edge T " a "; firstColumn: bold dk1; lastColumn: bold dk1; firstRowStripe (1): fill " a                 \
  " +0.7999; firstColumnStripe (1): fill " a " +0.7999"

// Cases are numbered by position in the test names, so one added in the middle renumbers those
// after it.
INSTANTIATE_TEST_SUITE_P(
    Family, XlsxBuiltInStyles,
    Values(
        BuiltInCase{"TableStyleLight1",
                    "wholeTable: text dk1, edges TB dk1; headerRow: bold dk1, edges TB dk1; totalRow: bold dk1, "
                    "edges TB dk1; firstColumn: bold dk1; lastColumn: bold dk1; firstRowStripe (1): fill lt1 "
                    "-0.1499; firstColumnStripe (1): fill lt1 -0.1499",
                    "hasTotalRow"},
        BuiltInCase{"TableStyleLight19",
                    "wholeTable: text dk1, edges LRTBHV accent4; headerRow: bold dk1, edge B accent4; totalRow: "
                    "bold dk1, edge T accent4; firstColumn: bold dk1; lastColumn: bold dk1; firstRowStripe (1): "
                    "fill accent4 +0.7999; firstColumnStripe (1): fill accent4 +0.7999",
                    "hasTotalRow, hasFirstColumn, hasLastColumn"},
        BuiltInCase{"TableStyleMedium2", VK_TEST_MEDIUM_ACCENT("accent1"), kAllColumns},
        BuiltInCase{"TableStyleMedium5", VK_TEST_MEDIUM_ACCENT("accent4"), kAllColumns},
        BuiltInCase{"TableStyleMedium9",
                    "wholeTable: text dk1, fill accent1 +0.7999, edges HV lt1; headerRow: text lt1, fill accent1, "
                    "edge B lt1; totalRow: bold lt1, fill accent1, edge T lt1; firstColumn: bold lt1, fill "
                    "accent1; lastColumn: bold lt1, fill accent1; firstRowStripe (1): fill accent1 +0.5999; "
                    "firstColumnStripe (1): fill accent1 +0.5999",
                    "headerRowHasFill, totalRowHasFill, hasTotalRow, hasFirstColumn, hasLastColumn"},
        BuiltInCase{"TableStyleMedium20",
                    "wholeTable: text dk1, edges TB dk1; headerRow: bold lt1, fill accent5, edge B dk1; totalRow: "
                    "edge T dk1; firstColumn: bold lt1, fill accent5; lastColumn: bold lt1, fill accent5; "
                    "firstRowStripe (1): fill lt1 -0.15; firstColumnStripe (1): fill lt1 -0.15",
                    kAllColumns},
        BuiltInCase{"PivotStyleLight16",
                    "headerRow: bold dk1, fill accent1 +0.7999, edge B accent1 +0.3999; totalRow: fill accent1 "
                    "+0.7999; firstRowStripe (1): fill lt1 -0.15, edges LR lt1 -0.25; firstColumnStripe (1): fill "
                    "lt1 -0.15; thirdSubtotalColumn (1): bold dk1, edges TB accent1; thirdSubtotalRow (1): bold "
                    "dk1; secondSubtotalRow (1): bold dk1, edge B accent1; thirdRowSubheading (1): bold dk1; "
                    "secondRowSubheading (1): fill accent1 +0.8, edge B accent1 +0.4; pageFieldLabels: fill "
                    "accent1 +0.8, edge B accent1 +0.4; pageFieldValues: fill accent1 +0.8, edge B accent1 +0.4",
                    "headerRowHasFill, totalRowHasFill, hasTotalRow"},
        BuiltInCase{"PivotStyleMedium27",
                    "wholeTable: text accent5 -0.2499, edge V lt1, fill accent5 +0.7999; headerRow: bold accent5 "
                    "-0.2499, edge B lt1; totalRow: bold accent5 -0.2499; firstColumn: bold accent5 -0.2499, fill "
                    "accent5 +0.5999; secondRowStripe (1): fill accent5 +0.5999; secondColumnStripe (1): bold dk1; "
                    "firstSubtotalRow (1): bold dk1; secondSubtotalRow (1): bold dk1; firstRowSubheading (1): bold "
                    "dk1; pageFieldLabels: bold accent5 -0.2499, fill accent5 +0.5999",
                    "hasTotalRow, hasFirstColumn"},
        BuiltInCase{"TableStyleMedium7", VK_TEST_MEDIUM_ACCENT("accent6"), kAllColumns},
        BuiltInCase{"TableStyleMedium15",
                    "wholeTable: text dk1, edges LRTBHV dk1; headerRow: bold lt1, fill dk1, edge B dk1; totalRow: "
                    "edge T dk1; firstColumn: bold lt1, fill dk1; lastColumn: bold lt1, fill dk1; firstRowStripe "
                    "(1): fill lt1 -0.1499; firstColumnStripe (1): fill lt1 -0.1499",
                    kAllColumns},
        BuiltInCase{"TableStyleMedium17",
                    "wholeTable: text dk1, edges TB dk1; headerRow: bold lt1, fill accent2, edge B dk1; totalRow: "
                    "bold lt1, fill accent2; firstColumn: edge T dk1; lastColumn: bold lt1, fill accent2; "
                    "firstRowStripe (1): fill lt1 -0.1499; firstColumnStripe (1): fill lt1 -0.1499",
                    kAllColumns},
        BuiltInCase{"TableStyleMedium3", VK_TEST_MEDIUM_ACCENT("accent2"), kAllColumns}));
#undef VK_TEST_MEDIUM_ACCENT

}  // namespace xlsx_built_in_styles_test
