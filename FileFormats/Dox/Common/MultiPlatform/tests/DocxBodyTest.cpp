// The paragraph and run parser against a recording stand-in of the layout
// calls: the text, tabs, breaks, symbols and drawings each paragraph hands
// over, in document order, and the bounds on hostile nesting.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "DocxBody.h"
#include "DocxBodyCalls.h"
#include "DocxParagraphBorders.h"
#include "DocxProps.h"
#include "DocxSettings.h"
#include "DocxStructs.h"
#include "DocxTestSupport.h"
#include "DocxText.h"
#include "DrawText.h"
#include "vkbitmap.h"
#include "vkdrw.h"
#include "vkkrn.h"
#include "vkstatus.h"

namespace docx_body_test {

const char kBodyNamespaces[] =
    " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\""
    " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
    " xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\""
    " xmlns:v=\"urn:schemas-microsoft-com:vml\""
    " xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\"";

// What the layout was asked to do, one entry per call.
struct BodyRecorder {
  std::vector<std::string> events;
  std::vector<std::string> faces;  // the face of each text
  std::vector<int32_t> sizes;

  static BodyRecorder* Of(void* user) { return static_cast<BodyRecorder*>(user); }
  static int AddRunText(void* user, DocxDocument*, DocxFlowContext*, DocxRunProps* run, const char* text,
                        int32_t length, int32_t start, int32_t) {
    Of(user)->events.push_back("T:" + std::string(text + start, static_cast<size_t>(length - start)));
    Of(user)->faces.push_back(run->fontAscii);
    Of(user)->sizes.push_back(run->size);
    return 1;
  }
  static int Flush(void*, DocxDocument*, DocxFlowContext*) { return 1; }
  static int AppendLine(void* user, DocxDocument*, int32_t, void*, DocxRunProps*, int32_t, double) {
    Of(user)->events.push_back("BR");
    return 1;
  }
  static double NextTabStop(void* user, DocxDocument*, DocxParaProps*, int32_t*, int32_t*, double, double x) {
    Of(user)->events.push_back("TAB");
    return x + 10;
  }
  static int ApplyTab(void* user, DocxDocument*, DocxFlowContext*) {
    Of(user)->events.push_back("TAB");
    return 1;
  }
  static int Metrics(void*, DocxDocument*, DocxRunProps*, int32_t, DrawTextMetrics* out) {
    std::memset(out, 0, sizeof *out);
    out->height = 20;
    return 1;
  }
  static int NewPage(void* user, DocxDocument*) {
    Of(user)->events.push_back("PAGE");
    return 1;
  }
  static int Reset(void*, DocxDocument*, int32_t) { return 1; }
  static int Collect(void*, DocxDocument*, int32_t, int32_t) { return 1; }
  static int RunsOf(void*, DocxDocument* document, DocxNode node, DocxFlowContext* flow) {
    int result = 1;
    for (pugi::xml_node element(node); element; element = element.next_sibling())
      if (std::strcmp(element.name(), "w:r") == 0)
        result = DocxParser_ParseRun(document, element.first_child().internal_object(), flow, document->currentRun, 0);
    return result;
  }
  static int Drawing(void* user, DocxDocument*, DocxNode, DocxFlowContext*, int32_t count) {
    Of(user)->events.push_back("DRAWING:" + std::to_string(count));
    return 1;
  }
  static int Shapes(void* user, DocxDocument*, DocxNode first, DocxFlowContext*, int32_t, int32_t, int32_t) {
    Of(user)->events.push_back(std::string("SHAPES:") + pugi::xml_node(first).name());
    return 1;
  }
  static int Shape(void* user, DocxDocument*, DocxNode, DocxFlowContext*, int32_t) {
    Of(user)->events.push_back("OBJECT");
    return 1;
  }

  DocxBodyCalls Calls() {
    return DocxBodyCalls{this,    AddRunText, Flush,   AppendLine, NextTabStop, ApplyTab, Metrics,
                         NewPage, Reset,      Collect, RunsOf,     Drawing,     Shapes,   Shape};
  }
};

// A document in its pagination pass, with the recorder bound.
struct BodyDocument {
  DocxDocument* document = DocxDocument::New();
  pugi::xml_document xml;
  BodyRecorder recorder;
  DocxBodyCalls calls = recorder.Calls();
  DocxFlowContext flow = {};

  BodyDocument() {
    document->resolution = 150;
    EXPECT_EQ(document->MakePropertyRecords(), 1);
    document->paginating = 1;
    document->measuring = 1;
    document->reader.body = &calls;
  }
  ~BodyDocument() {
    DocxFreeFlowContext(&flow);
    DocxDocument::Delete(VK_SRC, document);
  }
  // Parses every w:p of <w:body>inner</w:body>; the last result.
  int Parse(const std::string& inner, const char* rootAttributes = "") {
    const std::string text = std::string("<w:body") + kBodyNamespaces + rootAttributes + ">" + inner + "</w:body>";
    EXPECT_TRUE(xml.load_string(text.c_str(), pugi::parse_default | pugi::parse_ws_pcdata)) << inner.substr(0, 200);
    int result = 1;
    for (pugi::xml_node p = xml.first_child().child("w:p"); p; p = p.next_sibling("w:p")) {
      const int32_t count = static_cast<int32_t>(std::distance(p.begin(), p.end()));
      result = DocxParser_ParseParagraph(document, p.first_child().internal_object(), &flow, 0, 0, count, nullptr, 0);
      if (result != 1) break;
    }
    return result;
  }
};

std::string Repeat(const std::string& open, const std::string& close, int depth, const std::string& inner) {
  std::string text;
  text.reserve(static_cast<size_t>(depth) * (open.size() + close.size()) + inner.size());
  for (int i = 0; i < depth; ++i) text += open;
  text += inner;
  for (int i = 0; i < depth; ++i) text += close;
  return text;
}

TEST(DocxBodyParser, TextTabsBreaksAndSymbolsInDocumentOrder) {
  struct Case {
    const char* xml;
    std::vector<std::string> events;
    int preserveDefault;
  };
  const Case cases[] = {
      {"<w:p><w:r><w:t> a </w:t></w:r></w:p>", {"T:a"}, 0},
      {"<w:p><w:r><w:t xml:space=\"preserve\"> a </w:t></w:r></w:p>", {"T: a "}, 0},
      {"<w:p><w:r><w:t> a </w:t></w:r></w:p>", {"T: a "}, 1},
      {"<w:p><w:r><w:t xml:space=\"default\"> a </w:t></w:r></w:p>", {"T:a"}, 1},
      // Line ends at the edges of text without preserved space go with its blanks.
      {"<w:p><w:r><w:t>\nNoPreserve two\n</w:t></w:r></w:p>", {"T:NoPreserve two"}, 0},
      // The layout gets the line ends inside as blanks: the reader blanks them.
      {"<w:p><w:r><w:t> &#13;&#10; a&#13;b &#13;</w:t></w:r></w:p>", {"T:a b"}, 0},
      {"<w:p><w:r><w:t xml:space=\"preserve\">a&#10;b&#13;</w:t></w:r></w:p>", {"T:a b "}, 0},
      {"<w:p><w:r><w:t>x</w:t><w:tab/><w:t>y</w:t></w:r></w:p>", {"T:x", "TAB", "T:y"}, 0},
      {"<w:p><w:r><w:rPr><w:vanish/></w:rPr><w:tab/></w:r></w:p>", {}, 0},
      {"<w:p><w:r><w:t>a</w:t><w:br/><w:t>b</w:t><w:cr/><w:t>c</w:t></w:r></w:p>",
       {"T:a", "BR", "T:b", "BR", "T:c"}, 0},
      {"<w:p><w:r><w:br w:type=\"textWrapping\" w:clear=\"all\"/></w:r></w:p>", {"BR"}, 0},
      {"<w:p><w:r><w:br w:type=\"page\"/><w:t>p</w:t></w:r></w:p>", {"T:p"}, 0},
      {"<w:p><w:r><w:sym w:font=\"Symbol\" w:char=\"F0B7\"/><w:t>z</w:t></w:r></w:p>",
       {"T:\xEF\x82\xB7", "T:z"}, 0},
      {"<w:p><w:r><w:sym w:char=\"zz\"/><w:sym w:char=\"0001F600\"/><w:sym w:char=\"DE00D83D\"/></w:r></w:p>",
       {"T:\xF0\x9F\x98\x80"}, 0},
      // A line feed or carriage return symbol reaches the layout as it is: the
      // layout's text entry blanks it (DocxFieldPages.LineEnds... draws it).
      {"<w:p><w:r><w:sym w:char=\"000A\"/><w:sym w:char=\"000D\"/></w:r></w:p>", {"T:\n", "T:\r"}, 0},
      {"<w:p><w:r><w:t>a</w:t><w:noBreakHyphen/><w:t>b</w:t></w:r></w:p>", {"T:a", "T:-", "T:b"}, 0},
      {"<w:p><w:del><w:r><w:delText>gone</w:delText></w:r></w:del><w:ins><w:r><w:t>new</w:t></w:r></w:ins></w:p>",
       {"T:new"}, 0},
      {"<w:p><w:smartTag><w:r><w:t>tag</w:t></w:r><w:smartTag><w:r><w:t>inner</w:t></w:r></w:smartTag></w:smartTag>"
       "<w:hyperlink><w:r><w:t>link</w:t></w:r></w:hyperlink></w:p>",
       {"T:tag", "T:inner", "T:link"}, 0},
      {"<w:p><w:r><mc:AlternateContent><mc:Choice><w:drawing><wp:inline/></w:drawing></mc:Choice>"
       "<mc:Fallback><w:pict><v:rect/></w:pict></mc:Fallback></mc:AlternateContent></w:r></w:p>",
       {"SHAPES:v:rect"}, 0},
      {"<w:p><w:r><mc:AlternateContent><mc:Choice><w:drawing><wp:inline/></w:drawing></mc:Choice>"
       "<mc:Fallback><w:pict/></mc:Fallback></mc:AlternateContent></w:r></w:p>",
       {"DRAWING:1"}, 0},
      {"<w:p><w:r><mc:AlternateContent><mc:Choice><w:drawing/></mc:Choice></mc:AlternateContent></w:r></w:p>", {}, 0},
      // A choice whose namespaces are all understood is drawn, its fallback not.
      {"<w:p><w:r><mc:AlternateContent><mc:Choice Requires=\"wps\"><w:drawing><wp:anchor/></w:drawing></mc:Choice>"
       "<mc:Fallback><w:pict><v:rect/></w:pict></mc:Fallback></mc:AlternateContent></w:r></w:p>",
       {"DRAWING:1"}, 0},
      {"<w:p><w:r><mc:AlternateContent><mc:Choice Requires=\" wpg  wpc \"><w:drawing><wp:anchor/></w:drawing>"
       "</mc:Choice><mc:Fallback><w:pict><v:group/></w:pict></mc:Fallback></mc:AlternateContent></w:r></w:p>",
       {"DRAWING:1"}, 0},
      {"<w:p><w:r><mc:AlternateContent><mc:Choice Requires=\"w14\"><w:drawing><wp:anchor/></w:drawing></mc:Choice>"
       "<mc:Choice Requires=\"wps\"><w:drawing><wp:inline/></w:drawing></mc:Choice>"
       "<mc:Fallback><w:pict><v:rect/></w:pict></mc:Fallback></mc:AlternateContent></w:r></w:p>",
       {"DRAWING:1"}, 0},
      // One namespace not understood sends the whole choice to its fallback.
      {"<w:p><w:r><mc:AlternateContent><mc:Choice Requires=\"wps wp15\"><w:drawing><wp:anchor/></w:drawing>"
       "</mc:Choice><mc:Fallback><w:pict><v:rect/></w:pict></mc:Fallback></mc:AlternateContent></w:r></w:p>",
       {"SHAPES:v:rect"}, 0},
      {"<w:p><w:r><mc:AlternateContent><mc:Choice Requires=\"wpsx\"><w:drawing><wp:anchor/></w:drawing>"
       "</mc:Choice><mc:Fallback><w:pict><v:rect/></w:pict></mc:Fallback></mc:AlternateContent></w:r></w:p>",
       {"SHAPES:v:rect"}, 0},
      {"<w:p><w:r><mc:AlternateContent><mc:Choice Requires=\"wps\"><w:drawing/></mc:Choice>"
       "<mc:Fallback><w:pict><v:rect/></w:pict></mc:Fallback></mc:AlternateContent></w:r></w:p>",
       {"SHAPES:v:rect"}, 0},
      {"<w:p><w:r><w:t>before</w:t><w:tbl/><w:t>after</w:t></w:r><w:r><w:t>next</w:t></w:r></w:p>",
       {"T:before"}, 0},
      {"<w:p><w:r><w:instrText> PAGE </w:instrText><w:t>7</w:t></w:r></w:p>", {"T:7"}, 0},
  };
  for (const Case& c : cases) {
    BodyDocument body;
    body.document->preserveSpace = c.preserveDefault;
    const int result = body.Parse(c.xml);
    EXPECT_TRUE(result == 1 || result == kDocxParseTableInRun) << c.xml;
    EXPECT_EQ(body.recorder.events, c.events) << c.xml;
  }
}

TEST(DocxBodyParser, SymbolFaceLastsForTheSymbolOnly) {
  BodyDocument body;
  ASSERT_EQ(body.Parse("<w:p><w:r><w:rPr><w:rFonts w:ascii=\"Arial\"/></w:rPr><w:sym w:font=\"Wingdings\" "
                       "w:char=\"F04A\"/><w:t>a</w:t></w:r></w:p>"),
            1);
  ASSERT_EQ(body.recorder.faces.size(), 2u);
  EXPECT_EQ(body.recorder.faces[0], "Wingdings");
  EXPECT_EQ(body.recorder.faces[1], "Arial");
}

TEST(DocxBodyParser, DrawingMLTextTakesItsRunSizeAndSpacing) {
  BodyDocument body;
  ASSERT_EQ(body.Parse("<w:p><a:pPr algn=\"ctr\"><a:lnSpc><a:spcPct val=\"100000\"/></a:lnSpc>"
                       "<a:spcBef><a:spcPct val=\"50000\"/></a:spcBef></a:pPr>"
                       "<a:r><a:rPr sz=\"1150\"/><a:t>box text</a:t></a:r></w:p>"),
            1);
  EXPECT_EQ(body.recorder.events, (std::vector<std::string>{"T:box text"}));
  ASSERT_EQ(body.recorder.sizes.size(), 1u);
  EXPECT_EQ(body.recorder.sizes[0], 22);
}

TEST(DocxBodyParser, TrimmingNeverWritesIntoTheSharedPart) {
  BodyDocument body;
  const std::string xml = "<w:p><w:r><w:t>  padded  </w:t></w:r></w:p>";
  ASSERT_EQ(body.Parse(xml), 1);
  EXPECT_EQ(body.recorder.events, (std::vector<std::string>{"T:padded"}));
  // The parsed part still holds the blanks: concurrent renders read it.
  EXPECT_STREQ(body.xml.first_child().child("w:p").child("w:r").child("w:t").child_value(), "  padded  ");
}

TEST(DocxBodyParser, HostileNestingEndsWithAStatus) {
  struct Case {
    std::string open, close;
  };
  const Case cases[] = {{"<w:r>", "</w:r>"},
                        {"<w:smartTag>", "</w:smartTag>"},
                        {"<w:hyperlink>", "</w:hyperlink>"},
                        {"<w:sdt><w:sdtContent>", "</w:sdtContent></w:sdt>"},
                        {"<w:ins>", "</w:ins>"}};
  for (const Case& c : cases) {
    BodyDocument body;
    const std::string inner = c.open == "<w:r>" ? "<w:t>deep</w:t>" : "<w:r><w:t>deep</w:t></w:r>";
    const int result = body.Parse("<w:p>" + Repeat(c.open, c.close, 100000, inner) + "</w:p>");
    // Insertions show their own runs only: nested ones are not walked at all.
    EXPECT_EQ(result, c.open == "<w:ins>" ? 1 : VK_ERR_FORMAT) << c.open;
    EXPECT_TRUE(body.recorder.events.empty()) << c.open;
    EXPECT_EQ(body.document->reader.bodyNesting, 0) << c.open;
  }
}

TEST(DocxBodyParser, WideParagraphsAndLongTexts) {
  BodyDocument body;
  std::string many;
  for (int i = 0; i < 100000; ++i) many += "<w:r><w:t>w</w:t></w:r>";
  ASSERT_EQ(body.Parse("<w:p>" + many + "</w:p>"), 1);
  EXPECT_EQ(body.recorder.events.size(), 100000u);
  BodyDocument tabs;
  std::string line;
  for (int i = 0; i < 10000; ++i) line += "<w:tab/>";
  ASSERT_EQ(tabs.Parse("<w:p><w:r>" + line + "</w:r></w:p>"), 1);
  EXPECT_EQ(tabs.recorder.events.size(), 10000u);
}

TEST(DocxBodyParser, LayoutRoadWithoutItsCallsAnswersNotAvailable) {
  BodyDocument body;
  body.document->reader.body = nullptr;
  EXPECT_EQ(body.Parse("<w:p><w:r><w:t>x</w:t></w:r></w:p>"), VK_ERR_NOT_AVAILABLE);
  EXPECT_EQ(DocxParser_ParseParagraph(nullptr, nullptr, nullptr, 0, 0, 0, nullptr, 0), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(DocxParser_ParseRun(nullptr, nullptr, nullptr, nullptr, 0), VK_ERR_INVALID_PARAMETER);
}

TEST(DocxBodyParser, InlineContentAndTrimHelpers) {
  pugi::xml_document xml;
  ASSERT_TRUE(xml.load_string("<x><w:r/><w:smartTag/><w:fldSimple/><w:hyperlink/><w:ins/><w:sdt/><w:del/><w:t/></x>"));
  std::vector<int> seen;
  for (pugi::xml_node n = xml.first_child().first_child(); n; n = n.next_sibling())
    seen.push_back(DocxParser_IsInlineContent(n.internal_object()));
  EXPECT_EQ(seen, (std::vector<int>{1, 1, 1, 1, 1, 1, 0, 0}));
  EXPECT_EQ(DocxParser_IsInlineContent(nullptr), 0);
  const char text[] = "\t\tab\t";
  int32_t length = 5;
  const char* start = Docx_TrimChar(text, &length, '\t');
  EXPECT_EQ(std::string(start, static_cast<size_t>(length)), "ab");
  length = 3;
  Docx_TrimChar("   ", &length, ' ');
  EXPECT_EQ(length, 0);
}

TEST(DocxWebDivs, ADivNestedInOneOfTheSameIdEndsTheChain) {
  BodyDocument body;
  pugi::xml_document xml;
  ASSERT_TRUE(xml.load_string("<w:div xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
                              "w:id=\"5\"><w:marLeft w:val=\"100\"/><w:divsChild><w:div w:id=\"5\"/>"
                              "<w:div w:id=\"7\"/></w:divsChild></w:div>"));
  ASSERT_EQ(DocxWebSettings_ReadDiv(body.document, xml.first_child().internal_object(), 0, 0), 1);
  DocxDivChain chain = {};
  double left = 0, right = 0;
  EXPECT_EQ(DocxWebSettings_CollectDivChain(body.document, &chain, 5, &left, &right, 0), 1);
  EXPECT_EQ(chain.count, 1);
  EXPECT_EQ(chain.currentId, 5);
  DocxDivChain nested = {};
  EXPECT_EQ(DocxWebSettings_CollectDivChain(body.document, &nested, 7, &left, &right, 0), 1);
  EXPECT_EQ(nested.currentId, 7);
  EXPECT_EQ(nested.ids[nested.count - 1], 7);
  EXPECT_EQ(DocxWebSettings_CollectDivChain(body.document, &chain, 99, &left, &right, 0), 0);
}

// Divs 1 (top 144, bottom 288, left 1440 twips) holding 2 (top 96, bottom
// 192, left 720, right 480), and 9 beside them; at 150 dpi 15, 30, 150 and
// 10, 20, 75, 50 pixels.
void ReadNestedDivs(DocxDocument* document) {
  pugi::xml_document xml;
  ASSERT_TRUE(xml.load_string(
      "<r xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
      "<w:div w:id=\"1\"><w:marTop w:val=\"144\"/><w:marBottom w:val=\"288\"/><w:marLeft w:val=\"1440\"/>"
      "<w:divsChild><w:div w:id=\"2\"><w:marTop w:val=\"96\"/><w:marBottom w:val=\"192\"/>"
      "<w:marLeft w:val=\"720\"/><w:marRight w:val=\"480\"/></w:div></w:divsChild></w:div>"
      "<w:div w:id=\"9\"/></r>"));
  for (pugi::xml_node div = xml.first_child().first_child(); div; div = div.next_sibling())
    ASSERT_EQ(DocxWebSettings_ReadDiv(document, div.internal_object(), 0, 0), 1);
}

std::string DivParagraph(int id) {
  return "<w:p><w:pPr><w:divId w:val=\"" + std::to_string(id) + "\"/></w:pPr><w:r><w:t>x</w:t></w:r></w:p>";
}

std::string DivTable(int id) {
  return "<w:tbl><w:tr><w:trPr><w:divId w:val=\"" + std::to_string(id) +
         "\"/></w:trPr><w:tc><w:p/></w:tc></w:tr></w:tbl>";
}

TEST(DocxWebDivs, TheNextBlockStandsToTheDivByItsOwn) {
  BodyDocument body;
  ReadNestedDivs(body.document);
  struct Case {
    const char* what;
    int32_t id;
    std::string next;
    int32_t relation;
  } const cases[] = {
      {"same div", 1, DivParagraph(1), 1},
      {"child div", 1, DivParagraph(2), 2},
      {"parent div", 2, DivParagraph(1), 3},
      {"table of the same div", 2, DivTable(2), 4},
      {"table of the same div after a bookmark", 2, "<w:bookmarkStart w:id=\"0\" w:name=\"b\"/>" + DivTable(2), 4},
      {"table of a child div", 1, DivTable(2), 5},
      {"table of the parent div", 2, DivTable(1), 0},
      {"unrelated div", 1, DivParagraph(9), 0},
      {"paragraph without a div", 1, "<w:p/>", 0},
      {"div not in the map", 1, DivParagraph(44), 0},
      {"no next block", 1, "", 0},
      {"section properties", 1, "<w:sectPr/>", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text = std::string("<w:body") + kBodyNamespaces + ">" + DivParagraph(c.id) + c.next + "</w:body>";
    pugi::xml_document xml;
    ASSERT_TRUE(xml.load_string(text.c_str()));
    const pugi::xml_node first = xml.first_child().first_child();
    EXPECT_EQ(DocxWebSettings_NextBlockDivRelation(body.document, first.internal_object(), c.id), c.relation);
  }
  EXPECT_EQ(DocxWebSettings_NextBlockDivRelation(body.document, nullptr, 1), 0);
  EXPECT_EQ(DocxWebSettings_NextBlockDivRelation(nullptr, nullptr, 1), 0);
}

// Paragraph by paragraph through div 1, its child 2 and back: the side
// margins of the chain; above, the top margins of the divs the paragraph
// before is not in; below, the bottom margins of those the next one is not
// in (the nesting state alone would count div 1's margins again inside div
// 2 and on every later paragraph); an id not in the map clearing the state.
TEST(DocxWebDivs, NestedDivsSumTheirMarginsParagraphByParagraph) {
  BodyDocument body;
  ReadNestedDivs(body.document);
  struct Step {
    int id;
    double left, right, top, bottom;
    int32_t relation, depth;
  } const steps[] = {
      {1, 150, 0, 15, 0, 2, 0},     // entering div 1, a child div follows
      {2, 225, 50, 10, 0, 1, 1},    // nested one deep: the child's top only
      {2, 225, 50, 0, 20, 3, 1},    // the child div ends: its bottom only
      {1, 150, 0, 0, 30, 0, 0},     // back in div 1, nothing follows in a div
      {44, 0, 0, 0, 0, 0, 0},       // not in the map: no margins
  };
  std::string inner;
  for (const Step& step : steps) inner += DivParagraph(step.id);
  const std::string text = std::string("<w:body") + kBodyNamespaces + ">" + inner + "</w:body>";
  ASSERT_TRUE(body.xml.load_string(text.c_str()));
  size_t i = 0;
  for (pugi::xml_node p = body.xml.first_child().child("w:p"); p; p = p.next_sibling("w:p"), ++i) {
    SCOPED_TRACE(i);
    const int32_t count = static_cast<int32_t>(std::distance(p.begin(), p.end()));
    // The body loop's defaults before every element.
    DocxParaProps::CopyFrom(body.document->currentPara, body.document->defaultPara);
    ASSERT_EQ(DocxParser_ParseParagraph(body.document, p.first_child().internal_object(), &body.flow, 0, 0, count,
                                        nullptr, 0), 1);
    // Laid out again (a new attempt at other column widths), it indents alike.
    if (i == 1) {
      ASSERT_EQ(DocxParser_ParseParagraph(body.document, p.first_child().internal_object(), &body.flow, 0, 0, count,
                                          nullptr, 0), 1);
    }
    const Step& step = steps[i];
    const DocxParaLayout& para = body.document->para;
    EXPECT_NEAR(para.divLeft, step.left, 1e-6);
    EXPECT_NEAR(para.divRight, step.right, 1e-6);
    EXPECT_NEAR(para.divTopSum, step.top, 1e-6);
    EXPECT_NEAR(para.divBottomSum, step.bottom, 1e-6);
    EXPECT_EQ(body.document->divState[kDocxDivRelation], step.relation);
    EXPECT_EQ(body.document->divState[kDocxDivDepth], step.depth);
    // The side margins indent the paragraph as its own indents do.
    EXPECT_NEAR(body.document->currentPara->indentLeft, step.left, 1e-6);
    EXPECT_NEAR(body.document->currentPara->indentRight, step.right, 1e-6);
  }
  EXPECT_EQ(i, sizeof steps / sizeof steps[0]);
  EXPECT_EQ(body.document->lastDivId, 0);
  // A paragraph of div 1 before a table of div 1 takes only its own bottom.
  BodyDocument table;
  ReadNestedDivs(table.document);
  ASSERT_EQ(table.Parse(DivParagraph(1) + DivTable(1)), 1);
  EXPECT_EQ(table.document->divState[kDocxDivRelation], 4);
  EXPECT_NEAR(table.document->para.divBottomSum, 30, 1e-6);
}

// The label restart counter moves after a paragraph that laid out no label,
// while the restart pair is (1, 0); its second move ends the restart.
TEST(DocxListLabelMarks, TheRestartCounterAdvancesAfterParagraphsWithoutALabel) {
  struct Case {
    const char* name;
    const char* paragraph;
    int32_t laidOut, pair0, pair1, counter, mark;
    int32_t wantCounter, wantPair0, wantMark;
  } const cases[] = {
      {"first advance", "<w:p><w:pPr/><w:r><w:t>a</w:t></w:r></w:p>", 0, 1, 0, 0, 1, 1, 1, 1},
      {"advance from 1 ends the restart", "<w:p><w:pPr/></w:p>", 0, 1, 0, 1, 1, 2, 0, 0},
      {"a label was laid out", "<w:p><w:pPr/></w:p>", 1, 1, 0, 0, 1, 0, 1, 1},
      {"pair not (1, 0)", "<w:p><w:pPr/></w:p>", 0, 1, 1, 0, 1, 0, 1, 1},
      {"no w:pPr: at the paragraph end", "<w:p><w:r><w:t>a</w:t></w:r></w:p>", 0, 1, 0, 1, 1, 2, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BodyDocument body;
    int32_t* marks = body.document->labelMarks;
    marks[kDocxLabelLaidOut] = c.laidOut;
    marks[kDocxLabelRestartPair] = c.pair0;
    marks[kDocxLabelRestartPair + 1] = c.pair1;
    marks[kDocxLabelRestartCounter] = c.counter;
    marks[kDocxLabelRestartMark] = c.mark;
    ASSERT_EQ(body.Parse(c.paragraph), 1);
    EXPECT_EQ(marks[kDocxLabelRestartCounter], c.wantCounter);
    EXPECT_EQ(marks[kDocxLabelRestartPair], c.wantPair0);
    EXPECT_EQ(marks[kDocxLabelRestartMark], c.wantMark);
    EXPECT_EQ(marks[kDocxLabelLaidOut], 0);  // done once per paragraph
  }
  DocxParser_LabelRestartStep(nullptr);  // no document: nothing to do
}

// A paragraph without lines keeps its mark's height: without a measuring
// engine, the stand-in metrics' line of 20 px (their first value), grown
// for East Asian and Mangal faces, and while measuring the
// borders it carries alone (150 dpi: 2 pt + 4 pt space = 12.5 px).
TEST(DocxBodyParser, AParagraphWithoutLinesMeasuresItsMark) {
  const std::string bottom = "<w:pBdr><w:bottom w:val=\"single\" w:sz=\"16\" w:space=\"4\"/></w:pBdr>";
  const std::string top = "<w:pBdr><w:top w:val=\"double\" w:sz=\"8\" w:space=\"0\"/></w:pBdr>";
  auto empty = [](const std::string& props) { return "<w:p><w:pPr>" + props + "</w:pPr></w:p>"; };
  struct Case {
    const char* name;
    const char* face;  // of the document's default run properties
    std::string body;
    int32_t measuring, topPending;
    double want;
    int32_t wantPending;
  } const cases[] = {
      {"plain", "", empty(""), 1, 0, 20, 0},
      {"East Asian face", "MS Mincho", empty(""), 1, 0, 26, 0},
      {"Mangal", "Mangal", empty(""), 1, 0, 28.6, 0},
      {"bottom border alone", "", empty(bottom), 1, 0, 32.5, 1},
      {"bottom border shared with the next", "", empty(bottom) + empty(bottom), 1, 0, 32.5, 1},
      {"pending top border, double", "", empty(top), 1, 1, 20 + 3 * 8 * 0.125 * 150 / 72, 0},
      {"top border not pending", "", empty(top), 1, 0, 20, 0},
      {"borders count only while measuring", "", empty(bottom), 0, 0, 20, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BodyDocument body;
    body.document->measuring = c.measuring;
    body.document->topBorderPending = c.topPending;
    std::snprintf(body.document->defaultRun->fontAscii, sizeof body.document->defaultRun->fontAscii, "%s", c.face);
    ASSERT_EQ(body.Parse(c.body), 1);
    EXPECT_NEAR(body.document->paragraphMarkHeight, c.want, 1e-9);
    EXPECT_EQ(body.document->topBorderPending, c.wantPending);
  }
  // The first of two paragraphs sharing a bottom border adds none of it.
  BodyDocument shared;
  ASSERT_TRUE(shared.xml.load_string(
      (std::string("<w:body") + kBodyNamespaces + ">" + empty(bottom) + empty(bottom) + "</w:body>").c_str()));
  const pugi::xml_node first = shared.xml.first_child().first_child();
  ASSERT_EQ(DocxParser_ParseParagraph(shared.document, first.first_child().internal_object(), &shared.flow, 0, 0, 1,
                                      nullptr, 0), 1);
  EXPECT_NEAR(shared.document->paragraphMarkHeight, 20, 1e-9);
  EXPECT_EQ(shared.document->topBorderPending, 0);
  // A paragraph with lines leaves the last mark height as it was.
  BodyDocument lined;
  lined.document->para.lineCount = 1;
  lined.document->paragraphMarkHeight = -7;
  ASSERT_EQ(lined.Parse(empty(bottom)), 1);
  EXPECT_EQ(lined.document->paragraphMarkHeight, -7);
}

// With the layout's own calls and a measuring engine, an empty paragraph's
// mark is a carriage return measured in its font: as high as a line of the
// same face (12 pt Times New Roman at 150 dpi: 28.75 px; the font's typo
// extents plus its widest glyph gave 45), 30 % higher for an East Asian face
// and 43 % for Mangal. An empty list label's first line takes the same raise
// over the face's line height.
TEST(DocxBodyParser, TheMarkAndAnEmptyLabelsLineTakeTheFacesRaise) {
  vkdrw::Engine* engine = nullptr;
  ASSERT_EQ(V_Drw_Create(V_Drw_GetDefaultEngine(), &engine), 1);
  struct Case {
    const char* face;
    double raise;
  } const cases[] = {{"Times New Roman", 1.0}, {"MS Mincho", 1.3}, {"Mangal", 1.43}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.face);
    auto prepared = [&](BodyDocument& body) {
      body.document->measureEngine = engine;
      body.document->reader.body = DocxText_Calls();
      body.document->para.areaWidth = 900;
      for (DocxRunProps* run : {body.document->defaultRun, body.document->currentRun}) {
        std::snprintf(run->fontAscii, sizeof run->fontAscii, "%s", c.face);
        run->size = 24;
      }
    };
    // The face's line height, from a line the layout opens for a break.
    BodyDocument plain;
    prepared(plain);
    const DocxBodyCalls* calls = DocxText_Calls();
    ASSERT_EQ(calls->AppendLine(calls->user, plain.document, 0, nullptr, plain.document->currentRun, 0, 0), 1);
    const double line = DocxText_FirstLineFontHeight(&plain.document->para);
    ASSERT_GT(line, 0);
    if (std::strcmp(c.face, "Times New Roman") == 0) { EXPECT_NEAR(line, 28.75, 0.5); }
    DocxText_FreeLines(&plain.document->para);
    BodyDocument label;
    prepared(label);
    ASSERT_EQ(DocxText_OpenLabelLine(label.document, label.document->currentRun), 1);
    EXPECT_NEAR(DocxText_FirstLineFontHeight(&label.document->para), line * c.raise, 1e-6);
    DocxText_FreeLines(&label.document->para);
    BodyDocument mark;
    prepared(mark);
    mark.document->measuring = 0;
    ASSERT_EQ(mark.Parse("<w:p><w:pPr/></w:p>"), 1);
    EXPECT_NEAR(mark.document->paragraphMarkHeight, line * c.raise, 0.5 * c.raise);
    EXPECT_NEAR(DocxText_MarkHeight(mark.document, mark.document->currentRun), line * c.raise, 0.5 * c.raise);
  }
  EXPECT_EQ(DocxText_MarkHeight(nullptr, nullptr), 0);
  EXPECT_EQ(DocxText_MarkRaise(nullptr), 1);
  V_Drw_Destroy(engine);
}

// A framed paragraph in the previous paragraph's frame moves down by the
// stacking offsets; in a frame of exact height (600 twips: 62.5 px at 150
// dpi) it is closed once that y reaches the frame's bottom.
TEST(DocxBodyParser, AParagraphStackedInAFullFrameIsClosed) {
  auto framed = [](const char* attributes, const char* text) {
    return std::string("<w:p><w:pPr><w:framePr w:w=\"3000\" w:h=\"600\" w:x=\"1440\" w:y=\"1440\" "
                       "w:hAnchor=\"page\" w:vAnchor=\"page\" ") +
           attributes + "/></w:pPr><w:r><w:t>" + text + "</w:t></w:r></w:p>";
  };
  const char* exact = "w:hRule=\"exact\"";
  struct Case {
    const char* name;
    const char* firstAttributes;
    const char* secondAttributes;
    double offset0, offset1;
    bool closed;
    double wantOffset0;
  } const cases[] = {
      {"full", exact, exact, 70, 5, true, 70},
      {"exactly full", exact, exact, 62.5, 0, true, 62.5},
      {"room left", exact, exact, 40, 0, false, 40},
      {"at least: never full", "w:hRule=\"atLeast\"", "w:hRule=\"atLeast\"", 70, 0, false, 70},
      {"another frame", exact, "w:hRule=\"exact\" w:wrap=\"notBeside\"", 70, 0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BodyDocument body;
    const std::string first = framed(c.firstAttributes, "a");
    ASSERT_EQ(body.Parse(first), 1);
    ASSERT_NE(body.document->previousFrame, nullptr);
    EXPECT_EQ(body.document->previousFrame->frame.active, 1);
    body.document->frameOffsets[0] = c.offset0;
    body.document->frameOffsets[1] = c.offset1;
    body.recorder.events.clear();
    body.document->paragraphMarkHeight = -1;
    ASSERT_EQ(body.Parse(framed(c.secondAttributes, "b")), 1);
    const bool laidOut = !body.recorder.events.empty() && body.recorder.events.back() == "T:b";
    EXPECT_EQ(laidOut, !c.closed);
    EXPECT_EQ(body.document->frameOffsets[0], c.wantOffset0);
    if (c.closed) {
      EXPECT_EQ(body.document->paragraphMarkHeight, -1);  // a closed paragraph measures no mark
    }
  }
  // A paragraph without a frame clears the first offset.
  BodyDocument plain;
  plain.document->frameOffsets[0] = 9;
  ASSERT_EQ(plain.Parse("<w:p><w:pPr/><w:r><w:t>c</w:t></w:r></w:p>"), 1);
  EXPECT_EQ(plain.document->frameOffsets[0], 0);
}

// A page break recorded before the element after this paragraph moves the
// record on to that element, unless the paragraph's inline content follows.
TEST(DocxBodyParser, ABreakAtTheNextElementMovesTheRecordOn) {
  struct Case {
    const char* name;
    const char* body;
    int32_t wantCounter;
    const char* wantElement;
  } const cases[] = {
      {"last child", "<w:p><w:r><w:t>a</w:t></w:r></w:p><w:tbl/>", 6, "w:tbl"},
      {"inline content follows", "<w:p><w:r><w:t>a</w:t></w:r><w:r><w:t>b</w:t></w:r></w:p><w:tbl/>", 5, "w:p"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BodyDocument body;
    const std::string text = std::string("<w:body") + kBodyNamespaces + ">" + c.body + "</w:body>";
    ASSERT_TRUE(body.xml.load_string(text.c_str()));
    const pugi::xml_node p = body.xml.first_child().child("w:p");
    DocxBreakRecord& record = body.document->breakRecord;
    record.nextElement = 1;
    record.elementCounter = 5;
    record.element = p.internal_object();
    const int32_t count = static_cast<int32_t>(std::distance(p.begin(), p.end()));
    ASSERT_EQ(DocxParser_ParseParagraph(body.document, p.first_child().internal_object(), &body.flow, 0, 0, count,
                                        nullptr, 0), 1);
    EXPECT_EQ(record.nextElement, 0);
    EXPECT_EQ(record.elementCounter, c.wantCounter);
    EXPECT_STREQ(pugi::xml_node(record.element).name(), c.wantElement);
  }
}

}  // namespace docx_body_test

namespace docx_body_fixture_test {

std::vector<std::string> FileLines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The recorded calls of one paragraph as the script writes its text.
std::string Escaped(const std::vector<std::string>& events) {
  std::string text;
  for (const std::string& event : events) {
    if (event.compare(0, 2, "T:") == 0)
      for (char c : event.substr(2)) text += c == '\\' ? std::string("\\\\") : std::string(1, c);
    else if (event == "TAB")
      text += "\\t";
    else if (event == "BR")
      text += "\\n";
  }
  return text;
}

}  // namespace docx_body_fixture_test

TEST(DocxBodyParser, TextOfEachParagraphMatchesTheIndependentReading) {
  using namespace docx_body_fixture_test;
  const std::string& dir = DocxTest_BodyFixtureDir();
  for (const char* name : {"pydocx_body", "own_body", "own_body_preserve", "lo_body"}) {
    SCOPED_TRACE(name);
    const std::vector<std::string> expected = FileLines(dir + "/" + name + ".expected");
    ASSERT_FALSE(expected.empty());
    docx_body_test::BodyDocument body;
    pugi::xml_document xml;
    ASSERT_TRUE(xml.load_file((dir + "/" + name + ".document.xml").c_str(),
                              pugi::parse_default | pugi::parse_ws_pcdata));
    const pugi::xml_node root = xml.child("w:document");
    body.document->preserveSpace = std::strcmp(root.attribute("xml:space").value(), "preserve") == 0;
    std::vector<std::string> seen;
    for (pugi::xml_node p = root.child("w:body").child("w:p"); p; p = p.next_sibling("w:p")) {
      body.recorder.events.clear();
      const int32_t count = static_cast<int32_t>(std::distance(p.begin(), p.end()));
      ASSERT_EQ(DocxParser_ParseParagraph(body.document, p.first_child().internal_object(), &body.flow, 0, 0, count,
                                          nullptr, 0),
                1);
      seen.push_back(Escaped(body.recorder.events));
    }
    EXPECT_EQ(seen, expected);
  }
}

namespace docx_body_borders_test {

// A white 24-bit page and an engine drawing on it.
struct BorderPage {
  BITMAPHANDLE bitmap;
  vkdrw::Engine* engine = nullptr;
  BorderPage() {
    std::memset(&bitmap, 0, sizeof bitmap);
    EXPECT_EQ(V_CreateBitmap(&bitmap, sizeof bitmap, VK_MEMORY_CONVENTIONAL, 200, 200, 24, VK_ORDER_BGR, nullptr, 1,
                             nullptr, 0),
              1);
    V_FillBitmap(&bitmap, 0xFFFFFFFFu);
    EXPECT_EQ(V_Drw_FromBitmap(V_Drw_GetDefaultEngine(), &engine, &bitmap), 1);
  }
  ~BorderPage() {
    V_Drw_Destroy(engine);
    V_FreeBitmap(&bitmap);
  }
  bool Dark(int x, int y) {
    uint8_t row[600];
    V_GetBitmapRow(&bitmap, row, y, sizeof row);
    return row[x * 3] < 128 && row[x * 3 + 1] < 128 && row[x * 3 + 2] < 128;
  }
};

}  // namespace docx_body_borders_test

// A box's sides stand outside its text area by their spaces (points: left
// 6 = 12.5 px, bottom 2 = 4.17 px, right 0), its top spaceAbove - topSpace
// above topY; a box drawn on a page before has neither top nor bottom and
// its sides run from topY - topSpace to below the bottom by bottomAdjust.
TEST(DocxParagraphBorders, BoxSidesStandOutsideByTheirSpacesAndAContinuedBoxIsOpen) {
  docx_body_test::BodyDocument body;
  DocxBorderBox box = {};
  const int32_t spaces[4] = {0, 2, 6, 0};  // top, bottom, left, right
  for (int i = 0; i < 4; ++i) {
    box.sides[i].present = 1;
    box.sides[i].colour = 0xFF000000u;
    box.sides[i].style = 2;  // single
    box.sides[i].size = 8;   // 1 point: 2 px
    box.sides[i].space = spaces[i];
  }
  box.spaceAbove = 10;
  struct Case {
    int32_t continued;
    double topSpace, bottomAdjust;
    bool top, bottom;
    int sideFrom, sideTo;  // dark rows of the left side
  } const cases[] = {{0, 0, 0, true, true, 40, 124}, {1, 5, 3, false, false, 45, 127}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.continued);
    docx_body_borders_test::BorderPage page;
    body.document->pageEngine = page.engine;
    box.continued = c.continued;
    box.topSpace = c.topSpace;
    ASSERT_EQ(DocxParagraphBorders_DrawBox(body.document, &box, 60, 140, 50, 120, c.bottomAdjust), VK_SUCCESS);
    EXPECT_EQ(page.Dark(100, 40), c.top);
    EXPECT_EQ(page.Dark(100, 124), c.bottom);
    EXPECT_TRUE(page.Dark(46, 80));  // 60 - 12.5, and half the pen further out
    EXPECT_FALSE(page.Dark(49, 80));
    EXPECT_TRUE(page.Dark(141, 80));
    EXPECT_FALSE(page.Dark(100, 80));
    EXPECT_TRUE(page.Dark(46, c.sideFrom));
    EXPECT_FALSE(page.Dark(46, c.sideFrom - 3));
    EXPECT_TRUE(page.Dark(46, c.sideTo));
    EXPECT_FALSE(page.Dark(46, c.sideTo + 3));
  }
  body.document->pageEngine = nullptr;
  EXPECT_EQ(DocxParagraphBorders_DrawBox(body.document, &box, 60, 140, 50, 120, 0), VK_ERR_INVALID_PARAMETER);
}

TEST(DocxParagraphBorders, DashStylesByBorderCode) {
  const struct {
    int32_t code, dash;
  } cases[] = {{0, 5}, {1, 5}, {2, 0}, {4, 0}, {5, 2}, {6, 1}, {7, 0}, {21, 0}, {22, 3}, {23, 0}, {196, 0}};
  for (const auto& c : cases) EXPECT_EQ(Docx_BorderDashStyle(c.code), c.dash) << c.code;
}

TEST(DocxParagraphBorders, ConsecutiveEqualBordersShareOneBox) {
  docx_body_test::BodyDocument body;
  const std::string box = "<w:pBdr><w:top w:val=\"single\" w:sz=\"8\"/><w:left w:val=\"single\" w:sz=\"8\"/>"
                          "<w:bottom w:val=\"single\" w:sz=\"8\"/><w:right w:val=\"single\" w:sz=\"8\"/></w:pBdr>";
  const std::string other = "<w:pBdr><w:top w:val=\"double\" w:sz=\"8\"/></w:pBdr>";
  body.Parse("<w:p><w:pPr>" + box + "</w:pPr></w:p><w:p><w:pPr>" + box + "</w:pPr></w:p><w:p><w:pPr>" + box +
             "</w:pPr></w:p><w:p><w:pPr>" + other + "</w:pPr></w:p><w:p/>");
  std::vector<int> shared;
  for (pugi::xml_node p = body.xml.first_child().child("w:p"); p; p = p.next_sibling("w:p"))
    shared.push_back(DocxParser_NextParagraphSharesBorders(body.document, p.internal_object()));
  // The first read stores the set; equal ones then share; a different one
  // does not and replaces it; a paragraph without borders is no partner.
  EXPECT_EQ(shared, (std::vector<int>{0, 1, 0, 0, 0}));
  ASSERT_NE(body.document->previousBorders, nullptr);
  EXPECT_EQ(body.document->previousBorders->sides[0].style, 4);
}

TEST(DocxParagraphBorders, SidesMoveOutwardAndDoubleBordersDrawTwice) {
  docx_body_test::BodyDocument body;
  DocxBorderSide left = {};
  left.present = 1;
  left.colour = 0xFF000000u;
  left.style = 2;   // single
  left.size = 24;   // 3 points: 6 pixels at 150 dpi
  docx_body_borders_test::BorderPage page;
  ASSERT_EQ(Docx_DrawBorderLine(page.engine, &left, body.document, 1, 100, 40, 100, 120), 1);
  EXPECT_TRUE(page.Dark(96, 80));   // half the pen to the left of the edge
  EXPECT_FALSE(page.Dark(103, 80));
  EXPECT_TRUE(page.Dark(96, 38));   // lengthened by half the pen
  DocxBorderSide bottom = left;
  bottom.style = 4;  // double: a second line twice the width below
  ASSERT_EQ(Docx_DrawBorderLine(page.engine, &bottom, body.document, 2, 20, 160, 80, 160), 1);
  EXPECT_TRUE(page.Dark(50, 160));
  EXPECT_TRUE(page.Dark(50, 172));
  EXPECT_FALSE(page.Dark(50, 166));
  DocxBorderSide none = left;
  none.style = 1;
  ASSERT_EQ(Docx_DrawBorderLine(page.engine, &none, body.document, 0, 20, 10, 80, 10), 1);
  EXPECT_FALSE(page.Dark(50, 10));
  EXPECT_EQ(Docx_DrawBorderLine(nullptr, &left, body.document, 0, 0, 0, 1, 1), VK_ERR_INVALID_PARAMETER);
}

// Where the mark of a paragraph without lines stands beside floating
// objects (150 dpi unless given; x from the section's left margin; a text
// width of 975 px, the mark 20 px high at y 100): beside an object that
// leaves it room, below one that leaves less than 37.5 px, one wider than
// the text left of the mark, or too little room for the mark's height.
TEST(DocxBodyParser, AnEmptyParagraphsMarkGoesBelowObjectsLeavingItNoRoom) {
  struct Case {
    const char* name;
    double left, textWidth, height, resolution;
    std::vector<DocxMarkObject> objects;  // top, left, height, width
    int32_t want;
  } const cases[] = {
      {"room to the right", 0, 975, 20, 150, {{90, 0, 200, 300}}, -1},
      {"above the mark", 0, 975, 20, 150, {{0, 0, 99, 900}}, -1},
      {"below the mark, within 0.2", 0, 975, 20, 150, {{120.1, 0, 100, 950}}, 0},
      {"below the mark, past 0.2", 0, 975, 20, 150, {{120.3, 0, 100, 950}}, -1},
      {"right of the mark", 0, 975, 20, 150, {{90, 400, 200, 575}}, -1},
      {"37 px left", 0, 975, 20, 150, {{90, 0, 200, 938}}, 0},
      {"38 px left", 0, 975, 20, 150, {{90, 0, 200, 937}}, -1},
      {"38 px left at 300 dpi: 75 needed", 0, 975, 20, 300, {{90, 0, 200, 937}}, 0},
      {"wider than the text, left of the indent", 100, 875, 20, 150, {{90, 50, 200, 1000}}, 0},
      {"the mark taller than the room", 0, 975, 45, 150, {{90, 0, 200, 935}}, 0},
      {"second object of two leaves too little", 0, 975, 20, 150, {{90, 0, 200, 300}, {90, 300, 200, 660}}, 1},
      {"two objects leaving room", 0, 975, 20, 150, {{90, 0, 200, 300}, {90, 300, 200, 200}}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DocxMarkPlace place;
    place.top = 100;
    place.height = c.height;
    place.left = place.indentLeft = c.left;
    place.textWidth = c.textWidth;
    place.columnX = 0;
    place.resolution = c.resolution;
    EXPECT_EQ(DocxParser_MarkPushObject(&place, c.objects.data(), static_cast<int32_t>(c.objects.size())), c.want);
  }
  const DocxMarkObject one = {90, 0, 200, 950};
  DocxMarkPlace place = {100, 20, 0, 975, 0, 0, 150};
  EXPECT_EQ(DocxParser_MarkPushObject(nullptr, &one, 1), -1);
  EXPECT_EQ(DocxParser_MarkPushObject(&place, nullptr, 1), -1);
  EXPECT_EQ(DocxParser_MarkPushObject(&place, &one, 0), -1);
}
