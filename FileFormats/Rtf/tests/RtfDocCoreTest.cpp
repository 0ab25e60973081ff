// Document-core output of RTF: the parse goes through fltInfo with a
// document-core record and the JSON it writes is read back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "DocCoreReads.h"
#include "RtfDocCore.h"
#include "RtfTestSupport.h"
#include "vkbitmap.h"
#include "vkdoccore.h"
#include "vkstatus.h"

using doc_core_reads::Children;
using doc_core_reads::Handle;

namespace rtf_doccore_test {

// Binary mode keeps the bytes as they were written, so searches in the JSON see the same text as
// the importer. A file that cannot be opened gives an empty string.
std::string DcSlurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The tests rely on these numbers: 0 is a paragraph, 2 a table and 3 a page break. The value
// starts at 99 because starting at 0 could pass for a paragraph.
uint32_t DcBlockType(DocCoreHandle h) {
  uint32_t type = 99;
  V_DC_GetUINT32(h, "blockType", &type);
  return type;
}

// A failed read gives NAN, and comparisons with NAN are false, so an EXPECT_NEAR on a missing key
// fails instead of passing against a default of 0.
double DcDouble(DocCoreHandle h, const char* key) {
  double value = NAN;
  return V_DC_GetDOUBLE(h, key, &value) == 1 ? value : NAN;
}

// A missing key and an empty string both come back as "", so a caller that must tell them apart
// cannot use this. The buffer holds 4096 bytes, the terminator included.
std::string DcText(DocCoreHandle h, const char* key) {
  std::vector<char> buffer(4096);
  int32_t length = 0;
  if (V_DC_GetSTRING(h, key, buffer.data(), static_cast<uint32_t>(buffer.size()), &length) != 1) return "";
  return buffer.data();
}

// Joins the runs in their order with nothing between them. A run without a "text" value adds
// nothing, which also allows calls on blocks that are not paragraphs.
std::string DcParagraphText(DocCoreHandle paragraph) {
  std::string text;
  for (const Handle& run : Children(paragraph, "content")) text += DcText(run.h, "text");
  return text;
}

// The host's picture services as the file host gives them.
int BitmapToGlobal(void** handle, BITMAPHANDLE* bitmap, int32_t format, int32_t bpp, int32_t quality, uint64_t* size,
                   void*) {
  // The last parameter is dropped. It is there because the pointer goes out through HostServices
  // as void*, so whoever calls it has to use exactly this signature.
  return V_SaveBitmapMemoryA(handle, bitmap, format, bpp, quality, size);
}
// Only the bitmap writer is offered; other service numbers get a null pointer.
void* HostServices(int32_t number) {
  return number == VK_SVC_BITMAP_TO_GLOBAL ? reinterpret_cast<void*>(&BitmapToGlobal) : nullptr;
}

// One RTF emitted as document-core JSON and imported again.
struct DcEmitted {
  int status = 0;
  std::string json;
  // Members are destroyed in reverse order of declaration: blocks go first, then section, then
  // document. Keep this order, since the blocks are taken from the section and the section from
  // the document.
  Handle document, section;
  // Top-level blocks of section 0 only. Stays empty when the filter or the import fails, so tests
  // check status before they index into it.
  std::vector<Handle> blocks;

  // Runs the filter once and fills the members: fltInfo writes the JSON to a temporary file, the
  // text is kept in json, and the same file is imported again into handles. EXPECT is used because
  // the ASSERT macros return from the function, which a constructor does not allow.
  explicit DcEmitted(const std::string& rtf, bool hostPictures = false) {
    DocCoreEngineObject* engine = nullptr;
    EXPECT_EQ(V_DC_CreateDocumentEngine(&engine), 1);
    // The counter separates several objects within one process, and the process id in the name
    // separates test processes running side by side, so no run reads another's output.
    static int serial = 0;
    const std::string path =
        ::testing::TempDir() + "/rtf_doccore_" + std::to_string(getpid()) + "_" + std::to_string(++serial) + ".json";
    DocCoreOutputRecord output{};
    output.uStructSize = sizeof output;
    output.Engine = engine;
    // Only the pointer is stored, so path has to live until fltInfo has returned.
    output.OutputFile = path.c_str();
    rtf_test::MemoryFile source(rtf);
    FilterFileInfo info{};
    info.uStructSize = VK_FILEINFO_SIZE;
    FilterLoadOptions options{};
    options.uStructSize = VK_LOADOPTIONS_SIZE;
    options.PageNumber = 1;
    FilterDataSlot slot{};
    FilterInfoRecord record{};
    const VKRHANDLE file = source.Open();
    record.FileName = source.name();
    record.File = file;
    record.FileInfo = &info;
    record.Slot = &slot;
    record.Options = &options;
    record.Resolution = 96;
    record.Settings.uStructSize = VK_RENDERSETTINGS_SIZE;
    record.DocCore = &output;
    // Without these two callbacks a cropped picture is left out of the output; with them it is
    // rendered again. The flag lets a test choose either side.
    if (hostPictures) {
      record.LoadFromMemory = V_LoadBitmapMemoryA;
      record.GetService = HostServices;
    }
    status = fltInfo(&record);
    V_RedirectedClose(file);
    // The document-core route must leave the caller's slot empty. A block left here would be
    // picked up by nobody, as the slot ends with this constructor.
    EXPECT_EQ(slot.Block, nullptr);
    // The engine is gone before the file is read back, so the checks below rest on the written
    // JSON alone and not on state held by the engine.
    V_DC_DestroyDocumentEngine(engine);
    if (status != VK_SUCCESS) return;
    json = DcSlurp(path);
    // The order of the conditions matters: the section is asked for only after the import has
    // filled document, and blocks is filled only when both calls succeed.
    if (V_DCE_ImportJSON(path.c_str(), document.out()) == 1 && V_DCE_GetSection(document.h, 0, section.out()) == 1)
      blocks = Children(section.h, "content");
    std::remove(path.c_str());
  }

  // Empty paragraphs are kept as empty strings, so the size of the result is the number of
  // paragraph blocks, not the number of paragraphs with text.
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const Handle& block : blocks)
      if (DcBlockType(block.h) == 0) texts.push_back(DcParagraphText(block.h));
    return texts;
  }
  int Count(uint32_t type) const {
    int n = 0;
    for (const Handle& block : blocks) n += DcBlockType(block.h) == type;
    return n;
  }
  // The && lowers which only when a table is met, so Table(1) skips one table and returns the
  // second. The raw handle is taken from blocks and must not be used after this object is gone.
  DocCoreHandle Table(int which = 0) const {
    for (const Handle& block : blocks)
      if (DcBlockType(block.h) == 2 && which-- == 0) return block.h;
    return nullptr;
  }
};

// Leaves the outer group open for DcDoc to close. In twips, 1440 to the inch, the page is 8.5 by
// 11 inches and the margins are 1, 1.25, 0.5 and 0.75 inch, all different so that swapped sides
// show. The final space ends \margb1080, so a body starting with text is not read as part of that
// word.
const char kDcHead[] =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}{\\f1\\fswiss Arial;}{\\f2\\fnil ;}}"
    "\\paperw12240\\paperh15840\\margl1440\\margr1800\\margt720\\margb1080 ";

// The body must have balanced braces, because the one added here closes the group opened in
// kDcHead.
std::string DcDoc(const std::string& body) { return std::string(kDcHead) + body + "}"; }

}  // namespace rtf_doccore_test
using namespace rtf_doccore_test;

TEST(RtfDocCore, ParagraphsRunsAndTheirProperties) {
  // The second space after \i is text: the first one only ends the control word. That is how the
  // two runs join to "Bold italic".
  DcEmitted out(DcDoc("\\pard\\qc\\sb240\\sa120\\li720\\ri360\\fi-360\\tx2880\\tqr\\tx5760 "
                  "{\\b\\f1\\fs28 Bold}{\\i  italic}\\par"
                  "\\pard\\ql {\\f2 nameless}\\par"));
  ASSERT_EQ(out.status, VK_SUCCESS);
  const std::vector<std::string> texts = out.Texts();
  ASSERT_GE(texts.size(), 2u);
  EXPECT_EQ(texts[0], "Bold italic");
  EXPECT_EQ(texts[1], "nameless");
  DocCoreHandle first = nullptr;
  for (const Handle& block : out.blocks)
    if (DcBlockType(block.h) == 0 && DcParagraphText(block.h) == "Bold italic") first = block.h;
  ASSERT_NE(first, nullptr);
  uint32_t alignment = 99;
  V_DC_GetUINT32(first, "_alignment", &alignment);
  EXPECT_EQ(alignment, 1u);
  // Paragraph spacing comes out in points, at 20 twips each: 240 / 20 = 12, and 120 / 20 = 6
  // below.
  EXPECT_NEAR(DcDouble(first, "_spaceBefore"), 12, 1e-9);
  EXPECT_NEAR(DcDouble(first, "_spaceAfter"), 6, 1e-9);
  // Indents come out in inches: 720 / 1440 = 0.5. The first line is relative to the left indent
  // and may be negative, -360 / 1440 = -0.25.
  EXPECT_NEAR(DcDouble(first, "_leftIndent"), 0.5, 1e-9);
  EXPECT_NEAR(DcDouble(first, "_firstLineIndent"), -0.25, 1e-9);
  std::vector<Handle> runs = Children(first, "content");
  ASSERT_GE(runs.size(), 2u);
  uint32_t size = 0;
  int32_t bold = 0, italic = 0;
  V_DC_GetUINT32(runs[0].h, "_fontSize", &size);
  V_DC_GetBOOL(runs[0].h, "_bold", &bold);
  // \fs counts half points, so 28 gives 14.
  EXPECT_EQ(size, 14u);
  EXPECT_TRUE(bold);
  EXPECT_EQ(DcText(runs[0].h, "_fontFamily"), "Arial");
  V_DC_GetBOOL(runs[1].h, "_italic", &italic);
  EXPECT_TRUE(italic);
  // The second run names no font and falls back to \deff0, the first entry of the font table. The
  // \f1 of the run before it ended with its group.
  EXPECT_EQ(DcText(runs[1].h, "_fontFamily"), "Times New Roman");
  // Tab stops at 2 and 4 inches.
  std::vector<Handle> stops = Children(first, "stops");
  ASSERT_EQ(stops.size(), 2u);
  EXPECT_NEAR(DcDouble(stops[0].h, "left"), 2.0, 1e-9);
  EXPECT_NEAR(DcDouble(stops[1].h, "left"), 4.0, 1e-9);
  // A font without a name is Times New Roman.
  for (const Handle& block : out.blocks)
    if (DcParagraphText(block.h) == "nameless")
      EXPECT_EQ(DcText(Children(block.h, "content")[0].h, "_fontFamily"), "Times New Roman");
}

TEST(RtfDocCore, FirstSectionPageSetup) {
  DcEmitted out(DcDoc("\\sectd\\pgwsxn11906\\pghsxn16838\\marglsxn1134\\margrsxn1701\\margtsxn850\\margbsxn567 Text\\par"));
  ASSERT_EQ(out.status, VK_SUCCESS);
  // The section's own size must win over the 8.5 by 11 inches of the document head: 11906 / 1440 =
  // 8.268 and 16838 / 1440 = 11.693. Only the leading digits are searched, so the number of
  // decimals written does not matter.
  for (const char* value : {"8.26", "11.69"}) EXPECT_NE(out.json.find(value), std::string::npos) << value;
}

TEST(RtfDocCore, LastEmptyParagraphAndSectionBreaks) {
  // In the second case \sect closes an empty paragraph of its own, so the paragraphs are One,
  // empty, Two, empty, with one page break between the sections. In the third case nothing but the
  // dropped last paragraph follows the break, and the break is not written either. In the last
  // case \page splits one paragraph into two.
  struct Case {
    const char* body;
    int pageBreaks;
    size_t paragraphs;
    // Compared with Texts(), so page break blocks are not part of this number.
    size_t blocks;  // paragraphs with the empty ones
  } cases[] = {
      {"One\\par Two\\par\\pard\\par", 0, 2, 3},
      {"One\\par\\sect\\sectd\\sbkpage Two\\par\\pard\\par", 1, 2, 4},
      {"One\\par\\sect\\sectd\\sbkpage ", 0, 1, 2},
      {"One\\page Two\\par", 1, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    DcEmitted out(DcDoc(c.body));
    ASSERT_EQ(out.status, VK_SUCCESS);
    size_t texts = 0;
    for (const std::string& text : out.Texts()) texts += !text.empty();
    EXPECT_EQ(texts, c.paragraphs);
    // The last item, an empty paragraph, is never emitted.
    EXPECT_EQ(out.Texts().size(), c.blocks);
    EXPECT_EQ(out.Count(3), c.pageBreaks);
  }
}

TEST(RtfDocCore, TabAsFirstRunGetsAZeroWidthSpace) {
  DcEmitted out(DcDoc("\\tab after\\par"));
  ASSERT_EQ(out.status, VK_SUCCESS);
  ASSERT_FALSE(out.blocks.empty());
  std::vector<Handle> runs = Children(out.blocks[0].h, "content");
  // Three runs are needed: the inserted character, one between that is not looked at here, and the
  // text after the tab.
  ASSERT_GE(runs.size(), 3u);
  // These three bytes are U+200B in UTF-8.
  EXPECT_EQ(DcText(runs[0].h, "text"), "\xE2\x80\x8B");
  EXPECT_EQ(DcText(runs[2].h, "text"), "after");
}

TEST(RtfDocCore, HyperlinkTargetsOfTheirLimits) {
  // The two lengths sit on either side of the limit: 1023 characters and a terminator fill a
  // buffer of 1024 bytes, while 1024 characters no longer fit and the link is dropped rather than
  // cut.
  const std::string longTarget(1024, 'a'), fullTarget(1023, 'b');
  struct Case {
    std::string target;
    bool kept;
  } cases[] = {{"https://example.org/", true}, {"", false}, {longTarget, false}, {fullTarget, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target.size());
    DcEmitted out(DcDoc("{\\field{\\*\\fldinst{HYPERLINK \"" + c.target + "\"}}{\\fldrslt{link}}}\\par"));
    ASSERT_EQ(out.status, VK_SUCCESS);
    // The quotes around the target make a shortened one fail the search. An empty target is
    // excluded first, because two quotes in a row would match any empty string in the JSON.
    const bool found = !c.target.empty() && out.json.find("\"" + c.target + "\"") != std::string::npos;
    EXPECT_EQ(found, c.kept);
    EXPECT_NE(out.json.find("link"), std::string::npos);
  }
}

// The target is the text between the quotes. A missing closing quote, no quote at all and a null
// instruction give 0 and not a partial target.
TEST(RtfDocCore, HyperlinkInstructionParsing) {
  char target[1024];
  EXPECT_EQ(RtfDocCore_HyperlinkTarget("HYPERLINK \"x\"", target, sizeof target), 1);
  EXPECT_STREQ(target, "x");
  EXPECT_EQ(RtfDocCore_HyperlinkTarget("HYPERLINK \"unclosed", target, sizeof target), 0);
  EXPECT_EQ(RtfDocCore_HyperlinkTarget("HYPERLINK nothing", target, sizeof target), 0);
  EXPECT_EQ(RtfDocCore_HyperlinkTarget(nullptr, target, sizeof target), 0);
}

TEST(RtfDocCore, SymbolFieldAddsItsCharacterInItsFont) {
  // The doubled backslash is an escaped backslash in RTF, so the instruction text holds \f and \s
  // as field switches instead of RTF control words.
  DcEmitted out(DcDoc("{\\field{\\*\\fldinst{SYMBOL 74 \\\\f \"Wingdings\" \\\\s 14}}{\\fldrslt{x}}}\\par"));
  ASSERT_EQ(out.status, VK_SUCCESS);
  EXPECT_NE(out.json.find("Wingdings"), std::string::npos);
  ASSERT_FALSE(out.blocks.empty());
  // Code 74 is the letter J. Only the first character is compared; what follows it in the
  // paragraph is left open.
  EXPECT_EQ(DcParagraphText(out.blocks[0].h).substr(0, 1), "J");
}

TEST(RtfDocCore, TableRowsWithDifferentEdgesShareOneGrid) {
  // Row 1: 0-2000-6000; row 2: 0-4000-6000: the grid is 2000, 2000, 2000.
  DcEmitted out(DcDoc("\\trowd\\cellx2000\\cellx6000 \\intbl a\\cell b\\cell\\row"
                  "\\trowd\\cellx4000\\cellx6000 \\intbl c\\cell d\\cell\\row"
                  "\\pard after\\par"));
  ASSERT_EQ(out.status, VK_SUCCESS);
  DocCoreHandle table = out.Table();
  ASSERT_NE(table, nullptr);
  uint32_t rows = 0, columns = 0;
  V_DC_GetUINT32(table, "rows", &rows);
  V_DC_GetUINT32(table, "columns", &columns);
  EXPECT_EQ(rows, 2u);
  // The columns come from the union of the edges of both rows, 2000, 4000 and 6000, though each
  // row has only two cells. Cell b covers the last two columns and cell c the first two.
  EXPECT_EQ(columns, 3u);
  // Single letters are searched with their quotes, since a bare a or b would be found in almost
  // any key.
  for (const char* text : {"\"a\"", "\"b\"", "\"c\"", "\"d\"", "after"})
    EXPECT_NE(out.json.find(text), std::string::npos) << text;
}

TEST(RtfDocCore, MergedAndNestedCells) {
  // \clvmgf and \clvmrg join the first cells of the two rows, \clmgf and \clmrg join the second
  // and third cell of the first row. The last cell of the second row holds a nested row at level
  // 2.
  DcEmitted out(DcDoc("\\trowd\\clvmgf\\cellx2000\\clmgf\\cellx4000\\clmrg\\cellx6000 \\intbl top\\cell wide\\cell\\cell\\row"
                  "\\trowd\\clvmrg\\cellx2000\\cellx4000\\cellx6000 \\intbl \\cell x\\cell "
                  "\\pard\\intbl\\itap2 inner\\nestcell{\\*\\nesttableprops\\trowd\\cellx5000\\nestrow}"
                  "\\pard\\intbl\\cell\\row\\pard end\\par"));
  ASSERT_EQ(out.status, VK_SUCCESS);
  DocCoreHandle table = out.Table();
  ASSERT_NE(table, nullptr);
  uint32_t columns = 0;
  V_DC_GetUINT32(table, "columns", &columns);
  // The nested row's edge at 5000 lies between 4000 and 6000 and must not become a fourth column
  // of the outer table.
  EXPECT_EQ(columns, 3u);
  for (const char* text : {"top", "wide", "inner", "end"}) EXPECT_NE(out.json.find(text), std::string::npos) << text;
  // Cell x comes before the cell with the nested row, so its text has to stand earlier in the
  // JSON. If "x" were missing, find would give npos and the comparison would fail too.
  EXPECT_LT(out.json.find("\"x\""), out.json.find("inner"));
}

TEST(RtfDocCore, HeadersAndFootersOfTheFirstSection) {
  DcEmitted out(DcDoc("\\titlepg{\\headerf First head\\par}{\\header Plain head\\par}{\\footer Plain foot\\par}"
                  "Body\\par\\sect{\\header Later head\\par}Two\\par"));
  ASSERT_EQ(out.status, VK_SUCCESS);
  for (const char* text : {"First head", "Plain head", "Plain foot", "Body", "Two"})
    EXPECT_NE(out.json.find(text), std::string::npos) << text;
  // Body text of the second section is written, but a header defined after \sect must not appear
  // anywhere in the output.
  EXPECT_EQ(out.json.find("Later head"), std::string::npos);
}

TEST(RtfDocCore, ListParagraphsCarryTheirListAndLevel) {
  // A paragraph reaches its list in two steps: \ls1 names the override and the override's \listid7
  // names the list. The second paragraph asks for \ilvl1, a level the table does not define, and
  // must still come through.
  DcEmitted out(DcDoc("{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc23{\\leveltext\\'01\\u8226 ?;}{\\levelnumbers;}}"
                  "\\listid7}}{\\*\\listoverridetable{\\listoverride\\listid7\\listoverridecount0\\ls1}}"
                  "\\pard\\ls1\\ilvl0 item one\\par\\pard\\ls1\\ilvl1 item two\\par"));
  ASSERT_EQ(out.status, VK_SUCCESS);
  EXPECT_NE(out.json.find("item one"), std::string::npos);
  EXPECT_NE(out.json.find("lists"), std::string::npos);
}

TEST(RtfDocCore, MissingEngineIsRefusedAndNothingIsCached) {
  // The record is filled by hand because DcEmitted always supplies an engine. Here the output
  // record is all zero, so Engine is null when fltInfo looks at it.
  rtf_test::MemoryFile source(DcDoc("Hello\\par"));
  FilterDataSlot slot{};
  DocCoreOutputRecord output{};
  FilterFileInfo info{};
  info.uStructSize = VK_FILEINFO_SIZE;
  FilterInfoRecord record{};
  const VKRHANDLE file = source.Open();
  record.FileName = source.name();
  record.File = file;
  record.FileInfo = &info;
  record.Slot = &slot;
  record.Settings.uStructSize = VK_RENDERSETTINGS_SIZE;
  record.DocCore = &output;
  EXPECT_EQ(fltInfo(&record), VK_ERR_NULL_POINTER);
  V_RedirectedClose(file);
  EXPECT_EQ(slot.Block, nullptr);
}

TEST(RtfDocCore, HostileTablesStayBounded) {
  std::string wide = "\\trowd";
  // Edges lie 20 twips apart, from 20 to 4000, so the row asks for 200 separate columns.
  for (int i = 1; i <= 200; ++i) wide += "\\cellx" + std::to_string(i * 20);
  wide += " \\intbl";
  for (int i = 1; i <= 200; ++i) wide += " c\\cell";
  wide += "\\row\\pard\\par";
  DcEmitted out(DcDoc(wide));
  ASSERT_EQ(out.status, VK_SUCCESS);
  DocCoreHandle table = out.Table();
  ASSERT_NE(table, nullptr);
  uint32_t columns = 0;
  V_DC_GetUINT32(table, "columns", &columns);
  // The grid stops at the limit, and the call still succeeds: the rest of the row does not turn
  // the document into an error.
  EXPECT_EQ(columns, static_cast<uint32_t>(kRtfDocCoreMaxGrid));
  // A merge reaching beyond the table.
  DcEmitted merge(DcDoc("\\trowd\\clvmgf\\cellx2000\\cellx4000 \\intbl a\\cell b\\cell\\row\\pard\\par"));
  EXPECT_EQ(merge.status, VK_SUCCESS);
}

TEST(RtfDocCore, UncroppedPictureArrivesByteForByte) {
  // This is a PNG signature with the start of its first chunk, not a picture that can be decoded.
  // It can only arrive whole if the data is passed on without decoding it.
  const uint8_t bytes[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 'I', 'H', 'D', 'R'};
  std::string hex;
  for (uint8_t b : bytes) {
    static const char kDigits[] = "0123456789abcdef";
    hex += kDigits[b >> 4];
    hex += kDigits[b & 15];
  }
  // 16 bytes make 24 Base64 characters, so 64 leaves room for the terminator.
  char encoded[64] = {};
  int64_t length = 0;
  ASSERT_EQ(DocCoreBuilder::Base64Encode(bytes, sizeof bytes, encoded, sizeof encoded, &length), 1);
  // The line break after 16 digits, that is 8 bytes, is allowed inside hexadecimal data and must
  // not end up in the picture or cut it short.
  const std::string picture = "{\\pict\\pngblip\\picw10\\pich10\\picwgoal1440\\pichgoal720 " + hex.substr(0, 16) + "\r\n" +
                              hex.substr(16) + "}";
  DcEmitted plain(DcDoc("Before " + picture + "\\par"));
  ASSERT_EQ(plain.status, VK_SUCCESS);
  EXPECT_NE(plain.json.find(encoded), std::string::npos);
  // A cropped picture needs rendering again, which no service does yet: it is left out.
  DcEmitted cropped(DcDoc("Before {\\pict\\pngblip\\piccropl144\\picwgoal1440\\pichgoal720 " + hex + "}\\par"));
  ASSERT_EQ(cropped.status, VK_SUCCESS);
  EXPECT_EQ(cropped.json.find(encoded), std::string::npos);
  EXPECT_NE(cropped.json.find("Before"), std::string::npos);
}

TEST(RtfDocCore, ListKindsOfTheFirstLevel) {
  struct Case {
    const char* level;
    int kind;
  } cases[] = {
      {"\\levelnfc23{\\leveltext\\'01\\u-3983 ?;}{\\levelnumbers;}", 8},
      {"\\levelnfc23{\\leveltext\\'01\\u8226 ?;}{\\levelnumbers;}", 6},
      {"\\levelnfc1{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}", 4},
      {"\\levelnfc4{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}", 3},
      {"\\levelnfc22{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    rtf_test::Parsed parsed = rtf_test::Parse(DcDoc(std::string("{\\*\\listtable{\\list\\listtemplateid1{\\listlevel") +
                                                   c.level + "}\\listid7}}{\\*\\listoverridetable{\\listoverride"
                                                   "\\listid7\\listoverridecount0\\ls1}}\\pard\\ls1 item\\par"));
    ASSERT_EQ(parsed.status, VK_SUCCESS);
    EXPECT_EQ(RtfDocCore_ListKind(parsed.document, 1), c.kind);
    EXPECT_EQ(RtfDocCore_ListKind(parsed.document, 2), 0);  // no such override
  }
}

namespace rtf_doccore_test {
#include "RtfCheckBoxPictures.inc"
// PNG stores its numbers with the high byte first. The casts come before the shifts because a byte
// of 128 or more shifted by 24 would overflow a signed int.
uint32_t BigEndian32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
}  // namespace rtf_doccore_test

TEST(RtfDocCore, CheckBoxPicturesAre77By76PalettePngs) {
  for (const auto& picture : {std::vector<uint8_t>(std::begin(kRtfCheckBoxTicked), std::end(kRtfCheckBoxTicked)),
                              std::vector<uint8_t>(std::begin(kRtfCheckBoxEmpty), std::end(kRtfCheckBoxEmpty))}) {
    // 8 bytes of signature and 25 of the header chunk make 33, so the fixed positions read below
    // are inside the data.
    ASSERT_GT(picture.size(), 33u);
    EXPECT_EQ(std::memcmp(picture.data(), "\x89PNG\r\n\x1a\n", 8), 0);
    // The chunk's length and name take bytes 8 to 15, so width starts at 16, height at 20, and bit
    // depth and colour type follow at 24 and 25.
    EXPECT_EQ(BigEndian32(&picture[16]), 77u);
    EXPECT_EQ(BigEndian32(&picture[20]), 76u);
    EXPECT_EQ(picture[24], 8);  // bit depth
    EXPECT_EQ(picture[25], 3);  // palette colour
  }
  EXPECT_NE(sizeof kRtfCheckBoxTicked, sizeof kRtfCheckBoxEmpty);
}

TEST(RtfDocCore, FormCheckBoxFieldsAddTheirPicture) {
  // \ffres25 is the same in both cases, so the choice of picture follows \ffdefres alone.
  struct Case {
    int defres;
    const uint8_t* bytes;
    size_t size;
  } cases[] = {{1, kRtfCheckBoxTicked, sizeof kRtfCheckBoxTicked}, {0, kRtfCheckBoxEmpty, sizeof kRtfCheckBoxEmpty}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.defres);
    // Base64 needs four characters for three bytes, so twice the size plus 8 is enough for short
    // input as well.
    std::vector<char> encoded(c.size * 2 + 8);
    int64_t length = 0;
    ASSERT_EQ(DocCoreBuilder::Base64Encode(c.bytes, int64_t(c.size), encoded.data(), int64_t(encoded.size()), &length),
              1);
    DcEmitted out(DcDoc("Agree {\\field{\\*\\fldinst{FORMCHECKBOX {\\*\\formfield{\\fftype1\\ffres25\\ffdefres" +
                        std::to_string(c.defres) + "}}}}{\\fldrslt{}}}\\par"));
    ASSERT_EQ(out.status, VK_SUCCESS);
    const size_t first = out.json.find(encoded.data());
    EXPECT_NE(first, std::string::npos);
    EXPECT_NE(out.json.find("Agree"), std::string::npos);
  }
  // A result of several runs still gives one box.
  {
    char encoded[4096] = {};
    int64_t length = 0;
    ASSERT_EQ(DocCoreBuilder::Base64Encode(kRtfCheckBoxEmpty, sizeof kRtfCheckBoxEmpty, encoded, sizeof encoded,
                                           &length),
              1);
    // Without a \formfield group there is no default value to read, and the empty box is used.
    DcEmitted out(DcDoc("{\\field{\\*\\fldinst{FORMCHECKBOX }}{\\fldrslt{one}{\\b two}}}\\par"));
    ASSERT_EQ(out.status, VK_SUCCESS);
    const size_t first = out.json.find(encoded);
    ASSERT_NE(first, std::string::npos);
    // The search starts one character after the first hit, so a second box written for the run
    // "two" would be found.
    EXPECT_EQ(out.json.find(encoded, first + 1), std::string::npos);
  }
}

namespace rtf_doccore_test {
// Two lowercase digits for a byte, the high half first: 0x89 gives "89". This is the form \pict
// expects without \bin.
std::string Hex(const uint8_t* bytes, size_t size) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (size_t i = 0; i < size; ++i) {
    hex += kDigits[bytes[i] >> 4];
    hex += kDigits[bytes[i] & 15];
  }
  return hex;
}
}  // namespace rtf_doccore_test

TEST(RtfDocCore, PictureFramesAreAnchoredWhereTheirShapeSays) {
  // The picture's own goal size, 1155 by 1140 twips, differs from the shape's box on purpose: the
  // width and height of 1.0 expected below can only come from the box.
  const std::string pict = "{\\pict\\pngblip\\picw77\\pich76\\picwgoal1155\\pichgoal1140 " +
                           Hex(kRtfCheckBoxEmpty, sizeof kRtfCheckBoxEmpty) + "}";
  auto frame = [&](const std::string& header, const std::string& props) {
    return "Anchor{\\shp{\\*\\shpinst\\shpleft1440\\shptop720\\shpright2880\\shpbottom2160" + header +
           "{\\sp{\\sn shapeType}{\\sv 75}}" + props + "{\\sp{\\sn pib}{\\sv " + pict + "}}}}\\par";
  };
  // The box starts at 1440, 720 and is 1440 twips square. Centred on the page it starts at 12240 /
  // 2880 - 0.5 = 3.75 inches. In the last case it ends at the right and bottom margins, so the
  // 1440 taken off is the box's own size: (12240 - 1440 - 1800) / 1440 = 6.25 and (15840 - 1440 -
  // 1080) / 1440 = 9.25.
  struct Case {
    std::string header, props;
    double x, y;
  } cases[] = {
      {"\\shpbxpage\\shpbypage", "", 1.0, 0.5},
      {"\\shpbxmargin\\shpbymargin", "", 1.0 + 1.0, 0.5 + 0.5},  // margins 1440 and 720
      {"", "{\\sp{\\sn posh}{\\sv 2}}{\\sp{\\sn posrelh}{\\sv 1}}{\\sp{\\sn posv}{\\sv 1}}{\\sp{\\sn posrelv}{\\sv 1}}",
       12240 / 2880.0 - 0.5, 0.0},
      {"", "{\\sp{\\sn posh}{\\sv 3}}{\\sp{\\sn posrelh}{\\sv 0}}{\\sp{\\sn posv}{\\sv 3}}{\\sp{\\sn posrelv}{\\sv 0}}",
       (12240 - 1440 - 1800) / 1440.0, (15840 - 1440 - 1080) / 1440.0},
  };
  char encoded[4096] = {};
  int64_t length = 0;
  ASSERT_EQ(DocCoreBuilder::Base64Encode(kRtfCheckBoxEmpty, sizeof kRtfCheckBoxEmpty, encoded, sizeof encoded, &length),
            1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header + c.props);
    DcEmitted out(DcDoc("\\margl1440\\margr1800\\margt720\\margb1080 " + frame(c.header, c.props)));
    ASSERT_EQ(out.status, VK_SUCCESS);
    ASSERT_NE(out.json.find(encoded), std::string::npos);
    DocCoreHandle image = nullptr;
    // Declared outside the loop because image is a raw handle taken from it. The break below
    // leaves before runs is filled again, which keeps image usable for the checks.
    std::vector<Handle> runs;
    for (const Handle& block : out.blocks) {
      if (DcBlockType(block.h) != 0) continue;
      runs = Children(block.h, "content");
      for (const Handle& run : runs) {
        uint32_t type = 99;
        V_DC_GetUINT32(run.h, "type", &type);
        // Run type 2 is an image. If a paragraph had several, the last one would be kept.
        if (type == 2) image = run.h;
      }
      if (image) break;
    }
    ASSERT_NE(image, nullptr);
    EXPECT_NEAR(DcDouble(image, "_x"), c.x, 0.02);
    EXPECT_NEAR(DcDouble(image, "_y"), c.y, 0.02);
    EXPECT_NEAR(DcDouble(image, "_width"), 1.0, 1e-9);
    EXPECT_NEAR(DcDouble(image, "_height"), 1.0, 1e-9);
  }
}

namespace rtf_doccore_test {
// The pictures of the JSON, decoded: their pixel sizes.
std::vector<std::pair<int, int>> DecodedSizes(const std::string& json) {
  std::vector<std::pair<int, int>> sizes;
  const std::string prefix = "base64,";
  for (size_t at = json.find(prefix); at != std::string::npos; at = json.find(prefix, at + 1)) {
    const size_t start = at + prefix.size(), end = json.find('"', start);
    std::vector<uint8_t> bytes;
    // Collects six bits for each character and gives out a byte whenever eight are there. With
    // "TW" the values 19 and 22 make 19 * 64 + 22 = 1238; shifted right by the 4 bits left over,
    // that is 77, the letter M. Older bits fall off the top of acc and are not needed.
    uint32_t acc = 0;
    int bits = 0;
    for (size_t i = start; i < end; ++i) {
      const char c = json[i];
      int v = c >= 'A' && c <= 'Z' ? c - 'A' : c >= 'a' && c <= 'z' ? c - 'a' + 26 : c >= '0' && c <= '9' ? c - '0' + 52
              : c == '+' ? 62 : c == '/' ? 63 : -1;
      // Characters outside the alphabet are skipped, among them the = padding, so leftover bits at
      // the end produce no byte.
      if (v < 0) continue;
      acc = acc << 6 | uint32_t(v);
      bits += 6;
      if (bits >= 8) {
        bits -= 8;
        bytes.push_back(uint8_t(acc >> bits));
      }
    }
    BITMAPHANDLE bitmap{};
    bitmap.uStructSize = VK_BITMAPHANDLE_SIZE;
    if (V_LoadBitmapMemoryA(bytes.data(), &bitmap, sizeof bitmap, 0, 0, bytes.size(), nullptr, nullptr) == 1) {
      sizes.emplace_back(bitmap.Width, bitmap.Height);
      V_FreeBitmap(&bitmap);
    } else {
      // A picture that cannot be loaded still takes its place in the list, so the count stays
      // right and the size check fails visibly.
      sizes.emplace_back(-1, -1);
    }
  }
  return sizes;
}
}  // namespace rtf_doccore_test

TEST(RtfDocCore, CroppedOrTurnedPicturesDecodeToTheKeptArea) {
  // 77 x 76 pixels shown 1.0 by 0.5 inch: a crop keeps the picture's own
  // pixels, a turn renders the box (150 by 75 at 150 per inch) and turns it.
  const std::string hex = Hex(kRtfCheckBoxTicked, sizeof kRtfCheckBoxTicked);
  // Crops are measured against the goal size: 720 of 1440 twips leaves half of 77 pixels, about
  // 39, and 360 of 720 leaves 38 of 76. The rotation is in 65536ths of a degree, so 5898240 is 90
  // degrees and 150 by 75 becomes 75 by 150.
  struct Case {
    std::string words;
    int width, height;
  } cases[] = {
      {"\\piccropl720", 39, 76},
      {"\\piccropt360", 77, 38},
      {"{\\*\\picprop{\\sp{\\sn rotation}{\\sv 5898240}}}", 75, 150},
      {"{\\*\\picprop{\\sp{\\sn fFlipH}{\\sv 1}}}", 150, 75},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words);
    // The last argument turns the host's picture services on; the sizes below can only be checked
    // on a picture that was rendered again.
    DcEmitted out(DcDoc("A {\\pict" + c.words + "\\pngblip\\picw77\\pich76\\picwgoal1440\\pichgoal720 " + hex +
                        "}\\par"),
                  true);
    ASSERT_EQ(out.status, VK_SUCCESS);
    const std::vector<std::pair<int, int>> sizes = DecodedSizes(out.json);
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_NEAR(sizes[0].first, c.width, 2);
    EXPECT_NEAR(sizes[0].second, c.height, 2);
  }
}
