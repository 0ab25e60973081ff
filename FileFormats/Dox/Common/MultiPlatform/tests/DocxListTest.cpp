// Numbering and list labels: the label sequence of a fixture walked through
// the paragraph parser equals the labels of LibreOffice's PDF of it; the
// document-core road gives each list paragraph the level python-docx reads;
// edge cases and hostile numbering parts on their own.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "DocxBody.h"
#include "DocxBodyCalls.h"
#include "DocxLayout.h"
#include "DocxList.h"
#include "DocxLoadFixture.h"
#include "DocxProps.h"
#include "DocxRead.h"
#include "DocxSection.h"
#include "DocxStructs.h"
#include "DocxStyle.h"
#include "DocxOpenPackage.h"
#include "DocxPageRender.h"
#include "DocxPageRenders.h"
#include "DocxTestSupport.h"
#include "DocxUnZip.h"
#include "DocxXml.h"
#include "vkdoccore.h"
#include "vkfil.h"
#include "vkkrn.h"
#include "vkstatus.h"

namespace docx_list_test {

// Each part built by the helpers below declares this prefix on its root element, because the inner
// XML they are given uses w: names without declaring them.
const char kListW[] = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";

// mkdtemp overwrites the XXXXXX in place, so the template has to be a writable array. A failure
// gives an empty string. The caller owns the folder and removes it.
std::string ListTestFolder() {
  char folder[] = "/tmp/docx_list_XXXXXX";
  return mkdtemp(folder) ? folder : "";
}

// Text handed to the layout, one string per paragraph.
struct ListRecorder {
  // Starts with one empty string, because AddRunText and Tab append to back() and need an element
  // before the first paragraph is parsed.
  std::vector<std::string> paragraphs{std::string()};
  // Here length is used as an end offset, not as a count from start: length 5 with start 2 appends
  // the 3 bytes at offsets 2 to 4.
  static int AddRunText(void* user, DocxDocument*, DocxFlowContext*, DocxRunProps*, const char* text, int32_t length,
                        int32_t start, int32_t) {
    static_cast<ListRecorder*>(user)->paragraphs.back() += std::string(text + start, length - start);
    return 1;
  }
  static int Tab(void* user, DocxDocument*, DocxFlowContext*) {
    static_cast<ListRecorder*>(user)->paragraphs.back() += "\t";
    return 1;
  }
  // This and the callbacks below answer 1 and record nothing, apart from Stop, which hands x back
  // unchanged. The recorded strings therefore hold only run text, label text and tabs.
  static int One(void*, DocxDocument*, DocxFlowContext*) { return 1; }
  static int Line(void*, DocxDocument*, int32_t, void*, DocxRunProps*, int32_t, double) { return 1; }
  static double Stop(void*, DocxDocument*, DocxParaProps*, int32_t*, int32_t*, double, double x) { return x; }
  static int Metrics(void*, DocxDocument*, DocxRunProps*, int32_t, DrawTextMetrics*) { return 1; }
  static int Doc(void*, DocxDocument*) { return 1; }
  static int Mode(void*, DocxDocument*, int32_t) { return 1; }
  static int Collect(void*, DocxDocument*, int32_t, int32_t) { return 1; }
  static int Node(void*, DocxDocument*, DocxNode, DocxFlowContext*) { return 1; }
  static int Drawing(void*, DocxDocument*, DocxNode, DocxFlowContext*, int32_t) { return 1; }
  static int Shapes(void*, DocxDocument*, DocxNode, DocxFlowContext*, int32_t, int32_t, int32_t) { return 1; }
  // The table is filled by position, so the order must follow the fields of DocxBodyCalls; Drawing
  // fills two slots. It stores this as the user pointer that the callbacks cast back, so the
  // recorder must stay at its address for as long as the table is in use.
  DocxBodyCalls Calls() {
    return DocxBodyCalls{this, AddRunText, One,     Line, Stop,    Tab,    Metrics,
                         Doc,  Mode,       Collect, Node, Drawing, Shapes, Drawing};
  }
};

// A document over a package in its pagination pass, numbering loaded.
struct ListTestDocument : DocxTestOpenedPackage {
  DocxSectionList sections{};
  // Must stay declared before calls: members are initialised in declaration order, and the
  // initialiser of calls takes the address of this recorder.
  ListRecorder recorder;
  DocxBodyCalls calls = recorder.Calls();
  DocxFlowContext flow = {};
  int loadStatus = 0;

  // Attaches the section list and the recording callbacks before anything is parsed, then loads
  // the styles and after them the numbering. The numbering result is kept in loadStatus rather
  // than checked here, since some tests expect that load to fail.
  explicit ListTestDocument(const std::string& package) : DocxTestOpenedPackage(package) {
    document->sections = &sections;
    document->paginating = document->measuring = 1;
    document->reader.body = &calls;
    EXPECT_EQ(DocxStyle_LoadStyles(document), 1);
    loadStatus = DocxList_LoadNumbering(document, context);
  }
  // Runs before the base class destructor, so the flow context and section list are released while
  // the opened package still exists. The pointer is then cleared, because sections is a member
  // here and is gone by the time the base is torn down.
  ~ListTestDocument() {
    DocxFreeFlowContext(&flow);
    DocxSection_FreeList(&sections);
    document->sections = nullptr;
  }
  // Every body paragraph through the paragraph parser; their texts.
  std::vector<std::string> Walk() {
    // Visits only the w:p elements directly under w:body, in document order. The same document and
    // flow context serve all of them, so list counters carry on from one paragraph to the next.
    const pugi::xml_node body = pugi::xml_node(context->mainPart.root).child("w:body");
    for (pugi::xml_node p = body.child("w:p"); p; p = p.next_sibling("w:p")) {
      // The parser is given the first child node and the number of children. A w:p without
      // children passes a null node and a count of 0.
      const int32_t count = static_cast<int32_t>(std::distance(p.begin(), p.end()));
      EXPECT_EQ(DocxParser_ParseParagraph(document, p.first_child().internal_object(), &flow, 0, 0, count, nullptr, 0),
                1);
      // Opens the string for the next paragraph. After the last paragraph this leaves one string
      // too many, which the pop_back below removes, so the result has one entry for each w:p,
      // including those without text.
      recorder.paragraphs.emplace_back();
    }
    recorder.paragraphs.pop_back();
    return recorder.paragraphs;
  }
};

std::string NumberingPart(const std::string& inner) {
  return std::string("<?xml version=\"1.0\"?><w:numbering ") + kListW + ">" + inner + "</w:numbering>";
}

std::string ListBody(const std::string& inner) {
  return std::string("<?xml version=\"1.0\"?><w:document ") + kListW + "><w:body>" + inner + "</w:body></w:document>";
}

// One list paragraph with direct numbering and a single run. The numbers go in unchecked, so tests
// can also name levels and instances that do not exist, such as level -3 or 9.
std::string Para(int ilvl, int numId, const std::string& word) {
  return "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"" + std::to_string(ilvl) + "\"/><w:numId w:val=\"" +
         std::to_string(numId) + "\"/></w:numPr></w:pPr><w:r><w:t>" + word + "</w:t></w:r></w:p>";
}

// The suffix "nothing" puts the label right against the text, so an expected string such as "1.a"
// is the label "1." and the word "a". A null start leaves w:start out. The text goes into an
// attribute unescaped and must already be valid there.
std::string Level(int ilvl, const char* format, const char* text, const char* start = "1") {
  std::string s = "<w:lvl w:ilvl=\"" + std::to_string(ilvl) + "\">";
  if (start) s += std::string("<w:start w:val=\"") + start + "\"/>";
  return s + "<w:numFmt w:val=\"" + format + "\"/><w:suff w:val=\"nothing\"/><w:lvlText w:val=\"" + text +
         "\"/></w:lvl>";
}

// The texts of the paragraphs of a package made of a numbering part and a body.
std::vector<std::string> Labels(const std::string& numbering, const std::string& body, int* loadStatus = nullptr) {
  // Builds the package in a folder of its own, loads it and walks it. The paragraphs are walked
  // even when the numbering failed to load, so Walk's own check that each one still parses applies
  // to broken numbering parts too.
  const std::string folder = ListTestFolder();
  std::vector<std::string> texts;
  {
    // The inner block ends the document's life, and with it the opened package, before the folder
    // is deleted below.
    ListTestDocument doc(DocxTest_ZipParts(folder, "package.docx", {{"word/document.xml", ListBody(body)},
                                              {"word/numbering.xml", NumberingPart(numbering)}}));
    if (loadStatus) *loadStatus = doc.loadStatus;
    texts = doc.Walk();
  }
  DocxTest_Run("rm -rf '" + folder + "'");
  return texts;
}

TEST(DocxList, LabelEdgeCases) {
  struct LabelCase {
    const char* name;
    std::string numbering;
    std::string body;
    std::vector<std::string> expected;
  };
  // Level 1 shows both counters: its text "%1.%2." takes %1 from level 0 and %2 from itself, so
  // the first level-1 item after two level-0 items reads "2.1.".
  const std::string twoLevels = "<w:abstractNum w:abstractNumId=\"0\">" + Level(0, "decimal", "%1.") +
                                Level(1, "decimal", "%1.%2.") + "</w:abstractNum>" +
                                "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>";
  std::string letters = "<w:abstractNum w:abstractNumId=\"0\">" + Level(0, "lowerLetter", "%1)") +
                        "</w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>";
  std::string many;
  for (int i = 0; i < 28; ++i) many += Para(0, 1, "x");
  // Instances 1 and 2 share abstract definition 0, and so its counter, but instance 2 overrides
  // the start of level 0. Items a and b of instance 1 get 1 and 2, c of instance 2 restarts at 1,
  // d continues with 2, and e, back in instance 1, takes 3.
  const std::string restart =
      "<w:abstractNum w:abstractNumId=\"0\">" + Level(0, "decimal", "%1.") + "</w:abstractNum>" +
      "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num><w:num w:numId=\"2\"><w:abstractNumId "
      "w:val=\"0\"/><w:lvlOverride w:ilvl=\"0\"><w:startOverride w:val=\"1\"/></w:lvlOverride></w:num>";
  // A level used before its parent counts the parent as started: with a level-1 item first, the
  // label is "1.1." and the level-0 item after it is "2.", not "1.". An empty expected list marks
  // the 28-item case, which is checked by index in the loop below.
  const std::vector<LabelCase> cases = {
      {"2.1. after two level-0 items", twoLevels, Para(0, 1, "a") + Para(0, 1, "b") + Para(1, 1, "c"),
       {"1.a", "2.b", "2.1.c"}},
      {"level before its parent", twoLevels, Para(1, 1, "a") + Para(0, 1, "b"), {"1.1.a", "2.b"}},
      {"each placeholder in its own level's format",
       "<w:abstractNum w:abstractNumId=\"0\">" + Level(0, "decimal", "%1.") + Level(1, "lowerLetter", "%1.%2)") +
           "</w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>",
       Para(0, 1, "a") + Para(1, 1, "b") + Para(1, 1, "c") + Para(0, 1, "d") + Para(1, 1, "e"),
       {"1.a", "1.a)b", "1.b)c", "2.d", "2.a)e"}},
      {"bb) for the 28th lowerLetter item", letters, many, {}},
      {"bullet keeps its text", "<w:abstractNum w:abstractNumId=\"0\">" + Level(0, "bullet", "%1*") +
           "</w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>",
       Para(0, 1, "a"), {"%1*a"}},
      {"decimalZero is plain decimal", "<w:abstractNum w:abstractNumId=\"0\">" + Level(0, "decimalZero", "%1.") +
           "</w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>",
       Para(0, 1, "a"), {"1.a"}},
      {"restart once, then the shared counter", restart,
       Para(0, 1, "a") + Para(0, 1, "b") + Para(0, 2, "c") + Para(0, 2, "d") + Para(0, 1, "e"),
       {"1.a", "2.b", "1.c", "2.d", "3.e"}},
      {"a restart also restarts the deeper levels",
       twoLevels + "<w:num w:numId=\"2\"><w:abstractNumId w:val=\"0\"/><w:lvlOverride w:ilvl=\"0\">"
                   "<w:startOverride w:val=\"1\"/></w:lvlOverride></w:num>",
       Para(0, 1, "a") + Para(1, 1, "b") + Para(1, 1, "c") + Para(0, 2, "d") + Para(1, 2, "e"),
       {"1.a", "1.1.b", "1.2.c", "1.d", "1.1.e"}},
      {"numPr with only w:ilvl uses instance 1", twoLevels,
       "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"0\"/></w:numPr></w:pPr><w:r><w:t>a</w:t></w:r></w:p>", {"1.a"}},
      {"w:ilvl -3 and 9 and numId 2147483647 give no label", twoLevels,
       Para(-3, 1, "a") + Para(9, 1, "b") + Para(0, 2147483647, "c") + Para(0, 1, "d"), {"a", "b", "c", "1.d"}},
      {"abstractNumId naming nothing", "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"42\"/></w:num>",
       Para(0, 1, "a"), {"a"}},
  };
  for (const LabelCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> texts = Labels(c.numbering, c.body);
    // Past z the letter is repeated rather than counted on as in spreadsheet columns. Index 26 is
    // the 27th item, "aa"; index 27 is the 28th, "bb" and not "ab".
    if (c.expected.empty()) {
      ASSERT_EQ(texts.size(), 28u);
      EXPECT_EQ(texts[0], "a)x");
      EXPECT_EQ(texts[26], "aa)x");
      EXPECT_EQ(texts[27], "bb)x");
    } else {
      EXPECT_EQ(texts, c.expected);
    }
  }
}

TEST(DocxList, HostileNumberingStaysBounded) {
  // Huge start overrides: the label is cut at 127 bytes.
  for (const char* format : {"lowerRoman", "upperLetter"}) {
    SCOPED_TRACE(format);
    // A start of 2000000000 would need two million letters m in Roman numerals, and about 77
    // million repeated letters in upperLetter, so the label's length has to be bounded whatever
    // the format.
    const std::string numbering =
        "<w:abstractNum w:abstractNumId=\"0\">" + Level(0, format, "%1.") +
        "</w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/><w:lvlOverride w:ilvl=\"0\">"
        "<w:startOverride w:val=\"2000000000\"/></w:lvlOverride></w:num>";
    const std::vector<std::string> texts = Labels(numbering, Para(0, 1, "a") + Para(0, 1, "b"));
    ASSERT_EQ(texts.size(), 2u);
    // At most 127 label bytes plus the one-byte paragraph text "a" make 128. The lower bound below
    // shows that the label was cut short and not dropped.
    EXPECT_LE(texts[0].size(), 128u);
    EXPECT_GT(texts[0].size(), 100u);
  }
  // A level outside 0-8 in a definition fails the load, cleanly.
  int status = 0;
  // Only the load status matters here, so the returned texts are ignored. Levels 9 and -3 test
  // both sides of the allowed range.
  Labels("<w:abstractNum w:abstractNumId=\"0\">" + Level(9, "decimal", "%1.") + "</w:abstractNum>",
         Para(0, 1, "a"), &status);
  EXPECT_EQ(status, VK_ERR_FORMAT);
  Labels("<w:abstractNum w:abstractNumId=\"0\">" + Level(-3, "decimal", "%1.") + "</w:abstractNum>",
         Para(0, 1, "a"), &status);
  EXPECT_EQ(status, VK_ERR_FORMAT);
  // Style links that name missing or self-linking styles leave labels out.
  const std::vector<std::string> linked =
      Labels("<w:abstractNum w:abstractNumId=\"0\"><w:numStyleLink w:val=\"Nowhere\"/></w:abstractNum>"
             "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>",
             Para(0, 1, "a"), &status);
  // Unlike a level out of range, a link to a style that does not exist is no load error: the load
  // succeeds and the paragraph simply keeps its text without a label.
  EXPECT_EQ(status, 1);
  EXPECT_EQ(linked, std::vector<std::string>{"a"});
}

// A level whose own paragraph properties name the list again (three times
// over) is read once: its numPr are not followed, which made each label
// compute itself again, three ways at every step.
TEST(DocxList, LevelPropertiesNamingTheirListAreNotFollowed) {
  const std::string self = "<w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr>";
  const std::string numbering =
      "<w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/>"
      "<w:numFmt w:val=\"lowerRoman\"/><w:suff w:val=\"nothing\"/><w:lvlText w:val=\"%1.\"/><w:pPr>" +
      self + self + self + "</w:pPr></w:lvl></w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>";
  const std::vector<std::string> texts = Labels(numbering, Para(0, 1, "a") + Para(0, 1, "b") + Para(0, 1, "c"));
  // Consecutive numerals also show that the counter moves once for each paragraph, however often
  // the level's properties name the list.
  EXPECT_EQ(texts, (std::vector<std::string>{"i.a", "ii.b", "iii.c"}));
}

TEST(DocxList, ReplaceAllCutsWhereAReplacementNoLongerFits) {
  char out[128];
  const std::string text(120, 'x');
  // The 120 x's and the first "12345" make 125 bytes. A second replacement would reach 130, more
  // than a 128-byte buffer with its terminator holds, so the output ends after the first; neither
  // part of the replacement nor the leftover placeholder is written.
  DocxList_ReplaceAll((text + "%1%1").c_str(), "%1", "12345", 128, out);
  EXPECT_EQ(std::string(out), text + "12345");
  // Only the placeholder that was passed is replaced, so "%2" stays for a later call with that
  // level's number.
  DocxList_ReplaceAll("%1.%2.", "%1", "3", 128, out);
  EXPECT_STREQ(out, "3.%2.");
  // A null input still writes the terminator, so the earlier contents of out do not show through.
  DocxList_ReplaceAll(nullptr, "%1", "3", 128, out);
  EXPECT_STREQ(out, "");
}

TEST(DocxList, LabelKinds) {
  DocxDocument* document = DocxDocument::New();
  ASSERT_NE(document, nullptr);
  struct KindCase {
    const char* text;
    int32_t format;
    int expected;
  };
  // The kind depends on the text and the number format together: "3)" in decimal gives 1, while
  // "-" in decimal and an empty label give 0. The bullets are written as UTF-8 bytes and give
  // different kinds although their format is the same.
  const KindCase cases[] = {{"3)", kDocxNumFormatDecimal, 1},        {"iii.", kDocxNumFormatLowerRoman, 4},
                            {"c.", kDocxNumFormatLowerLetter, 3},    {"03.", kDocxNumFormatDecimalZero, 5},
                            {"\xEF\x81\xB6", kDocxNumFormatBullet, 7}, {"\xEF\x82\xAB", kDocxNumFormatBullet, 10},
                            {"\xE2\x80\xA2", kDocxNumFormatBullet, 6}, {"-", kDocxNumFormatDecimal, 0},
                            {"", kDocxNumFormatDecimal, 0},
                            // no instance to say the level is decimal
                            {"3.", kDocxNumFormatDecimal, 0}};
  for (const KindCase& c : cases) {
    DocxListState list;
    // Zeroing the whole state leaves the list without an instance, which the last case relies on.
    // Only the label text and the format differ between the cases.
    std::memset(&list, 0, sizeof list);
    std::snprintf(list.labelText, sizeof list.labelText, "%s", c.text);
    list.numberFormat = c.format;
    EXPECT_EQ(DocxParser_ListLabelKind(document, &list), c.expected) << c.text;
  }
  EXPECT_EQ(DocxParser_ListLabelKind(nullptr, nullptr), VK_ERR_INVALID_PARAMETER);
  DocxDocument::Delete(VK_SRC, document);
}

// The label marks its paragraph as labelled and, while a keep-with-next
// chain has its start recorded, the chain too; a keep-next set in the
// paragraph no longer closes the chain alone. Labels with and without text.
TEST(DocxList, LabelMarksItsParagraphAndAnOpenKeepChain) {
  // Crosses a recorded or unrecorded chain start with a label that has text or is empty, because
  // the marks must be the same whether or not the label draws anything.
  const struct {
    int32_t chainRecorded;
    const char* text;
  } cases[] = {{0, "1."}, {1, "1."}, {1, ""}, {0, ""}};
  for (const auto& c : cases) {
    DocxDocument* document = DocxDocument::New();
    ASSERT_NE(document, nullptr);
    ListRecorder recorder;
    DocxBodyCalls calls = recorder.Calls();
    document->reader.body = &calls;
    document->paginating = document->measuring = 1;
    DocxKeepNextChain& chain = document->reader.keepNext;
    chain.startRecorded = c.chainRecorded;
    chain.open = c.chainRecorded;
    // Set as if the paragraph itself had asked for keep-with-next, so the check below that it is 0
    // proves that laying out the label cleared it.
    chain.setHere = 1;
    DocxListState list;
    std::memset(&list, 0, sizeof list);
    std::snprintf(list.labelText, sizeof list.labelText, "%s", c.text);
    list.numberFormat = kDocxNumFormatDecimal;
    // With this suffix no separator follows the label: the recorder is expected to hold exactly
    // the label text, without a tab.
    list.suffix = 2;
    DocxParaProps para;
    std::memset(&para, 0, sizeof para);
    DocxRunProps run;
    std::memset(&run, 0, sizeof run);
    // Laying out the label needs a current run. The zeroed local stands in only when the document
    // has none, and the old pointer is put back afterwards, since the local ends with this loop
    // pass while the document is still to be deleted.
    DocxRunProps* const ownRun = document->currentRun;
    if (!ownRun) document->currentRun = &run;
    DocxFlowContext flow = {};
    EXPECT_EQ(DocxParser_LayoutListLabel(document, &para, &flow, &list), VK_SUCCESS) << c.text;
    document->currentRun = ownRun;
    EXPECT_EQ(document->para.labelDrawn, 1) << c.text;
    EXPECT_EQ(chain.labelMark, c.chainRecorded) << c.text;
    EXPECT_EQ(chain.setHere, 0) << c.text;
    EXPECT_EQ(chain.open, c.chainRecorded) << c.text;  // the label neither opens nor closes the chain
    EXPECT_EQ(recorder.paragraphs.back(), c.text);
    DocxFreeFlowContext(&flow);
    DocxDocument::Delete(VK_SRC, document);
  }
}

// The fixture script's lists, LibreOffice's PDF text of them (made once).
struct ListFixture {
  std::string folder, docx, layoutText;
  std::vector<std::vector<std::string>> levels;  // word, ilvl, numId
};

const ListFixture& Fixture() {
  // A function-local static is built once, on first use, even with several threads, so the slow
  // script and LibreOffice conversion run once per test process and the tests share the results.
  // They must not change the files in the folder, only add their own.
  static const ListFixture fixture = [] {
    ListFixture f;
    f.folder = ListTestFolder();
    // The exit handler is a lambda without captures, so it needs a static to read the path from.
    // The string is constructed before atexit is called, and therefore destroyed only after the
    // handler has run.
    static std::string removeAtExit;
    removeAtExit = f.folder;
    std::atexit([] { DocxTest_Run("rm -rf '" + removeAtExit + "'"); });
    // Without VK_FIXTURE_SCRIPTS the path is relative, so the tests must then be started from the
    // directory that holds scripts/fixtures.
    const char* scripts = std::getenv("VK_FIXTURE_SCRIPTS");
    DocxTest_Run(DocxTest_Python() + " " + (scripts ? scripts : "scripts/fixtures") + "/make_docx_list_fixtures.py '" +
                 f.folder + "'");
    f.docx = f.folder + "/lists.docx";
    // The profile inside the fixture folder keeps this run apart from a LibreOffice already open
    // under the user's own profile. One call converts all three documents. Its messages are
    // discarded, so a failure shows up only as missing PDFs, which the tests check for.
    DocxTest_Run("cd '" + f.folder + "' && soffice -env:UserInstallation=file://" + f.folder +
                 "/profile --headless --convert-to pdf --outdir '" + f.folder + "' '" + f.docx + "' '" + f.folder +
                 "/rightlabels.docx' '" + f.folder + "/emptylabels.docx' >/dev/null 2>&1");
    // The -layout option keeps a label on the same line as its paragraph's word, which the label
    // comparison depends on.
    f.layoutText = DocxTest_Run("pdftotext -layout '" + f.folder + "/lists.pdf' -");
    std::ifstream in(f.folder + "/lists.levels");
    for (std::string line; std::getline(in, line);) {
      std::vector<std::string> fields;
      std::istringstream cells(line);
      for (std::string cell; std::getline(cells, cell, '\t');) fields.push_back(cell);
      // Only lines with exactly three tab-separated fields count. Each describes one paragraph in
      // document order, which is how the tests pair entries with paragraphs by index.
      if (fields.size() == 3) f.levels.push_back(fields);
    }
    return f;
  }();
  return fixture;
}

// Form feeds are trimmed as well, because pdftotext separates pages with them and one can stand in
// front of a page's first label. Text of blanks alone gives an empty string.
std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\f"), last = text.find_last_not_of(" \t\f");
  return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

TEST(DocxList, LabelsEqualLibreOfficesPdf) {
  const ListFixture& f = Fixture();
  ASSERT_FALSE(f.levels.empty());
  ASSERT_FALSE(f.layoutText.empty()) << "LibreOffice made no PDF";
  // The label LibreOffice shows before each paragraph's word.
  std::map<std::string, std::string> theirs;
  std::istringstream lines(f.layoutText);
  for (std::string line; std::getline(lines, line);) {
    // A paragraph is recognised by its seven-character word starting with "Item": a line "1.2.
    // Item005" stores the label "1.2." under "Item005". Lines without such a word are passed over.
    const size_t at = line.find("Item");
    if (at != std::string::npos) theirs[line.substr(at, 7)] = Trimmed(line.substr(0, at));
  }
  ListTestDocument doc(f.docx);
  ASSERT_EQ(doc.loadStatus, 1);
  const std::vector<std::string> texts = doc.Walk();
  ASSERT_EQ(texts.size(), f.levels.size());
  int32_t labelled = 0;
  for (size_t i = 0; i < texts.size(); ++i) {
    const std::string& word = f.levels[i][0];
    const size_t at = texts[i].find(word);
    ASSERT_NE(at, std::string::npos) << texts[i];
    // Checked before the lookup below, because operator[] would add an empty label for an absent
    // word, and that would match a paragraph without a label.
    ASSERT_TRUE(theirs.count(word)) << word;
    EXPECT_EQ(Trimmed(texts[i].substr(0, at)), theirs[word]) << word;
    // Counts the paragraphs with anything before their word. The total checked after the loop
    // keeps the test from passing when both sides show no labels.
    labelled += at > 0;
  }
  EXPECT_EQ(labelled, static_cast<int32_t>(texts.size()) - 1);  // one plain paragraph
}

TEST(DocxList, DocumentCoreListsCarryPythonDocxLevels) {
  const ListFixture& f = Fixture();
  ASSERT_FALSE(f.levels.empty());
  const std::string json = f.folder + "/lists.json";
  VkFileHostDocument* host = nullptr;
  ASSERT_EQ(V_FileHostOpenA(f.docx.c_str(), nullptr, nullptr, &host), VK_SUCCESS);
  DocCoreOutputRecord output = {};
  output.uStructSize = sizeof output;
  output.OutputFile = json.c_str();
  const int status = V_FileHostLoadDocCore(host, &output);
  // The host is closed before the status is asserted, since a failed ASSERT leaves the test at
  // once and would skip the close.
  V_FileHostClose(host);
  ASSERT_EQ(status, VK_SUCCESS);
  DocCoreHandle doc = nullptr, section = nullptr, content = nullptr, it = nullptr;
  ASSERT_EQ(V_DCE_ImportJSON(json.c_str(), &doc), VK_SUCCESS);
  V_DCE_GetSection(doc, 0, &section);
  ASSERT_EQ(V_DC_GetELEMENT(section, "content", &content), 1);
  ASSERT_EQ(V_DC_IterateElementChildren(content, &it), 1);
  size_t index = 0;
  while (V_DC_MoreElementChildren(it) == 1) {
    DocCoreHandle block = nullptr;
    V_DC_GetElementChild(it, &block);
    // 99 is neither block type 0 nor a list level from 0 to 8, so a value that was never filled in
    // cannot pass for a real one.
    uint32_t type = 99, level = 99;
    V_DC_GetUINT32(block, "blockType", &type);
    // Only blocks of type 0 are matched with fixture entries. Other blocks leave index alone, so
    // entry and paragraph stay in step.
    if (type == 0 && index < f.levels.size()) {
      int32_t length = 0;
      const bool listed = V_DC_GetSTRINGLength(block, "listId", &length) == 1 && length > 0;
      // The fixture writes "-" as the level of a paragraph outside any list. Such a block must
      // have no listId, or an empty one.
      const bool numbered = f.levels[index][1] != "-";
      EXPECT_EQ(listed, numbered) << f.levels[index][0];
      if (numbered && listed) {
        EXPECT_EQ(V_DC_GetUINT32(block, "_listLevel", &level), 1);
        EXPECT_EQ(std::to_string(level), f.levels[index][1]) << f.levels[index][0];
      }
      ++index;
    }
    V_DC_DeleteHandle(block);
    V_DC_NextElementChild(it);
  }
  // Reached only if the section held at least as many type 0 blocks as the fixture has entries, so
  // a lost paragraph fails here.
  EXPECT_EQ(index, f.levels.size());
  V_DC_DeleteHandle(it);
  V_DC_DeleteHandle(content);
  V_DC_DeleteHandle(section);
  V_DC_DeleteHandle(doc);
  std::remove(json.c_str());
}

namespace docx_list_test {

// Per text line of the page (a band of rows holding ink), the rightmost ink
// left of column `before`: where each list label ends.
std::vector<int32_t> LabelRightEdges(const DocxTestRgbPage& page, int32_t before) {
  std::vector<int32_t> edges;
  int32_t bandRight = -1;
  bool inBand = false;
  for (int32_t y = 0; y < page.height; ++y) {
    int32_t right = -1;
    for (int32_t x = 0; x < before && x < page.width; ++x) {
      const uint8_t* p = page.At(x, y);
      // Ink means all three channels below half, so the pale edge pixels of smoothed glyphs do not
      // widen a label. Since x rises, the last hit in the row is its rightmost.
      if (p[0] < 128 && p[1] < 128 && p[2] < 128) right = x;
    }
    if (right >= 0) {
      // The first row of a band sets the edge and later rows can only move it right, so a label
      // ends at its widest row. The blank row after a band closes it and adds its edge to the
      // result.
      bandRight = inBand ? std::max(bandRight, right) : right;
      inBand = true;
    } else if (inBand) {
      edges.push_back(bandRight);
      inBand = false;
    }
  }
  return edges;
}

}  // namespace docx_list_test

// A right-justified level's labels 1. to 10. end where the level's number
// position is (page x 1.5 inches: 225 pixels at 150 dpi), as LibreOffice's.
TEST(DocxList, RightJustifiedLabelsEndAtTheNumberPosition) {
  const ListFixture& f = Fixture();
  const std::string stem = f.folder + "/rightlabels";
  const DocxTestRgbPage theirs = DocxTest_PdfRgbPage(stem, 1, 150);
  ASSERT_GT(theirs.width, 0) << "LibreOffice made no PDF";
  const DocxTestRgbRender ours = DocxTest_RenderRgbPage(stem + ".docx", 1, 150);
  ASSERT_EQ(ours.renderStatus, VK_SUCCESS);
  // Equal page widths make the pixel columns of the two renderings directly comparable.
  ASSERT_EQ(ours.page.width, theirs.width);
  // The text starts at 300 pixels: the labels stand left of 280.
  const std::vector<int32_t> ourEdges = docx_list_test::LabelRightEdges(ours.page, 280);
  const std::vector<int32_t> theirEdges = docx_list_test::LabelRightEdges(theirs, 280);
  ASSERT_EQ(theirEdges.size(), 10u);
  ASSERT_EQ(ourEdges.size(), 10u);
  // LibreOffice's edges are held to the number position first, within 3 pixels, so that ours are
  // then compared with a reference known to be right-justified.
  for (size_t i = 0; i < ourEdges.size(); ++i) {
    EXPECT_NEAR(theirEdges[i], 225, 3) << "label " << i + 1;
    EXPECT_NEAR(ourEdges[i], theirEdges[i], 2) << "label " << i + 1;
  }
  // Left-justified labels would fail this, because "10." is wider than "1." and would end further
  // right.
  const auto [low, high] = std::minmax_element(ourEdges.begin(), ourEdges.end());
  EXPECT_LE(*high - *low, 2);
}

// Levels whose label text is empty, in a 24-point label font, with a tab
// and with no separator, and one such paragraph without text: the text
// starts where LibreOffice starts it (the hanging indent's stop, or the
// label's place), within 3 px. The empty label opens the paragraph's first
// line in its own font, so each of those lines is as high as a 24-point
// line; LibreOffice gives an empty label no height, so there the judge is
// the line pitch the label's font gives (24/11 of the 11-point pitch).
TEST(DocxList, EmptyLabelsOpenTheFirstLineInTheirFont) {
  const ListFixture& f = Fixture();
  const std::string stem = f.folder + "/emptylabels";
  const std::vector<DocxTestWord> theirs = DocxTest_PdfPageWords(stem + ".pdf", 1);
  ASSERT_FALSE(theirs.empty()) << "LibreOffice made no PDF";
  int rendered = 0;
  const std::vector<DocxTestWord> ours = DocxTestLoadedFixture(stem + ".docx").Words(1, &rendered);
  ASSERT_EQ(rendered, VK_SUCCESS);
  EXPECT_GE(DocxTest_WordsF1(ours, theirs), 0.99);
  std::map<std::string, DocxTestWord> mine, lo;
  // Words are looked up by their text, so each word of the fixture has to occur once on the page;
  // a repeated one would keep only its last position.
  for (const DocxTestWord& w : ours) mine[w.text] = w;
  for (const DocxTestWord& w : theirs) lo[w.text] = w;
  std::ifstream in(stem + ".words");
  int32_t words = 0;
  for (std::string word; std::getline(in, word); ++words) {
    ASSERT_TRUE(mine.count(word) && lo.count(word)) << word;
    EXPECT_NEAR(mine[word].x, lo[word].x, 3) << word;
  }
  // Without this count a missing word list would run the loop zero times and the position checks
  // would pass unnoticed.
  EXPECT_EQ(words, 10);
  // Two plain paragraphs in a row give the 11-point pitch.
  const double pitch = mine["EItem11"].y - mine["EItem10"].y;
  ASSERT_GT(pitch, 10);
  // Line height grows in proportion to font size: with a pitch of 22, a 24-point line is 48 high.
  // A span over one empty-label line is then 22 + 48 = 70, and the last span, over two of them, is
  // 22 + 96 = 118.
  const double tall = pitch * 24 / 11;
  // From the plain paragraph before an empty label's to the one after it.
  const struct {
    const char* before;
    const char* after;
    double span;
  } spans[] = {{"EItem01", "EItem03", pitch + tall},   // tab after the empty label
               {"EItem03", "EItem05", pitch + tall},   // no separator
               {"EItem05", "EItem07", pitch + tall},   // a paragraph of the empty label alone
               {"EItem07", "EItem10", pitch + 2 * tall}};
  for (const auto& s : spans) EXPECT_NEAR(mine[s.after].y - mine[s.before].y, s.span, 3) << s.before;
}

// Concurrent document-core loads of one numbered file give the same JSON.
TEST(DocxList, ConcurrentLoadsOfOneNumberedFileAgree) {
  // Builds the fixture on this thread before the others start, so only the loads themselves run
  // side by side.
  const ListFixture& f = Fixture();
  ASSERT_FALSE(f.levels.empty());
  constexpr int kLoads = 4;
  // Sized in advance so that each thread writes only its own element and no lock is needed; the
  // results are read after all threads have been joined. Each thread also writes its own JSON
  // file.
  std::vector<std::string> texts(kLoads);
  std::vector<int> statuses(kLoads, 0);
  std::vector<std::thread> threads;
  for (int i = 0; i < kLoads; ++i)
    threads.emplace_back([&, i] {
      const std::string json = f.folder + "/concurrent" + std::to_string(i) + ".json";
      VkFileHostDocument* host = nullptr;
      statuses[i] = V_FileHostOpenA(f.docx.c_str(), nullptr, nullptr, &host);
      // Leaves this load's text empty; the status check after the joins reports the failure.
      if (statuses[i] != VK_SUCCESS) return;
      DocCoreOutputRecord output = {};
      output.uStructSize = sizeof output;
      output.OutputFile = json.c_str();
      statuses[i] = V_FileHostLoadDocCore(host, &output);
      V_FileHostClose(host);
      std::ifstream in(json);
      std::stringstream bytes;
      bytes << in.rdbuf();
      texts[i] = bytes.str();
      std::remove(json.c_str());
    });
  for (std::thread& t : threads) t.join();
  for (int i = 0; i < kLoads; ++i) {
    EXPECT_EQ(statuses[i], VK_SUCCESS);
    EXPECT_EQ(texts[i], texts[0]);
  }
  // Equal texts alone would also hold for output without any list data, so the first must contain
  // a list level.
  EXPECT_NE(texts[0].find("listLevel"), std::string::npos);
}

}  // namespace docx_list_test

// A line end of w:lvlText is a blank on the page, as in run text.
TEST(DocxList, LineEndsOfALabelAreDrawnAsBlanks) {
  DocxTestScratch scratch("docx_list_line_ends");
  // The line feed is written as a character reference because an XML parser turns a literal line
  // break in an attribute into a space, and the label would then hold no line end to test.
  const std::string numbering =
      "<w:abstractNum w:abstractNumId='0'><w:lvl w:ilvl='0'><w:start w:val='1'/><w:numFmt w:val='decimal'/>"
      "<w:lvlText w:val='Item&#10;%1.'/></w:lvl></w:abstractNum><w:num w:numId='1'><w:abstractNumId w:val='0'/></w:num>";
  const std::string body = "<w:p><w:pPr><w:numPr><w:ilvl w:val='0'/><w:numId w:val='1'/></w:numPr></w:pPr>"
                           "<w:r><w:t>Body</w:t></w:r></w:p>";
  const std::string text = DocxTest_FirstPageText(DocxTest_BodyPackage(scratch.path(), "label.docx", body, numbering));
  EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Item"), std::string::npos) << text;
  EXPECT_NE(text.find("1."), std::string::npos) << text;
  EXPECT_NE(text.find("Body"), std::string::npos) << text;
}
