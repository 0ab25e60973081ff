// Theme fonts: scheme fonts take the theme's faces, the sheet keeps its
// major and minor descriptions, and shape-text fonts are made from them.
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cstring>
#include <string>

#include "XlsxModel.h"
#include "XlsxStyles.h"
#include "XlsxTestSupport.h"
#include "vkstatus.h"

using namespace testing;

namespace xlsx_theme_fonts_test {

// The fixture's theme with its Latin faces replaced (an empty text keeps it).
void SetThemeFaces(XlsxWorkbook& wb, const char* major, const char* minor) {
  // A failed ASSERT leaves this helper only; the calling test is marked as failed but goes on.
  ASSERT_NE(wb.package, nullptr);
  ASSERT_NE(wb.package->themeXml, nullptr);
  // pugixml matches the prefix as part of the name. A missing step yields an empty node that can
  // still be asked for children, so one check after the chain covers each level.
  pugi::xml_node scheme = wb.package->themeXml->child("a:theme").child("a:themeElements").child("a:fontScheme");
  ASSERT_TRUE(scheme);
  scheme.child("a:majorFont").child("a:latin").attribute("typeface").set_value(major);
  scheme.child("a:minorFont").child("a:latin").attribute("typeface").set_value(minor);
}

// The font element to read, the two faces put into the theme, and the face expected from them.
struct SchemeCase {
  const char* fontXml;
  const char* major;
  const char* minor;
  const char* face;
};

class XlsxSchemeFonts : public TestWithParam<SchemeCase> {};

TEST_P(XlsxSchemeFonts, ASchemeFontTakesTheThemeFace) {
  xlsx_test::LoadedFixture f("paint/paint_table_fonts.xlsx", 1);
  ASSERT_EQ(f.openStatus, VK_SUCCESS);
  // The theme is changed in the loaded tree before the font is read, so the expected face depends
  // on the case and not on the fixture's own theme.
  SetThemeFaces(f.workbook, GetParam().major, GetParam().minor);
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(GetParam().fontXml));
  XlsxFont font{};
  ASSERT_EQ(XlsxFont_Read(&font, &f.workbook, doc.first_child(), 1, nullptr), VK_SUCCESS);
  EXPECT_STREQ(font.faceName, GetParam().face);
}

// The first two cases differ only in the scheme and so show which theme face is taken. With "none"
// or no scheme at all the font's own name must win over a theme that does have faces.
INSTANTIATE_TEST_SUITE_P(
    Cases, XlsxSchemeFonts,
    Values(SchemeCase{"<font><name val=\"Calibri\"/><scheme val=\"minor\"/></font>", "Liberation Serif", "Carlito",
                      "Carlito"},
           SchemeCase{"<font><name val=\"Calibri\"/><scheme val=\"major\"/></font>", "Liberation Serif", "Carlito",
                      "Liberation Serif"},
           SchemeCase{"<font><name val=\"Arial\"/><scheme val=\"none\"/></font>", "Liberation Serif", "Carlito",
                      "Arial"},
           SchemeCase{"<font><name val=\"Arial\"/></font>", "Liberation Serif", "Carlito", "Arial"},
           // A theme without a face keeps the font's own name.
           SchemeCase{"<font><name val=\"Calibri\"/><scheme val=\"minor\"/></font>", "", "", "Calibri"},
           // Faces are cut to 31 characters.
           SchemeCase{"<font><name val=\"Calibri\"/><scheme val=\"major\"/></font>",
                      "A face name of more than thirty-one characters", "", "A face name of more than thirty"}));

TEST(XlsxThemeFonts, SheetFormatKeepsTheMajorAndMinorFaces) {
  xlsx_test::LoadedFixture f("paint/paint_table_fonts.xlsx", 1);
  ASSERT_EQ(f.loadStatus, VK_SUCCESS);
  XlsxSheet* sheet = f.Sheet("Fonts");
  ASSERT_NE(sheet, nullptr);
  // xlsxwriter's theme: Cambria and Calibri; the body font is the file's first.
  EXPECT_STREQ(sheet->majorFont.faceName, "Cambria");
  EXPECT_STREQ(sheet->minorFont.faceName, "Calibri");
  EXPECT_STREQ(sheet->defaultFont.faceName, "Carlito");
  EXPECT_EQ(sheet->minorFont.weight, sheet->defaultFont.weight);
  // Reading the format again must pick up the changed theme. The emptied minor face falls back to
  // Carlito, the face of the sheet's default font.
  SetThemeFaces(f.workbook, "Liberation Serif", "");
  ASSERT_EQ(XlsxSheet::ReadSheetFormat(sheet, &f.workbook), VK_SUCCESS);
  EXPECT_STREQ(sheet->majorFont.faceName, "Liberation Serif");
  EXPECT_STREQ(sheet->minorFont.faceName, "Carlito");
}

// Size and face come from different places: the height from the sheet's 11 points, the rest from
// the source. The source height of 99 is there to show that it is ignored.
TEST(XlsxThemeFonts, ShapeTextFontTakesTheSheetSizeZoomedAndTheSourceFace) {
  xlsx_test::LoadedFixture f("paint/paint_table_fonts.xlsx", 1);
  ASSERT_EQ(f.loadStatus, VK_SUCCESS);
  XlsxSheet* sheet = f.Sheet("Fonts");
  ASSERT_NE(sheet, nullptr);
  ASSERT_EQ(sheet->defaultFontPoints, 11);
  DrawFontDesc source{};
  source.weight = 700;
  source.italic = 1;
  source.height = 99;
  std::strcpy(source.faceName, "Cambria");
  const double dpi = f.workbook.resolutionY ? f.workbook.resolutionY : 96;
  // Zooms outside 0..400 count as 1.
  const struct {
    double zoom, pixels;
  } cases[] = {{1, dpi * 11 / 72}, {2, 2 * dpi * 11 / 72}, {0, dpi * 11 / 72}, {-3, dpi * 11 / 72}, {1e9, dpi * 11 / 72}};
  // At 96 dpi, 11 points are 14.67 pixels and a logical height of -15; zoom 2 gives 29.33 and -29.
  // The logical height is the rounded pixel height, negated.
  for (const auto& c : cases) {
    DrawFontDesc out;
    XlsxShapeText::MakeFont(&f.workbook, &source, &out, c.zoom);
    EXPECT_NEAR(out.height, c.pixels, 1e-9) << c.zoom;
    EXPECT_EQ(out.logHeight, -static_cast<int32_t>(c.pixels + 0.5)) << c.zoom;
    EXPECT_EQ(out.weight, 700);
    EXPECT_EQ(out.italic, 1);
    EXPECT_STREQ(out.faceName, "Cambria");
  }
  DrawFontDesc out;
  // A value other than zero beforehand shows that a null source clears the description instead of
  // leaving it alone.
  out.weight = 5;
  XlsxShapeText::MakeFont(&f.workbook, nullptr, &out, 1);
  EXPECT_EQ(out.weight, 0);
  // There is no result to compare: the call must simply return when given no target.
  XlsxShapeText::MakeFont(&f.workbook, &source, nullptr, 1);
}

}  // namespace xlsx_theme_fonts_test
