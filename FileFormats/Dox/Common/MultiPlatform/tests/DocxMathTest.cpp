// Office Math: the zone tree of every m:oMath of fixtures written by
// LibreOffice and by our script, judged by python3-lxml's outline of the
// same parts; the property readings; hostile trees; and the placement of
// display and inline math against recording zone and line calls.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <fstream>
#include <string>
#include <vector>

#include "DocxAreaRecorder.h"
#include "DocxMath.h"
#include "DocxOpenPackage.h"
#include "DocxStructs.h"
#include "DocxTestSupport.h"
#include "vkdrw.h"
#include "vkkrn.h"
#include "vkstatus.h"

namespace docx_math_test {

// The leading space lets this follow a tag name directly, as in "<m:oMath" + kMathNamespaces +
// ">". pugixml does no namespace processing, so here the declarations are plain attributes and
// names match with their prefix as text.
const char kMathNamespaces[] =
    " xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\""
    " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";

// Declared ahead because elements hold lists and lists hold elements: ListOutline and
// ElementOutline call each other down the tree.
std::string ListOutline(const OmmlElementList* list);

// Outlines an array of lists in braces, such as {[r"a"] [r"b"]} for two. With a count of 0 the
// array is not touched and the result is {}.
std::string ListsOutline(const OmmlElementList* lists, int32_t count) {
  std::string out = "{";
  for (int32_t i = 0; i < count; ++i) out += (i ? " " : "") + ListOutline(&lists[i]);
  return out + "}";
}

// Outlines fixed arguments side by side. A null list prints as _ and an empty one as [], so an
// argument element that was absent stays distinct from one that holds nothing. Each list adds at
// least one character, which is why out.empty() can decide on the separator.
std::string Arguments(std::initializer_list<const OmmlElementList*> lists) {
  std::string out;
  for (const OmmlElementList* list : lists) out += (out.empty() ? "" : " ") + (list ? ListOutline(list) : "_");
  return out;
}

// Turns one element into its kind number and its arguments, recursing through the lists. The kind
// alone picks the cast, so a case has to name the struct the parser allocates for that kind. The
// order of arguments is part of the text compared with the .math files; changing it here means
// changing those lines too.
std::string ElementOutline(int32_t kind, const void* element) {
  const std::string k = std::to_string(kind) + "(";
  switch (kind) {
    case kOmmlAccent: return k + Arguments({static_cast<const OmmlAccent*>(element)->e}) + ")";
    case kOmmlBar: return k + Arguments({static_cast<const OmmlBar*>(element)->e}) + ")";
    case kOmmlBox: return k + Arguments({static_cast<const OmmlBox*>(element)->e}) + ")";
    case kOmmlBorderBox: return k + Arguments({static_cast<const OmmlBorderBox*>(element)->e}) + ")";
    case kOmmlDelimiter: {
      const auto* d = static_cast<const OmmlDelimiter*>(element);
      return k + ListsOutline(d->args, d->argCount) + ")";
    }
    case kOmmlEqArray: {
      const auto* a = static_cast<const OmmlEqArray*>(element);
      return k + ListsOutline(a->rows, a->rowCount) + ")";
    }
    case kOmmlFraction: {
      // The denominator is printed before the numerator, the reverse of how a fraction reads.
      const auto* f = static_cast<const OmmlFraction*>(element);
      return k + Arguments({f->den, f->num}) + ")";
    }
    case kOmmlFunction: {
      const auto* f = static_cast<const OmmlFunction*>(element);
      return k + Arguments({f->fName, f->e}) + ")";
    }
    case kOmmlGroupChar: return k + Arguments({static_cast<const OmmlGroupChar*>(element)->e}) + ")";
    // Both limits share one struct, so only the kind number in front tells a lower limit from an
    // upper one in the outline.
    case kOmmlLowerLimit:
    case kOmmlUpperLimit: {
      const auto* l = static_cast<const OmmlLimit*>(element);
      return k + Arguments({l->e, l->lim}) + ")";
    }
    case kOmmlMatrix: {
      const auto* m = static_cast<const OmmlMatrix*>(element);
      // Rows nest inside an outer pair of braces: two rows of one cell each give {{[r"a"]}
      // {[r"b"]}}, while one row of two cells gives {{[r"a"] [r"b"]}}.
      std::string rows = "{";
      for (int32_t r = 0; r < m->rowCount; ++r)
        rows += (r ? " " : "") + ListsOutline(m->rows[r].cells, m->rows[r].cellCount);
      return k + rows + "})";
    }
    case kOmmlNary: {
      const auto* n = static_cast<const OmmlNary*>(element);
      return k + Arguments({n->e, n->sub, n->sup}) + ")";
    }
    case kOmmlPhantom: return k + Arguments({static_cast<const OmmlPhantom*>(element)->e}) + ")";
    case kOmmlRadical: {
      const auto* r = static_cast<const OmmlRadical*>(element);
      return k + Arguments({r->deg, r->e}) + ")";
    }
    case kOmmlPreScript:
    case kOmmlSubSupScript: {
      const auto* s = static_cast<const OmmlSubSup*>(element);
      return k + Arguments({s->e, s->sub, s->sup}) + ")";
    }
    case kOmmlSubScript: {
      const auto* s = static_cast<const OmmlSub*>(element);
      return k + Arguments({s->e, s->sub}) + ")";
    }
    case kOmmlSupScript: {
      const auto* s = static_cast<const OmmlSup*>(element);
      return k + Arguments({s->e, s->sup}) + ")";
    }
    // A run is a leaf and leaves out its kind number: r"x" with text, r- when the text pointer is
    // null. Empty text would print as r"", so the two cases do not merge.
    case kOmmlRun: {
      const auto* run = static_cast<const OmmlRun*>(element);
      return run->text ? "r\"" + std::string(run->text) + "\"" : "r-";
    }
  }
  return "?";
}

// The list must not be null; Arguments makes that check for optional arguments. An empty list
// gives [].
std::string ListOutline(const OmmlElementList* list) {
  std::string out = "[";
  for (int32_t i = 0; i < list->count; ++i)
    out += (i ? " " : "") + ElementOutline(list->items[i].kind, list->items[i].element);
  return out + "]";
}

// The settings a parse starts from, returned by value so that a test can change its copy without
// touching another's.
OmmlParser DefaultTemplate() {
  OmmlParser parser;
  OmmlMathProps_Init(&parser);
  return parser;
}

// Every m:oMath under the node, in document order.
void CollectMath(const pugi::xml_node& node, std::vector<pugi::xml_node>* out) {
  // Walks the tree in preorder without recursion, so depth costs no stack. It also goes down into
  // an m:oMath it has just collected, so a nested one would be listed after its parent.
  for (pugi::xml_node n = node; n;) {
    if (n.type() == pugi::node_element && std::strcmp(n.name(), "m:oMath") == 0) out->push_back(n);
    if (n.first_child()) {
      n = n.first_child();
      continue;
    }
    while (n && n != node && !n.next_sibling()) n = n.parent();
    // The climb stops at the starting node, and reaching it ends the walk. Without that test the
    // walk would run on into the siblings of the node it was given.
    n = n && n != node ? n.next_sibling() : pugi::xml_node();
  }
}

// A file that cannot be opened gives an empty list, which the caller has to tell from real content
// itself.
std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The parameter is a fixture's base name; .docx and .math are appended to it for the package and
// its expected outlines.
class DocxMathOutline : public testing::TestWithParam<const char*> {};

// Line i of the .math file is the outline of the i-th m:oMath in the main part. The counts are
// asserted equal before the loop, which is what makes expected[i] a valid index.
TEST_P(DocxMathOutline, ZoneTreesEqualLxmlOutlines) {
  const std::string base = DocxTest_NotesFixtureDir() + "/" + GetParam();
  std::ifstream probe(base + ".docx");
  // Only a missing package skips the test. A package whose .math file is missing or empty fails on
  // the assertion below.
  if (!probe) GTEST_SKIP() << "no " << GetParam() << " fixture (LibreOffice absent)";
  const std::vector<std::string> expected = ReadLines(base + ".math");
  ASSERT_FALSE(expected.empty());
  // The nodes collected from it are handles into its XML tree and own nothing, so the package has
  // to outlive the loop.
  const DocxTestOpenedPackage package(base + ".docx");
  std::vector<pugi::xml_node> math;
  CollectMath(pugi::xml_node(package.context->mainPart.root), &math);
  ASSERT_EQ(math.size(), expected.size());
  // The parse takes the template as const, so one serves every zone of the fixture.
  const OmmlParser parser = DefaultTemplate();
  for (size_t i = 0; i < math.size(); ++i) {
    OmmlZone zone = {};
    ASSERT_EQ(Omml_ParseZone(&parser, math[i].internal_object(), &zone), VK_SUCCESS);
    EXPECT_EQ(ListOutline(zone.root), expected[i]) << "m:oMath " << i;
    Omml_ReleaseZone(&zone);
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DocxMathOutline, testing::Values("math_own", "math_lo"));

// One m:oMath from an XML text, parsed with the default template.
struct ParsedMath {
  // The document is a member so that it lasts as long as the zone; the destructor's body releases
  // the zone before the document goes.
  pugi::xml_document xml;
  OmmlZone zone = {};
  int status = 0;
  explicit ParsedMath(const std::string& inner, const OmmlParser& parser = DefaultTemplate()) {
    const std::string text = std::string("<m:oMath") + kMathNamespaces + ">" + inner + "</m:oMath>";
    // parse_ws_pcdata_single keeps white space only where it is an element's sole content: the
    // space in <m:t> </m:t> survives, while blanks between elements make no nodes.
    EXPECT_TRUE(xml.load_string(text.c_str(), pugi::parse_default | pugi::parse_ws_pcdata_single));
    status = Omml_ParseZone(&parser, xml.first_child().internal_object(), &zone);
  }
  // Runs after failed parses as well, where the zone's root can be null.
  ~ParsedMath() { Omml_ReleaseZone(&zone); }
  // The first element at the top of the zone, or null when there is none. The cast is unchecked: T
  // has to be the struct for that element's kind, and the callers use the result without a null
  // test.
  template <class T>
  T* First() const {
    return zone.root && zone.root->count ? static_cast<T*>(zone.root->items[0].element) : nullptr;
  }
};

// Each case sets some children of m:mathPr and lists what the three fields read afterwards. An
// m:dispDef without a value is on, but "yes" does not count as on and gives 0. Values match by
// case: "Center" leaves defJc at its default 3, while "center" gives 2.
TEST(DocxMath, MathPropertiesEdgeCases) {
  struct Case {
    const char* mathPr;
    int32_t dispDef, defJc, intLim;
  } cases[] = {
      {"<m:dispDef/>", 1, 3, 1},
      {"<m:dispDef m:val=\"off\"/><m:defJc m:val=\"Center\"/>", 0, 3, 1},
      {"<m:dispDef m:val=\"yes\"/><m:defJc m:val=\"center\"/><m:intLim m:val=\"undOvr\"/>", 0, 2, 0},
      {"<m:dispDef m:val=\"on\"/><m:defJc m:val=\"left\"/><m:defJc m:val=\"right\"/>", 1, 0, 1},  // first child wins
  };
  for (const Case& c : cases) {
    pugi::xml_document xml;
    const std::string text = std::string("<m:mathPr") + kMathNamespaces + ">" + c.mathPr + "</m:mathPr>";
    ASSERT_TRUE(xml.load_string(text.c_str()));
    // A fresh template for each case, so that a field the case does not set shows its default and
    // not the value the previous case left.
    OmmlParser parser = DefaultTemplate();
    EXPECT_EQ(Omml_ReadMathPr(xml.first_child().internal_object(), &parser), VK_SUCCESS);
    EXPECT_EQ(parser.dispDef, c.dispDef) << c.mathPr;
    EXPECT_EQ(parser.defJc, c.defJc) << c.mathPr;
    EXPECT_EQ(parser.intLim, c.intLim) << c.mathPr;
  }
  pugi::xml_document xml;
  // A name of 200 characters is cut to 127. The margin " -12x" reads as -12: the leading blank is
  // skipped and reading stops at the first character that is no digit.
  const std::string font(200, 'F');
  const std::string text = std::string("<m:mathPr") + kMathNamespaces + "><m:mathFont m:val=\"" + font +
                           "\"/><m:lMargin m:val=\" -12x\"/></m:mathPr>";
  ASSERT_TRUE(xml.load_string(text.c_str()));
  OmmlParser parser = DefaultTemplate();
  Omml_ReadMathPr(xml.first_child().internal_object(), &parser);
  EXPECT_EQ(std::string(parser.mathFont), font.substr(0, 127));
  EXPECT_EQ(parser.lMargin, -12);
}

TEST(DocxMath, RunAndStructureProperties) {
  // Four runs: one with two m:t, one empty, one with both math and word properties, and one with
  // an automatic colour.
  ParsedMath runs(
      "<m:r><m:t>one</m:t><m:t>two</m:t></m:r><m:r/>"
      "<m:r><m:rPr><m:sty m:val=\"p\"/><m:scr m:val=\"fraktur\"/><m:lit/></m:rPr>"
      "<w:rPr><w:b w:val=\"false\"/><w:i/><w:color w:val=\"FF0000\"/><w:sz w:val=\"30\"/>"
      "<w:rFonts w:ascii=\"Face\"/></w:rPr><m:t>x</m:t></m:r>"
      "<m:r><w:rPr><w:color w:val=\"auto\"/></w:rPr></m:r>");
  ASSERT_EQ(runs.status, VK_SUCCESS);
  ASSERT_EQ(runs.zone.root->count, 4);
  const auto* first = static_cast<OmmlRun*>(runs.zone.root->items[0].element);
  const auto* empty = static_cast<OmmlRun*>(runs.zone.root->items[1].element);
  const auto* styled = static_cast<OmmlRun*>(runs.zone.root->items[2].element);
  const auto* automatic = static_cast<OmmlRun*>(runs.zone.root->items[3].element);
  // A second m:t replaces the first; the texts are not joined.
  EXPECT_STREQ(first->text, "two");
  EXPECT_EQ(empty->text, nullptr);
  EXPECT_EQ(first->props.sty, 2);  // absent: italic
  EXPECT_EQ(styled->props.sty, 0);
  EXPECT_EQ(styled->props.scr, 2);
  EXPECT_EQ(styled->props.lit, 1);
  // An explicit "false" turns bold off, while w:i without a value turns italic on.
  EXPECT_EQ(styled->base.bold, 0);
  EXPECT_EQ(styled->base.italic, 1);
  // The hex text is red, green, blue, but red ends up in the low byte: FF0000 becomes 0xFF0000FF.
  // The top byte is FF here and for "auto", which reads as black.
  EXPECT_EQ(styled->base.colour, 0xFF0000FFu);
  EXPECT_EQ(styled->base.size, 30);
  EXPECT_STREQ(styled->base.fontAscii, "Face");
  // Only w:ascii was given, so the other face keeps the template's font.
  EXPECT_STREQ(styled->base.fontHAnsi, "Cambria Math");
  EXPECT_EQ(automatic->base.colour, 0xFF000000u);

  const std::string hundred(100, 'c');
  ParsedMath accent("<m:acc><m:accPr><m:chr m:val=\"" + hundred + "\"/></m:accPr><m:e/></m:acc>");
  // The accent character is cut to its first four bytes, however long the attribute is.
  EXPECT_STREQ(accent.First<OmmlAccent>()->accentChar, "cccc");
  ParsedMath delimiter("<m:d><m:dPr><m:begChr m:val=\"\"/><m:shp m:val=\"centered\"/><m:grow m:val=\"0\"/></m:dPr></m:d>");
  EXPECT_STREQ(delimiter.First<OmmlDelimiter>()->begChr, "");
  // No m:endChr was given, so the closing character is the default.
  EXPECT_STREQ(delimiter.First<OmmlDelimiter>()->endChr, ")");
  EXPECT_EQ(delimiter.First<OmmlDelimiter>()->shape, 0);
  EXPECT_EQ(delimiter.First<OmmlDelimiter>()->grow, 0);
  // Repeated children behave differently here than in m:mathPr: there the first m:defJc wins, here
  // the second m:strikeH turns off what the first turned on.
  ParsedMath border("<m:borderBox><m:borderBoxPr><m:hideTop/><m:hideBot m:val=\"0\"/><m:strikeH/><m:strikeH "
                    "m:val=\"off\"/></m:borderBoxPr></m:borderBox>");
  EXPECT_EQ(border.First<OmmlBorderBox>()->hideTop, 1);
  EXPECT_EQ(border.First<OmmlBorderBox>()->hideBot, 0);
  EXPECT_EQ(border.First<OmmlBorderBox>()->strikeH, 0);  // a repeated child overrides
  // The reference &#x2211; is stored as UTF-8, three bytes. With no m:limLoc in the properties,
  // limLoc reads 2.
  ParsedMath nary("<m:nary><m:naryPr><m:chr m:val=\"&#x2211;\"/></m:naryPr></m:nary>");
  EXPECT_EQ(nary.First<OmmlNary>()->limLoc, 2);
  EXPECT_STREQ(nary.First<OmmlNary>()->naryChr, "\xE2\x88\x91");
  // An m:vertJc without a value and an absent position both read as 1.
  ParsedMath group("<m:groupChr><m:groupChrPr><m:vertJc/></m:groupChrPr></m:groupChr>");
  EXPECT_EQ(group.First<OmmlGroupChar>()->vertJc, 1);
  EXPECT_EQ(group.First<OmmlGroupChar>()->groupPos, 1);
  // The properties are read even though the matrix has no rows. The count and justification come
  // from the m:mcPr nested three levels down, the gap from m:mPr itself.
  ParsedMath matrix("<m:m><m:mPr><m:mcs><m:mc><m:mcPr><m:count m:val=\"4\"/><m:mcJc m:val=\"right\"/></m:mcPr></m:mc>"
                    "</m:mcs><m:cGp m:val=\"7\"/></m:mPr></m:m>");
  EXPECT_EQ(matrix.First<OmmlMatrix>()->mcCount, 4);
  EXPECT_EQ(matrix.First<OmmlMatrix>()->mcJc, 2);
  EXPECT_EQ(matrix.First<OmmlMatrix>()->colGap, 7);
}

// m:ctrlPr formats the structure itself and the placeholder runs made for its empty arguments, not
// the runs written inside it: the x stays regular while the superscript's placeholder turns bold.
TEST(DocxMath, ControlPropertiesReachTheStructureAndItsPlaceholdersOnly) {
  ParsedMath math("<m:sSup><m:sSupPr><m:ctrlPr><w:rPr><w:b/></w:rPr></m:ctrlPr></m:sSupPr>"
                  "<m:e><m:r><m:t>x</m:t></m:r></m:e><m:sup/></m:sSup>"
                  "<m:f><m:num/><m:fPr><m:ctrlPr><w:rPr><w:b/></w:rPr></m:ctrlPr></m:fPr><m:den/></m:f>");
  ASSERT_EQ(math.status, VK_SUCCESS);
  const auto* sup = math.First<OmmlSup>();
  EXPECT_EQ(sup->base.bold, 1);
  EXPECT_EQ(static_cast<OmmlRun*>(sup->e->items[0].element)->base.bold, 0);
  const auto* placeholder = static_cast<OmmlRun*>(sup->sup->items[0].element);
  // An empty argument is given a run holding U+2B1A, a dotted square.
  EXPECT_STREQ(placeholder->text, "\xE2\xAC\x9A");
  EXPECT_EQ(placeholder->base.bold, 1);
  // A placeholder made before the m:ctrlPr was read keeps the template's.
  const auto* fraction = static_cast<OmmlFraction*>(math.zone.root->items[1].element);
  EXPECT_EQ(static_cast<OmmlRun*>(fraction->num->items[0].element)->base.bold, 0);
  EXPECT_EQ(static_cast<OmmlRun*>(fraction->den->items[0].element)->base.bold, 1);
}

// Only m:rad yields an element. m:Rad and m:R differ in case, M:r in its prefix, and the run
// inside the nested m:oMath is not lifted into the outer zone.
TEST(DocxMath, NamesMatchExactlyAndMissingArgumentsHaveNoList) {
  ParsedMath math("<m:Rad/><m:rad><m:e/></m:rad><m:R/><M:r xmlns:M=\"urn:x\"/><m:oMath><m:r/></m:oMath>");
  ASSERT_EQ(math.status, VK_SUCCESS);
  ASSERT_EQ(math.zone.root->count, 1);
  // With no m:deg the pointer stays null, unlike an m:deg that is present but empty.
  EXPECT_EQ(math.First<OmmlRadical>()->deg, nullptr);
  EXPECT_EQ(math.zone.mathProps.defJc, 3);
}

TEST(DocxMath, HostileTreesEndBoundedWithAStatus) {
  // Compared again at the end. The inner blocks make both ParsedMath objects release their zones
  // before that second count.
  const int64_t before = V_ResourceCount(0);
  {
    std::string deep;
    // 100000 fractions, each in the numerator of the one before, make a tree 200000 levels deep.
    // The parse gives up with a format error and leaves no partial root.
    for (int i = 0; i < 100000; ++i) deep += "<m:f><m:num>";
    for (int i = 0; i < 100000; ++i) deep += "</m:num></m:f>";
    ParsedMath math(deep);
    EXPECT_EQ(math.status, VK_ERR_FORMAT);
    EXPECT_EQ(math.zone.root, nullptr);
  }
  {
    // A million cells are too many, but this parse succeeds with a shortened matrix. Rows count
    // against the limit along with cells, and more than 1000 cells shows that it kept more than a
    // single row.
    std::string matrix = "<m:m>";
    for (int r = 0; r < 1000; ++r) {
      matrix += "<m:mr>";
      for (int c = 0; c < 1000; ++c) matrix += "<m:e/>";
      matrix += "</m:mr>";
    }
    matrix += "</m:m>";
    ParsedMath math(matrix);
    EXPECT_EQ(math.status, VK_SUCCESS);
    const auto* m = math.First<OmmlMatrix>();
    int64_t cells = 0;
    for (int32_t r = 0; r < m->rowCount; ++r) cells += m->rows[r].cellCount;
    EXPECT_LE(cells + m->rowCount, kDocxMathMaxElements);
    EXPECT_GT(cells, 1000);
  }
  EXPECT_EQ(V_ResourceCount(0), before);
  // Null arguments are answered with a status, not dereferenced.
  EXPECT_EQ(Omml_ParseZone(nullptr, nullptr, nullptr), VK_ERR_INVALID_PARAMETER);
}

// ---- Placement ----------------------------------------------------------------------

// Zones measure as width x height with the ascent; draws are recorded.
struct ZoneRecorder {
  // The default zone has 40 - 30 = 10 below its baseline, the descent that the line tests expect.
  double width = 100, height = 40, ascent = 30;
  int measureAnswer = 1;
  std::vector<std::pair<double, double>> draws;
  std::vector<int32_t> justifications;
  std::vector<int32_t> inlineFlags;
  static ZoneRecorder* Of(void* user) { return static_cast<ZoneRecorder*>(user); }
  // Stands in for the math layout: it fills in the zone's size and notes the justification and
  // inline flag the zone carries at that moment. It notes them even when measureAnswer is a
  // failure, so the tests can count attempts.
  static int32_t Measure(void* user, vkdrw::Engine*, OmmlZone* zone) {
    ZoneRecorder* r = Of(user);
    zone->width = r->width;
    zone->height = r->height;
    zone->ascent = r->ascent;
    r->justifications.push_back(zone->mathProps.defJc);
    r->inlineFlags.push_back(zone->inlineMath);
    return r->measureAnswer;
  }
  static int32_t Draw(void* user, vkdrw::Engine*, OmmlZone*, double x, double y) {
    Of(user)->draws.emplace_back(x, y);
    return 1;
  }
  // Forwards to Draw, so a position lands in the same list whichever of the two entries the
  // placement calls.
  static int32_t DrawToBitmap(void* user, vkdrw::Engine* engine, OmmlZone* zone, uint32_t, double x, double y) {
    return Draw(user, engine, zone, x, y);
  }
  // The table holds this object's own address, so a copied recorder would still report to the
  // original.
  DocxMathZoneCalls calls = {this, Measure, Draw, DrawToBitmap};
};

// A document whose lines are a list: the current is the last.
struct MathDocument {
  // The document is given pointers to this object's section, call tables and zone recorder. The
  // object therefore has to stay where it is, and the destructor deletes the document while those
  // members still exist.
  DocxDocument* document = DocxDocument::New();
  DocxSectionProps section = {};
  pugi::xml_document xml;
  ZoneRecorder zones;
  DocxAreaRecorder recorder;
  std::vector<DocxLineView> lines;
  int32_t drawnLine = -1;
  // Room for exactly three default zones of width 100 on a line.
  double available = 300;

  static MathDocument* Of(void* user) { return static_cast<MathDocument*>(user); }
  // Selector 0 is the last line, 1 the line being drawn, and other values the first line. It
  // answers 0 when there is no such line. The caller gets a copy, so a change takes effect only
  // through SetLine.
  static int GetLine(void* user, DocxDocument*, int32_t which, DocxLineView* out) {
    MathDocument* m = Of(user);
    if (m->lines.empty()) return 0;
    if (which == 1 && m->drawnLine < 0) return 0;
    *out = m->lines[which == 0 ? m->lines.size() - 1 : which == 1 ? m->drawnLine : 0];
    return 1;
  }
  static int SetLine(void* user, DocxDocument*, int32_t which, const DocxLineView* line) {
    MathDocument* m = Of(user);
    if (m->lines.empty()) return 0;
    m->lines[which == 0 ? m->lines.size() - 1 : which == 1 ? m->drawnLine : 0] = *line;
    return 1;
  }
  // Lines count from 1 within the paragraph and start with no used width.
  static int AppendLine(void* user, DocxDocument*, int32_t, void*, DocxRunProps*, int32_t, double height) {
    MathDocument* m = Of(user);
    DocxLineView line = {};
    line.indexInParagraph = static_cast<int32_t>(m->lines.size()) + 1;
    line.availableWidth = m->available;
    line.height = height;
    m->lines.push_back(line);
    return 1;
  }
  DocxBodyCalls body = {};
  DocxAreaCalls areas = {};

  MathDocument() {
    // At 150 dots an inch, 1440 twentieths of a point are 150 pixels. The column below is the page
    // less its margins: 1275 - 150 - 150 = 975.
    document->resolution = 150;
    EXPECT_EQ(document->MakePropertyRecords(), 1);
    section.pageWidth = 1275;
    section.marginLeft = 150;
    section.marginRight = 150;
    document->currentSection = &section;
    document->columnWidth = 975;
    document->y = 200;
    document->yOrigin = 10;
    recorder.Bind(document);
    body = recorder.body;
    // The user pointer has to change together with the handlers, since AppendLine, GetLine and
    // SetLine cast it to MathDocument.
    body.user = this;
    body.AppendLine = AppendLine;
    body.GetFontMetrics = DocxAreaRecorder::Metrics;
    areas = recorder.areas;
    areas.user = this;
    areas.GetLine = GetLine;
    areas.SetLine = SetLine;
    areas.AdvanceX = DocxAreaRecorder::Advance;
    areas.LineStartX = DocxAreaRecorder::LineStart;
    document->reader.body = &body;
    document->reader.areas = &areas;
    document->reader.math = &zones.calls;
  }
  ~MathDocument() { DocxDocument::Delete(VK_SRC, document); }
  DocxNode Load(const std::string& text) {
    // Loading replaces the previous tree, so a node from an earlier Display or Inline call is no
    // longer valid.
    EXPECT_TRUE(xml.load_string(text.c_str(), pugi::parse_default | pugi::parse_ws_pcdata_single));
    return xml.first_child().internal_object();
  }
  int Display(const std::string& inner) {
    return DocxDocument_ParseMathParagraph(
        document, Load(std::string("<m:oMathPara") + kMathNamespaces + ">" + inner + "</m:oMathPara>"));
  }
  int Inline(const std::string& inner = "<m:r><m:t>x</m:t></m:r>") {
    return DocxDocument_ParseInlineMath(document,
                                        Load(std::string("<m:oMath") + kMathNamespaces + ">" + inner + "</m:oMath>"));
  }
};

TEST(DocxMathPlacement, DisplayZonesStackAndFollowTheirJustification) {
  MathDocument math;
  // A paragraph with properties but no m:oMath neither measures nor draws.
  EXPECT_EQ(math.Display("<m:oMathParaPr><m:jc m:val=\"left\"/></m:oMathParaPr>"), VK_SUCCESS);
  EXPECT_TRUE(math.zones.draws.empty());
  EXPECT_TRUE(math.zones.justifications.empty());

  math.document->drawing = 1;
  DocxMath_Defaults(math.document)->parser.lMargin = 1440;  // one inch: 150 pixels
  // The m:jc stands between the zones and governs only what follows it: the first zone keeps the
  // default 3, the second gets 0 for left.
  ASSERT_EQ(math.Display("<m:oMath><m:r><m:t>a</m:t></m:r></m:oMath>"
                         "<m:oMathParaPr><m:jc m:val=\"left\"/></m:oMathParaPr>"
                         "<m:oMath><m:r><m:t>b</m:t></m:r></m:oMath>"),
            VK_SUCCESS);
  ASSERT_EQ(math.zones.draws.size(), 2u);
  EXPECT_EQ(math.zones.justifications, (std::vector<int32_t>{3, 0}));
  EXPECT_EQ(math.zones.inlineFlags, (std::vector<int32_t>{0, 0}));
  // Centred in the column; then at the left margin plus m:lMargin.
  EXPECT_DOUBLE_EQ(math.zones.draws[0].first, 150 + 975 / 2.0 - 50);
  EXPECT_DOUBLE_EQ(math.zones.draws[1].first, 150 + 150);
  // The first zone starts at y 200 plus origin 10; the second sits one zone height of 40 lower.
  EXPECT_DOUBLE_EQ(math.zones.draws[0].second, 210);
  EXPECT_DOUBLE_EQ(math.zones.draws[1].second, 250);
  EXPECT_DOUBLE_EQ(math.document->y, 200);  // the cursor does not move

  MathDocument measured;
  measured.document->measuring = 1;
  ASSERT_EQ(measured.Display("<m:oMath/><m:oMath/>"), VK_SUCCESS);
  EXPECT_EQ(measured.document->para.displayMath, 1);
  // Two zones of height 40 add up in the paragraph; the measuring pass draws nothing.
  EXPECT_DOUBLE_EQ(measured.document->para.displayMathHeight, 80);
  EXPECT_TRUE(measured.zones.draws.empty());
}

TEST(DocxMathPlacement, InlineMathOpensOrRaisesLines) {
  MathDocument math;
  math.document->measuring = 1;
  ASSERT_EQ(math.Inline(), VK_SUCCESS);  // the first line is opened for it
  ASSERT_EQ(math.lines.size(), 1u);
  EXPECT_DOUBLE_EQ(math.lines[0].usedWidth, 100);
  EXPECT_DOUBLE_EQ(math.lines[0].descent, 10);
  EXPECT_DOUBLE_EQ(math.lines[0].naturalHeight, 18);
  ASSERT_EQ(math.Inline(), VK_SUCCESS);
  ASSERT_EQ(math.Inline(), VK_SUCCESS);  // 300 used: fits exactly
  ASSERT_EQ(math.lines.size(), 1u);
  ASSERT_EQ(math.Inline(), VK_SUCCESS);  // wider than the room left
  ASSERT_EQ(math.lines.size(), 2u);
  EXPECT_DOUBLE_EQ(math.lines[1].usedWidth, 100);
  // Wider than an empty line: it stays there.
  math.zones.width = 1000;
  // Emptying the last line sets up the case: a zone of 1000 exceeds the 300 available, yet no
  // further line is opened for it.
  math.lines.back().usedWidth = 0;
  ASSERT_EQ(math.Inline(), VK_SUCCESS);
  EXPECT_EQ(math.lines.size(), 2u);
  EXPECT_DOUBLE_EQ(math.document->para.widestItem, 1000);
  // Hidden math still opens a line for its height but takes no width, and
  // is not drawn.
  math.document->currentRun->vanish = 1;
  math.zones.height = 90;
  ASSERT_EQ(math.Inline(), VK_SUCCESS);
  ASSERT_EQ(math.lines.size(), 3u);
  EXPECT_DOUBLE_EQ(math.lines.back().usedWidth, 0);
  EXPECT_DOUBLE_EQ(math.lines.back().height, 90);
  math.document->measuring = 0;
  math.document->drawing = 1;
  ASSERT_EQ(math.Inline(), VK_SUCCESS);
  EXPECT_TRUE(math.zones.draws.empty());
}

TEST(DocxMathPlacement, InlineMathSitsOnItsLine) {
  MathDocument math;
  math.document->drawing = 1;
  DocxLineView line = {};
  line.indexInParagraph = 1;
  line.height = 60;
  line.descent = 14;
  math.lines.push_back(line);
  // Makes selector 1 of GetLine answer with the line just added.
  math.drawnLine = 0;
  math.document->para.currentLineIndex = -1;  // lines not counted
  math.document->x = 25;
  ASSERT_EQ(math.Inline(), VK_SUCCESS);
  ASSERT_EQ(math.zones.draws.size(), 1u);
  EXPECT_DOUBLE_EQ(math.zones.draws[0].first, 25);
  // 200 + 10 origin, lowered by 60 - 40, raised by the deeper descent 14 - 10.
  EXPECT_DOUBLE_EQ(math.zones.draws[0].second, 210 + 20 - 4);
  // Drawing moves the cursor on by the zone's width: 25 + 100.
  EXPECT_DOUBLE_EQ(math.document->x, 125);
  // A line outside the page's range is not drawn.
  math.document->para.currentLineIndex = 3;
  math.document->para.firstLineNumber = 2;
  ASSERT_EQ(math.Inline(), VK_SUCCESS);
  EXPECT_EQ(math.zones.draws.size(), 1u);
}

TEST(DocxMathPlacement, FailuresEndTheOperationWithTheirStatus) {
  MathDocument math;
  math.zones.measureAnswer = -1;
  EXPECT_EQ(math.Display("<m:oMath/><m:oMath/>"), -1);
  // One measurement for two zones: the first failure stops the paragraph before the second is
  // tried.
  EXPECT_EQ(math.zones.justifications.size(), 1u);
  EXPECT_EQ(math.Inline(), -1);
  // Without the layout's calls math is not placed at all.
  MathDocument unbound;
  unbound.document->reader.areas = nullptr;
  EXPECT_EQ(unbound.Display("<m:oMath/>"), VK_SUCCESS);
  EXPECT_TRUE(unbound.zones.justifications.empty());
  EXPECT_EQ(DocxDocument_ParseInlineMath(nullptr, nullptr), VK_ERR_INVALID_PARAMETER);
}

// The math layout's own measuring: a display fraction takes room.
TEST(DocxMathPlacement, TheMathLayoutMeasuresDisplayZones) {
  MathDocument math;
  // With no zone calls set, the placement uses the math layout's own measuring, which needs a real
  // engine in place of the recorder.
  math.document->reader.math = nullptr;
  vkdrw::Engine* engine = nullptr;
  ASSERT_EQ(V_Drw_Create(V_Drw_GetDefaultEngine(), &engine), 1);
  math.document->measureEngine = engine;
  math.document->measuring = 1;
  EXPECT_EQ(math.Display("<m:oMath><m:f><m:num><m:r><m:t>a</m:t></m:r></m:num><m:den><m:r><m:t>b</m:t></m:r>"
                         "</m:den></m:f></m:oMath>"),
            VK_SUCCESS);
  // A loose bound, because the exact height depends on the fonts the engine finds.
  EXPECT_GT(math.document->para.displayMathHeight, 10);
  // The document outlives the engine, being deleted when math goes out of scope, so its pointer is
  // cleared before the engine is destroyed.
  math.document->measureEngine = nullptr;
  V_Drw_Destroy(engine);
}

}  // namespace docx_math_test
