// The story reading as the document loading does it, over LibreOffice's DOC
// of the structure fixtures: streams, tables and sections, then the main,
// footnote and header stories in CP order, judged by LibreOffice's text
// export and its flat ODT of the same DOC.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "CpsPropStory.h"
#include "DocFixtures.h"
#include "DocPendingDoubles.h"
#include "FIBProp.h"
#include "FIBPropTables.h"

namespace {

std::string Utf8(uint32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string w; in >> w;) {
    if (w.rfind("\xEF\xBB\xBF", 0) == 0) w = w.substr(3);
    if (!w.empty()) words.push_back(w);
  }
  return words;
}

// Words of a matched in order in b, over the longer list (difflib's ratio on a common subsequence).
double MatchRatio(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  const size_t n = a.size(), m = b.size();
  if (n + m == 0) return 1.0;
  std::vector<std::vector<uint16_t>> lcs(2, std::vector<uint16_t>(m + 1, 0));
  for (size_t i = 1; i <= n; ++i)
    for (size_t j = 1; j <= m; ++j)
      lcs[i & 1][j] = a[i - 1] == b[j - 1] ? lcs[(i - 1) & 1][j - 1] + 1
                                           : std::max(lcs[(i - 1) & 1][j], lcs[i & 1][j - 1]);
  return 2.0 * lcs[n & 1][m] / static_cast<double>(n + m);
}

std::vector<std::vector<std::string>> Rows(const std::string& path) {
  std::vector<std::vector<std::string>> rows;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> row;
    std::istringstream cells(line);
    for (std::string cell; std::getline(cells, cell, '\t');) row.push_back(cell);
    rows.push_back(row);
  }
  return rows;
}

// A document read as the loading does: tables, sections, stories in CP order.
class StoryReading : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::string root = doc_fixtures::StructureFolder();
    if (!root.empty()) dir_ = new std::string(root + "/rich");
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  void SetUp() override {
    if (!dir_) GTEST_SKIP() << "LibreOffice fixtures unavailable";
    word_ = std::make_unique<doc_fixtures::StreamFile>(*dir_ + "/word.bin");
    table_ = std::make_unique<doc_fixtures::StreamFile>(*dir_ + "/table.bin");
    reader_.wordStream = word_->handle();
    reader_.tableStream = table_->handle();
    reader_.layout = &layout_;
    ASSERT_EQ(V_Drw_Create(V_Drw_GetDefaultEngine(), &layout_.engine), 1);
    ASSERT_EQ(FIBProp_ReadTables(&reader_), 1);
    ASSERT_EQ(DocRead_BuildSections(nullptr, nullptr, &reader_), 1);
    const int32_t* lw = reader_.fib.rgLw;
    const int32_t lengths[3] = {lw[kFibCcpText], lw[kFibCcpFtn], lw[kFibCcpHdd]};
    const int32_t modes[3] = {1, 0, 0};
    int32_t cp = 0;
    DocTextCursor cursor{};
    for (int k = 0; k < 3; ++k) {
      DocStory& story = layout_.stories[k];
      story.charCount = lengths[k];
      story.firstCp = cp;
      story.kind = k;
      if (lengths[k] > 0) ASSERT_EQ(CpsProp_ReadParagraphs(&reader_, &story, &cursor, modes[k], layout_.sections), 1) << k;
      cp += lengths[k];
    }
  }
  void TearDown() override {
    FIBProp_FreeLayoutTables(&layout_);
    CpsProp_FreeGlyphCache(&reader_);
    DocReader_FreeTables(&reader_);
    if (layout_.engine) V_Drw_Destroy(layout_.engine);
  }

  // The drawn characters of [first, limit): field codes hidden, breaks as spaces or lines.
  std::string Drawn(DocStory& story, int32_t first, int32_t limit) {
    for (int32_t i = first; i < limit; ++i)
      if (story.chars[i].ch == 0x13) {
        int32_t at = i + 1, nested = 0;
        CpsProp_HideFieldCode(&story, limit, &at, &nested);
      }
    std::string out;
    for (int32_t i = first; i < limit; ++i) {
      const DocCharRecord& c = story.chars[i];
      const DocRunRecord& run = story.runs[c.run];
      if (c.kind == kDocCharHidden || c.kind == kDocCharField || run.hidden) continue;
      if (c.ch < 0x20)
        out += c.kind == kDocCharTab ? " " : "\n";
      else
        out += Utf8(c.ch);
    }
    return out;
  }

  static std::string* dir_;
  std::unique_ptr<doc_fixtures::StreamFile> word_, table_;
  DocLayout layout_{};
  DocReader reader_{};
};
std::string* StoryReading::dir_ = nullptr;

TEST_F(StoryReading, MainStoryIsLibreOfficesTextExport) {
  DocStory& main = layout_.stories[kDocStoryMain];
  ASSERT_EQ(main.charCount, reader_.fib.rgLw[kFibCcpText]);
  std::ifstream office(*dir_ + "/lo.txt");
  const std::string officeText((std::istreambuf_iterator<char>(office)), {});
  const std::vector<std::string> ours = Words(Drawn(main, 0, main.charCount)), theirs = Words(officeText);
  ASSERT_GT(ours.size(), 1000u);
  EXPECT_GE(MatchRatio(ours, theirs), 0.995);
  // Every character has its paragraph and run; the records end where the next begins.
  for (int32_t i = 0; i < main.charCount; ++i) {
    ASSERT_GE(main.chars[i].paragraph, 0);
    ASSERT_LT(main.chars[i].run, main.runCount);
  }
  for (int32_t p = 1; p < main.paraCount; ++p) EXPECT_GT(main.paras[p].limit, main.paras[p - 1].limit);
  EXPECT_EQ(main.paras[main.paraCount - 1].limit, main.charCount);
  // The chunk list ends with the story's character count.
  ASSERT_GT(layout_.chunkCount, 0);
  EXPECT_EQ(layout_.chunks[layout_.chunkCount - 1], main.charCount);
}

TEST_F(StoryReading, NoteReferencesPointAtTheirTextsInTheFootnoteStory) {
  DocStory& main = layout_.stories[kDocStoryMain];
  DocStory& notes = layout_.stories[kDocStoryFootnotes];
  ASSERT_GT(notes.charCount, 0);
  int found = 0;
  for (int32_t i = 0; i < main.charCount; ++i) {
    const DocNoteRecord* note = main.chars[i].note;
    if (!note) continue;
    ++found;
    ASSERT_LE(note->last, notes.charCount);
    const std::vector<std::string> words = Words(Drawn(notes, note->first, note->last + 1));
    const std::vector<std::string> expected = Words("Footnote number " + std::to_string(found) + " body.");
    EXPECT_EQ(words, expected) << found;
  }
  EXPECT_EQ(found, 9);
}

TEST_F(StoryReading, HeaderStoryHoldsTheRunningHeaderAndFooter) {
  DocStory& headers = layout_.stories[kDocStoryHeaderSeparators];
  ASSERT_GT(headers.charCount, 0);
  const std::string text = Drawn(headers, 0, headers.charCount);
  EXPECT_NE(text.find("Running header text"), std::string::npos) << text;
  EXPECT_NE(text.find("Running footer text"), std::string::npos) << text;
}

// Paragraph and run records against the styles LibreOffice's flat ODT of the DOC gives each paragraph.
TEST_F(StoryReading, ParagraphAndRunRecordsFollowTheirStyles) {
  std::map<std::string, std::vector<std::string>> office;
  for (const auto& row : Rows(*dir_ + "/styles_lo.tsv"))
    if (row.size() >= 6) office[row[1] == "Standard" ? "Normal" : row[1]] = row;
  const auto inherited = [&](std::string name, size_t field) {
    for (int depth = 0; depth < 16 && office.count(name); ++depth) {
      if (office[name][field] != "-") return office[name][field];
      name = office[name][2] == "Standard" ? "Normal" : office[name][2];
    }
    return std::string("-");
  };
  DocStory& main = layout_.stories[kDocStoryMain];
  int compared = 0, bullets = 0;
  for (int32_t p = 0; p < main.paraCount; ++p) {
    const DocParaRecord& para = main.paras[p];
    if (para.style < 0 || para.style >= reader_.styleCount || !reader_.styles[para.style].name) continue;
    std::string name;
    for (int i = 0; i < reader_.styles[para.style].nameLength && reader_.styles[para.style].name[i]; ++i)
      name += static_cast<char>(reader_.styles[para.style].name[i]);
    if (name != "Base Body" && name != "Mid Body" && name != "Deep Body") continue;
    const int32_t first = p == 0 ? 0 : main.paras[p - 1].limit;
    const DocRunRecord& run = main.runs[main.chars[first].run];
    if (main.chars[first].listParagraph) {
      // The three bulleted points: the list style's bullet, its indent.
      ASSERT_NE(main.chars[first].listLabel, nullptr);
      const DocListLabel& label = *main.chars[first].listLabel;
      EXPECT_EQ(label.nfc, 23);
      ASSERT_EQ(label.textLength, 1);
      ++bullets;
      continue;
    }
    EXPECT_NEAR(para.leftIndent, std::stoi(inherited(name, 5)), 2) << name;
    EXPECT_EQ(run.size, std::stoi(inherited(name, 4))) << name;
    EXPECT_EQ(run.bold & 1, inherited(name, 3) == "1" ? 1 : 0) << name;
    EXPECT_EQ(para.justification, 0);
    ++compared;
  }
  EXPECT_GT(compared, 300);
  EXPECT_EQ(bullets, 3);
}

}  // namespace
