/*
 * Builds documents call by call with DocCoreBuilder, imports the resulting JSON through the
 * document core and checks the properties that come back. Most fixture tests run Start, then
 * Paragraph or direct builder calls, then Finish, and read section_ or imported_ only afterwards,
 * because these hold the imported result. The cell position kept in the fixture decides where
 * Paragraph writes. The Base64 test needs no document at all, and the segment test compares a
 * build written to a file with builds delivered through a callback.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "DocBuilder.h"
#include "DocBuilderFixture.h"
#include "DocCoreReads.h"
#include "vkdoccore.h"
#include "vkkrn_memory.h"

namespace doc_builder_test {

// Binary mode keeps the bytes as they were written. A file that cannot be opened gives an empty
// text, so a later search in it ends in npos rather than an exception.
std::string SlurpFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}



uint32_t BlockType(DocCoreHandle h) {
  // Starts at 99 because 0 is a real type, the one TextParagraphs accepts: a read that writes
  // nothing must not pass for a paragraph.
  uint32_t type = 99;
  V_DC_GetUINT32(h, "blockType", &type);
  return type;
}

// A failed read gives NaN, which compares unequal to every number, itself included. A property
// that is absent therefore fails EXPECT_DOUBLE_EQ even where 0 is expected.
double Double(DocCoreHandle h, const char* key) {
  double value = NAN;
  return V_DC_GetDOUBLE(h, key, &value) == 1 ? value : NAN;
}

std::string Text(DocCoreHandle h, const char* key) {
  // The zeroed buffer makes a read that writes nothing come back as an empty text. The returned
  // string ends at the first zero byte; the reported length is not used.
  char buffer[256] = {};
  int32_t length = 0;
  V_DC_GetSTRING(h, key, buffer, sizeof buffer, &length);
  return buffer;
}

// Concatenated texts of a paragraph's runs.
std::string ParagraphText(DocCoreHandle paragraph) {
  std::string text;
  // The vector returned by Children lives until the loop ends and its handles free themselves
  // then, so only the copied text outlives this line.
  for (const doc_core_reads::Handle& run : doc_core_reads::Children(paragraph, "content")) text += Text(run.h, "text");
  return text;
}

// Paragraphs of a container whose text is not empty (the document core may
// add empty paragraphs after blocks).
std::vector<doc_core_reads::Handle> TextParagraphs(DocCoreHandle container) {
  std::vector<doc_core_reads::Handle> found;
  // The reference is not const so that a matching handle can be moved out. The move leaves null
  // behind in the temporary vector, and the element is then owned by the result alone.
  for (doc_core_reads::Handle& block : doc_core_reads::Children(container, "content"))
    if (BlockType(block.h) == 0 && !ParagraphText(block.h).empty()) found.push_back(std::move(block));
  return found;
}

int CountBlocks(DocCoreHandle container, uint32_t type) {
  int n = 0;
  // The comparison counts as 1 or 0. Only direct children are looked at, so blocks inside table
  // cells or marginals do not add to the number.
  for (const doc_core_reads::Handle& block : doc_core_reads::Children(container, "content")) n += BlockType(block.h) == type;
  return n;
}

// Wraps the fixture's steps in the order a build needs them: Start opens the document with kLetter
// unless a setup is given, Paragraph may follow any number of times, Finish exports. A failed
// ASSERT inside these helpers returns from the helper only, and the calling test goes on.
class DocBuilderTest : public doc_builder_fixture::DocBuilderFixture {
protected:
  void Start(const DocBuilderPageSetup* setup = nullptr) { Begin(setup ? setup : &kLetter); }

  // One paragraph with one run of the given text in the current container.
  void Paragraph(const char* text, const DocBuilderParagraph* format = nullptr,
                 const DocBuilderTextProps* run = nullptr) {
    // The table is asked for at each call, so the paragraph follows BeginNestedTable and EndTable
    // without the caller naming a table. With row and column at -1 it goes to the open body,
    // header or footer.
    ASSERT_EQ(builder_.NewCellParagraph(builder_.GetCurrentTable(), cellRow, cellColumn), 1);
    if (format) { ASSERT_EQ(builder_.SetParagraphProps(format), 1); }
    ASSERT_EQ(builder_.NewTextProps(), 1);
    // Used when the caller gives no run properties. Everything but size and family stays zero, so
    // plain paragraphs carry no styling or link that a check could mistake for its own.
    DocBuilderTextProps plain = {};
    plain.size = 11;
    std::strcpy(plain.family, "Arial");
    ASSERT_EQ(builder_.SetTextProps(run ? run : &plain), 1);
    ASSERT_EQ(builder_.AddText(text), 1);
    ASSERT_EQ(builder_.ApplyTextProps(), 1);
    ASSERT_EQ(builder_.EndParagraph(), 1);
  }

  // Ends the document and imports the JSON back.
  void Finish() {
    Export();
    // Adds the exported JSON to the failure output, since the failing assertion alone does not
    // show what was written. An earlier fatal failure in the same test triggers this too.
    if (HasFatalFailure()) ADD_FAILURE() << SlurpFile(path_);
  }

  // -1 means no cell. A test that sets these for a table must set them again before it writes
  // elsewhere; each test starts with a new fixture object, so nothing carries over.
  int32_t cellRow = -1, cellColumn = -1;
};

// Binds copies of record_ with one member cleared at a time, so each refusal can only come from
// that member. Before any Bind, BeginDocument answers -30 for a marker but 1 for null.
TEST_F(DocBuilderTest, BindRefusesMissingPartsAndReadsSegmentSizeZeroAsTheDefault) {
  DocCoreBuilder other;
  EXPECT_EQ(other.BeginDocument(&marker_), -30);
  EXPECT_EQ(other.BeginDocument(nullptr), 1);
  EXPECT_EQ(other.Bind(nullptr), -814);
  DocCoreOutputRecord bad = record_;
  bad.Engine = nullptr;
  EXPECT_EQ(other.Bind(&bad), -814);
  bad = record_;
  bad.OutputFile = nullptr;
  EXPECT_EQ(other.Bind(&bad), -814);
  // A callback with the size left at 0 asks for segments of the default size.
  bad.Callback = [](DocCoreOutputRecord*, void*, uint64_t) { return 1; };
  // OutputFile is still null from the step above. The same record that was refused with -814 is
  // accepted once it has a callback, so a callback can stand in for the file.
  bad.ChunkSize = 0;
  EXPECT_EQ(other.Bind(&bad), 1);
  EXPECT_TRUE(other.Segmented());
}

TEST_F(DocBuilderTest, PageSetupWritesOrientationAndOnlyLengthsThatAreSet) {
  // In order: width, height, orientation, header and footer whitespace, then top, bottom, left and
  // right margin. All lengths but the -1 differ from each other, so a swapped pair would show up
  // in the checks.
  DocBuilderPageSetup landscape = {11, 8.5, 1, 0.3, -1, 0.9, 0.8, 1.1, 1.2, 0};
  Start(&landscape);
  Paragraph("x");
  Finish();
  // With orientation 1 the two sides are exchanged on the way out: 11 wide by 8.5 high is stored
  // as width 8.5 and height 11, and the orientation carries the turn.
  EXPECT_DOUBLE_EQ(Double(section_.h, "_width"), 8.5);
  EXPECT_DOUBLE_EQ(Double(section_.h, "_height"), 11);
  int32_t type = 0;
  EXPECT_EQ(V_DC_GetAttributeType(section_.h, "_orientation", &type), 1);
  EXPECT_DOUBLE_EQ(Double(section_.h, "_marginTop"), 0.9);
  EXPECT_DOUBLE_EQ(Double(section_.h, "_marginBottom"), 0.8);
  EXPECT_DOUBLE_EQ(Double(section_.h, "_marginLeft"), 1.1);
  EXPECT_DOUBLE_EQ(Double(section_.h, "_marginRight"), 1.2);
  EXPECT_DOUBLE_EQ(Double(section_.h, "_headerWhitespace"), 0.3);
  // -1 is "not set": the section keeps the document core's 0.5.
  EXPECT_DOUBLE_EQ(Double(section_.h, "_footerWhitespace"), 0.5);
  // Starts at 9, a value neither orientation uses, so that a read which leaves the variable alone
  // cannot pass.
  uint32_t orientation = 9;
  EXPECT_EQ(V_DC_GetUINT32(section_.h, "_orientation", &orientation), 1);
  EXPECT_EQ(orientation, 1u);
  uint32_t active = 0;
  EXPECT_EQ(V_DC_GetUINT32(section_.h, "_activeMarginal", &active), 1);
  EXPECT_EQ(active, 2u);
}

TEST_F(DocBuilderTest, PortraitPageHasNoOrientation) {
  // The footer's 0.7 differs from the core's own 0.5, so finding it again proves that it was
  // written. Width and height must not be exchanged here.
  DocBuilderPageSetup portrait = {8.5, 14, 0, 0.5, 0.7, 1, 1, 1, 1, 0};
  Start(&portrait);
  Paragraph("x");
  Finish();
  EXPECT_DOUBLE_EQ(Double(section_.h, "_width"), 8.5);
  EXPECT_DOUBLE_EQ(Double(section_.h, "_height"), 14);
  EXPECT_DOUBLE_EQ(Double(section_.h, "_footerWhitespace"), 0.7);
  uint32_t orientation = 9;
  // The property can still be read on a portrait page; it answers 0.
  EXPECT_EQ(V_DC_GetUINT32(section_.h, "_orientation", &orientation), 1);
  EXPECT_EQ(orientation, 0u);
}

TEST_F(DocBuilderTest, AlignmentLineSpacingIndentsAndSecondSectionShift) {
  Start();
  struct Case {
    uint32_t code;
    uint32_t alignment;
    double lineIn, lineOut;
  };
  // Alignment codes 0 to 3 pass through, 4 and 11 become 3, and 5, 10 and 12 become 0. Line
  // spacing is held between 1 and 100: 0.5 comes out as 1 and 250 as 100, while 1.5 stays.
  const Case cases[] = {{0, 0, 0.5, 1},  {1, 1, 1, 1},   {2, 2, 1.5, 1.5}, {3, 3, 2, 2},  {4, 3, 250, 100},
                        {5, 0, 1, 1},    {10, 0, 1, 1},  {11, 3, 1, 1},    {12, 0, 1, 1}};
  for (const Case& c : cases) {
    DocBuilderParagraph format = {};
    format.alignment = c.code;
    format.lineSpacing = c.lineIn;
    format.spaceAfter = 6;
    format.spaceBefore = 3;
    format.indents = {0.5, 0.25, 0.125, 0, 1};
    format.tabCount = 2;
    format.tabs[0] = 1;
    format.tabs[1] = 2.5;
    // The text also has to be there for the check itself, as TextParagraphs skips paragraphs
    // without any.
    Paragraph(("code " + std::to_string(c.code)).c_str(), &format);
  }
  // A second section 0.25 wider on the left shifts later indents and stops.
  DocBuilderPageSetup wider = {8.5, 11, 0, 0.5, 0.5, 1, 1, 1.25, 1, 0};
  ASSERT_EQ(builder_.SetSectionProps(&wider), 1);
  DocBuilderParagraph hanging = {};
  hanging.lineSpacing = 1;
  // The fourth value is a hanging indent. It is added to the left indent and comes back negated as
  // the first-line indent.
  hanging.indents = {0.5, 0, 0, 0.25, 2};
  hanging.tabCount = 1;
  hanging.tabs[0] = 1;
  Paragraph("shifted", &hanging);
  Finish();
  std::vector<doc_core_reads::Handle> paragraphs = TextParagraphs(section_.h);
  // Nine cases and the shifted paragraph make ten. All are found under the one section_ handle, so
  // the second SetSectionProps did not move the last paragraph out of it.
  ASSERT_EQ(paragraphs.size(), std::size(cases) + 1);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].code);
    DocCoreHandle p = paragraphs[i].h;
    uint32_t alignment = 99;
    ASSERT_EQ(V_DC_GetUINT32(p, "_alignment", &alignment), 1);
    EXPECT_EQ(alignment, cases[i].alignment);
    EXPECT_DOUBLE_EQ(Double(p, "_lineSpacing"), cases[i].lineOut);
    EXPECT_DOUBLE_EQ(Double(p, "_spaceAfter"), 6);
    EXPECT_DOUBLE_EQ(Double(p, "_spaceBefore"), 3);
    EXPECT_DOUBLE_EQ(Double(p, "_leftIndent"), 0.5);
    EXPECT_DOUBLE_EQ(Double(p, "_rightIndent"), 0.25);
    EXPECT_DOUBLE_EQ(Double(p, "_firstLineIndent"), 0.125);
    std::vector<doc_core_reads::Handle> stops = doc_core_reads::Children(p, "stops");
    ASSERT_EQ(stops.size(), 2u);
  }
  DocCoreHandle last = paragraphs.back().h;
  // Left indent 0.5, plus the hanging 0.25, plus 0.25 for the left margin that grew from 1 to
  // 1.25, gives 1.0.
  EXPECT_DOUBLE_EQ(Double(last, "_leftIndent"), 0.5 + 0.25 + 0.25);
  EXPECT_DOUBLE_EQ(Double(last, "_firstLineIndent"), -0.25);
  EXPECT_NE(SlurpFile(path_).find("1.25"), std::string::npos);  // the stop at 1 + 0.25
}

TEST_F(DocBuilderTest, RunPropertiesReachTheRunsAndTheParagraph) {
  Start();
  DocBuilderTextProps run = {};
  run.size = 14;
  run.bold = 1;
  run.italic = 1;
  // Underline 5 and script 2 are both expected back as 1, while strike 2 stays 2: the builder's
  // codes are not the core's.
  run.underline = 5;
  run.strike = 2;
  run.script = 2;
  // The lowest byte is red, so 0x00332211 must come back as red 0x11, green 0x22, blue 0x33. The
  // shading colour 0x0000FFFF likewise gives red and green 0xFF with blue 0.
  run.color = 0x00332211;  // 0x??BBGGRR
  run.shadingKind = 1;
  run.shadingColor = 0x0000FFFF;
  std::strcpy(run.family, "Courier New");
  std::strcpy(run.hyperlink, "https://example.org/");
  Paragraph("styled", nullptr, &run);
  Finish();
  std::vector<doc_core_reads::Handle> paragraphs = TextParagraphs(section_.h);
  ASSERT_EQ(paragraphs.size(), 1u);
  std::vector<doc_core_reads::Handle> runs = doc_core_reads::Children(paragraphs[0].h, "content");
  ASSERT_EQ(runs.size(), 1u);
  // The same values are expected twice, on the run and on the paragraph that holds it.
  for (DocCoreHandle h : {runs[0].h, paragraphs[0].h}) {
    uint32_t size = 0, underline = 0, strike = 0, script = 0;
    int32_t bold = 0, italic = 0;
    EXPECT_EQ(V_DC_GetUINT32(h, "_fontSize", &size), 1);
    EXPECT_EQ(size, 14u);
    V_DC_GetBOOL(h, "_bold", &bold);
    V_DC_GetBOOL(h, "_italic", &italic);
    EXPECT_TRUE(bold && italic);
    V_DC_GetUINT32(h, "_underline", &underline);
    V_DC_GetUINT32(h, "_strikethrough", &strike);
    V_DC_GetUINT32(h, "_script", &script);
    EXPECT_EQ(underline, 1u);
    EXPECT_EQ(strike, 2u);
    EXPECT_EQ(script, 1u);
    EXPECT_EQ(Text(h, "_fontFamily"), "Courier New");
    EXPECT_EQ(Text(h, "_hyperlink"), "https://example.org/");
    DocCoreColor colour = {};
    ASSERT_EQ(V_DC_GetCOLOR(h, "_color", &colour), 1);
    EXPECT_EQ(colour.red, 0x11);
    EXPECT_EQ(colour.green, 0x22);
    EXPECT_EQ(colour.blue, 0x33);
    ASSERT_EQ(V_DC_GetCOLOR(h, "_highlightColor", &colour), 1);
    EXPECT_EQ(colour.red, 0xFF);
    EXPECT_EQ(colour.green, 0xFF);
    EXPECT_EQ(colour.blue, 0);
  }
}

TEST_F(DocBuilderTest, TwelveListsAtMostAndLevelNineIsNotAListItem) {
  Start();
  // One id more than the limit of twelve. Each id gets three items at levels 0 to 2, so the
  // paragraphs of id n start at index (n - 1) * 3.
  for (int id = 1; id <= 13; ++id) {
    for (int level = 0; level < 3; ++level) {
      DocBuilderParagraph item = {};
      item.lineSpacing = 1;
      item.listFlag = 1;
      item.listId = id;
      item.listLevel = level;
      item.listType = 1;
      Paragraph(("item " + std::to_string(id)).c_str(), &item);
    }
  }
  DocBuilderParagraph deep = {};
  deep.lineSpacing = 1;
  deep.listFlag = 1;
  deep.listId = 20;
  deep.listLevel = 9;
  Paragraph("deep", &deep);
  Paragraph("plain");
  EXPECT_EQ(builder_.ListCount(), 12);
  Finish();
  std::vector<doc_core_reads::Handle> lists = doc_core_reads::Children(imported_.h, "lists");
  EXPECT_EQ(lists.size(), 12u);
  std::vector<doc_core_reads::Handle> paragraphs = TextParagraphs(section_.h);
  // 13 ids with 3 items each, then the deep and the plain paragraph: 41. A refused list still
  // keeps its paragraph.
  ASSERT_EQ(paragraphs.size(), 13u * 3 + 2);
  // Gives a paragraph's list id and level as a pair to compare. The id is tried in each integer
  // type, and failing those its text is hashed; the number itself means nothing, only equality
  // does.
  auto listOf = [](DocCoreHandle p) {
    int64_t id = -7;
    int32_t i32 = 0;
    uint32_t u32 = 0;
    uint64_t u64 = 0;
    if (V_DC_GetINT64(p, "listId", &id) != 1) {
      if (V_DC_GetINT32(p, "listId", &i32) == 1) id = i32;
      else if (V_DC_GetUINT32(p, "listId", &u32) == 1) id = u32;
      else if (V_DC_GetUINT64(p, "listId", &u64) == 1) id = static_cast<int64_t>(u64);
      else id = static_cast<int64_t>(std::hash<std::string>()(Text(p, "listId")));
    }
    uint32_t level = 99;
    V_DC_GetUINT32(p, "_listLevel", &level);
    return std::make_pair(id, level);
  };
  // The 13th id reuses the current (12th) list; level 9 is no item.
  EXPECT_EQ(listOf(paragraphs[12 * 3 + 1].h), listOf(paragraphs[11 * 3 + 1].h));
  EXPECT_NE(listOf(paragraphs[11 * 3 + 1].h), listOf(paragraphs[10 * 3 + 1].h));
  EXPECT_EQ(listOf(paragraphs[12 * 3 + 2].h).second, 2u);
  const size_t deepIndex = paragraphs.size() - 2;
  // Index 39 is the level 9 paragraph and index 40 the plain one. Both must answer alike, although
  // only the first had listFlag set.
  EXPECT_EQ(listOf(paragraphs[deepIndex].h), listOf(paragraphs.back().h));
}

// Fills a 3 by 3 table cell by cell, with a second table opened while cell (1, 1) is being filled.
// Each cell's properties are set before its paragraph is written.
TEST_F(DocBuilderTest, TablesWithMergedCellsNestedTablesAndCellProps) {
  Start();
  ASSERT_EQ(builder_.BeginTable(3, 3), 1);
  DocBuilderTableProps align = {0.5, 1};
  ASSERT_EQ(builder_.SetTableAlignment(&align), 1);
  DocBuilderRowColumn width = {1, 2.0};
  ASSERT_EQ(builder_.SetColumnWidth(&width), 1);
  DocBuilderRowColumn height = {0, 0.4};
  ASSERT_EQ(builder_.SetRowHeight(&height), 1);
  for (int32_t r = 0; r < 3; ++r) {
    for (int32_t c = 0; c < 3; ++c) {
      DocBuilderCellProps cell = {};
      cell.row = r;
      cell.column = c;
      cell.marginLeft = 0.08;
      cell.borders[0] = {1, 1, 0x0000FF, 0.5};
      // Only the last row gets a background, so the colour key found in the JSON stems from there.
      cell.backgroundSet = r == 2;
      cell.backgroundColor = 0x00FF00;
      ASSERT_EQ(builder_.SetCellProps(&cell), 1);
      cellRow = r;
      cellColumn = c;
      Paragraph(("r" + std::to_string(r) + "c" + std::to_string(c)).c_str());
      if (r == 1 && c == 1) {
        ASSERT_EQ(builder_.BeginNestedTable(0, 1, 1, 1, 2), 1);
        // The nested table is now the current one, so these are positions inside it. The outer
        // loop sets both again for the next cell, after EndTable has made the outer table current.
        cellRow = 0;
        cellColumn = 0;
        Paragraph("inner");
        ASSERT_EQ(builder_.EndTable(), 1);
      }
    }
  }
  // Rows and columns run from 0 to 2, so 3 is one past the last. Both refusals leave the table
  // usable for the merge that follows.
  EXPECT_EQ(builder_.MergeCells(0, 0, 0, 3), 0);  // outside the table
  EXPECT_EQ(builder_.MergeCells(-1, 0, 0, 1), 0);
  ASSERT_EQ(builder_.MergeCells(0, 0, 0, 1), 1);
  ASSERT_EQ(builder_.EndTable(), 1);
  // No table is open any more; the extra call answers 0 instead of an error code.
  EXPECT_EQ(builder_.EndTable(), 0);
  Finish();
  std::vector<doc_core_reads::Handle> tables;
  for (doc_core_reads::Handle& block : doc_core_reads::Children(section_.h, "content"))
    if (BlockType(block.h) == 2) tables.push_back(std::move(block));
  // The nested table must not appear beside the outer one in the section's own content.
  ASSERT_EQ(tables.size(), 1u);
  uint32_t rows = 0, columns = 0;
  V_DC_GetUINT32(tables[0].h, "rows", &rows);
  V_DC_GetUINT32(tables[0].h, "columns", &columns);
  EXPECT_EQ(rows, 3u);
  EXPECT_EQ(columns, 3u);
  EXPECT_DOUBLE_EQ(Double(tables[0].h, "_leftIndent"), 0.5);
  const std::string json = SlurpFile(path_);
  for (const char* text : {"r0c0", "r1c1", "r2c2", "inner", "border-top-color", "backgroundColor"})
    EXPECT_NE(json.find(text), std::string::npos) << text;
  // The nested table sits in cell (1, 1), after that cell's paragraph.
  EXPECT_LT(json.find("r1c1"), json.find("inner"));
  EXPECT_LT(json.find("inner"), json.find("r1c2"));
}

// Writes the marginals in falling order of kind, 2 to 0, yet expects them back from 0 to 2 with
// headers before footers. The order read back thus does not depend on the order of the calls.
TEST_F(DocBuilderTest, HeadersFootersPageBreakAndLine) {
  Start();
  Paragraph("body");
  for (int32_t kind : {2, 1, 0}) {
    ASSERT_EQ(builder_.BeginHeader(kind), 1);
    Paragraph(("header " + std::to_string(kind)).c_str());
    ASSERT_EQ(builder_.EndMarginal(), 1);
  }
  for (int32_t kind : {2, 1, 0}) {
    ASSERT_EQ(builder_.BeginFooter(kind), 1);
    Paragraph(("footer " + std::to_string(kind)).c_str());
    ASSERT_EQ(builder_.EndMarginal(), 1);
  }
  ASSERT_EQ(builder_.AddPageBreak(), 1);
  ASSERT_EQ(builder_.AddHorzLine(), 1);
  Paragraph("after");
  Finish();
  std::vector<doc_core_reads::Handle> body = TextParagraphs(section_.h);
  // Header and footer texts stay out of the section's content, and the paragraph written after the
  // last EndMarginal lands in the body again.
  ASSERT_EQ(body.size(), 2u);
  EXPECT_EQ(ParagraphText(body[0].h), "body");
  EXPECT_EQ(ParagraphText(body[1].h), "after");
  EXPECT_EQ(CountBlocks(section_.h, 3), 1);
  EXPECT_EQ(CountBlocks(section_.h, 4), 1);
  std::vector<std::string> seen;
  for (const doc_core_reads::Handle& marginal : doc_core_reads::Children(section_.h, "marginals")) {
    uint32_t type = 9, position = 9;
    V_DC_GetUINT32(marginal.h, "type", &type);
    V_DC_GetUINT32(marginal.h, "position", &position);
    for (const doc_core_reads::Handle& p : TextParagraphs(marginal.h))
      seen.push_back(std::to_string(type) + "/" + std::to_string(position) + " " + ParagraphText(p.h));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"0/0 header 0", "0/1 header 1", "0/2 header 2", "1/0 footer 0",
                                            "1/1 footer 1", "1/2 footer 2"}));
}

TEST(DocBuilderBase64, EncodesWithPaddingAndRefusesBadArguments) {
  struct Case {
    std::string bytes;
    const char* text;
  };
  // Covers one, two and three bytes over a multiple of three. For 0x07 the bits split into 000001
  // and 110000, that is B and w, then two padding signs. The last case needs an explicit length
  // because its first byte is zero, and it reaches both special signs: 0, 15, 63, 62 give AP/+.
  const Case cases[] = {{"\x07", "Bw=="}, {"ab", "YWI="}, {"abc", "YWJj"}, {"abcd", "YWJjZA=="},
                        {std::string("\0\xff\xfe", 3), "AP/+"}};
  for (const Case& c : cases) {
    char buffer[16];
    int64_t length = -1;
    ASSERT_EQ(DocCoreBuilder::Base64Encode(reinterpret_cast<const uint8_t*>(c.bytes.data()),
                                           static_cast<int64_t>(c.bytes.size()), buffer, sizeof buffer, &length),
              1);
    EXPECT_STREQ(buffer, c.text);
    // The reported length leaves out the closing zero.
    EXPECT_EQ(length, static_cast<int64_t>(std::strlen(c.text)));
  }
  const uint8_t byte = 1;
  char small[4];
  // One byte encodes to four characters, and the closing zero makes five, one more than the buffer
  // holds.
  EXPECT_EQ(DocCoreBuilder::Base64Encode(&byte, 1, small, sizeof small, nullptr), 0);  // no room for the zero
  EXPECT_EQ(DocCoreBuilder::Base64Encode(nullptr, 1, small, sizeof small, nullptr), -13);
  EXPECT_EQ(DocCoreBuilder::Base64Encode(&byte, 0, small, sizeof small, nullptr), -13);
  EXPECT_EQ(DocCoreBuilder::Base64Encode(&byte, 1, small, 0, nullptr), -13);
}

TEST_F(DocBuilderTest, PicturesBecomeDataUrisInlineAndAnchored) {
  Start();
  ASSERT_EQ(builder_.NewParagraph(), 1);
  const uint8_t one = 7;
  DocBuilderImage inlined = {5, 5, 1.5, 1, 1, 1, 0, 0, &one, 1};
  EXPECT_EQ(builder_.AddImage(&inlined), 1);
  const uint8_t svg[] = "<svg/>";
  // The size 6 leaves out the zero that ends the string literal. Six bytes make eight Base64
  // characters without padding.
  DocBuilderImage anchored = {2, 3, 1, 1, 0, 1, 1, 1, svg, 6};
  EXPECT_EQ(builder_.AddImage(&anchored), 1);
  // A picture without bytes, whether the pointer is null or the size is 0, is skipped and still
  // answers 1, so it does not stop the build.
  DocBuilderImage empty = {0, 0, 1, 1, 0, 0, 0, 0, nullptr, 0};
  EXPECT_EQ(builder_.AddImage(&empty), 1);
  DocBuilderImage noBytes = {0, 0, 1, 1, 0, 0, 0, 0, &one, 0};
  EXPECT_EQ(builder_.AddImage(&noBytes), 1);
  // A size whose Base64 form no text of the document core can hold is left
  // out before any byte is read (a 32-bit size would wrap and read past it).
  DocBuilderImage huge = {0, 0, 1, 1, 0, 0, 0, 0, &one, uint64_t{5} << 30};
  const int64_t estimate = builder_.Estimate();
  EXPECT_EQ(builder_.AddImage(&huge), 1);
  // An unchanged estimate shows that nothing was added, which the return value of 1 does not tell.
  EXPECT_EQ(builder_.Estimate(), estimate);
  ASSERT_EQ(builder_.EndParagraph(), 1);
  Finish();
  const std::string json = SlurpFile(path_);
  EXPECT_NE(json.find("data:image;base64,Bw=="), std::string::npos);
  EXPECT_NE(json.find("data:image/svg+xml;base64,PHN2Zy8+"), std::string::npos);
  std::vector<doc_core_reads::Handle> blocks = doc_core_reads::Children(section_.h, "content");
  ASSERT_FALSE(blocks.empty());
  // Five pictures were passed in and two arrive. The anchored one is a child of the paragraph just
  // like the inline one.
  EXPECT_EQ(doc_core_reads::Children(blocks[0].h, "content").size(), 2u);
}

// Segments delivered through the callback, gathered in order.
struct SegmentSink {
  std::string bytes;
  int calls = 0;
  static int Take(DocCoreOutputRecord* record, void* user, uint64_t length) {
    auto* sink = static_cast<SegmentSink*>(user);
    // Copies the bytes during the call, so nothing relies on the record's chunk after the callback
    // returns.
    sink->bytes.append(reinterpret_cast<const char*>(record->Chunk), static_cast<size_t>(length));
    ++sink->calls;
    return 1;
  }
};

std::vector<std::string> ImportedTexts(const std::string& json, const std::string& path) {
  // The stream is a temporary and closes at the end of this statement, so the file is complete
  // before the import opens it.
  std::ofstream(path, std::ios::binary) << json;
  std::vector<std::string> texts;
  doc_core_reads::Handle doc, section;
  // The marker text makes a failed import differ from the expected list instead of looking like an
  // empty document.
  if (V_DCE_ImportJSON(path.c_str(), doc.out()) != 1) return {"<not imported>"};
  V_DCE_GetSection(doc.h, 0, section.out());
  for (const doc_core_reads::Handle& p : TextParagraphs(section.h)) texts.push_back(ParagraphText(p.h));
  std::remove(path.c_str());
  return texts;
}

TEST_F(DocBuilderTest, SegmentsTogetherHoldTheWholeDocument) {
  // Runs the same calls on whichever builder it is given, so the file build and the segmented
  // builds can differ only in how the output is delivered.
  auto build = [&](DocCoreBuilder& builder) {
    int marker = 1;
    ASSERT_EQ(builder.BeginDocument(&marker), 1);
    DocBuilderPageSetup letter = {8.5, 11, 0, 0.5, 0.5, 1, 1, 1, 1, 0};
    ASSERT_EQ(builder.SetSectionProps(&letter), 1);
    for (int i = 0; i < 40; ++i) {
      if (i == 20) {
        ASSERT_EQ(builder.BeginTable(1, 2), 1);
        ASSERT_EQ(builder.NewCellParagraph(0, 0, 1), 1);
        ASSERT_EQ(builder.NewTextProps(), 1);
        ASSERT_EQ(builder.AddText("cell"), 1);
        ASSERT_EQ(builder.EndParagraph(), 1);
        ASSERT_EQ(builder.EndTable(), 1);
      }
      ASSERT_EQ(builder.NewCellParagraph(-1, -1, -1), 1);
      ASSERT_EQ(builder.NewTextProps(), 1);
      ASSERT_EQ(builder.AddText(("paragraph " + std::to_string(i)).c_str()), 1);
      ASSERT_EQ(builder.EndParagraph(), 1);
    }
    ASSERT_EQ(builder.EndDocument(), 1);
  };
  ASSERT_EQ(builder_.Bind(&record_), 1);
  build(builder_);
  const std::vector<std::string> whole = ImportedTexts(SlurpFile(path_), path_ + ".whole");
  // The word in the table cell is not among the 40, since only paragraphs directly in the section
  // are collected.
  ASSERT_EQ(whole.size(), 40u);
  // 0 asks for the default size and 1 is the smallest request; the last is far larger than this
  // document. However the bytes are cut, joining them in call order must give the same texts.
  for (int64_t size : {int64_t{0}, int64_t{1}, int64_t{4096}, int64_t{1000000000}}) {
    SCOPED_TRACE(size);
    SegmentSink sink;
    DocCoreOutputRecord segmented = {};
    segmented.uStructSize = sizeof segmented;
    segmented.Engine = engine_;
    segmented.ChunkSize = size;
    segmented.Callback = &SegmentSink::Take;
    segmented.UserData = &sink;
    DocCoreBuilder builder;
    ASSERT_EQ(builder.Bind(&segmented), 1);
    ASSERT_TRUE(builder.Segmented());
    build(builder);
    EXPECT_GE(sink.calls, 1);
    EXPECT_EQ(ImportedTexts(sink.bytes, path_ + ".segments"), whole);
  }
}

TEST_F(DocBuilderTest, TableListGrowsPastItsFirstBlock) {
  Start();
  for (int i = 0; i < 1200; ++i) {
    ASSERT_EQ(builder_.BeginTable(1, 1), 1);
    ASSERT_EQ(builder_.EndTable(), 1);
  }
  // Every table was ended before the next began, so the count covers closed tables as well as open
  // ones.
  EXPECT_EQ(builder_.TableCount(), 1200);
  Finish();
  EXPECT_EQ(CountBlocks(section_.h, 2), 1200);
}

TEST_F(DocBuilderTest, CallsWithoutADocumentFailCleanly) {
  EXPECT_EQ(builder_.NewParagraph(), -30);
  EXPECT_EQ(builder_.AddText("x"), -30);
  EXPECT_EQ(builder_.BeginTable(1, 1), -30);
  EXPECT_EQ(builder_.EndTable(), 0);
  EXPECT_EQ(builder_.EndDocument(), -30);
  // Null arguments are not answered alike: SetPageSetup refuses with -13, while AddImage and
  // SetSectionProps answer 1 even with no document open.
  EXPECT_EQ(builder_.SetPageSetup(nullptr), -13);
  EXPECT_EQ(builder_.AddImage(nullptr), 1);
  EXPECT_EQ(builder_.SetSectionProps(nullptr), 1);
}

}  // namespace doc_builder_test
