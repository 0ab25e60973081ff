// Complex and simple fields, content tags, tracked changes and hyperlinks:
// the evaluators on their own, the field state machine against a recording
// stand-in of the layout (each fixture paragraph shows the text our script
// computed), page numbers on rendered pages against LibreOffice's PDF, and
// hyperlink targets through the document-core road against python-docx.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "DocxAreaRecorder.h"
#include "DocxBody.h"
#include "DocxBodyCalls.h"
#include "DocxField.h"
#include "DocxLayout.h"
#include "DocxPageRender.h"
#include "DocxProps.h"
#include "DocxSection.h"
#include "DocxStructs.h"
#include "DocxTestCore.h"
#include "DocxTestSupport.h"
#include "DrawText.h"
#include "RecordingEngine.h"
#include "vkdoccore.h"
#include "vkdrw.h"
#include "vkfil.h"
#include "vkkrn.h"
#include "vkstatus.h"

namespace docx_field_code_test {

constexpr time_t kFieldCodeClock = 1781000000;  // the script's FIELD_CLOCK
time_t FieldCodeClock() { return kFieldCodeClock; }

const char kFieldNamespaces[] =
    " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\""
    " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";

const std::string& FieldFixtureDir() {
  static const std::string dir = DocxTest_MakeScriptFixtures("docx_field_fixtures", "make_docx_field_fixtures.py");
  return dir;
}

std::string FieldFileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> FieldFileLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// What the layout was handed: the texts of each paragraph and the bold flag
// of each text.
struct FieldRecorder : DocxTestQuietBodyCalls {
  std::string text;
  std::vector<std::string> pieces;
  std::vector<int32_t> bold;
  std::vector<DocxRunProps> runs;
  int answer = 1;  // what AddRunText answers (a full memory, a cancel)

  static FieldRecorder* Of(void* user) { return static_cast<FieldRecorder*>(user); }
  static int AddRunText(void* user, DocxDocument*, DocxFlowContext*, DocxRunProps* run, const char* text,
                        int32_t length, int32_t start, int32_t) {
    const std::string piece(text + start, static_cast<size_t>(length - start));
    Of(user)->text += piece;
    Of(user)->pieces.push_back(piece);
    Of(user)->bold.push_back(run->bold);
    Of(user)->runs.push_back(*run);
    return Of(user)->answer;
  }
  // A tab, where it stands among the texts.
  static double NextTabStop(void* user, DocxDocument*, DocxParaProps*, int32_t*, int32_t*, double, double x) {
    Of(user)->text += '\t';
    return x;
  }
  static int Metrics(void*, DocxDocument*, DocxRunProps*, int32_t, DrawTextMetrics* out) {
    std::memset(out, 0, sizeof *out);
    out->height = 20;
    return 1;
  }
  static int Reset(void*, DocxDocument*, int32_t) { return 1; }
  static int RunsOf(void*, DocxDocument* document, DocxNode node, DocxFlowContext* flow) {
    int result = 1;
    for (pugi::xml_node element(node); element && result == 1; element = element.next_sibling())
      if (std::strcmp(element.name(), "w:r") == 0)
        result = DocxParser_ParseRun(document, element.first_child().internal_object(), flow, document->currentRun, 0);
    return result;
  }

  DocxBodyCalls Calls() {
    return DocxBodyCalls{this,    AddRunText, Flush,   AppendLine, NextTabStop, ApplyTab, Metrics,
                         NewPage, Reset,      Collect, RunsOf,     Drawing,     Shapes,   Shape};
  }
};

// A document on a page of a section, the recorder bound.
struct FieldDocument {
  DocxDocument* document = DocxDocument::New();
  DocxSectionProps section = {};
  pugi::xml_document xml;
  FieldRecorder recorder;
  DocxBodyCalls calls = recorder.Calls();
  DocxFlowContext flow = {};

  explicit FieldDocument(int32_t page = 1, int32_t pages = 1) {
    document->resolution = 150;
    EXPECT_EQ(document->MakePropertyRecords(), 1);
    document->paginating = 1;
    document->reader.body = &calls;
    section.firstPage = 1;
    document->currentSection = &section;
    document->pageNumber = page;
    document->pageCount = pages;
  }
  ~FieldDocument() {
    DocxFreeFlowContext(&flow);
    document->currentSection = nullptr;
    DocxDocument::Delete(VK_SRC, document);
  }
  // Pass 0 paginates, 1 measures, 2 renders.
  void UsePass(int32_t pass) {
    document->paginating = pass == 0;
    document->measuring = pass == 1;
    document->rendering = pass == 2;
  }
  // Parses one paragraph (its w:p given whole) and answers its text.
  std::string Paragraph(const pugi::xml_node& p, int* status = nullptr) {
    recorder.text.clear();
    const int32_t count = static_cast<int32_t>(std::distance(p.begin(), p.end()));
    const int result =
        DocxParser_ParseParagraph(document, p.first_child().internal_object(), &flow, 0, 0, count, nullptr, 0);
    if (status) *status = result;
    return recorder.text;
  }
  // The text of every w:p of <w:body>inner</w:body>, joined by '|'.
  std::string Parse(const std::string& inner, int* status = nullptr) {
    const std::string text = std::string("<w:body") + kFieldNamespaces + ">" + inner + "</w:body>";
    EXPECT_TRUE(xml.load_string(text.c_str(), pugi::parse_default | pugi::parse_ws_pcdata)) << inner.substr(0, 200);
    std::string all;
    int result = 1;
    for (pugi::xml_node p = xml.first_child().child("w:p"); p && result == 1; p = p.next_sibling("w:p"))
      all += (all.empty() ? "" : "|") + Paragraph(p, &result);
    if (status) *status = result;
    return all;
  }
};

std::string FieldRun(const std::string& inner) { return "<w:r>" + inner + "</w:r>"; }
std::string FieldChar(const char* kind) { return FieldRun(std::string("<w:fldChar w:fldCharType=\"") + kind + "\"/>"); }
std::string FieldInstr(const std::string& text) {
  return FieldRun("<w:instrText xml:space=\"preserve\">" + text + "</w:instrText>");
}
std::string FieldText(const std::string& text) { return FieldRun("<w:t xml:space=\"preserve\">" + text + "</w:t>"); }
std::string Complex(const std::string& instruction, const std::string& cached) {
  return FieldChar("begin") + FieldInstr(instruction) + FieldChar("separate") + FieldText(cached) + FieldChar("end");
}

std::string Evaluated(DocxDocument* document, const char* instruction) {
  DocxFieldResult result = {nullptr, 0};
  const int status = DocxParser_EvaluateField(document, instruction, 0, &result);
  std::string text = status == 1 && result.text ? result.text : "status " + std::to_string(status);
  DocxFieldResult_Free(&result);
  return text;
}

std::string OwnedText(char* text) {
  std::string copy = text ? text : "(null)";
  V_LocalFree(text, VK_SRC);
  return copy;
}

// Words of a page as pdftotext splits them.
std::vector<std::string> FieldPageWords(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  std::sort(words.begin(), words.end());
  return words;
}

// LibreOffice's words of a page ("xMin second word" lines): word -> xMin.
std::map<std::string, double> FieldTheirWordStarts(const std::string& path) {
  std::map<std::string, double> theirs;
  std::istringstream words(FieldFileText(path));
  double x = 0, second = 0;
  std::string word;
  while (words >> x >> second >> word) theirs.emplace(word, x);
  return theirs;
}

// The first word of each string drawn ("text 'WORDS' at X,Y" or "text 'WORDS'
// in X,Y WxH") -> its x.
std::map<std::string, double> FieldOurWordStarts(const DocxTestPageRender& render) {
  std::map<std::string, double> ours;
  for (const std::string& call : render.calls) {
    const size_t end = call.rfind("' ");
    if (end == std::string::npos || end < 6) continue;
    std::istringstream text(call.substr(6, end - 6));
    std::string first;
    if (text >> first) ours.emplace(first, std::atof(call.c_str() + end + 5));
  }
  return ours;
}

// Page 1 of a fixture through the recording engine.
DocxTestPageRender FieldFirstPage(const std::string& path) {
  DocxLoadContext* context = DocxTest_LoadForRenders(path);
  if (!context) return DocxTestPageRender();
  DocxTestPageRender render = DocxTest_RenderPage(path, context, 1);
  DocxLoadContext::Release(context);
  return render;
}

}  // namespace docx_field_code_test

using namespace docx_field_code_test;

TEST(DocxFieldEvaluators, IfCompareAndFormulas) {
  struct EvalCase {
    const char* instruction;
    const char* expected;
  };
  const EvalCase cases[] = {
      {"IF 3 > 2 \"yes\" \"no\"", "yes"},
      {"IF 3 <= 2 \"yes\" \"no\"", "no"},
      {" IF {1} = 1 \"first\" \"other\"", "first"},
      {"IF \"a\" > \"b\" \"yes\" \"no\"", ""},        // textual: only = and <>
      {"IF \"a\" <> \"b\" \"yes\" \"no\"", "yes"},
      {"IF 1 ~ 1 \"yes\" \"no\"", ""},                // unlisted operator
      {"COMPARE \"abc\" <= \"abd\"", "1"},            // texts compare as 0 with <=
      {"COMPARE 7 < 3", "0"},
      {"COMPARE \"x\" = \"x\"", "1"},
      {"COMPARE 1 ?? 1", ""},
      {"= 2*3 \\# \"0.00\"", "6"},
      {"=1/4", "0.25"},
      {"= 1000000*1000000", "1000000000000"},  // whole numbers past 32 bits print whole
      {"= {2} + {3}", "5"},
      {"PAGE \\* ROMAN", "IV"},
      {"PAGE \\* roman", "iv"},
      {"PAGE \\* MERGEFORMAT", "4"},
      {"NUMPAGES \\* ROMAN", "XII"},
      {"HYPERLINK \"x\"", ""},
  };
  FieldDocument page4(4, 12);
  for (const EvalCase& c : cases) EXPECT_EQ(Evaluated(page4.document, c.instruction), c.expected) << c.instruction;
  EXPECT_EQ(Evaluated(page4.document, "   "), "status 0");
  EXPECT_EQ(Evaluated(page4.document, "=1+"), "status 2");  // no value: the cached result is shown
  char* formula = nullptr;
  EXPECT_EQ(DocxParser_EvaluateFormula("", &formula), 1);
  EXPECT_EQ(formula, nullptr);
  EXPECT_EQ(DocxParser_SplitFieldArgument("no equals sign", &formula), 1);
  EXPECT_EQ(formula, nullptr);
}

// The = fields of a document share one evaluator, made at the first and kept
// through a formula it refuses; deleting the document leaves no resource.
TEST(DocxFieldEvaluators, FormulasOfADocumentShareOneEvaluator) {
  const int64_t before = V_ResourceCount(0);
  {
    FieldDocument doc;
    EXPECT_EQ(doc.document->formulaEvaluator, nullptr);
    EXPECT_EQ(Evaluated(doc.document, "=1/4"), "0.25");
    const FieldFormulaEvaluator* first = doc.document->formulaEvaluator;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Evaluated(doc.document, "=1+"), "status 2");
    EXPECT_EQ(Evaluated(doc.document, "= SUM(2,3)*2"), "10");
    EXPECT_EQ(Evaluated(doc.document, "IF 3 > 2 \"yes\" \"no\""), "yes");
    EXPECT_EQ(doc.document->formulaEvaluator, first);
  }
  EXPECT_EQ(V_ResourceCount(0), before);
}

TEST(DocxFieldEvaluators, PageNumbersInSections) {
  struct PageCase {
    int32_t page, firstPage, start, hasStart, format;
    const char* instruction;
    const char* expected;
  };
  const PageCase cases[] = {
      {4, 1, 1, 1, 0, "PAGE \\* ROMAN", "IV"},  // fourth page of a section restarting at 1
      {4, 1, 1, 1, 0, "PAGE \\* roman", "iv"},
      {4, 1, 0, 0, 3, "PAGE", "D"},               // the section's upper-case letters
      {7, 5, 10, 1, 0, "PAGE", "12"},
      {7, 5, 10, 1, 2, "PAGE", "xii"},
      {7, 5, 10, 1, 2, "PAGE \\* ROMAN \\* ALPHABETIC", "XII"},
      {7, 5, 10, 1, 0, "NUMPAGES", "9"},          // the document's count, restart or not
  };
  for (const PageCase& c : cases) {
    FieldDocument doc(c.page, 9);
    doc.section.firstPage = c.firstPage;
    doc.section.numberingStart = c.start;
    doc.section.hasNumberingStart = c.hasStart;
    doc.section.numberingFormat = c.format;
    EXPECT_EQ(Evaluated(doc.document, c.instruction), c.expected) << c.instruction << " page " << c.page;
  }
  EXPECT_EQ(DocxParser_PageNumberFormatSwitch("PAGE \\* ROMAN \\* roman", 0), 1);  // the flag flips back
  EXPECT_EQ(DocxParser_PageNumberFormatSwitch(nullptr, 3), 3);
}

TEST(DocxFieldEvaluators, TokensAndLongOperandsStayInTheirBuffers) {
  int32_t position = 0;
  char token[256];
  const char* text = " {inner} \"quoted text\" plain";
  const int32_t length = static_cast<int32_t>(std::strlen(text));
  DocxParser_ReadFieldToken(text, &position, length, token, sizeof token, 0);
  EXPECT_STREQ(token, "inner");
  DocxParser_ReadFieldToken(text, &position, length, token, sizeof token, 0);
  EXPECT_STREQ(token, "quoted text");
  DocxParser_ReadFieldToken(text, &position, length, token, sizeof token, 1);
  EXPECT_STREQ(token, "plain");
  DocxParser_ReadFieldToken(text, &position, length, token, sizeof token, 1);
  EXPECT_STREQ(token, "");
  EXPECT_GT(position, length);
  // Operands and texts of 1,000 characters are cut at 255.
  const std::string a(1000, 'a'), t(1000, 't');
  EXPECT_EQ(OwnedText(DocxParser_EvaluateIf(("IF " + a + " = " + a + " \"" + t + "\" no").c_str())), t.substr(0, 255));
  EXPECT_EQ(OwnedText(DocxParser_EvaluateCompare(("COMPARE \"" + a + "\" = \"" + a + "\"").c_str())), "1");
  EXPECT_EQ(OwnedText(DocxParser_EvaluateIf("IF")), "");
  EXPECT_EQ(OwnedText(DocxParser_EvaluateCompare("COMPARE")), "");
}

// Every paragraph of the script's fixture shows the text it computed.
TEST(DocxFieldCode, FixtureParagraphsShowTheComputedResults) {
  setenv("TZ", "UTC", 1);
  tzset();
  DocxField_SetClock(FieldCodeClock);
  const std::vector<std::string> expected = FieldFileLines(FieldFixtureDir() + "/field_eval.expected");
  ASSERT_FALSE(expected.empty());
  pugi::xml_document xml;
  ASSERT_TRUE(xml.load_file((FieldFixtureDir() + "/field_eval.xml").c_str(), pugi::parse_default | pugi::parse_ws_pcdata));
  FieldDocument doc(1, 1);
  size_t index = 0;
  for (pugi::xml_node p = xml.child("w:document").child("w:body").child("w:p"); p; p = p.next_sibling("w:p")) {
    int status = 0;
    const std::string text = doc.Paragraph(p, &status);
    EXPECT_EQ(status, 1) << index;
    ASSERT_LT(index, expected.size());
    EXPECT_EQ(text, expected[index]) << "paragraph " << index;
    if (expected[index] == "bold tag") {
      ASSERT_FALSE(doc.recorder.bold.empty());
      EXPECT_NE(doc.recorder.bold.back(), 0);  // the w:rPr of the tag's w:sdtPr
    }
    ++index;
  }
  EXPECT_EQ(index, expected.size());
  EXPECT_EQ(doc.document->fieldDepth, 0);
  EXPECT_EQ(doc.document->secondFieldText, nullptr);
  DocxField_SetClock(nullptr);
}

TEST(DocxFieldCode, SimpleFieldLocksAndContainers) {
  struct SimpleCase {
    const char* xml;
    const char* expected;
  };
  const SimpleCase cases[] = {
      {"<w:fldSimple w:instr=\"PAGE\"><w:r><w:t>9</w:t></w:r></w:fldSimple>", "3"},
      {"<w:fldSimple w:instr=\"PAGE\" w:fldLock=\"1\" w:dirty=\"1\"><w:r><w:t>9</w:t></w:r></w:fldSimple>", ""},
      {"<w:fldSimple w:instr=\"PAGE\" w:fldLock=\"on\" w:dirty=\"0\"><w:r><w:t>9</w:t></w:r></w:fldSimple>", "9"},
      {"<w:fldSimple w:instr=\"PAGE\" w:dirty=\"true\"><w:r><w:t>9</w:t></w:r></w:fldSimple>", "3"},
      {"<w:fldSimple w:instr=\"NUMPAGES \\* ROMAN\"><w:r><w:t>9</w:t></w:r></w:fldSimple>", "V"},
      {"<w:fldSimple w:instr=\"AUTHOR\"><w:r><w:t>a</w:t></w:r><w:ins><w:r><w:t>b</w:t></w:r></w:ins>"
       "<w:del><w:r><w:delText>x</w:delText></w:r></w:del><w:sdt><w:sdtContent><w:r><w:t>c</w:t></w:r>"
       "</w:sdtContent></w:sdt><w:smartTag><w:r><w:t>d</w:t></w:r></w:smartTag></w:fldSimple>",
       "abcd"},
      {"<w:hyperlink><w:fldSimple w:instr=\"PAGE\"/><w:ins><w:r><w:t>i</w:t></w:r></w:ins>"
       "<w:del><w:r><w:delText>x</w:delText></w:r></w:del></w:hyperlink>",
       "3i"},
      {"<w:sdt><w:sdtContent><w:ins><w:r><w:t>in</w:t></w:r></w:ins><w:del><w:r><w:t>x</w:t></w:r></w:del>"
       "</w:sdtContent></w:sdt><w:smartTag><w:del><w:r><w:t>y</w:t></w:r></w:del></w:smartTag>",
       "in"},
  };
  for (const SimpleCase& c : cases) {
    FieldDocument doc(3, 5);
    EXPECT_EQ(doc.Parse(std::string("<w:p>") + c.xml + "</w:p>"), c.expected) << c.xml;
  }
}

// A w:rPr in a run-level tag's w:sdtPr or w:sdtEndPr formats the runs the tag
// holds; the runs after the tag keep the paragraph's own.
TEST(DocxFieldCode, RunLevelTagPropertiesFormatItsRuns) {
  struct TagCase {
    const char* props;
    int32_t bold;
  };
  const TagCase cases[] = {
      {"", 0},
      {"<w:sdtPr><w:rPr><w:b/></w:rPr></w:sdtPr>", 1},
      {"<w:sdtPr/><w:sdtEndPr><w:rPr><w:b/></w:rPr></w:sdtEndPr>", 1},
      {"<w:sdtPr><w:rPr><w:b/></w:rPr></w:sdtPr><w:sdtEndPr><w:rPr><w:b w:val=\"0\"/></w:rPr></w:sdtEndPr>", 0},
  };
  for (const TagCase& c : cases) {
    FieldDocument doc;
    EXPECT_EQ(doc.Parse(std::string("<w:p><w:sdt>") + c.props +
                        "<w:sdtContent><w:r><w:t>in</w:t></w:r></w:sdtContent></w:sdt><w:r><w:t>out</w:t></w:r></w:p>"),
              "inout")
        << c.props;
    ASSERT_EQ(doc.recorder.bold.size(), 2u) << c.props;
    EXPECT_EQ(doc.recorder.bold[0] != 0, c.bold != 0) << c.props;
    EXPECT_EQ(doc.recorder.bold[1], 0) << c.props;
  }
}

// A cached result still collected at a paragraph's end (an index running on
// over several paragraphs) is laid out in its own run's format: a bold
// letter heading stays bold, plain entries after it plain.
TEST(DocxFieldCode, ResultCollectedToAParagraphEndKeepsItsFormat) {
  const std::string bold = FieldRun("<w:rPr><w:b/></w:rPr><w:t>A</w:t>");
  const std::string begin = FieldChar("begin") + FieldInstr(" INDEX \\c \"2\" ") + FieldChar("separate");
  struct FormatCase {
    std::string body;
    const char* expected;
    std::vector<int32_t> bold;
  };
  const FormatCase cases[] = {
      {"<w:p>" + begin + bold + "</w:p><w:p>" + FieldText("anchor") + FieldChar("end") + "</w:p>", "A|anchor", {1, 0}},
      {"<w:p>" + begin + FieldText("plain") + "</w:p><w:p>" + bold + FieldChar("end") + "</w:p>", "plain|A", {0, 1}},
      {"<w:p>" + FieldRun("<w:rPr><w:b/></w:rPr><w:t>B</w:t>") + "</w:p><w:p>" + begin + FieldText("c") +
           "</w:p><w:p>" + FieldChar("end") + "</w:p>",
       "B|c|", {1, 0}},
  };
  for (const FormatCase& c : cases) {
    FieldDocument doc;
    EXPECT_EQ(doc.Parse(c.body), c.expected) << c.body;
    EXPECT_EQ(doc.recorder.bold, c.bold) << c.body;
  }
}

// A result still collected at a paragraph's end passes the layout's answer
// up: a full memory or a cancel ends the reading, not passes as success.
TEST(DocxFieldCode, ResultAtAParagraphEndPassesUpTheLayoutsAnswer) {
  const std::string begin = FieldChar("begin") + FieldInstr(" INDEX \\c \"2\" ") + FieldChar("separate");
  for (const int answer : {static_cast<int>(VK_ERR_NO_MEMORY), static_cast<int>(VK_ERR_USER_ABORT)}) {
    FieldDocument doc;
    doc.recorder.answer = answer;
    int status = VK_SUCCESS;
    doc.Parse("<w:p>" + begin + FieldText("plain") + "</w:p>", &status);
    EXPECT_EQ(doc.recorder.pieces, std::vector<std::string>{"plain"}) << answer;
    EXPECT_EQ(status, answer);
  }
}

// A locked field's end under every memory room up to what it needs: the
// paragraph shows its cached result or fails with a full memory, and
// nothing stays allocated either way.
TEST(DocxFieldCode, LockedFieldEndUnderAMemoryLimit) {
  const std::string field = FieldRun("<w:fldChar w:fldCharType=\"begin\" w:fldLock=\"1\"/>") +
                            FieldInstr(" DATE \\@ \"d MMMM yyyy\"" + std::string(2000, ' ')) +
                            FieldChar("separate") + FieldText("1 May 2020") + FieldChar("end");
  const int64_t limit = V_GetMemoryLimit();
  int failures = 0;
  bool shown = false;
  for (int64_t room = 0; room <= (int64_t(1) << 20) && !shown; room += room < 16384 ? 16 : 4096) {
    const int64_t blocks = V_GetMemoryBlockCount();
    int status = VK_SUCCESS;
    std::string text;
    {
      FieldDocument doc;
      const std::string body = std::string("<w:body") + kFieldNamespaces + "><w:p>" + field + "</w:p></w:body>";
      ASSERT_TRUE(doc.xml.load_string(body.c_str(), pugi::parse_default | pugi::parse_ws_pcdata));
      V_SetMemoryLimit(V_GetMemoryInUse() + V_GetMemoryReserved() + room);
      text = doc.Paragraph(doc.xml.first_child().child("w:p"), &status);
      V_SetMemoryLimit(limit);
    }
    EXPECT_EQ(V_GetMemoryBlockCount(), blocks) << room;
    if (status == VK_SUCCESS) {
      EXPECT_EQ(text, "1 May 2020") << room;
      shown = true;
    } else {
      EXPECT_EQ(status, VK_ERR_NO_MEMORY) << room;
      ++failures;
    }
  }
  EXPECT_TRUE(shown);
  EXPECT_GT(failures, 0);
}

// Tabs in a cached result that is collected and shown at the field's end
// step where they stand in it, not before its text.
TEST(DocxFieldCode, TabsOfCollectedResultsStayInPlace) {
  const std::string tab = FieldRun("<w:tab/>");
  const std::string hiddenTab = FieldRun("<w:rPr><w:vanish/></w:rPr><w:tab/>");
  struct TabCase {
    std::string runs;
    const char* expected;
  };
  const TabCase cases[] = {
      {FieldChar("begin") + FieldInstr(" REF x ") + FieldChar("separate") + FieldText("left") + tab +
           FieldText("right") + FieldChar("end"),
       "left\tright"},
      {FieldChar("begin") + FieldInstr(" HYPERLINK \\l \"_Toc1\" ") + FieldChar("separate") + FieldText("Intro") +
           tab + Complex(" PAGEREF _Toc1 \\h ", "3") + FieldChar("end"),
       "Intro\t3"},
      {FieldText("a") + tab + Complex(" REF x ", "b") + tab + FieldText("c"), "a\tb\tc"},
      {FieldChar("begin") + FieldInstr(" REF x ") + FieldChar("separate") + tab + tab + FieldText("two") +
           hiddenTab + FieldChar("end"),
       "\t\ttwo"},
  };
  for (const TabCase& c : cases) {
    FieldDocument doc(1, 1);
    EXPECT_EQ(doc.Parse("<w:p>" + c.runs + "</w:p>"), c.expected) << c.runs;
    EXPECT_EQ(doc.document->fieldDepth, 0);
  }
}

TEST(DocxFieldCode, NestedFieldsEvaluateFromTheInsideOut) {
  const std::string ifPage = FieldChar("begin") + FieldInstr(" IF ") + Complex(" PAGE ", "7") +
                             FieldInstr(" = 1 \"first\" \"other\" ") + FieldChar("separate") + FieldText("stale") +
                             FieldChar("end");
  for (int32_t page : {1, 2}) {
    FieldDocument doc(page, 2);
    EXPECT_EQ(doc.Parse("<w:p>" + ifPage + "</w:p>"), page == 1 ? "first" : "other");
  }
  // Fields inside another field's result stay part of it: a table-of-contents
  // entry (HYPERLINK around its text and a PAGEREF) keeps its words, an
  // evaluated PAGE there shows its number.
  for (int32_t page : {1, 2}) {
    FieldDocument doc(page, 2);
    const std::string entry = FieldChar("begin") + FieldInstr(" HYPERLINK \\l \"_Toc1\" ") + FieldChar("separate") +
                              FieldText("Introduction ") + Complex(" PAGEREF _Toc1 \\h ", "3") +
                              FieldText(" page ") + Complex(" PAGE ", "9") + FieldChar("end");
    EXPECT_EQ(doc.Parse("<w:p>" + entry + "</w:p>"), "Introduction 3 page " + std::to_string(page));
    EXPECT_EQ(doc.document->fieldDepth, 0);
  }
  // A field that is not evaluated shows its cached result; a TOC its runs as they come.
  FieldDocument doc(1, 1);
  EXPECT_EQ(doc.Parse("<w:p>" + Complex(" REF x ", "cached") + "</w:p><w:p>" + FieldChar("begin") +
                      FieldInstr(" TOC \\o ") + FieldChar("separate") + FieldText("one ") + FieldText("two") +
                      FieldChar("end") + FieldText(" after") + "</w:p>"),
            "cached|one two after");
  EXPECT_EQ(doc.document->tocFlag, 0);
  // A text form field shows its runs as they come; an unchecked box its empty box.
  {
    FieldDocument form(1, 1);
    const std::string box = FieldRun("<w:fldChar w:fldCharType=\"begin\"><w:ffData><w:checkBox><w:default "
                                     "w:val=\"0\"/></w:checkBox></w:ffData></w:fldChar>") +
                            FieldInstr(" FORMCHECKBOX ") + FieldChar("separate") + FieldChar("end");
    EXPECT_EQ(form.Parse("<w:p>" + Complex(" FORMTEXT ", "typed") + box + "</w:p>"), "typed\xE2\x98\x90");
    EXPECT_EQ(form.document->formTextFlag, 0);
    EXPECT_EQ(form.document->fieldDepth, 0);
  }
  // A drop-down shows its selected entry; out of range shows nothing.
  for (const char* selected : {"1", "1000000000", "-1"}) {
    FieldDocument form(1, 1);
    const std::string data = std::string("<w:ffData><w:ddList><w:result w:val=\"") + selected +
                             "\"/><w:listEntry w:val=\"red\"/><w:listEntry w:val=\"green\"/></w:ddList></w:ffData>";
    const std::string xml = FieldRun("<w:fldChar w:fldCharType=\"begin\">" + data + "</w:fldChar>") +
                            FieldInstr(" FORMDROPDOWN ") + FieldChar("separate") + FieldChar("end");
    EXPECT_EQ(form.Parse("<w:p>" + xml + "</w:p>"), std::strcmp(selected, "1") == 0 ? "green" : "") << selected;
  }
}

// A locked complex field keeps its cached result (w:dirty changes nothing),
// but a locked check box still draws its box and a drop-down its entry.
TEST(DocxFieldCode, LockedComplexFieldsKeepTheirResult) {
  struct LockCase {
    const char* attributes;
    const char* data;
    const char* instruction;
    const char* cached;
    const char* expected;
  };
  const LockCase cases[] = {
      {" w:fldLock=\"1\"", "", " DATE \\@ \"d MMMM yyyy\" ", "1 May 2020", "1 May 2020"},
      {" w:fldLock=\"1\" w:dirty=\"1\"", "", " PAGE ", "9", "9"},
      {"", "", " PAGE ", "9", "3"},
      {" w:fldLock=\"1\"", "<w:checkBox><w:default w:val=\"1\"/></w:checkBox>", " FORMCHECKBOX ", "", "\xE2\x98\x92"},
      {" w:fldLock=\"1\"",
       "<w:ddList><w:result w:val=\"1\"/><w:listEntry w:val=\"red\"/><w:listEntry w:val=\"green\"/></w:ddList>",
       " FORMDROPDOWN ", "", "green"},
  };
  for (const LockCase& c : cases) {
    FieldDocument doc(3, 5);
    const std::string begin = FieldRun(std::string("<w:fldChar w:fldCharType=\"begin\"") + c.attributes + "><w:ffData>" +
                                       c.data + "</w:ffData></w:fldChar>");
    const std::string cached = *c.cached ? FieldText(c.cached) : std::string();
    EXPECT_EQ(doc.Parse("<w:p>" + begin + FieldInstr(c.instruction) + FieldChar("separate") + cached +
                        FieldChar("end") + "</w:p>"),
              c.expected)
        << c.instruction;
    EXPECT_EQ(doc.document->fieldDepth, 0);
  }
}

// A collected result is laid out once, whatever comes right after its text:
// the field's end (in the text's own run too), the end of a field around it,
// an end with no separator before it, or a paragraph's end with the field's
// end first in the next. Load, measuring and render passes agree.
TEST(DocxFieldCode, ResultsEndingRightAfterTheirTextShowOnce) {
  const std::string begin = FieldChar("begin") + FieldInstr(" REF a ") + FieldChar("separate");
  const std::string inner = FieldChar("begin") + FieldInstr(" REF b ") + FieldChar("separate");
  struct EndCase {
    std::string body;
    const char* expected;
  };
  const EndCase cases[] = {
      {"<w:p>" + begin + FieldText("x") + FieldChar("end") + FieldText("n") + "</w:p>", "xn"},
      {"<w:p>" + begin + FieldRun("<w:t>x</w:t><w:fldChar w:fldCharType=\"end\"/>") + FieldText("n") + "</w:p>",
       "xn"},
      {"<w:p>" + begin + inner + FieldText("y") + FieldChar("end") + FieldChar("end") + FieldText("n") + "</w:p>", "yn"},
      {"<w:p>" + begin + FieldText("x") + inner + FieldText("y") + FieldChar("end") + FieldChar("end") + "</w:p>", "xy"},
      {"<w:p>" + FieldChar("begin") + FieldInstr(" REF a ") + FieldChar("end") + FieldText("n") + "</w:p>", "n"},
      {"<w:p>" + begin + FieldText("x") + FieldChar("begin") + FieldInstr(" PAGE ") + FieldChar("end") +
           FieldChar("end") + "</w:p>",
       "x3"},
      {"<w:p>" + begin + FieldText("x") + "</w:p><w:p>" + FieldChar("end") + FieldText("n") + "</w:p>", "x|n"},
      {"<w:p>" + begin + FieldText("x") + inner + FieldText("y") + "</w:p><w:p>" + FieldChar("end") +
           FieldChar("end") + FieldText("n") + "</w:p>",
       "xy|n"},
      // The depth a field spanning paragraphs leaves (the render pass does
      // not count its ends) is not that of the fields after it.
      {"<w:p>" + begin + FieldText("x") + inner + FieldText("y") + "</w:p><w:p>" + FieldChar("end") +
           FieldChar("end") + Complex(" PAGE ", "9") + begin + FieldText("z") + FieldChar("end") + "</w:p><w:p>" +
           Complex(" REF c ", "w") + "</w:p>",
       "xy|3z|w"},
  };
  for (int32_t pass = 0; pass < 3; ++pass)
    for (const EndCase& c : cases) {
      FieldDocument doc(3, 5);
      doc.UsePass(pass);
      EXPECT_EQ(doc.Parse(c.body), c.expected) << "pass " << pass << ": " << c.body;
      EXPECT_EQ(doc.document->collecting, 0) << "pass " << pass << ": " << c.body;
    }
}

// A result shown at its field's end keeps the format of each run it was
// read in, not the end mark's: several formats in one result, a nested
// field's, a locked one's, tabs between them; text after the field its own.
TEST(DocxFieldCode, ResultsShownAtTheEndKeepTheirRunsFormat) {
  const std::string begin = FieldChar("begin") + FieldInstr(" REF a ") + FieldChar("separate");
  const auto styled = [](const std::string& props, const std::string& text) {
    return FieldRun("<w:rPr>" + props + "</w:rPr><w:t xml:space=\"preserve\">" + text + "</w:t>");
  };
  const std::string bold = "<w:b/>", italic = "<w:i/>";
  const std::string mixed = "<w:rFonts w:ascii=\"Courier New\" w:hAnsi=\"Courier New\"/><w:color w:val=\"FF0000\"/>"
                            "<w:sz w:val=\"28\"/>";
  // The end mark's run is italic and 8 pt: none of it may reach the result.
  const std::string end = FieldRun("<w:rPr><w:i/><w:sz w:val=\"16\"/></w:rPr><w:fldChar w:fldCharType=\"end\"/>");
  struct FormatCase {
    std::string body;
    std::vector<std::string> pieces;
    std::vector<std::string> formats;  // b, i, size in half-points, c when red, f when Courier New
  };
  const FormatCase cases[] = {
      {"<w:p>" + begin + styled(bold, "A") + end + "</w:p>", {"A"}, {"b 20"}},
      {"<w:p>" + begin + styled(bold, "A") + styled(italic, "b") + styled(mixed, "c") + end + FieldText("n") + "</w:p>",
       {"A", "b", "c", "n"},
       {"b 20", "i 20", "28 c f", "20"}},
      // Runs alike lay out as one stretch.
      {"<w:p>" + begin + styled(bold, "A") + styled(bold, "B") + end + "</w:p>", {"AB"}, {"b 20"}},
      {"<w:p>" + begin + styled(bold, "a") + FieldRun("<w:tab/>") + FieldText("b") + end + "</w:p>",
       {"a", "b"},
       {"b 20", "20"}},
      // An evaluated page number takes its end mark's run, nested or not.
      {"<w:p>" + begin + styled(bold, "x") + FieldChar("begin") + FieldInstr(" PAGE ") + FieldChar("separate") +
           styled(bold, "9") + FieldRun("<w:rPr><w:i/></w:rPr><w:fldChar w:fldCharType=\"end\"/>") +
           styled(mixed, "y") + end + "</w:p>",
       {"x", "3", "y"},
       {"b 20", "i 20", "28 c f"}},
      {"<w:p>" + FieldChar("begin") + FieldInstr(" PAGE ") + FieldChar("separate") + styled(bold, "9") + end + "</w:p>",
       {"3"},
       {"i 16"}},
      {"<w:p>" + FieldRun("<w:fldChar w:fldCharType=\"begin\" w:fldLock=\"1\"/>") + FieldInstr(" PAGE ") +
           FieldChar("separate") + styled(mixed, "7") + end + "</w:p>",
       {"7"},
       {"28 c f"}},
  };
  const auto format = [](const DocxRunProps& run) {
    std::string f = run.bold ? "b " : "";
    if (run.italic) f += "i ";
    f += std::to_string(run.size);
    if ((run.colour & 0xFFFFFFu) == 0x0000FFu) f += " c";
    if (std::strcmp(run.fontAscii, "Courier New") == 0) f += " f";
    return f;
  };
  for (int32_t pass = 0; pass < 3; ++pass)
    for (const FormatCase& c : cases) {
      FieldDocument doc(3, 5);
      doc.UsePass(pass);
      doc.Parse(c.body);
      std::vector<std::string> formats;
      for (const DocxRunProps& run : doc.recorder.runs) formats.push_back(format(run));
      EXPECT_EQ(doc.recorder.pieces, c.pieces) << "pass " << pass << ": " << c.body;
      EXPECT_EQ(formats, c.formats) << "pass " << pass << ": " << c.body;
    }
}

// A form text field's instruction ends with it: a stray instruction after
// the field (no begin) reads as after any other field or none, in every pass.
TEST(DocxFieldCode, AFormTextInstructionEndsWithItsField) {
  const std::string stray = "</w:p><w:p>" + FieldInstr(" x ") + FieldChar("separate") + FieldText("s") +
                            FieldChar("end") + FieldText("t") + "</w:p><w:p>" + FieldText("u") + "</w:p>";
  for (int32_t pass = 0; pass < 3; ++pass)
    for (const std::string& lead : {Complex(" FORMTEXT ", "typed"), Complex(" REF q ", "typed"), FieldText("typed")}) {
      FieldDocument doc(3, 5);
      doc.UsePass(pass);
      EXPECT_EQ(doc.Parse("<w:p>" + lead + "</w:p>"), "typed") << "pass " << pass << ": " << lead;
      EXPECT_EQ(doc.document->instructionText, nullptr) << "pass " << pass << ": " << lead;
      EXPECT_EQ(doc.Parse("<w:p>" + lead + stray), "typed| x st|u") << "pass " << pass << ": " << lead;
    }
}

// A result of more differently formatted runs than are kept: every letter
// still shows, in order; the stretches stay bounded.
TEST(DocxFieldCode, ResultOfManyFormatsStaysBounded) {
  std::string body = "<w:p>" + FieldChar("begin") + FieldInstr(" REF a ") + FieldChar("separate");
  std::string expected;
  for (int i = 0; i < 3 * kDocxMaxFieldSpans; ++i) {
    const char letter = static_cast<char>('a' + i % 26);
    body += FieldRun(std::string(i % 2 ? "<w:rPr><w:b/></w:rPr>" : "") + "<w:t>" + letter + "</w:t>");
    expected += letter;
  }
  FieldDocument doc;
  EXPECT_EQ(doc.Parse(body + FieldChar("end") + "</w:p>"), expected);
  EXPECT_LE(doc.recorder.pieces.size(), static_cast<size_t>(kDocxMaxFieldSpans));
  EXPECT_EQ(doc.document->fieldSpans, nullptr);
  EXPECT_EQ(doc.document->fieldSpanCount, 0);
}

// Runs of one format merge into one stretch even when their bytes differ
// where no field is (padding, past a name's end); a real change does not.
TEST(DocxFieldCode, RunsOfOneFormatShareAStretch) {
  DocxRunProps a, b;
  std::memset(&a, 0x00, sizeof a);
  std::memset(&b, 0x5A, sizeof b);
  for (DocxRunProps* run : {&a, &b}) {
    DocxRunProps::Init(run);
    for (char* name : {run->fontAlternate, run->fontHAnsi, run->language, run->bidiLanguage, run->heightFace})
      name[0] = 0;
    run->bold = run->italic = run->kerning = run->complexScript = run->boldCs = run->italicCs = 0;
    run->outline = run->emboss = run->imprint = run->shadow = run->caps = run->smallCaps = 0;
    run->doubleStrike = run->strike = run->vanish = run->position = run->pixelSize = 0;
    run->layoutLink = nullptr;
    run->fitTextWidth = 0;
    run->fitTextId = run->shadingAuto = run->paragraphMark = run->keepToggles = 0;
    run->shadingFill = 0;
    run->border = {};
    run->layoutWords[0] = run->layoutWords[1] = 0;
  }
  FieldDocument doc;
  ASSERT_EQ(doc.document->KeepFieldSpan(0, &a), VK_SUCCESS);
  ASSERT_EQ(doc.document->KeepFieldSpan(3, &b), VK_SUCCESS);
  EXPECT_EQ(doc.document->fieldSpanCount, 1);
  b.bold = 1;
  ASSERT_EQ(doc.document->KeepFieldSpan(6, &b), VK_SUCCESS);
  EXPECT_EQ(doc.document->fieldSpanCount, 2);
  EXPECT_FALSE(DocxRunProps::Same(&a, &b));
}

// Stray ends, deep nesting and long field code: statuses, no index out of
// range, bounded state.
TEST(DocxFieldCode, HostileFieldCodeStaysBounded) {
  {
    FieldDocument doc(2, 2);
    std::string stray;
    for (int i = 0; i < 5; ++i) stray += FieldChar("end");
    EXPECT_EQ(doc.Parse("<w:p>" + stray + Complex(" PAGE ", "9") + stray + "</w:p><w:p>" + Complex(" PAGE ", "9") +
                        "</w:p>"),
              "2|2");
    EXPECT_EQ(doc.document->fieldDepth, 0);
  }
  {
    // 150 nested IF fields: deeper than the recorded levels, still counted.
    std::string open, close;
    for (int i = 0; i < 150; ++i) {
      open += FieldChar("begin") + FieldInstr(" IF ");
      close = FieldInstr(" = 1 \"y\" \"n\" ") + FieldChar("separate") + FieldText("c") + FieldChar("end") + close;
    }
    FieldDocument doc(1, 1);
    int status = 0;
    doc.Parse("<w:p>" + open + Complex(" PAGE ", "1") + close + "</w:p>", &status);
    EXPECT_EQ(status, 1);
    EXPECT_GE(doc.document->fieldDepth, 0);
    EXPECT_EQ(doc.document->secondFieldText, nullptr);
  }
  {
    // A 10 MB instruction in pieces of 1 KB, and a 2,000-character HYPERLINK target.
    const std::string piece(1024, 'x');
    std::string pieces;
    for (int i = 0; i < 10 * 1024; ++i) pieces += "<w:instrText>" + piece + "</w:instrText>";
    FieldDocument doc(1, 1);
    int status = 0;
    const std::string text =
        doc.Parse("<w:p>" + FieldChar("begin") + FieldRun(pieces) + FieldChar("separate") + FieldText("r") +
                      FieldChar("end") + Complex(" HYPERLINK \"" + std::string(2000, 'h') + "\" ", "link") + "</w:p>",
                  &status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(text, "rlink");
    EXPECT_EQ(doc.document->instructionText, nullptr);
  }
  {
    // A separate or end without a type, and an unknown type, change nothing.
    FieldDocument doc(1, 1);
    EXPECT_EQ(doc.Parse("<w:p>" + FieldRun("<w:fldChar/>") + FieldRun("<w:fldChar w:fldCharType=\"bogus\"/>") +
                        FieldText("t") + "</w:p>"),
              "t");
  }
}


// PAGE and NUMPAGES in the header and footer of each rendered page show the
// numbers LibreOffice shows there (roman, letters from the section format).
TEST(DocxFieldPages, HeaderAndFooterNumbersMatchLibreOffice) {
  const std::string& dir = FieldFixtureDir();
  for (const char* name : {"field_pages", "field_letters"}) {
    const std::string path = dir + "/" + name + ".docx";
    const int32_t pages = std::atoi(FieldFileText(dir + "/" + name + ".pages").c_str());
    ASSERT_GE(pages, 1) << name;
    DocxLoadContext* context = DocxTest_LoadForRenders(path);
    ASSERT_NE(context, nullptr) << name;
    EXPECT_EQ(context->pageCount, pages) << name;
    for (int32_t page = 1; page <= std::min(pages, context->pageCount); ++page) {
      const DocxTestPageRender render = DocxTest_RenderPage(path, context, page);
      EXPECT_EQ(render.status, VK_SUCCESS) << name << " page " << page;
      const std::string& ours = render.text;
      const std::string theirs = FieldFileText(dir + "/" + name + "-" + std::to_string(page) + ".txt");
      EXPECT_EQ(FieldPageWords(ours), FieldPageWords(theirs)) << name << " page " << page << "\nours: " << ours
                                                              << "\ntheirs: " << theirs;
    }
    DocxLoadContext::Release(context);
  }
}

// Four threads render the pages of one load at once (ThreadSanitizer too):
// each page shows the words one thread draws for it.
TEST(DocxFieldPages, ConcurrentRendersShowTheSameNumbers) {
  const std::string path = FieldFixtureDir() + "/field_pages.docx";
  DocxLoadContext* context = DocxTest_LoadForRenders(path);
  ASSERT_NE(context, nullptr);
  ASSERT_GE(context->pageCount, 4);
  std::vector<DocxTestPageRender> single;
  for (int32_t page = 1; page <= 4; ++page) {
    single.push_back(DocxTest_RenderPage(path, context, page));
    ASSERT_EQ(single.back().status, VK_SUCCESS);
  }
  std::vector<DocxTestPageRender> results(8);
  DocxTest_OnThreads(8, [&](int i) { results[i] = DocxTest_RenderPage(path, context, i % 4 + 1); });
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(results[i].status, VK_SUCCESS) << i;
    EXPECT_EQ(results[i].calls, single[i % 4].calls) << i;
  }
  DocxLoadContext::Release(context);
}

// Through the file host as document-core JSON: the runs' hyperlink targets
// are python-docx's relationship target and the HYPERLINK field's; deleted
// text is absent and inserted text there once.
TEST(DocxFieldDocCore, HyperlinkTargetsAndTrackedChanges) {
  const std::string docx = FieldFixtureDir() + "/field_eval.docx";
  const std::vector<std::string> links = FieldFileLines(FieldFixtureDir() + "/field_eval.links");
  ASSERT_EQ(links.size(), 2u);
  const std::string json = ::testing::TempDir() + "/docx_field_eval_" + std::to_string(getpid()) + ".json";
  ASSERT_EQ(DocxTest_WriteDocCore(docx, json), VK_SUCCESS);
  DocxTestCoreHandle doc, section;
  ASSERT_EQ(V_DCE_ImportJSON(json.c_str(), doc.out()), VK_SUCCESS);
  std::remove(json.c_str());
  V_DCE_GetSection(doc.h, 0, section.out());
  std::vector<std::string> targets;
  std::string all;
  for (const DocxTestCoreHandle& block : DocxTest_CoreMembers(section.h, "content")) {
    for (const DocxTestCoreHandle& item : DocxTest_CoreMembers(block.h, "content")) {
      const std::string text = DocxTest_CoreString(item.h, "text");
      const std::string link = DocxTest_CoreString(item.h, "_hyperlink");
      all += text;
      if (!link.empty() && (targets.empty() || targets.back() != link)) targets.push_back(link);
    }
    all += "\n";
  }
  EXPECT_EQ(targets, links) << all;
  EXPECT_EQ(all.find("deleted"), std::string::npos);
  EXPECT_EQ(all.find("gone"), std::string::npos);
  const size_t inserted = all.find("inserted");
  ASSERT_NE(inserted, std::string::npos);
  EXPECT_EQ(all.find("inserted", inserted + 1), std::string::npos);
  EXPECT_NE(all.find("anchor only"), std::string::npos);
}

// Cells of plain tables and of rows that wrap cells in a w:sdt: the
// document-core JSON's cells (consecutive indices) against python-docx's
// table.cell(r, c).text, the wrapped ones through python3-lxml.
TEST(DocxFieldDocCore, RowLevelTagCellsMatchPythonDocx) {
  const std::string docx = FieldFixtureDir() + "/field_tables.docx";
  const std::string json = ::testing::TempDir() + "/docx_field_tables_" + std::to_string(getpid()) + ".json";
  EXPECT_EQ(DocxTest_WriteDocCore(docx, json), VK_SUCCESS);
  const char* scripts = std::getenv("VK_FIXTURE_SCRIPTS");
  std::string verdict = DocxTest_Run(DocxTest_Python() + " " + (scripts ? scripts : "scripts/fixtures") +
                                     "/make_docx_field_fixtures.py --check-tables " + json + " " + docx);
  std::remove(json.c_str());
  while (!verdict.empty() && (verdict.back() == '\n' || verdict.back() == '\r')) verdict.pop_back();
  EXPECT_EQ(verdict, "ok");
}

// The cells a row-level tag wraps are drawn in the run properties of its
// w:sdtPr (bold, C00000, 14 pt); its neighbours and the unwrapped rows keep
// the document's (bold off, automatic colour, 11 pt).
TEST(DocxFieldPages, RowLevelTagCellsDrawInTheTagsRunProperties) {
  const std::string path = FieldFixtureDir() + "/field_tables.docx";
  DocxLoadContext* context = DocxTest_LoadForRenders(path);
  ASSERT_NE(context, nullptr);
  const DocxTestPageRender render = DocxTest_RenderPage(path, context, 1);
  DocxLoadContext::Release(context);
  ASSERT_EQ(render.status, VK_SUCCESS);
  double plainEm = 0;
  for (const DocxTestStyledText& s : render.styled)
    if (s.text.rfind("w00", 0) == 0) plainEm = std::fabs(s.em);  // the sign says pixels or points
  ASSERT_GT(plainEm, 0);
  struct CellCase {
    const char* word;
    bool tagged;
  };
  const CellCase cases[] = {{"w00", false}, {"w01", true}, {"w02", true}, {"w10", false},
                            {"w11", false}, {"w12", false}, {"p00", false}};
  for (const CellCase& c : cases) {
    int found = 0;
    for (const DocxTestStyledText& s : render.styled) {
      if (s.text.rfind(c.word, 0) != 0) continue;
      ++found;
      EXPECT_EQ((s.fontStyle & vkdrw::FontStyleBold) != 0, c.tagged) << c.word;
      EXPECT_EQ(s.rgb == 0xC00000u, c.tagged) << c.word;
      if (c.tagged) EXPECT_NEAR(std::fabs(s.em) / plainEm, 14.0 / 11.0, 0.02) << c.word;
      else EXPECT_NEAR(std::fabs(s.em), plainEm, 1e-6) << c.word;
    }
    EXPECT_GE(found, 1) << c.word;
  }
}

// Tabs inside field results (shown at the field's end) put the words after
// them where LibreOffice puts them: a left stop, a right stop with dots, and
// a tab before the field as well (page pixels at the layout's 150 dpi).
TEST(DocxFieldPages, TabsInFieldResultsMatchLibreOffice) {
  const std::string dir = FieldFixtureDir();
  std::map<std::string, double> theirs = FieldTheirWordStarts(dir + "/field_tabs.words");
  ASSERT_FALSE(theirs.empty());
  const DocxTestPageRender render = FieldFirstPage(dir + "/field_tabs.docx");
  ASSERT_EQ(render.status, VK_SUCCESS);
  std::map<std::string, double> ours = FieldOurWordStarts(render);
  for (const char* w : {"Alpha", "Omega", "77", "Begin", "Mid", "End"}) {
    ASSERT_TRUE(theirs.count(w)) << w;
    ASSERT_TRUE(ours.count(w)) << w << "\n" << render.text;
    EXPECT_NEAR(ours[w], theirs[w], 6.0) << w;
  }
}

// Results in other formats than their end mark's run, against LibreOffice's
// page: its PDF draws them in their bold, italic and mono faces (a nested
// page number in its own end mark's italic), and so do we
// (the face and style each word is drawn in), with the words where its are
// (a plain result would be narrower and pull the words after it left).
TEST(DocxFieldPages, ResultFormatsMatchLibreOffice) {
  const std::string dir = FieldFixtureDir();
  const std::vector<std::string> faces = FieldFileLines(dir + "/field_formats.fonts");
  for (const char* face : {"LiberationSans-Bold", "LiberationSans-Italic", "LiberationMono"})
    EXPECT_NE(std::find(faces.begin(), faces.end(), face), faces.end()) << face;
  std::map<std::string, double> theirs = FieldTheirWordStarts(dir + "/field_formats.words");
  ASSERT_FALSE(theirs.empty());
  const DocxTestPageRender render = FieldFirstPage(dir + "/field_formats.docx");
  ASSERT_EQ(render.status, VK_SUCCESS);
  // Each drawn word's face and style ("face style", red when so drawn).
  std::map<std::string, std::string> fonts;
  for (const DocxTestStyledText& drawn : render.styled) {
    std::istringstream text(drawn.text);
    for (std::string next; text >> next;)
      fonts.emplace(next,
                    drawn.face + " " + std::to_string(drawn.fontStyle & 3u) + (drawn.rgb == 0xFF0000u ? " red" : ""));
  }
  // Only the x of a drawn string's first word is known.
  std::map<std::string, double> ours = FieldOurWordStarts(render);
  struct WordCase {
    const char* word;
    const char* font;  // face and style (1 bold, 2 italic)
  };
  const WordCase cases[] = {{"Lead", "Liberation Sans 0"},   {"Heavyweight", "Liberation Sans 1"},
                            {"result", "Liberation Sans 1"}, {"after", "Liberation Sans 0"},
                            {"Strong", "Liberation Sans 1"}, {"Slanted", "Liberation Sans 2"},
                            {"Mono", "Liberation Mono 0 red"}, {"finish", "Liberation Sans 0"},
                            {"inner", "Liberation Sans 1"},    {"1", "Liberation Sans 2"},
                            {"outer", "Liberation Sans 1"},    {"close", "Liberation Sans 0"}};
  for (const WordCase& c : cases) {
    ASSERT_TRUE(theirs.count(c.word)) << c.word;
    ASSERT_TRUE(fonts.count(c.word)) << c.word << "\n" << render.text;
    EXPECT_EQ(fonts[c.word], c.font) << c.word;
    if (ours.count(c.word)) { EXPECT_NEAR(ours[c.word], theirs[c.word], 6.0) << c.word; }
  }
  for (const char* word : {"Lead", "Start", "after", "finish"}) EXPECT_TRUE(ours.count(word)) << word;
}

// The document core gets a check box as a picture (the fixture's one checked
// FORMCHECKBOX), not as the layout's box character.
TEST(DocxFieldDocCore, CheckBoxReachesTheBuilderAsAPicture) {
  const std::string docx = FieldFixtureDir() + "/field_eval.docx";
  const std::string json = ::testing::TempDir() + "/docx_field_box_" + std::to_string(getpid()) + ".json";
  ASSERT_EQ(DocxTest_WriteDocCore(docx, json), VK_SUCCESS);
  const std::string text = FieldFileText(json);
  std::remove(json.c_str());
  size_t images = 0;
  for (size_t at = text.find("\"imageUrl\""); at != std::string::npos; at = text.find("\"imageUrl\"", at + 1)) ++images;
  EXPECT_EQ(images, 1u);
  EXPECT_EQ(text.find("\xE2\x98\x92"), std::string::npos);
  EXPECT_EQ(text.find("\\u2612"), std::string::npos);
}

// Line ends that no text element blanked (an IF's quoted result, field code
// met after the separator and still collected at the paragraph's end, a
// table cell's footnote mark, which is the raw w:id, a line end symbol) are
// blanks on the page.
TEST(DocxFieldPages, LineEndsOfResultsAndMarksAreDrawnAsBlanks) {
  const struct {
    const char* name;
    std::string body, footnotes;
    std::vector<std::string> words;
  } cases[] = {
      {"if", "<w:p>" + FieldChar("begin") + FieldInstr("IF 1 = 1 \"Yes&#10;There&#13;Now\" \"No\"") +
                 FieldChar("separate") + FieldText("old") + FieldChar("end") + "</w:p>",
       "", {"Yes", "There", "Now"}},
      {"collected", "<w:p>" + FieldChar("begin") + FieldInstr(" QUOTE ") + FieldChar("separate") +
                        FieldInstr("Left&#10;Right") + "</w:p>",
       "", {"Left", "Right"}},
      {"cell mark",
       "<w:tbl><w:tblGrid><w:gridCol w:w='4000'/></w:tblGrid><w:tr><w:tc><w:p>" + FieldText("Cell") +
           FieldRun("<w:footnoteReference w:id='1&#10;'/>") + FieldText("After") + "</w:p></w:tc></w:tr></w:tbl><w:p/>",
       "<w:footnote w:id='1'><w:p>" + FieldText("Note") + "</w:p></w:footnote>", {"Cell", "1", "After"}},
      {"symbol", "<w:p>" + FieldRun("<w:t>Up</w:t><w:sym w:char='000A'/><w:t>Down</w:t><w:sym w:char='000D'/>") + "</w:p>",
       "", {"Up", "Down"}},
  };
  DocxTestScratch scratch("docx_field_line_ends");
  for (const auto& c : cases) {
    const std::string path =
        DocxTest_BodyPackage(scratch.path(), std::string(c.name) + ".docx", c.body, {}, c.footnotes);
    const std::string text = DocxTest_FirstPageText(path);
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << c.name << ": " << text;
    const std::vector<std::string> words = FieldPageWords(text);
    for (const std::string& word : c.words)
      EXPECT_NE(std::find(words.begin(), words.end(), word), words.end()) << c.name << ": " << word << " in " << text;
  }
}

// A tab among a field instruction's runs (an index's separator, a tab typed
// in a TOC's instruction) is dropped: the document core gets no tab for it
// and the page no tab step. A tab in the text (the control) gets both.
TEST(DocxFieldDocCore, TabsInAFieldInstructionAreDropped) {
  const std::string tab = FieldRun("<w:tab/>");
  struct Case {
    const char* name;
    std::string paragraph;
    int tabs;  // in the document core
  };
  const Case cases[] = {
      {"index", FieldChar("begin") + FieldInstr(" INDEX \\e \"") + tab + FieldInstr("\" ") + FieldChar("separate") +
                    FieldText("Alpha") + FieldChar("end"),
       0},
      {"toc", FieldChar("begin") + FieldInstr(" TOC \\o ") + tab + FieldInstr("\"1-3\" ") + FieldChar("separate") +
                  FieldText("Alpha") + FieldChar("end"),
       0},
      {"toc first", FieldChar("begin") + tab + FieldInstr(" TOC \\o \"1-3\" ") + FieldChar("separate") +
                        FieldText("Alpha") + FieldChar("end"),
       0},
      {"control", tab + FieldText("Alpha"), 1},
  };
  for (const Case& c : cases) {
    DocxTestScratch scratch("docx_instruction_tab");
    const std::string path = DocxTest_BodyPackage(scratch.path(), "tab.docx",
                                                  "<w:p>" + FieldText("Plain") + "</w:p><w:p>" + c.paragraph + "</w:p>");
    const std::string json = scratch.path() + "/tab.json";
    ASSERT_EQ(DocxTest_WriteDocCore(path, json), VK_SUCCESS) << c.name;
    DocxTestCoreHandle doc, section;
    ASSERT_EQ(V_DCE_ImportJSON(json.c_str(), doc.out()), VK_SUCCESS) << c.name;
    V_DCE_GetSection(doc.h, 0, section.out());
    int tabs = 0;
    std::string kinds;
    for (const DocxTestCoreHandle& block : DocxTest_CoreMembers(section.h, "content"))
      for (const DocxTestCoreHandle& item : DocxTest_CoreMembers(block.h, "content")) {
        uint32_t type = 99;
        V_DC_GetUINT32(item.h, "type", &type);  // 2: a tab
        kinds += std::to_string(type) + ":" + DocxTest_CoreString(item.h, "text") + " ";
        tabs += type == 2;
      }
    EXPECT_EQ(tabs, c.tabs) << c.name << ": " << kinds;
    // The word after the field starts at the margin, as the plain one does.
    const DocxTestLoadedRender render = DocxTest_LoadAndRenderPage(path, 1);
    ASSERT_EQ(render.page.status, VK_SUCCESS) << c.name;
    std::map<std::string, double> x;
    for (const DocxTestWord& word : DocxTest_DrawnWords(render.page.calls)) x.emplace(word.text, word.x);
    ASSERT_TRUE(x.count("Plain") && x.count("Alpha")) << c.name << "\n" << render.page.text;
    if (c.tabs) {
      EXPECT_GT(x["Alpha"], x["Plain"] + 20) << c.name;
    } else {
      EXPECT_NEAR(x["Alpha"], x["Plain"], 1.0) << c.name;
    }
  }
}

namespace docx_field_code_test {

// Our words of each page of a package, by page (1-based; none when it does
// not load).
std::vector<std::vector<DocxTestWord>> FieldPagesWords(const std::string& path, int32_t* pageCount) {
  std::vector<std::vector<DocxTestWord>> pages(1);
  DocxLoadContext* context = DocxTest_LoadForRenders(path);
  *pageCount = context ? context->pageCount : -1;
  for (int32_t page = 1; context && page <= context->pageCount && page <= 4; ++page)
    pages.push_back(DocxTest_DrawnWords(DocxTest_RenderPage(path, context, page).calls));
  if (context) DocxLoadContext::Release(context);
  return pages;
}

const DocxTestWord* FieldWord(const std::vector<DocxTestWord>& words, const std::string& text) {
  for (const DocxTestWord& word : words)
    if (word.text == text) return &word;
  return nullptr;
}

}  // namespace docx_field_code_test

// A contents control (a TOC field over six entries, as LibreOffice and Word
// write it) followed by a heading that opens the next page: the control's
// entries all stay on the first page, the heading heads the second one with
// its spacing before (30 points: 62.5 pixels at the layout's 150 dpi). A
// w:pageBreakBefore there kept only the first entry; a leading page break
// dropped the spacing. The field unterminated or nested past the levels
// recorded changes neither, nor a heading that is a control's first item,
// nor a control that runs over two pages.
TEST(DocxFieldPages, ContentsControlBeforeAPageBreakStaysWhole) {
  std::string entries;
  for (const char* entry : {"Two", "Three", "Four", "Five"}) entries += "<w:p>" + FieldText(entry) + "</w:p>";
  std::string deepOpen, deepClose;
  for (int i = 0; i < 150; ++i) {
    deepOpen += FieldChar("begin") + FieldInstr(" IF 1 = 1 ") + FieldChar("separate");
    deepClose += FieldChar("end");
  }
  const std::string toc = FieldChar("begin") + FieldInstr(" TOC \\o \"1-3\" \\h ") + FieldChar("separate");
  const auto filler = [](int count) {
    std::string more;
    for (int i = 0; i < count; ++i) more += "<w:p>" + FieldText("Filler") + "</w:p>";
    return more;
  };
  struct Case {
    const char* name;
    std::string first, last;  // the first entry's runs, the last entry's
    std::string before;       // between the control and the heading
    bool ownBreak;            // w:pageBreakBefore, else a leading w:br
    int spacing;              // the heading's spacing before, twips
    bool inControl = false;   // the heading the first item of a control of its own
    int filler = 0;           // entries more after "Five"
  };
  const std::string one = toc + FieldText("One"), six = FieldText("Six") + FieldChar("end");
  const std::string spacer = "<w:p>" + FieldText("Spacer") + "</w:p>";
  const Case cases[] = {
      {"own break", one, six, "", true, 600},
      {"leading break", one, six, "", false, 600},
      {"leading break, no spacing", one, six, "", false, 0},
      {"after a paragraph", one, six, spacer, false, 600},
      {"bookmark between", one, six, "<w:bookmarkStart w:id=\"9\" w:name=\"b\"/><w:bookmarkEnd w:id=\"9\"/>", true,
       600},
      {"bookmark between, leading break", one, six,
       "<w:bookmarkStart w:id=\"9\" w:name=\"b\"/><w:bookmarkEnd w:id=\"9\"/>", false, 600},
      {"unterminated field", one, FieldText("Six"), "", true, 600},
      {"nested past the levels", toc + FieldText("One") + deepOpen + deepClose, six, "", false, 600},
      {"heading in a control", one, six, "", true, 600, true},
      {"control over two pages", one, six, "", false, 600, false, 70},
  };
  std::map<std::string, double> headingY;
  for (const Case& c : cases) {
    const std::string opening = c.ownBreak ? "<w:pageBreakBefore/>" : "";
    const std::string lead = c.ownBreak ? "" : FieldRun("<w:br w:type=\"page\"/>");
    const std::string heading = "<w:p><w:pPr>" + opening + "<w:spacing w:before=\"" + std::to_string(c.spacing) +
                                "\" w:after=\"0\"/></w:pPr>" + lead + FieldText("Heading") + "</w:p>";
    const std::string body =
        "<w:sdt><w:sdtPr><w:docPartObj><w:docPartGallery w:val=\"Table of Contents\"/></w:docPartObj></w:sdtPr>"
        "<w:sdtContent><w:p>" + c.first + "</w:p>" + entries + filler(c.filler) + "<w:p>" + c.last +
        "</w:p></w:sdtContent></w:sdt>" +
        c.before + (c.inControl ? "<w:sdt><w:sdtContent>" + heading + "</w:sdtContent></w:sdt>" : heading) + "<w:p>" +
        FieldText("After") + "</w:p>";
    DocxTestScratch scratch("docx_contents_break");
    const std::string path = DocxTest_BodyPackage(scratch.path(), "contents.docx", body);
    int32_t pageCount = 0;
    const std::vector<std::vector<DocxTestWord>> pages = FieldPagesWords(path, &pageCount);
    const int32_t last = c.filler ? 3 : 2;
    ASSERT_EQ(pageCount, last) << c.name;
    // The entries on the pages before the heading's, the last one on the page just before.
    std::vector<DocxTestWord> before;
    for (int32_t page = 1; page < last; ++page) before.insert(before.end(), pages[page].begin(), pages[page].end());
    std::string shown;
    for (const DocxTestWord& word : before) shown += word.text + " ";
    for (const char* entry : {"One", "Two", "Three", "Four", "Five", "Six"})
      EXPECT_NE(FieldWord(before, entry), nullptr) << c.name << ": " << entry << " in " << shown;
    EXPECT_NE(FieldWord(pages[last - 1], "Six"), nullptr) << c.name;
    EXPECT_EQ(FieldWord(before, "Heading"), nullptr) << c.name;
    ASSERT_FALSE(pages[last].empty()) << c.name;
    EXPECT_EQ(pages[last].front().text, "Heading") << c.name;
    headingY[c.name] = pages[last].front().y;
  }
  const double kept = headingY["own break"];
  for (const Case& c : cases)
    if (c.spacing > 0) { EXPECT_NEAR(headingY[c.name], kept, 1.0) << c.name; }
  EXPECT_NEAR(kept - headingY["leading break, no spacing"], 62.5, 2.0);
}

// The contents page of the fourth mixed set and the page after it, beside
// LibreOffice's PDF (pixels at 150 dpi): its chapter heading, opened by a
// page break leading its paragraph after the contents control, keeps its
// spacing before, and the lines below stand where LibreOffice's do.
TEST(DocxFieldPages, HeadingAfterTheContentsStandsAsLibreOffices) {
  const std::string dir = DocxTest_MakeScriptFixtures("word_mixed4", "make_word_mixed_documents4.py");
  std::ifstream probe(dir + "/fields.pages");
  if (!probe) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  const DocxTestPageWords contents = DocxTest_PageWordsBeside(dir, "fields", 1);
  ASSERT_EQ(contents.status, VK_SUCCESS);
  const DocxTestWord* last = FieldWord(contents.ours, "Returns");
  ASSERT_NE(last, nullptr);
  const DocxTestPageWords words = DocxTest_PageWordsBeside(dir, "fields", 2);
  ASSERT_EQ(words.status, VK_SUCCESS);
  // Above the page number's frame (a header object wrapped top and bottom
  // at 14 cm, which our lines go below): each line as LibreOffice's.
  for (const char* text : {"Introduction", "The", "Purpose", "Figure"}) {
    const DocxTestWord* ours = FieldWord(words.ours, text);
    const DocxTestWord* theirs = FieldWord(words.theirs, text);
    ASSERT_TRUE(ours && theirs) << text;
    EXPECT_NEAR(ours->y, theirs->y, 4) << text;
  }
}
