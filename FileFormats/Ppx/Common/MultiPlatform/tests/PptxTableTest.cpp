// Tables: the built-in styles, look flags and style parts, cell styles and
// merges, and tables drawn on a page (cell text goes to a recording double
// of the text layout).
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "GraphicsTable.h"
#include "PptxText.h"
#include "Pptx.h"
#include "PptxTable.h"
#include "PptxTestPage.h"
#include "PptxView.h"

// The text layout is built elsewhere: this double records what the table
// asks of it (a real definition wins once it is linked).
namespace ppx_table_tests {
// One entry per call of the text layout, in the order the table made them. The rectangle is the
// one handed to the layout, with the cell's margins already taken off. cellTextColor and cellBold
// are 0 when no cell record came along, so withCell has to be read first to tell that from a
// record holding zeros.
struct TextCall {
  int32_t inTable;
  bool withCell;
  uint32_t cellTextColor;
  int32_t cellBold;
  double left, top, right, bottom;
  int32_t tableText;
};
// Shared by every test in the program, so the entries of one table stay until Draw clears them for
// the next.
std::vector<TextCall>& Calls() {
  static std::vector<TextCall> calls;
  return calls;
}
// Guards only the double's appends, which come from eight threads at once in the concurrency test.
// Draw's clear and the tests' reads take no lock, so they belong where no drawing thread is
// running.
std::mutex g_callsLock;
// A view of this page number asks the double to own up.
constexpr int32_t kProbePage = -17401;
// Stays false when another definition of PptxView_DrawTextBody is linked, as only the double sets
// it.
bool g_probed = false;
// Whether the recording double is the text layout linked in: the checks of
// what the table asks of the layout hold only for it.
bool RecordingTextLayout() {
  // The answer is fixed at link time, so one probe is enough, and a static's initialiser runs once
  // even if several threads arrive together. The probe leaves no entry in Calls(), so asking in
  // the middle of a test doesn't upset its counts.
  static const bool linked = [] {
    PptxView view{};
    view.pageNumber = kProbePage;
    TextBodyLayout layout{};
    PptxView_DrawTextBody(&view, nullptr, pugi::xml_node(), pugi::xml_node(), 0, &layout, 0, 0, 0, 0, nullptr,
                          nullptr);
    // The double leaves the layout zeroed, but a real layout may have put lines in it, so it is
    // released either way.
    PptxView_FreeTextLines(&layout);
    return g_probed;
  }();
  return linked;
}
}  // namespace ppx_table_tests

// Being weak, it gives way to an ordinary definition without a duplicate symbol error. It has to
// stay outside the test namespace with exactly the declared parameters, or it would be a different
// function and stand in for nothing.
__attribute__((weak)) int PptxView_DrawTextBody(PptxView* view, vkdrw::Engine*, pugi::xml_node, pugi::xml_node,
                                                int32_t inTable, TextBodyLayout* layout, double left, double top,
                                                double right, double bottom, const void*, const void* cellDefaults) {
  // The caller reads the layout after the call, so it must find no lines here rather than stack
  // garbage. Without lines no row grows to its text, and row heights come from the h attributes
  // alone.
  std::memset(layout, 0, sizeof *layout);
  if (view->pageNumber == ppx_table_tests::kProbePage) {
    ppx_table_tests::g_probed = true;
    return 1;
  }
  // Null for a table without a style, as the unstyled test expects, so each field read below is
  // guarded.
  const auto* cell = static_cast<const TableCellRecord*>(cellDefaults);
  std::lock_guard<std::mutex> hold(ppx_table_tests::g_callsLock);
  // tableText is sampled during the call because it is raised only while the table draws its
  // cells: tests see 1 in the entry and 0 in the view afterwards.
  ppx_table_tests::Calls().push_back({inTable, cell != nullptr, cell ? cell->textColor : 0u, cell ? cell->bold : 0,
                                      left, top, right, bottom, view->tableText});
  return 1;
}

namespace ppx_table_tests {
namespace {

// pugixml doesn't resolve namespaces: nodes are looked up by the literal prefixed name, such as
// "a:tbl", so these prefixes must match the ones the code asks for.
const char* kNs =
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
    "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"";

// A one-master presentation with a slide that has a theme but no layout, enough to resolve scheme
// colours. The records hold node handles into the documents, and the view points at sibling
// members, so a Model must stay where it was built and outlive every view copied from it.
struct Model {
  pugi::xml_document theme, master, snippet, styles;
  PptxPartRecord masterRecord{}, slideRecord{};
  PptxPresentation presentation{};
  PptxView view{};
  Model() {
    const std::string t = std::string("<a:theme ") + kNs +
                          "><a:themeElements><a:clrScheme name=\"t\">"
                          "<a:dk1><a:srgbClr val=\"000000\"/></a:dk1><a:lt1><a:srgbClr val=\"FFFFFF\"/></a:lt1>"
                          "<a:dk2><a:srgbClr val=\"1F497D\"/></a:dk2><a:lt2><a:srgbClr val=\"EEECE1\"/></a:lt2>"
                          "<a:accent1><a:srgbClr val=\"4F81BD\"/></a:accent1><a:accent2><a:srgbClr val=\"C0504D\"/></a:accent2>"
                          "<a:accent3><a:srgbClr val=\"9BBB59\"/></a:accent3><a:accent4><a:srgbClr val=\"8064A2\"/></a:accent4>"
                          "<a:accent5><a:srgbClr val=\"4BACC6\"/></a:accent5><a:accent6><a:srgbClr val=\"F79646\"/></a:accent6>"
                          "</a:clrScheme></a:themeElements></a:theme>";
    // EXPECT and not ASSERT, because a fatal assertion returns from the function and GoogleTest
    // doesn't allow that in a constructor.
    EXPECT_TRUE(theme.load_string(t.c_str()));
    // Found by position: the root is a:theme, its first child a:themeElements, and the first child
    // of that a:clrScheme. An element added in front of either one would break the lookup.
    const pugi::xml_node elements = theme.first_child().first_child();
    slideRecord.themeElements = elements;
    slideRecord.clrScheme = elements.first_child();
    slideRecord.layoutIndex = -1;
    slideRecord.masterIndex = 0;
    const std::string map = std::string("<p:clrMap ") + kNs +
                            " bg1=\"lt1\" tx1=\"dk1\" bg2=\"lt2\" tx2=\"dk2\" accent1=\"accent1\" accent2=\"accent2\" "
                            "accent3=\"accent3\" accent4=\"accent4\" accent5=\"accent5\" accent6=\"accent6\"/>";
    EXPECT_TRUE(master.load_string(map.c_str()));
    masterRecord.colorMap = master.first_child();
    presentation.masters = &masterRecord;
    presentation.masterCount = 1;
    presentation.mastersPresent = 1;
    view.presentation = &presentation;
    view.currentSlide = &slideRecord;
    // At 96 dpi a pixel is 9525 EMU, which the pixel figures in the tests rest on. The slide of
    // 960 by 720 pixels is 10 by 7.5 inches.
    view.xResolution = view.yResolution = 96;
    view.slideWidth = 960;
    view.slideHeight = 720;
  }
  // Wraps the fragment in a root that declares the namespaces and returns the first element
  // inside. All calls share one document, and the reset invalidates every node returned earlier,
  // so a node is good only until the next call. Styles that must outlive it come from the styles
  // document or the built-in list.
  pugi::xml_node Xml(const std::string& xml) {
    snippet.reset();
    EXPECT_TRUE(snippet.load_string(("<r " + std::string(kNs) + ">" + xml + "</r>").c_str())) << xml;
    return snippet.first_child().first_child();
  }
};

// A graphic frame with a table; 914400 EMU is 96 pixels at 96 dpi.
std::string Frame(const std::string& tbl, int x = 914400, int y = 914400, int cx = 3 * 914400) {
  // By default the table starts at pixel (96, 96) and is 288 pixels wide, so it ends at x 384. The
  // height is always one inch, even for tables of several rows: the rows' own heights decide how
  // far down the table reaches.
  return "<p:graphicFrame><p:xfrm><a:off x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) +
         "\"/><a:ext cx=\"" + std::to_string(cx) + "\" cy=\"914400\"/></p:xfrm><a:graphic><a:graphicData>" + tbl +
         "</a:graphicData></a:graphic></p:graphicFrame>";
}

std::string Grid(int columns, int width = 914400) {
  std::string g = "<a:tblGrid>";
  for (int i = 0; i < columns; ++i) g += "<a:gridCol w=\"" + std::to_string(width) + "\"/>";
  return g + "</a:tblGrid>";
}

// attributes must start with a space, as it is joined straight onto the tag name. tcPr finishes
// the a:tcPr tag left open here: "/>" for an element without content, or ">" with the children and
// the closing tag.
std::string Cell(const std::string& attributes = "", const std::string& tcPr = "") {
  return "<a:tc" + attributes + "><a:txBody><a:bodyPr/><a:p><a:r><a:t>x</a:t></a:r></a:p></a:txBody><a:tcPr" +
         tcPr + "</a:tc>";
}

// h is in EMU and written as given, so a test can pass a negative height. The default is 96
// pixels, while 9144 is just under one.
std::string Row(int cells, int h = 914400) {
  std::string r = "<a:tr h=\"" + std::to_string(h) + "\">";
  for (int i = 0; i < cells; ++i) r += Cell("", "/>");
  return r + "</a:tr>";
}

// Parses the frame into the model's snippet and draws its table, returning the drawing's own
// result, which is 1 on success. It clears Calls(), so index 0 is this table's first cell. Because
// it changes both the snippet and the list, it is not for use from several threads.
int Draw(Model& m, PptxTestPage& page, const std::string& xml) {
  const pugi::xml_node frame = m.Xml(xml);
  const pugi::xml_node tbl = frame.child("a:graphic").child("a:graphicData").child("a:tbl");
  Calls().clear();
  return PptxView_DrawTable(&m.view, page.engine, tbl, frame);
}

TEST(PptxTable, BuiltInStylesAsDescribed) {
  const pugi::xml_node list = PptxView_BuiltInTableStyles();
  ASSERT_TRUE(list);
  EXPECT_STREQ(list.name(), "a:tblStyleLst");
  const char* const ids[] = {"{5C22544A-7EE6-4342-B048-85BDC9FD1C3A}", "{21E4AEA4-8DFA-4A89-87EB-49C32662AFE0}",
                             "{F5AB1C69-6EDB-4FF4-983F-18BD219EF322}", "{00A15C55-8517-42AA-B614-E9B94910E393}",
                             "{7DF18680-E054-41AD-8BC1-D1AEF772440D}", "{93296810-A885-4BE3-A3E7-6D5BEEA58F35}"};
  EXPECT_STREQ(list.attribute("def").value(), ids[0]);
  int n = 0;
  for (pugi::xml_node style = list.first_child(); style; style = style.next_sibling(), ++n) {
    // Stops the test before a seventh style would read past the end of ids.
    ASSERT_LT(n, 6);
    const std::string accent = "accent" + std::to_string(n + 1);
    EXPECT_STREQ(style.attribute("styleId").value(), ids[n]);
    EXPECT_EQ(std::string(style.attribute("styleName").value()), "Medium Style 2 - Accent " + std::to_string(n + 1));
    std::string order;
    for (pugi::xml_node part = style.first_child(); part; part = part.next_sibling())
      order += std::string(part.name()) + " ";
    // Comparing the joined names catches a part that is missing, extra or out of order in one
    // check.
    EXPECT_EQ(order, "a:wholeTbl a:band1H a:band2H a:band1V a:band2V a:lastCol a:firstCol a:lastRow a:firstRow ");
    const pugi::xml_node whole = style.child("a:wholeTbl");
    EXPECT_STREQ(whole.child("a:tcTxStyle").child("a:fontRef").attribute("idx").value(), "minor");
    EXPECT_STREQ(whole.child("a:tcTxStyle").child("a:schemeClr").attribute("val").value(), "dk1");
    int sides = 0;
    for (pugi::xml_node side = whole.child("a:tcStyle").child("a:tcBdr").first_child(); side; side = side.next_sibling(), ++sides) {
      EXPECT_STREQ(side.child("a:ln").attribute("w").value(), "12700");
      EXPECT_STREQ(side.child("a:ln").attribute("cmpd").value(), "sng");
      EXPECT_STREQ(side.child("a:ln").child("a:solidFill").child("a:schemeClr").attribute("val").value(), "lt1");
    }
    EXPECT_EQ(sides, 6);
    // pugixml returns an empty node for a child of an empty node, so a missing link anywhere in
    // the chain gives an empty result instead of a crash. The checks that a band has no fill
    // depend on this.
    auto fill = [&](const char* part) { return style.child(part).child("a:tcStyle").child("a:fill").child("a:solidFill").child("a:schemeClr"); };
    EXPECT_EQ(fill("a:wholeTbl").attribute("val").value(), accent);
    EXPECT_STREQ(fill("a:wholeTbl").child("a:tint").attribute("val").value(), "20000");
    EXPECT_STREQ(fill("a:band1H").child("a:tint").attribute("val").value(), "40000");
    EXPECT_STREQ(fill("a:band1V").child("a:tint").attribute("val").value(), "40000");
    // The second bands exist, as the order string shows, but carry no fill, so wholeTbl's 20 %
    // tint shows through and alternates with the first bands' 40 %.
    EXPECT_FALSE(fill("a:band2H"));
    EXPECT_FALSE(fill("a:band2V"));
    for (const char* strong : {"a:lastCol", "a:firstCol", "a:lastRow", "a:firstRow"}) {
      EXPECT_STREQ(style.child(strong).child("a:tcTxStyle").attribute("b").value(), "on");
      EXPECT_STREQ(style.child(strong).child("a:tcTxStyle").child("a:schemeClr").attribute("val").value(), "lt1");
      EXPECT_EQ(fill(strong).attribute("val").value(), accent);
      EXPECT_FALSE(fill(strong).child("a:tint"));
    }
    // 38100 EMU is 3 points, three times the other lines: it sets the total row and the header
    // apart from the body.
    EXPECT_STREQ(style.child("a:lastRow").child("a:tcStyle").child("a:tcBdr").child("a:top").child("a:ln").attribute("w").value(), "38100");
    EXPECT_STREQ(style.child("a:firstRow").child("a:tcStyle").child("a:tcBdr").child("a:bottom").child("a:ln").attribute("w").value(), "38100");
  }
  EXPECT_EQ(n, 6);
  // One parse for the process.
  EXPECT_EQ(PptxView_BuiltInTableStyles(), list);
}

// Covers the accepted spellings: "1", "true", "on" and "yes" set a flag, "0" and "false" do not.
// Attribute names match whatever their case, and an empty node gives no flags.
TEST(PptxTable, LookFlagsByTheBooleanRule) {
  Model m;
  EXPECT_EQ(PptxView_TableLookFlags(pugi::xml_node()), 0);
  EXPECT_EQ(PptxView_TableLookFlags(m.Xml("<a:tblPr firstRow=\"1\" bandRow=\"true\" lastRow=\"0\" firstCol=\"on\" "
                                           "bandCol=\"false\" lastCol=\"yes\"/>")),
            kTableLookFirstRow | kTableLookBandRow | kTableLookFirstCol | kTableLookLastCol);
  EXPECT_EQ(PptxView_TableLookFlags(m.Xml("<a:tblPr LASTROW=\"1\" bandcol=\"1\"/>")), kTableLookLastRow | kTableLookBandCol);
}

TEST(PptxTable, StylePartsOfCellPositionsUnderLookFlags) {
  const int32_t R = 4, C = 3;
  // The style node is left empty, so the result depends only on the cell's position, the table's
  // size and the look flags.
  auto parts = [&](int32_t i, int32_t j, int32_t L) { return PptxView_TableStyleParts(pugi::xml_node(), i, j, R, C, L); };
  EXPECT_EQ(parts(1, 1, 0), kTablePartWhole);
  // bandRow with firstRow: the header also gets band2H; row 1 band1H, row 2 band2H.
  const int32_t fb = kTableLookFirstRow | kTableLookBandRow;
  // With a header, banding counts from the row below it. Row 1 is then band row 0 and gets band1H,
  // row 2 gets band2H, and the header, one step before the start, falls on the odd side.
  EXPECT_EQ(parts(0, 1, fb), kTablePartWhole | kTablePartFirstRow | kTablePartBand2H);
  EXPECT_EQ(parts(1, 1, fb), kTablePartWhole | kTablePartBand1H);
  EXPECT_EQ(parts(2, 1, fb), kTablePartWhole | kTablePartBand2H);
  // bandRow alone: even rows band1H.
  EXPECT_EQ(parts(0, 0, kTableLookBandRow), kTablePartWhole | kTablePartBand1H);
  EXPECT_EQ(parts(3, 0, kTableLookBandRow), kTablePartWhole | kTablePartBand2H);
  // bandCol with and without firstCol.
  EXPECT_EQ(parts(1, 0, kTableLookBandCol), kTablePartWhole | kTablePartBand1V);
  // Columns follow the same shift: with firstCol set, column 1 starts the banding with band1V and
  // column 0 falls to band2V.
  EXPECT_EQ(parts(1, 1, kTableLookBandCol | kTableLookFirstCol), kTablePartWhole | kTablePartBand1V);
  EXPECT_EQ(parts(1, 0, kTableLookBandCol | kTableLookFirstCol), kTablePartWhole | kTablePartBand2V | kTablePartFirstCol);
  // The four corners.
  const int32_t all = kTableLookFirstRow | kTableLookLastRow | kTableLookFirstCol | kTableLookLastCol;
  // A corner part needs both its row flag and its column flag. With firstRow alone, the last check
  // below, cell (0, 0) is an ordinary header cell.
  EXPECT_EQ(parts(0, 0, all), kTablePartWhole | kTablePartFirstRow | kTablePartFirstCol | kTablePartNwCell);
  EXPECT_EQ(parts(0, C - 1, all), kTablePartWhole | kTablePartFirstRow | kTablePartLastCol | kTablePartNeCell);
  EXPECT_EQ(parts(R - 1, 0, all), kTablePartWhole | kTablePartLastRow | kTablePartFirstCol | kTablePartSwCell);
  EXPECT_EQ(parts(R - 1, C - 1, all), kTablePartWhole | kTablePartLastRow | kTablePartLastCol | kTablePartSeCell);
  EXPECT_EQ(parts(0, 0, kTableLookFirstRow), kTablePartWhole | kTablePartFirstRow);
}

// The package's list is searched before the built-in one, so a deck can replace a built-in style
// by reusing its id, and ids match whatever the case of their letters.
TEST(PptxTable, StylesFromThePackageThenBuiltIn) {
  Model m;
  ASSERT_TRUE(m.styles.load_string(
      "<a:tblStyleLst xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">"
      "<a:tblStyle styleId=\"{5C22544A-7EE6-4342-B048-85BDC9FD1C3A}\" styleName=\"Own\"/>"
      "<a:tblStyle styleId=\"{ABC}\" styleName=\"Other\"/></a:tblStyleLst>"));
  m.presentation.tableStylesDocument = &m.styles;
  auto styleOf = [&](const char* id) {
    const pugi::xml_node tbl =
        m.Xml(std::string("<a:tbl><a:tblPr>") + (id ? std::string("<a:tableStyleId>") + id + "</a:tableStyleId>" : "") +
              "</a:tblPr></a:tbl>");
    // When no style is found the node is empty and its attribute reads as "", which is how the
    // checks below tell a miss.
    return std::string(PptxView_TableStyleOf(&m.view, tbl).attribute("styleName").value());
  };
  EXPECT_EQ(styleOf("{5c22544a-7ee6-4342-b048-85bdc9fd1c3a}"), "Own");
  EXPECT_EQ(styleOf("{abc}"), "Other");
  EXPECT_EQ(styleOf("{93296810-A885-4BE3-A3E7-6D5BEEA58F35}"), "Medium Style 2 - Accent 6");
  // An unlisted id gives no style at all, and neither does a missing one: the list's "def" style
  // is not put in its place.
  EXPECT_EQ(styleOf("{00000000-0000-0000-0000-000000000000}"), "");
  EXPECT_EQ(styleOf(nullptr), "");
  m.presentation.tableStylesDocument = nullptr;
  EXPECT_EQ(styleOf("{5C22544A-7EE6-4342-B048-85BDC9FD1C3A}"), "Medium Style 2 - Accent 1");
}

// One record is reused for all the reads, so the checks also show that a read leaves nothing over
// from the one before: the header's bold white text must not reach the band row.
TEST(PptxTable, CellStylesWholeTableBandsAndOwnProperties) {
  Model m;
  const pugi::xml_node style =
      PptxView_FindTableStyle(PptxView_BuiltInTableStyles(), "{5C22544A-7EE6-4342-B048-85BDC9FD1C3A}");
  TableCellRecord r{};
  // An inner cell: inside lines everywhere, the tinted fill, no text colour from wholeTbl.
  PptxView_ReadCellStyle(&m.view, style, m.Xml("<a:tc/>"), kTablePartWhole, &r, 0);
  EXPECT_EQ(r.leftBorder.dashStyle, 0);
  EXPECT_EQ(r.leftBorder.width, 1);  // 12700 EMU at 96 dpi
  EXPECT_EQ(r.topBorder.color, 0xFFFFFFFFu);
  EXPECT_EQ(r.fill.kind, kPptxFillSolid);
  const uint32_t tinted = r.fill.color;
  // Colours are stored with red in the low byte, so accent1 4F81BD is 0xBD814F. wholeTbl's tint
  // must have moved the fill away from it.
  EXPECT_NE(tinted & 0xFFFFFF, 0xBD814Fu);
  // 0 means that no text colour was set, which differs from opaque black, 0xFF000000.
  EXPECT_EQ(r.textColor, 0u);
  EXPECT_EQ(r.bold, 0);
  // The header: firstRow's fill, bold white text and its thick bottom line.
  PptxView_ReadCellStyle(&m.view, style, m.Xml("<a:tc/>"), kTablePartWhole | kTablePartFirstRow, &r,
                         kTableCellFirstRow | kTableCellFirstCol);
  EXPECT_EQ(r.fill.color & 0xFFFFFF, 0xBD814Fu);
  EXPECT_EQ(r.textColor, 0xFFFFFFFFu);
  EXPECT_EQ(r.bold, 1);
  EXPECT_EQ(r.bottomBorder.width, 4);  // 38100 EMU
  // A band2H part has no text style: the text colour resets to black.
  PptxView_ReadCellStyle(&m.view, style, m.Xml("<a:tc/>"), kTablePartWhole | kTablePartBand2H, &r, 0);
  EXPECT_EQ(r.textColor, 0xFF000000u);
  EXPECT_EQ(r.fill.color, tinted);
  // The cell's own lines and fills win; a line without a solid fill is none.
  PptxView_ReadCellStyle(&m.view, style,
                         m.Xml("<a:tc><a:tcPr><a:lnL w=\"25400\"><a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill>"
                               "</a:lnL><a:lnT><a:noFill/></a:lnT><a:noFill/></a:tcPr></a:tc>"),
                         kTablePartWhole, &r, 0);
  // 25400 EMU is 2.67 pixels at 96 dpi and gives 2: widths are cut down, not rounded.
  EXPECT_EQ(r.leftBorder.width, 2);
  EXPECT_EQ(r.leftBorder.color & 0xFFFFFF, 0x0000FFu);
  // Dash style 5 marks a side without a line, here overriding the white line that the style gives.
  // The unstyled cell further down has it too.
  EXPECT_EQ(r.topBorder.dashStyle, 5);
  // The cell's own a:noFill is a choice and not a gap, so it beats the style's tinted fill.
  EXPECT_EQ(r.fill.kind, kPptxFillNone);
  // Without a style: no borders, no fill, but the cell's own still count.
  PptxView_ReadCellStyle(&m.view, pugi::xml_node(),
                         m.Xml("<a:tc><a:tcPr><a:solidFill><a:srgbClr val=\"00FF00\"/></a:solidFill></a:tcPr></a:tc>"),
                         kTablePartWhole, &r, 0);
  EXPECT_EQ(r.leftBorder.dashStyle, 5);
  EXPECT_EQ(r.fill.color & 0xFFFFFF, 0x00FF00u);
}

TEST(PptxTable, RowScaleAndBordersOfMergedCells) {
  // 48 pixels at 96 dpi and 75 at 150 dpi are both half an inch, yet only the first is stretched,
  // to 48.54 pixels. The factor depends on the resolution as well as the height.
  EXPECT_DOUBLE_EQ(PptxView_TableRowScale(48, 96) * 48, 48 * 1.01125);
  EXPECT_DOUBLE_EQ(PptxView_TableRowScale(96, 96), 1);
  EXPECT_DOUBLE_EQ(PptxView_TableRowScale(75, 150), 1);
  TableCellRecord r{};
  r.topBorder = r.bottomBorder = r.leftBorder = r.rightBorder = PptxLine{0, 2, 0, 0xFF112233u};
  struct Case {
    int32_t state;
    bool top, bottom;
  } const cases[] = {{0, true, true}, {1, true, false}, {2, false, false}, {3, false, true}};
  // State 0 keeps both horizontal lines, 1 only the top, 2 neither and 3 only the bottom, as suits
  // an unmerged cell and then the first, middle and last rows of a merge. Left and right lines
  // stay in every state, and the colour loses its alpha byte.
  for (const Case& c : cases) {
    VMergeSlot slot{};
    slot.state = c.state;
    GraphicsCellProperties block{};
    PptxView_CellBordersToGraphicsCell(&r, &block, &slot);
    EXPECT_EQ(block.borders[kCellBorderTop].present, c.top ? 1 : 0) << c.state;
    EXPECT_EQ(block.borders[kCellBorderBottom].present, c.bottom ? 1 : 0) << c.state;
    EXPECT_EQ(block.borders[kCellBorderLeft].present, 1);
    EXPECT_EQ(block.borders[kCellBorderRight].color, 0x112233u);
  }
}

TEST(PptxTable, StyledTableIsFilledAndBorderedOnThePage) {
  Model m;
  PptxTestPage page(480, 400, 0xFFFFFF);
  const std::string tbl = "<a:tbl><a:tblPr firstRow=\"1\" bandRow=\"1\"><a:tableStyleId>"
                          "{5C22544A-7EE6-4342-B048-85BDC9FD1C3A}</a:tableStyleId></a:tblPr>" +
                          Grid(3) + Row(3) + Row(3) + Row(3) + "</a:tbl>";
  ASSERT_EQ(Draw(m, page, Frame(tbl)), 1);
  // Header row accent1, row 1 band1H (40 % tint), row 2 band2H keeps wholeTbl's 20 %.
  const uint32_t header = page.At(96 + 48, 96 + 48), band1 = page.At(96 + 48, 192 + 48), band2 = page.At(96 + 48, 288 + 48);
  // Page pixels also have blue in the high byte but no alpha. The sample is the centre of the
  // first cell, clear of its border lines.
  EXPECT_EQ(header, 0xBD814Fu);
  EXPECT_NE(band1, header);
  EXPECT_NE(band2, band1);
  // The low byte is red. Accent1's red is 4F, so the weaker 20 % tint, being nearer to white, must
  // have the higher value.
  EXPECT_GT(band2 & 0xFF, band1 & 0xFF);  // the lighter tint
  // The white lines between cells, and nothing outside the table.
  EXPECT_EQ(page.At(192, 96 + 150), 0xFFFFFFu);
  EXPECT_EQ(page.At(50, 50), 0xFFFFFFu);
  // Nine cells laid out with their margins; header cells bold and white.
  EXPECT_EQ(m.view.tableText, 0);
  // The pixel checks above hold with either text layout, while those below need the recorded
  // calls.
  if (!RecordingTextLayout()) return;
  // Cells are laid out row by row, so entry 4 is the middle cell of the second row, outside the
  // header.
  ASSERT_EQ(Calls().size(), 9u);
  EXPECT_EQ(Calls()[0].inTable, 1);
  EXPECT_EQ(Calls()[0].tableText, 1);
  EXPECT_TRUE(Calls()[0].withCell);
  EXPECT_EQ(Calls()[0].cellBold, 1);
  EXPECT_EQ(Calls()[0].cellTextColor, 0xFFFFFFFFu);
  EXPECT_EQ(Calls()[4].cellBold, 0);
  // The cells set no margins, so the defaults apply: 91440 EMU or 9.6 pixels at the sides, 45720
  // EMU or 4.8 pixels at the top and bottom.
  EXPECT_DOUBLE_EQ(Calls()[0].left, 96 + 9.6);
  EXPECT_DOUBLE_EQ(Calls()[0].top, 96 + 4.8);
  EXPECT_DOUBLE_EQ(Calls()[0].right, 192 - 9.6);
  EXPECT_DOUBLE_EQ(Calls()[4].left, 192 + 9.6);
  EXPECT_DOUBLE_EQ(Calls()[4].top, 192 + 4.8);
}

TEST(PptxTable, UnstyledRightToLeftMergedAndOwnFills) {
  Model m;
  PptxTestPage page(480, 400, 0xFFFFFF);
  const std::string red = "><a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill></a:tcPr>";
  const std::string green = "><a:solidFill><a:srgbClr val=\"00FF00\"/></a:solidFill></a:tcPr>";
  // rtl "true" counts: the first column is the rightmost. The first cell spans two columns.
  const std::string tbl = "<a:tbl><a:tblPr rtl=\"true\"/>" + Grid(3) + "<a:tr h=\"914400\">" +
                          Cell(" gridSpan=\"2\"", red) + Cell(" hMerge=\"1\"", green) + Cell("", green) + "</a:tr></a:tbl>";
  ASSERT_EQ(Draw(m, page, Frame(tbl)), 1);
  // The frame runs from x 96 to 384; the span covers 192..384 from the right.
  EXPECT_EQ(page.At(300, 140), 0x0000FFu);
  EXPECT_EQ(page.At(200, 140), 0x0000FFu);
  EXPECT_EQ(page.At(140, 140), 0x00FF00u);
  EXPECT_EQ(page.At(400, 140), 0xFFFFFFu);
  if (RecordingTextLayout()) {
    ASSERT_EQ(Calls().size(), 2u);  // the hMerge cell has no text
    EXPECT_FALSE(Calls()[0].withCell);
    // The text box starts at the left edge of the whole span, although the columns run from the
    // right.
    EXPECT_DOUBLE_EQ(Calls()[0].left, 192 + 9.6);
  }
  // rtl "0" is left to right.
  PptxTestPage again(480, 400, 0xFFFFFF);
  const std::string ltr = "<a:tbl><a:tblPr rtl=\"0\"/>" + Grid(2) + "<a:tr h=\"914400\">" + Cell("", red) +
                          Cell("", green) + "</a:tr></a:tbl>";
  ASSERT_EQ(Draw(m, again, Frame(ltr)), 1);
  EXPECT_EQ(again.At(140, 140), 0x0000FFu);
  EXPECT_EQ(again.At(240, 140), 0x00FF00u);
}

// The continuation cells have no fill of their own, so red in the second row can come only from
// the cell that opened the merge. The rows cover y 96 to 288, and a rowSpan of 5 has to stop
// there.
TEST(PptxTable, VerticalMergesDrawOnceOverTheirRows) {
  Model m;
  PptxTestPage page(480, 500, 0xFFFFFF);
  const std::string red = "><a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill></a:tcPr>";
  // A merge over two rows, and one whose rowSpan runs past the last row.
  const std::string tbl = "<a:tbl><a:tblPr/>" + Grid(2) + "<a:tr h=\"914400\">" + Cell(" rowSpan=\"2\"", red) +
                          Cell(" rowSpan=\"5\"", red) + "</a:tr><a:tr h=\"914400\">" + Cell(" vMerge=\"1\"", "/>") +
                          Cell(" vMerge=\"1\"", "/>") + "</a:tr></a:tbl>";
  ASSERT_EQ(Draw(m, page, Frame(tbl)), 1);
  EXPECT_EQ(page.At(140, 140), 0x0000FFu);
  EXPECT_EQ(page.At(140, 240), 0x0000FFu);  // the merged cell covers row 2
  EXPECT_EQ(page.At(240, 140), 0x0000FFu);  // the open merge is drawn when the table ends
  EXPECT_EQ(page.At(240, 240), 0x0000FFu);
  EXPECT_EQ(page.At(240, 320), 0xFFFFFFu);  // and no further than its bottom
}

// Malformed tables still have to return 1; nothing is checked about how they look. The rowSpan
// case uses the largest 32-bit value, so adding a row index to it in 32 bits would overflow.
TEST(PptxTable, HostileTablesEndCleanly) {
  Model m;
  struct Case {
    const char* what;
    std::string tbl;
  } const cases[] = {
      {"no gridCol", "<a:tbl><a:tblGrid/>" + Row(3) + "</a:tbl>"},
      {"tc beyond the grid", "<a:tbl>" + Grid(2) + Row(40) + "</a:tbl>"},
      {"gridSpan 10^6", "<a:tbl>" + Grid(3) + "<a:tr h=\"9144\">" + Cell(" gridSpan=\"1000000\"", "/>") + Cell("", "/>") + "</a:tr></a:tbl>"},
      {"rowSpan past the end", "<a:tbl>" + Grid(70) + "<a:tr h=\"9144\">" + Cell(" rowSpan=\"2147483647\"", "/>") + "</a:tr></a:tbl>"},
      {"vMerge without a merge", "<a:tbl>" + Grid(2) + "<a:tr h=\"9144\">" + Cell(" vMerge=\"1\"", "/>") + "</a:tr></a:tbl>"},
      {"unknown style", "<a:tbl><a:tblPr><a:tableStyleId>{X}</a:tableStyleId></a:tblPr>" + Grid(2) + Row(2) + "</a:tbl>"},
      {"row without h", "<a:tbl>" + Grid(2) + "<a:tr>" + Cell("", "/>") + "</a:tr>" + Row(2) + "</a:tbl>"},
      {"negative and huge widths", "<a:tbl><a:tblGrid><a:gridCol w=\"-914400\"/><a:gridCol w=\"99999999999999\"/></a:tblGrid>" + Row(2, -5) + "</a:tbl>"},
  };
  for (const Case& c : cases) {
    PptxTestPage page(200, 200, 0xFFFFFF);
    EXPECT_EQ(Draw(m, page, Frame(c.tbl)), 1) << c.what;
  }
  // 100,000 rows: one pass, bounded.
  std::string rows;
  // A row comes to about 110 characters, so this avoids repeated regrowth of a string of some 11
  // MB.
  rows.reserve(100000 * 120);
  for (int i = 0; i < 100000; ++i) rows += Row(1, 9144);
  PptxTestPage page(200, 200, 0xFFFFFF);
  EXPECT_EQ(Draw(m, page, Frame("<a:tbl>" + Grid(1) + rows + "</a:tbl>")), 1);
  // The table is far taller than the 200-pixel page, and the cells below the page are laid out all
  // the same.
  if (RecordingTextLayout()) EXPECT_EQ(Calls().size(), 100000u);
}

// With the real text layout: a short row grows to its cell's text, the
// cell's anchor reaches the layout, and styled cells colour and embolden
// runs without a fill of their own.
TEST(PptxTable, CellTextGrowsItsRowAndTakesTheAnchorAndStyle) {
  // The double reports no lines, so there would be no text to grow the row.
  if (RecordingTextLayout()) GTEST_SKIP() << "the recording stand-in of the text layout is linked";
  Model m;
  PptxTestPage page(480, 400, 0xFFFFFF);
  m.view.measuringEngine = page.engine;
  std::string paragraphs;
  for (int i = 0; i < 4; ++i)
    paragraphs += "<a:p><a:r><a:rPr sz=\"1800\"><a:latin typeface=\"Liberation Sans\"/></a:rPr><a:t>row text " +
                  std::to_string(i) + "</a:t></a:r></a:p>";
  const pugi::xml_node tbl = m.Xml(
      "<a:tbl><a:tblPr firstRow=\"1\"><a:tableStyleId>{5C22544A-7EE6-4342-B048-85BDC9FD1C3A}</a:tableStyleId>"
      "</a:tblPr>" + Grid(1, 3 * 914400) + "<a:tr h=\"91440\"><a:tc><a:txBody><a:bodyPr/>" + paragraphs +
      "</a:txBody><a:tcPr anchor=\"b\"/></a:tc></a:tr></a:tbl>");
  const pugi::xml_node tc = tbl.child("a:tr").child("a:tc");
  TableCellRecord r{};
  // The cell's box is set by hand in pixels, 300 wide and 10 high, much too low for four lines of
  // text. The read is expected to move only the bottom.
  r.left = 10;
  r.right = 310;
  r.top = 20;
  r.bottom = 30;  // a tenth of an inch
  ASSERT_EQ(PptxView_ReadTableCell(&m.view, page.engine, &r, tbl, tc, kTablePartWhole | kTablePartFirstRow, nullptr,
                                   kTableCellFirstRow | kTableCellFirstCol),
            VK_SUCCESS);
  ASSERT_EQ(r.text.lineCount, 4);
  EXPECT_DOUBLE_EQ(r.textHeight, PptxView_CellTextHeight(&r.text));
  // 18 points are 24 pixels at 96 dpi, so four lines need more than 96 even before line spacing.
  EXPECT_GT(r.textHeight, 4 * 24.0);  // four lines of 18-point text
  // The fraction of the text height is dropped before the margins are added: a height of 110.4
  // would put the bottom at 20 + 110 + 9.6 = 139.6.
  EXPECT_NEAR(r.bottom, r.top + std::trunc(r.textHeight) + 2 * 4.8, 1e-9);  // margins of 45720 EMU
  EXPECT_EQ(r.text.anchor, 2);
  const TextLine* lines = static_cast<const TextLine*>(r.text.lines);
  EXPECT_EQ(lines[0].runs[0].colour, 0xFFFFFFFFu);  // the header's white
  // The run doesn't ask for bold, so the weight comes from the style's firstRow part.
  EXPECT_EQ(lines[0].runs[0].font.weight, 700);
  // The lines belong to the record's layout, so the lines pointer is dead after this.
  PptxView_FreeTextLines(&r.text);
  // Line heights by their spacing, space after paragraph ends and before later paragraphs.
  TextLine hand[2]{};
  hand[0].height = 10;
  hand[0].spacingFactor = 1.5;
  hand[0].paragraphEnd = 1;
  hand[0].spaceAfter = 3;
  hand[1].height = 10;
  hand[1].spacingFactor = 1;
  hand[1].spaceBefore = 4;
  TextBodyLayout layout{};
  // These lines live on the stack, so this layout must not go to PptxView_FreeTextLines.
  layout.lines = hand;
  layout.lineCount = 2;
  // The first line counts 10 * 1.5 plus 3 after its paragraph, the second 10 * 1 plus 4 before it,
  // 32 in all.
  EXPECT_DOUBLE_EQ(PptxView_CellTextHeight(&layout), 15 + 3 + 10 + 4);
  // A continuation line is not the start of a paragraph, so its 4 of space before drops out and 28
  // remain.
  hand[1].continuation = 1;
  EXPECT_DOUBLE_EQ(PptxView_CellTextHeight(&layout), 15 + 3 + 10);
  EXPECT_EQ(PptxView_CellTextHeight(nullptr), 0);
}

}  // namespace
}  // namespace ppx_table_tests

namespace ppx_table_tests {
namespace {

// Page loads of one kept presentation draw tables at once: each has its own
// view and page, they share the parsed slide and the built-in styles (the
// first use of which may come from any of them).
TEST(PptxTableConcurrency, EightThreadsDrawStyledTablesAtOnce) {
  Model shared;
  const std::string tbl = "<a:tbl><a:tblPr firstRow=\"1\" bandRow=\"1\"><a:tableStyleId>"
                          "{93296810-A885-4BE3-A3E7-6D5BEEA58F35}</a:tableStyleId></a:tblPr>" +
                          Grid(3) + Row(3) + Row(3) + Row(3) + "</a:tbl>";
  // Parsed once before any thread starts, because Xml resets the shared snippet. The threads then
  // only read the nodes.
  const pugi::xml_node frame = shared.Xml(Frame(tbl));
  const pugi::xml_node table = frame.child("a:graphic").child("a:graphicData").child("a:tbl");
  // Sized in advance with one slot per thread, so the threads write without a lock and the vector
  // never reallocates.
  std::vector<uint32_t> header(8, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    // t is captured by value because the loop goes on changing it. The rest is captured by
    // reference and stays alive until the joins below.
    threads.emplace_back([&, t] {
      // Drawing changes the view, its tableText for one, so each thread needs a copy. The copy's
      // pointers still lead to the shared presentation and slide.
      PptxView view = shared.view;
      PptxTestPage page(480, 400, 0xFFFFFF);
      for (int round = 0; round < 5; ++round) PptxView_DrawTable(&view, page.engine, table, frame);
      header[t] = page.At(96 + 48, 96 + 48);
    });
  }
  // All threads must be done before header is read, and before the shared model they draw from is
  // destroyed.
  for (std::thread& thread : threads) thread.join();
  for (uint32_t colour : header) EXPECT_EQ(colour, 0x4696F7u);  // accent6 F79646
}

}  // namespace
}  // namespace ppx_table_tests
