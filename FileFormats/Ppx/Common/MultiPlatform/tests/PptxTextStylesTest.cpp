// Inherited paragraph and run properties over a small model of a slide with
// a presentation, one layout and one master; the run reader's flags; the
// bullet run's labels, face, size, colour and width.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Pptx.h"
#include "PptxBullet.h"
#include "PptxPlaceholder.h"
#include "PptxTestPage.h"
#include "PptxText.h"
#include "PptxTextStyles.h"
#include "PptxView.h"
#include "vkkrn.h"

namespace ppx_text_styles_tests {
namespace {

// pugixml does not resolve namespaces: it matches a name such as a:off by its literal prefix.
// These declarations only keep the parts well formed, and fragments elsewhere get by with
// xmlns:a="a".
const char* kNs =
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
    "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"";

// A placeholder shape (type and idx may be empty) whose list style's level 1
// holds lvl1 (attributes and children of lvl1pPr), none when lvl1 is empty.
std::string Sp(const char* type, const char* idx, const std::string& lvl1 = "", const char* phExtra = "") {
  std::string ph = "<p:ph";
  if (*type) ph += std::string(" type=\"") + type + "\"";
  if (*idx) ph += std::string(" idx=\"") + idx + "\"";
  ph += std::string(" ") + phExtra + "/>";
  // lvl1 has to bring the ">" that ends the lvl1pPr start tag, which is why callers build it with
  // Level. Level("", "<a:defRPr/>") gives "<a:lvl1pPr ><a:defRPr/></a:lvl1pPr>"; a text without
  // the ">" would not parse.
  const std::string list = lvl1.empty() ? "<a:lstStyle/>" : "<a:lstStyle><a:lvl1pPr " + lvl1 + "</a:lvl1pPr></a:lstStyle>";
  // The empty p:spPr means that the shape states no frame. One test swaps a framed p:spPr in by
  // searching for exactly this spelling, so the two must change together.
  return std::string("<p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"s\"/><p:cNvSpPr/><p:nvPr>") + ph +
         "</p:nvPr></p:nvSpPr><p:spPr/><p:txBody><a:bodyPr/>" + list + "<a:p/></p:txBody></p:sp>";
}

// A level element's text: attributes then children, e.g. Level("algn=\"r\"", "<a:defRPr sz=\"4000\"/>").
std::string Level(const std::string& attributes, const std::string& children) {
  return attributes + ">" + children;
}

// A presentation in memory, wired as the readers expect it. The records hold pugixml handles into
// the documents and the view points at sibling members, so nothing taken from a Model may outlive
// it. Its xml_document members also make it impossible to copy.
struct Model {
  pugi::xml_document presentationDoc, layout, master, slide, theme;
  PptxPartRecord layoutRecord{}, masterRecord{}, slideRecord{};
  PptxPresentation presentation{};
  PptxPlaceholderTables layoutTable{}, masterTable{};
  PptxView view{};
  Model(const std::string& layoutShapes, const std::string& masterShapes, const std::string& txStyles,
        const std::string& defaultTextStyle) {
    // Failures here are EXPECT, not ASSERT, because a fatal assertion returns from its function
    // with a void return, which a constructor does not allow.
    EXPECT_TRUE(presentationDoc.load_string((std::string("<p:presentation ") + kNs + "><p:defaultTextStyle>" +
                                             defaultTextStyle + "</p:defaultTextStyle></p:presentation>")
                                                .c_str()));
    Load(&layout, &layoutRecord, "sldLayout", layoutShapes, "");
    // tx1 is mapped to dk2 rather than to the usual dk1. With dk1 black and dk2 102030, a colour
    // that skipped the map comes out visibly different from one that went through it.
    Load(&master, &masterRecord, "sldMaster", masterShapes,
         "<p:clrMap bg1=\"lt1\" tx1=\"dk2\" bg2=\"lt2\" tx2=\"dk1\"/><p:txStyles>" + txStyles + "</p:txStyles>");
    masterRecord.colorMap = masterRecord.root.child("p:clrMap");
    EXPECT_TRUE(theme.load_string(
        (std::string("<a:theme ") + kNs +
         "><a:themeElements><a:clrScheme name=\"t\"><a:dk1><a:srgbClr val=\"000000\"/></a:dk1>"
         "<a:dk2><a:srgbClr val=\"102030\"/></a:dk2><a:hlink><a:srgbClr val=\"0000FF\"/></a:hlink>"
         "<a:accent2><a:srgbClr val=\"C0504D\"/></a:accent2></a:clrScheme>"
         "<a:fontScheme name=\"f\"><a:majorFont><a:latin typeface=\"Liberation Serif\"/></a:majorFont>"
         "<a:minorFont><a:latin typeface=\"Liberation Sans\"/></a:minorFont></a:fontScheme>"
         "</a:themeElements></a:theme>")
            .c_str()));
    // The first child of the document is a:theme, and its first child is a:themeElements. The
    // handles below stay valid because the theme document is never reloaded.
    const pugi::xml_node elements = theme.first_child().first_child();
    slideRecord.themeElements = elements;
    slideRecord.clrScheme = elements.child("a:clrScheme");
    slideRecord.fontScheme = elements.child("a:fontScheme");
    presentation.document = &presentationDoc;
    presentation.layouts = &layoutRecord;
    presentation.layoutCount = 1;
    presentation.masters = &masterRecord;
    presentation.masterCount = 1;
    slideRecord.layoutIndex = 0;
    slideRecord.masterIndex = 0;
    // The slide's record carries the layout's placeholder table, while the master's record carries
    // the master's own. Both tables start out empty; a test fills the slots it needs, or clears
    // these pointers to have the part trees read instead.
    slideRecord.placeholders = &layoutTable;
    masterRecord.placeholders = &masterTable;
    view.presentation = &presentation;
    view.currentSlide = &slideRecord;
    // At 96 dpi a point is 4/3 pixel, so 12 pt is 16 pixels and 24 pt is 32. The pixel heights
    // expected throughout these tests rest on this resolution.
    view.xResolution = view.yResolution = 96;
    view.paragraphLevel = 1;
  }
  // The lists grown by PptxPlaceholderTables_Append and the type text fetched in Slide belong to
  // this Model. The slots' nodes are only handles and go with their documents.
  ~Model() {
    V_LocalFree(layoutTable.list, VK_SRC);
    V_LocalFree(masterTable.list, VK_SRC);
    Pptx_FreeText(view.placeholderType);
  }
  // Builds a part whose shapes sit in cSld/spTree and whose extra XML follows cSld, as a master's
  // clrMap and txStyles do. The record's nodes point into *d, so loading *d again would leave them
  // dangling.
  static void Load(pugi::xml_document* d, PptxPartRecord* r, const char* root, const std::string& shapes,
                   const std::string& extra) {
    const std::string xml = std::string("<p:") + root + " " + kNs + "><p:cSld><p:spTree><p:nvGrpSpPr/>" + shapes +
                            "</p:spTree></p:cSld>" + extra + "</p:" + root + ">";
    EXPECT_TRUE(d->load_string(xml.c_str())) << xml;
    r->root = d->first_child();
    r->cSld = r->root.child("p:cSld");
    r->spTree = r->cSld.child("p:spTree");
  }
  // Counts p:sp elements from zero in document order. Past the last one it gives pugixml's null
  // node rather than failing, so a wrong index shows up only as styles that are not found.
  static pugi::xml_node Shape(const PptxPartRecord& r, int n) {
    pugi::xml_node s = r.spTree.child("p:sp");
    while (n-- > 0) s = s.next_sibling("p:sp");
    return s;
  }
  // The slide shape, with the view set up as the walk does for it.
  pugi::xml_node Slide(const std::string& sp, int32_t placeholder = 1) {
    // Resetting destroys the previous slide's tree, so a shape returned by an earlier call must
    // not be used after this one. Only the slide is replaced: level, table flag and placeholder
    // tables stay as the test left them.
    slide.reset();
    EXPECT_TRUE(slide.load_string(("<p:sld " + std::string(kNs) + ">" + sp + "</p:sld>").c_str()));
    const pugi::xml_node shape = slide.first_child().first_child();
    view.placeholderFlag = placeholder;
    // The view owns its type text, so the old one is released before the pointer is overwritten. A
    // plain text box gets a null type.
    Pptx_FreeText(view.placeholderType);
    view.placeholderType = placeholder ? Xml_GetText(PptxView_GetPlaceholderNode(shape), "type") : nullptr;
    return shape;
  }
  RunProperties Run(pugi::xml_node shape) {
    RunProperties p;
    // Filled with a junk pattern so that a field the inheritance leaves unset shows up. A test
    // that expects a height of 0 where no style applies thereby also checks that the function
    // clears the structure itself.
    std::memset(&p, 0xAB, sizeof p);
    PptxView_InheritRunProperties(&view, shape, &p);
    return p;
  }
  // Pixels back to points through the view's resolution: 32 pixels at 96 dpi are 32 * 72 / 96 = 24
  // pt.
  double Points(const RunProperties& p) { return p.font.height * 72.0 / view.yResolution; }
};

// Building a std::string from a null pointer is undefined, so an absent attribute becomes
// "(none)", a word the tables of cases can compare with.
std::string Text(const char* text) { return text ? text : "(none)"; }

// Each layer states another size, 12, 48, 44 and 40 pt from defaultTextStyle up to the layout,
// while bold stands only in the master's shape and italic only in titleStyle. The result therefore
// shows that layers merge attribute by attribute instead of one replacing the other.
TEST(PptxTextStyles, LayoutListStyleOverTheMastersAndTxStyles) {
  Model m(Sp("title", "", Level("", "<a:defRPr sz=\"4000\"/>")),
          Sp("title", "", Level("algn=\"r\"", "<a:defRPr sz=\"4400\" b=\"1\"/>")),
          "<p:titleStyle><a:lvl1pPr algn=\"l\"><a:defRPr sz=\"4800\" i=\"1\"/></a:lvl1pPr></p:titleStyle>",
          "<a:lvl1pPr algn=\"just\"><a:defRPr sz=\"1200\"/></a:lvl1pPr>");
  m.layoutTable.title = PlaceholderSlot{1, 0, 0, 0, 0, Model::Shape(m.layoutRecord, 0), {}};
  m.masterTable.title = PlaceholderSlot{1, 0, 0, 0, 0, Model::Shape(m.masterRecord, 0), {}};
  const pugi::xml_node shape = m.Slide(Sp("title", ""));
  const RunProperties run = m.Run(shape);
  EXPECT_NEAR(m.Points(run), 40, 1e-9);  // the layout's list style is merged after the master's
  // 40 pt is 40 * 96 / 72 = 53.33 pixels. The logical height is the whole number with a minus
  // sign, while font.height keeps the fraction that the check above needs.
  EXPECT_EQ(run.font.logHeight, -53);
  EXPECT_EQ(run.font.weight, 700);  // from the master's placeholder
  EXPECT_EQ(run.font.italic, 1);    // from txStyles
  ParagraphProperties pp{};
  PptxView_InheritParagraphProperties(&m.view, shape, &pp);
  EXPECT_EQ(Text(pp.algn), "r");  // master's placeholder over titleStyle; no defaultTextStyle for placeholders
  ParagraphProperties_Free(&pp);
  // Levels outside 1 to 9 find nothing.
  for (int32_t level : {0, 10, 101}) {
    m.view.paragraphLevel = level;
    ParagraphProperties none{};
    PptxView_InheritParagraphProperties(&m.view, shape, &none);
    EXPECT_EQ(none.algn, nullptr) << level;
    EXPECT_EQ(m.Run(shape).font.logHeight, 0) << level;
  }
}

TEST(PptxTextStyles, WhichStylesEachKindOfShapeTakes) {
  // Every style has its own alignment and size, so the pair that comes back names its source: "r"
  // with 28 pt can only be bodyStyle's second level. The placeholder tables stay empty, which
  // keeps layout and master shapes out of the result.
  const std::string txStyles =
      "<p:titleStyle><a:lvl1pPr algn=\"ctr\"><a:defRPr sz=\"4400\"/></a:lvl1pPr></p:titleStyle>"
      "<p:bodyStyle><a:lvl1pPr algn=\"l\"><a:buNone/><a:defRPr sz=\"3200\"/></a:lvl1pPr>"
      "<a:lvl2pPr algn=\"r\"><a:defRPr sz=\"2800\"/></a:lvl2pPr></p:bodyStyle>"
      "<p:otherStyle><a:lvl1pPr algn=\"dist\"><a:defRPr sz=\"1000\"/></a:lvl1pPr></p:otherStyle>";
  Model m("", "", txStyles, "<a:lvl1pPr algn=\"just\"><a:defRPr sz=\"1800\"/></a:lvl1pPr>");
  struct Case {
    std::string shape;
    int32_t placeholder, tableText, level;
    const char* algn;
    double points;
  } const cases[] = {
      {Sp("ctrTitle", ""), 1, 0, 1, "ctr", 44},   // served by titleStyle
      {Sp("body", "1"), 1, 0, 1, "l", 32},
      {Sp("", "3"), 1, 0, 2, "r", 28},           // untyped: bodyStyle, level 2
      {Sp("dt", "10"), 1, 0, 1, "(none)", 0},    // dt takes no txStyles at all
      {Sp("sldNum", "12"), 1, 0, 1, "just", 12},  // sldNum: defaultTextStyle's paragraph, its own 16-pixel preset
      {Sp("", ""), 0, 0, 1, "just", 18},         // a text box: defaultTextStyle
      {Sp("", ""), 0, 1, 1, "just", 10},         // table text: otherStyle for runs only
  };
  for (const Case& c : cases) {
    const pugi::xml_node shape = m.Slide(c.shape, c.placeholder);
    // Set after Slide, which touches neither the table flag nor the level. Both are written for
    // each case, so nothing carries over from the one before.
    m.view.tableText = c.tableText;
    m.view.paragraphLevel = c.level;
    ParagraphProperties pp{};
    PptxView_InheritParagraphProperties(&m.view, shape, &pp);
    EXPECT_EQ(Text(pp.algn), c.algn) << c.shape;
    ParagraphProperties_Free(&pp);
    EXPECT_NEAR(m.Points(m.Run(shape)), c.points, 1e-9) << c.shape;
  }
}

// The merges build on one another in a single pp, so their order matters: the layout's number
// undoes the inherited buNone, a new buNone removes the bullet, a size leaves it removed, and a
// character brings it back.
TEST(PptxTextStyles, BulletsInheritedOverriddenAndSizesAlone) {
  Model m(Sp("body", "1", Level("", "<a:buAutoNum type=\"arabicPeriod\"/>")), "",
          "<p:bodyStyle><a:lvl1pPr><a:buNone/></a:lvl1pPr></p:bodyStyle>", "");
  m.layoutTable.body = PlaceholderSlot{1, 0, 0, 0, 0, Model::Shape(m.layoutRecord, 0), {}};
  const pugi::xml_node shape = m.Slide(Sp("body", "1"));
  ParagraphProperties pp{};
  PptxView_InheritParagraphProperties(&m.view, shape, &pp);
  EXPECT_EQ(ParagraphProperties::HasBullet(&pp), 1);  // buNone inherited, buAutoNum of the layout's own
  pugi::xml_document extra;
  ASSERT_TRUE(extra.load_string("<a:pPr xmlns:a=\"a\"><a:buNone/></a:pPr>"));
  pp.Merge(extra.first_child());
  EXPECT_EQ(ParagraphProperties::HasBullet(&pp), 0);
  ASSERT_TRUE(extra.load_string("<a:pPr xmlns:a=\"a\"><a:buSzPct val=\"50000\"/></a:pPr>"));
  pp.Merge(extra.first_child());
  EXPECT_EQ(ParagraphProperties::HasBullet(&pp), 0);  // a size alone does not undo buNone
  ASSERT_TRUE(extra.load_string("<a:pPr xmlns:a=\"a\"><a:buChar char=\"-\"/></a:pPr>"));
  pp.Merge(extra.first_child());
  EXPECT_EQ(ParagraphProperties::HasBullet(&pp), 1);
  ParagraphProperties_Free(&pp);
  // HasBullet is static and takes a pointer, so it can be asked about absent properties; the
  // answer expected is no bullet.
  EXPECT_EQ(ParagraphProperties::HasBullet(nullptr), 0);
}

TEST(PptxTextStyles, QuarterSlideNumberTakesTheMappedTextColour) {
  Model m(Sp("sldNum", "12", Level("", "<a:defRPr sz=\"1200\" b=\"1\"/>")), "", "", "");
  m.layoutTable.sldNum = PlaceholderSlot{1, 0, 0, 0, 0, Model::Shape(m.layoutRecord, 0), {}};
  RunProperties run = m.Run(m.Slide(Sp("sldNum", "12", "", "sz=\"quarter\"")));
  EXPECT_EQ(run.font.height, 18);
  EXPECT_EQ(run.font.logHeight, -18);
  EXPECT_EQ(run.font.weight, 175);
  EXPECT_EQ(run.outline.color, 0xFFFFFFFFu);
  // Colours are held with red in the lowest byte, so dk2's 102030 reads 0x302010. The mask drops
  // the top byte, which this check leaves open.
  EXPECT_EQ(run.fill.color & 0xFFFFFFu, 0x302010u);  // tx1 maps to dk2
  // Without the quarter size the layout's size stands.
  run = m.Run(m.Slide(Sp("sldNum", "12")));
  EXPECT_NEAR(m.Points(run), 12, 1e-9);
  // 12 pt is also what the 16-pixel slide number preset comes to, so the weight, not the size,
  // shows that the layout's list style was merged.
  EXPECT_EQ(run.font.weight, 700);
}

TEST(PptxTextStyles, ListEntriesWithEqualIdxTextsTheLastWins) {
  Model m(Sp("", "7", Level("algn=\"l\"", "<a:defRPr sz=\"1000\"/>")) +
              Sp("", "7", Level("algn=\"r\"", "<a:defRPr sz=\"2000\"/>")),
          "", "", "");
  // Appended in document order, because the order in the list decides: both entries match idx "7",
  // and the later one, with "r" and 20 pt, must win. The list grown here is freed by the Model's
  // destructor.
  for (int n : {0, 1})
    ASSERT_EQ(PptxPlaceholderTables_Append(&m.layoutTable,
                                           PlaceholderSlot{1, 0, 0, 0, 0, Model::Shape(m.layoutRecord, n),
                                                           PptxView_GetPlaceholderNode(Model::Shape(m.layoutRecord, n))}),
              1);
  const pugi::xml_node shape = m.Slide(Sp("", "7"));
  ParagraphProperties pp{};
  PptxView_InheritParagraphProperties(&m.view, shape, &pp);
  EXPECT_EQ(Text(pp.algn), "r");
  ParagraphProperties_Free(&pp);
  EXPECT_NEAR(m.Points(m.Run(shape)), 20, 1e-9);
  // An idx text that differs ("07") matches no entry.
  EXPECT_EQ(m.Run(m.Slide(Sp("", "07"))).font.logHeight, 0);
}

TEST(PptxTextStyles, PartsWithoutCollectedPlaceholdersAreReadFromTheirTrees) {
  // 9525 EMU are one pixel at 96 dpi (914400 / 96), so this is a frame of one pixel by one. Both
  // titles get it; the idx 7 shape stays without a frame.
  const std::string framed = "<p:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"9525\" cy=\"9525\"/></a:xfrm></p:spPr>";
  std::string layoutTitle = Sp("title", "", Level("", "<a:defRPr sz=\"4000\"/>"));
  // 9 is the length of "<p:spPr/>". Were that text missing from Sp's output, find would give npos
  // and replace would throw.
  layoutTitle.replace(layoutTitle.find("<p:spPr/>"), 9, framed);
  std::string masterTitle = Sp("title", "", Level("algn=\"r\"", "<a:defRPr sz=\"4400\" b=\"1\"/>"));
  masterTitle.replace(masterTitle.find("<p:spPr/>"), 9, framed);
  Model m(layoutTitle + Sp("", "7", Level("", "<a:defRPr sz=\"2000\"/>")), masterTitle, "", "");
  // With no tables to look in, the same inheritance has to find the title and the idx 7 shape in
  // the layout's and master's shape trees.
  m.slideRecord.placeholders = nullptr;
  m.masterRecord.placeholders = nullptr;
  const pugi::xml_node title = m.Slide(Sp("title", ""));
  const RunProperties run = m.Run(title);
  EXPECT_NEAR(m.Points(run), 40, 1e-9);
  EXPECT_EQ(run.font.weight, 700);
  ParagraphProperties pp{};
  PptxView_InheritParagraphProperties(&m.view, title, &pp);
  EXPECT_EQ(Text(pp.algn), "r");
  ParagraphProperties_Free(&pp);
  // A frameless untyped placeholder is a list entry, found by its idx text.
  EXPECT_NEAR(m.Points(m.Run(m.Slide(Sp("", "7")))), 20, 1e-9);
}

TEST(PptxTextStyles, RunFlagsByTheBooleanRuleAndClearedByFalse) {
  Model m("", "", "", "");
  struct Case {
    const char* attributes;
    int32_t weight, italic, underline, strike, caps;
  } const cases[] = {
      {"b=\"1\" i=\"1\"", 700, 1, 1, 1, 1},  // flags not named stay as they were
      {"b=\"true\" i=\"on\"", 700, 1, 1, 1, 1},
      {"b=\"0\" i=\"false\"", 0, 0, 1, 1, 1},  // false clears the inherited flags
      {"u=\"none\" strike=\"noStrike\" cap=\"none\"", 700, 1, 0, 0, 0},
      {"u=\"sng\" strike=\"sngStrike\" cap=\"small\"", 700, 1, 1, 1, 2},
      {"b=\"x\"", 0, 1, 1, 1, 1},  // not true by the rule: not bold
  };
  for (const Case& c : cases) {
    pugi::xml_document d;
    ASSERT_TRUE(d.load_string((std::string("<a:rPr xmlns:a=\"a\" ") + c.attributes + "/>").c_str()));
    // Every flag starts switched on, so the cases can tell an attribute that is absent, which
    // keeps its flag, from one that says false, which clears it. From all zeros the two would look
    // alike.
    RunProperties p{};
    p.font.weight = 700;
    p.font.italic = p.font.underline = p.font.strikeout = 1;
    p.capsMode = 1;
    PptxView_ReadRunProperties(&m.view, d.first_child(), &p);
    EXPECT_EQ(p.font.weight, c.weight) << c.attributes;
    EXPECT_EQ(p.font.italic, c.italic) << c.attributes;
    EXPECT_EQ(p.font.underline, c.underline) << c.attributes;
    EXPECT_EQ(p.font.strikeout, c.strike) << c.attributes;
    EXPECT_EQ(p.capsMode, c.caps) << c.attributes;
  }
}

TEST(PptxTextStyles, RunReaderFacesFillsHighlightAndHyperlinks) {
  Model m("", "", "", "");
  pugi::xml_document d;
  ASSERT_TRUE(d.load_string("<a:rPr xmlns:a=\"a\" sz=\"2400\" spc=\"300\"><a:solidFill><a:srgbClr val=\"00FF00\"/>"
                            "</a:solidFill><a:latin typeface=\"+mj-lt\"/><a:highlight><a:srgbClr val=\"FFFF00\"/>"
                            "</a:highlight><a:sym typeface=\"Symbol\"/></a:rPr>"));
  // The same p goes through all three reads below without a reset, so each read merges into the
  // last. That is why the height of 32 from sz 2400 must still stand at the end.
  RunProperties p{};
  PptxView_ReadRunProperties(&m.view, d.first_child(), &p);
  EXPECT_EQ(p.font.height, 32);
  // "+mj-lt" is a reference to the theme's major Latin face, which this model names Liberation
  // Serif. The minor face differs, so a mix-up of the two would show.
  EXPECT_EQ(std::string(p.font.faceName), "Liberation Serif");
  EXPECT_EQ(p.fill.color & 0xFFFFFFu, 0x00FF00u);
  EXPECT_EQ(p.hasHighlight, 1);
  EXPECT_EQ(p.highlightColour & 0xFFFFFFu, 0x00FFFFu);
  EXPECT_EQ(std::string(p.symbolFace), "Symbol");
  EXPECT_EQ(p.spacing, 300);
  EXPECT_EQ(p.outline.width, 1);
  ASSERT_TRUE(d.load_string("<a:rPr xmlns:a=\"a\"><a:solidFill><a:srgbClr val=\"00FF00\"/></a:solidFill>"
                            "<a:hlinkClick/></a:rPr>"));
  PptxView_ReadRunProperties(&m.view, d.first_child(), &p);
  EXPECT_EQ(p.font.underline, 1);
  // The hyperlink's colour wins over the green solidFill of the same element. 0000FF reads
  // 0xFF0000 here because blue is in the third byte.
  EXPECT_EQ(p.fill.color & 0xFFFFFFu, 0xFF0000u);  // the scheme's hlink, blue
  // Absurd sizes are ignored.
  ASSERT_TRUE(d.load_string("<a:rPr xmlns:a=\"a\" sz=\"1e9\"/>"));
  PptxView_ReadRunProperties(&m.view, d.first_child(), &p);
  EXPECT_EQ(p.font.height, 32);
}

// The bullet run of one paragraph: pPr children and attributes of its own.
struct Bullets {
  Model m{"", "", "", ""};
  PptxTestPage page{200, 100, 0xFFFFFF};
  pugi::xml_document d;
  ParagraphProperties pp{};
  RunProperties text{};
  Bullets() {
    m.view.measuringEngine = page.engine;
    PptxView_ResetAutoNumbers(&m.view);
    text.font.height = 32;  // 24 pt
    text.font.logHeight = -32;
    std::strcpy(text.font.faceName, "Liberation Sans");
    text.fill.color = 0xFF112233u;
  }
  ~Bullets() { ParagraphProperties_Free(&pp); }
  // As with Level, pPr must contain the ">" that ends the start tag, so a text without attributes
  // begins with it. The old properties are freed and then zeroed, so Merge starts from nothing and
  // no pointer is freed twice. The automatic number counters are left alone.
  void Set(const std::string& pPr) {
    ParagraphProperties_Free(&pp);
    std::memset(static_cast<void*>(&pp), 0, sizeof pp);
    ASSERT_TRUE(d.load_string(("<a:pPr xmlns:a=\"a\" " + pPr + "</a:pPr>").c_str()));
    pp.Merge(d.first_child());
  }
  // The run made; x starts at 0.
  TextRun Make(double offset, double* x, TextLine* line) {
    // All returned runs share this buffer, so run.text is good only until the next Make; Label
    // copies it into a std::string for that reason. Its 64 bytes are also the capacity that cuts
    // very long labels.
    static char buffer[64];
    TextRun run{};
    run.text = buffer;
    run.capacity = sizeof buffer;
    run.font = text.font;
    // Underlined on purpose: a bullet must not take over the underline of its text, and the tests
    // check that it comes back as 0.
    run.font.underline = 1;
    run.colour = text.fill.color;
    PptxView_MakeBulletRun(&m.view, page.engine, &pp, line, &run, run.capacity, offset, &text, x);
    return run;
  }
  // Each call stands for one more paragraph at that level, so with automatic numbering it also
  // advances the level's counter.
  std::string Label(int32_t level) {
    m.view.paragraphLevel = level;
    double x = 0;
    TextLine line{};
    return Make(0, &x, &line).text;
  }
};

TEST(PptxBulletRun, NumbersCountPerLevelAndRestartBelow) {
  Bullets b;
  b.Set("><a:buAutoNum type=\"arabicPeriod\"/>");
  std::vector<std::string> got;
  // The second paragraph of level 2 reads "1." again because a level 1 paragraph came between,
  // whereas level 1 counts on to "3." across the deeper one.
  for (int32_t level : {1, 1, 2, 1, 2}) got.push_back(b.Label(level));
  EXPECT_EQ(got, (std::vector<std::string>{"1.", "2.", "1.", "3.", "1."}));
  struct Case {
    const char* type;
    int32_t item;
    const char* label;
  } const cases[] = {{"alphaLcParenBoth", 2, "(b)"}, {"romanUcPeriod", 4, "IV."},  {"romanLcPeriod", 10, "x."},
                     {"arabicPeriod", 10, "10."},    {"arabicParenR", 30, "30)"},  {"romanUcParenBoth", 30, "(XXX)"},
                     {"alphaUcPeriod", 27, "AA."},   {"arabicPlain", 3, "3"},      {"unknownType", 1, ""}};
  for (const Case& c : cases) {
    b.Set(std::string("><a:buAutoNum type=\"") + c.type + "\"/>");
    // Set keeps the counters, so without this reset a case would count on from the one before it.
    // The label of the last of c.item paragraphs is the one compared.
    PptxView_ResetAutoNumbers(&b.m.view);
    std::string label;
    for (int32_t i = 0; i < c.item; ++i) label = b.Label(1);
    EXPECT_EQ(label, c.label) << c.type;
  }
}

TEST(PptxBulletRun, FaceSizeColourAndUnderline) {
  Bullets b;
  // Sizes follow from the 32-pixel text: 75000 is 75 percent, giving 24 pixels, and 1200 is 12 pt,
  // giving 16 whatever the text's size. The red FF0000 reads 0xFF0000FF, with red in the lowest
  // byte and the top byte full.
  struct Case {
    std::string pPr;
    const char* text;
    const char* face;
    double height;
    uint32_t colour;
  } const cases[] = {
      // Symbol and Wingdings codes as the characters they show, in a face
      // installed here: Wingdings' "\xC2\xA7" and U+F06C, Symbol's U+F0B7.
      {"><a:buFont typeface=\"Wingdings\"/><a:buChar char=\"\xC2\xA7\"/>", "\xE2\x96\xAA", "DejaVu Sans", 32,
       0xFF112233u},
      {"><a:buFont typeface=\"Wingdings\" charset=\"2\"/><a:buChar char=\"\xEF\x81\xAC\"/>", "\xE2\x97\x8F",
       "DejaVu Sans", 32, 0xFF112233u},
      {"><a:buFont typeface=\"Symbol\"/><a:buChar char=\"\xEF\x82\xB7\"/>", "\xE2\x80\xA2", "DejaVu Sans", 32,
       0xFF112233u},
      // A character a symbol face cannot show is drawn in Calibri; without a
      // bullet face the text's draws it, as LibreOffice does.
      {"><a:buFont typeface=\"Wingdings\"/><a:buChar char=\"\xE2\x80\x93\"/>", "\xE2\x80\x93", "Calibri", 32,
       0xFF112233u},
      {"><a:buFont typeface=\"+mj-lt\"/><a:buSzPct val=\"75000\"/><a:buChar char=\"o\"/>", "o", "Liberation Serif",
       24, 0xFF112233u},
      {"><a:buSzPts val=\"1200\"/><a:buClr><a:srgbClr val=\"FF0000\"/></a:buClr><a:buChar char=\"\"/>",
       "\xE2\x80\xA2", "Liberation Sans", 16, 0xFF0000FFu},
      {"><a:buFont typeface=\"Symbol\"/><a:buAutoNum type=\"arabicPeriod\"/>", "1.", "Liberation Sans", 32,
       0xFF112233u},
      {"><a:buBlip><a:blip/></a:buBlip>", "\xE2\x80\xA2", "Liberation Sans", 32, 0xFF112233u},
      {"><a:buChar char=\"\xFF\xFE\"/>", "\xE2\x80\xA2", "Liberation Sans", 32, 0xFF112233u},  // invalid UTF-8
  };
  for (const Case& c : cases) {
    b.Set(c.pPr);
    PptxView_ResetAutoNumbers(&b.m.view);
    double x = 0;
    TextLine line{};
    const TextRun run = b.Make(0, &x, &line);
    EXPECT_EQ(std::string(run.text), c.text) << c.pPr;
    EXPECT_EQ(std::string(run.font.faceName), c.face) << c.pPr;
    EXPECT_NEAR(run.font.height, c.height, 1e-9) << c.pPr;
    EXPECT_EQ(run.colour, c.colour) << c.pPr;
    EXPECT_EQ(run.font.underline, 0) << c.pPr;
    EXPECT_EQ(run.isBullet, 1);
    // x and the line both start at zero, so the pen position, the line's width and the place after
    // the bullet must all equal the run's width.
    EXPECT_EQ(x, run.width);
    EXPECT_EQ(line.afterBulletX, x);
    EXPECT_EQ(line.width, run.width);
  }
}

TEST(PptxBulletRun, WidthsHangingLinesAndGaps) {
  Bullets b;
  // marL and indent of 0.375 inch: the text starts at the left margin, 36 pixels.
  b.Set("marL=\"342900\" indent=\"-342900\"><a:buChar char=\"-\"/>");
  double x = 0;
  TextLine line{};
  // 342900 EMU are 36 pixels (342900 / 9525). The run is as wide as the hanging indent, not as its
  // "-", so the text after it starts at the margin.
  EXPECT_EQ(b.Make(0, &x, &line).width, 36);
  EXPECT_EQ(x, 36);
  // Without a hanging indent: the label and the scheme's gap of spaces.
  PptxTestPage& page = b.page;
  DrawTextSize a{}, c{}, label{};
  DrawFontDesc font = b.text.font;
  DrawObjs_MeasureText(page.engine, "0 0", 3, &font, &a);
  DrawObjs_MeasureText(page.engine, "00", 2, &font, &c);
  // The width of a space is taken as the difference between "0 0" and "00", so it is measured
  // between characters and does not depend on how a lone space is measured.
  const double space = a.width - c.width;
  // With a width of zero the gaps would vanish from the sums below, and those checks would prove
  // nothing about them.
  ASSERT_GT(space, 0);
  b.Set("><a:buAutoNum type=\"romanLcPeriod\"/>");
  DrawObjs_MeasureText(page.engine, "i.", 2, &font, &label);
  // Starting at 5 shows that the width is added to x and does not replace it.
  x = 5;
  EXPECT_EQ(b.Make(0, &x, &line).width, std::trunc(7 * space + label.width));
  EXPECT_EQ(x, 5 + std::trunc(7 * space + label.width));
  // The offset of seven and a half points (10 pixels at 96 dpi) with a number.
  x = 0;
  // Without the reset this would be the second paragraph, labelled "ii.", and the width measured
  // for "i." would not apply.
  PptxView_ResetAutoNumbers(&b.m.view);
  EXPECT_NEAR(b.Make(10, &x, &line).width, 3 * space + label.width + 7 * space, 1e-9);
}

TEST(PptxBulletRun, HundredThousandNumbersAllGetLabels) {
  Bullets b;
  b.Set("><a:buAutoNum type=\"romanUcPeriod\"/>");
  std::string label;
  for (int32_t i = 0; i < 100000; ++i) {
    b.m.view.paragraphLevel = 1;
    const std::string next = b.Label(1);
    ASSERT_FALSE(next.empty()) << i;
    label = next;
  }
  // A buffer too small for the label keeps it cut and terminated.
  EXPECT_LE(label.size(), 63u);
  // 100000 in Roman numerals is a hundred Ms, more than the 64-byte buffer holds, so at most 63
  // characters and the terminator remain and the closing period is cut off.
  EXPECT_EQ(label.substr(0, 4), "MMMM");
  // The counter holds the number the next paragraph will get, hence one more than the labels made.
  EXPECT_EQ(PptxView_AutoNumberCounter(&b.m.view), 100001);
}

}  // namespace
}  // namespace ppx_text_styles_tests
