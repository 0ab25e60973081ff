/*
 * Lays text files out in document-core mode, imports the JSON this writes, and compares paragraphs
 * and run attributes with the source text and the load options. Export does the whole trip and
 * leaves its results, with open handles, in an Exported record. Joined and Expected bring both
 * sides to the same form, with a single line feed between lines. The last test also passes a
 * layout cache slot and checks that this mode neither changes nor fills it.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "DocCoreReads.h"
#include "FilterData.h"
#include "TxtPage.h"
#include "TxtTestSupport.h"
#include "vkdoccore.h"
#include "vkkrn_memory.h"

namespace {

using doc_core_reads::Children;
using doc_core_reads::Handle;

// A failed read gives an empty string, the same as an empty value. The result ends at the first
// zero byte, and the buffer holds 1 << 20 = 1,048,576 bytes.
std::string Text(DocCoreHandle h, const char* key) {
  std::vector<char> buffer(1 << 20);
  int32_t length = 0;
  if (V_DC_GetSTRING(h, key, buffer.data(), (uint32_t)buffer.size(), &length) != 1) return "";
  return buffer.data();
}

// The handles stay open in here so that a test can read further attributes after Export has
// returned.
struct Exported {
  int status = 0;
  std::vector<std::string> paragraphs;
  Handle document, section;
  std::vector<Handle> firstRuns;
};

// Lays the file out in document-core mode and reads the JSON back.
void Export(const std::string& path, const TxtLoadOptions& options, FilterDataSlot* slot, Exported* out) {
  DocCoreEngineObject* engine = nullptr;
  ASSERT_EQ(V_DC_CreateDocumentEngine(&engine), 1);
  // The process id in the name keeps test processes that run side by side from overwriting each
  // other's output.
  const std::string json = ::testing::TempDir() + "/txt_doccore_" + std::to_string(getpid()) + ".json";
  DocCoreOutputRecord record = {};
  record.uStructSize = sizeof record;
  record.Engine = engine;
  record.OutputFile = json.c_str();
  const RenderSettings settings = txt_test::Letter();
  TxtPage* page = nullptr;
  ASSERT_EQ(TxtPage_Create(&page, &settings, nullptr, VK_INVALID_RHANDLE, path.c_str(), nullptr, 0, &options, slot,
                           nullptr),
            1);
  // The mode and the output record are set on the finished page object, after creation and before
  // the layout that reads them.
  page->docCoreMode = 1;
  page->docCore = &record;
  out->status = TxtPage_Layout(page);
  // Page and engine are released before the status is asserted, because a failing ASSERT returns
  // from this function at once. The file is imported after both are gone.
  TxtPage_Free(page, 1, slot, out->status != 1);
  V_DC_DestroyDocumentEngine(engine);
  ASSERT_EQ(out->status, 1);
  ASSERT_EQ(V_DCE_ImportJSON(json.c_str(), out->document.out()), 1);
  std::remove(json.c_str());
  ASSERT_EQ(V_DCE_GetSection(out->document.h, 0, out->section.out()), 1);
  bool first = true;
  for (Handle& block : Children(out->section.h, "content")) {
    std::string text;
    std::vector<Handle> runs = Children(block.h, "content");
    for (Handle& run : runs) text += Text(run.h, "text");
    // Blocks without runs are added as empty strings, so blank lines keep their place in the
    // comparison.
    out->paragraphs.push_back(text);
    // The runs are moved out only after their text has been read. Leading blocks without runs are
    // passed over, so firstRuns belongs to the first paragraph that has any.
    if (first && !runs.empty()) {
      out->firstRuns = std::move(runs);
      first = false;
    }
  }
}

// Breaks go between paragraphs, not after them: "a" and "" give "a\n". No paragraph and one empty
// paragraph both give an empty string.
std::string Joined(const std::vector<std::string>& paragraphs) {
  std::string s;
  for (size_t i = 0; i < paragraphs.size(); ++i) s += (i ? "\n" : "") + paragraphs[i];
  return s;
}

// Python's decoded text with NULs dropped (they are no text).
std::string Expected(const std::string& name) {
  std::string s = txt_test::Expected(name), out;
  for (size_t i = 0; i < s.size(); ++i) {
    // CR and CRLF each become one line feed, so "a\r\nb\rc" turns into "a\nb\nc". The extra step
    // skips the LF of a pair, which would otherwise count as a second break.
    if (s[i] == '\r') {
      out += '\n';
      if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
    } else if (s[i] != 0) {
      out += s[i];
    }
  }
  return out;
}

TEST(TxtDocCore, OneParagraphPerLineWithTabsKept) {
  const TxtLoadOptions options = txt_test::DefaultOptions();
  for (const char* name : {"ascii.txt", "enc_utf8.txt", "enc_utf8_mark.txt", "enc_utf16le_mark.txt",
                           "enc_utf16be_bare.txt", "enc_utf32be_mark.txt", "tabs.txt", "end_crlf.txt", "end_cr.txt",
                           "crlf_split.txt", "empty_lines.txt", "nuls.txt", "empty.txt", "prose.txt"}) {
    Exported e;
    Export(txt_test::Fixture(name), options, nullptr, &e);
    // A fatal failure inside Export leaves only that function, so the caller has to stop by itself
    // before it uses a half-filled record.
    if (HasFatalFailure()) return;
    EXPECT_EQ(Joined(e.paragraphs), Expected(name)) << name;
  }
}

TEST(TxtDocCore, RunsCarryTheTextOptions) {
  TxtLoadOptions options = txt_test::DefaultOptions("Liberation Serif", 13, 1);
  options.Bold = options.Italic = options.Underline = options.Strikeout = 1;
  // Colours are given as 0x00BBGGRR: 0x00336699 is red 0x99, green 0x66, blue 0x33, and 0x0000FFFF
  // below is red and green without blue.
  options.TextColor = 0x00336699;
  options.TextBackColor = 0x0000FFFF;
  Exported e;
  Export(txt_test::Fixture("ascii.txt"), options, nullptr, &e);
  if (HasFatalFailure()) return;
  ASSERT_FALSE(e.firstRuns.empty());
  DocCoreHandle run = e.firstRuns[0].h;
  uint32_t size = 0, underline = 0, strike = 0;
  int32_t bold = 0, italic = 0;
  EXPECT_EQ(V_DC_GetUINT32(run, "_fontSize", &size), 1);
  EXPECT_EQ(size, 13u);
  V_DC_GetBOOL(run, "_bold", &bold);
  V_DC_GetBOOL(run, "_italic", &italic);
  V_DC_GetUINT32(run, "_underline", &underline);
  V_DC_GetUINT32(run, "_strikethrough", &strike);
  EXPECT_TRUE(bold && italic);
  EXPECT_EQ(underline, 1u);
  EXPECT_EQ(strike, 1u);
  EXPECT_EQ(Text(run, "_fontFamily"), "Liberation Serif");
  DocCoreColor color = {}, highlight = {};
  ASSERT_EQ(V_DC_GetCOLOR(run, "_color", &color), 1);
  EXPECT_EQ(color.red, 0x99);
  EXPECT_EQ(color.green, 0x66);
  EXPECT_EQ(color.blue, 0x33);
  ASSERT_EQ(V_DC_GetCOLOR(run, "_highlightColor", &highlight), 1);
  EXPECT_EQ(highlight.red, 0xFF);
  EXPECT_EQ(highlight.green, 0xFF);
  EXPECT_EQ(highlight.blue, 0x00);
  double width = 0;
  EXPECT_EQ(V_DC_GetDOUBLE(e.section.h, "_width", &width), 1);
  EXPECT_DOUBLE_EQ(width, 8.5);
}

TEST(TxtDocCore, ACachedLayoutStillGivesTheWholeDocumentAndNoneIsStored) {
  const TxtLoadOptions options = txt_test::DefaultOptions();
  FilterDataSlot slot = {};
  // An ordinary layout fills the slot first, so the export below meets a cached layout of the same
  // file and options.
  txt_test::Run counted = txt_test::Layout(txt_test::Fixture("prose.txt"), txt_test::Letter(), options, 0, &slot);
  ASSERT_EQ(counted.layoutStatus, 1);
  void* cached = FilterData_FindBlock(&slot, kTxtLayoutTag);
  ASSERT_NE(cached, nullptr);
  Exported e;
  Export(txt_test::Fixture("prose.txt"), options, &slot, &e);
  if (HasFatalFailure()) return;
  EXPECT_EQ(Joined(e.paragraphs), Expected("prose.txt"));
  // The same pointer as before shows that the export neither replaced nor dropped the cached
  // block.
  EXPECT_EQ(slot.Block, cached);

  FilterDataSlot empty = {};
  Exported fresh;
  Export(txt_test::Fixture("ascii.txt"), options, &empty, &fresh);
  EXPECT_EQ(empty.Block, nullptr) << "a document-core load stores no layout";
  // The first slot still owns its block and has to be cleared; the second was just shown to hold
  // none.
  txt_test::ClearSlot(&slot);
}

}  // namespace
