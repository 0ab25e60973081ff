// The story reading as the document loading does it, over LibreOffice's DOC
// of the structure fixtures: streams, tables and sections, then the main,
// footnote and header stories in CP order, judged by LibreOffice's text
// export and its flat ODT of the same DOC.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "CpsPropStory.h"
#include "DocFixtures.h"
#include "DocTextWords.h"
#include "FIBProp.h"
#include "FIBPropTables.h"

namespace {

using doc_fixtures::TextWords;

// Words of a matched in order in b, over the longer list (difflib's ratio on a common subsequence).
double MatchRatio(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  // Longest common subsequence by dynamic programming, scored as twice the matched words over the
  // sum of both lengths. For {x, y} against {x, z, y} two words match in order, giving 2 * 2 / (2
  // + 3) = 0.8.
  const size_t n = a.size(), m = b.size();
  // Two empty lists count as equal, which also avoids 0 / 0. Callers that need real text must
  // therefore check the size of a list themselves.
  if (n + m == 0) return 1.0;
  // Only the previous and the current row are kept, picked by the parity of i. Column 0 is never
  // written and stays 0, so j - 1 is always readable. The 16-bit cells hold the count as long as
  // the shorter list has fewer than 65536 words.
  std::vector<std::vector<uint16_t>> lcs(2, std::vector<uint16_t>(m + 1, 0));
  for (size_t i = 1; i <= n; ++i)
    for (size_t j = 1; j <= m; ++j)
      lcs[i & 1][j] = a[i - 1] == b[j - 1] ? lcs[(i - 1) & 1][j - 1] + 1
                                           : std::max(lcs[(i - 1) & 1][j], lcs[i & 1][j - 1]);
  // The row of parity n & 1 was written last and covers all of a. With n == 0 it is still the
  // zeroed row 0, so one empty list against a filled one scores 0.
  return 2.0 * lcs[n & 1][m] / static_cast<double>(n + m);
}

// Splits a tab-separated file into rows of cells. A file that can't be opened gives no rows and an
// empty line gives a row without cells, so tests check the row count or the cell count before
// trusting a comparison.
std::vector<std::vector<std::string>> Rows(const std::string& path) {
  std::vector<std::vector<std::string>> rows;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> row;
    std::istringstream cells(line);
    // getline yields nothing after a final tab, so an empty last cell is dropped and the row comes
    // out one cell shorter.
    for (std::string cell; std::getline(cells, cell, '\t');) row.push_back(cell);
    rows.push_back(row);
  }
  return rows;
}

// A document read as the loading does: tables, sections, stories in CP order.
class StoryReading : public ::testing::Test {
 protected:
  // Names the subfolder with the streams and reference files. SetUp calls it once the object is
  // fully constructed, so an override in a derived fixture takes effect.
  virtual const char* Folder() const { return "rich"; }
  void SetUp() override {
    const std::string root = doc_fixtures::StructureFolder();
    // Skipping returns from SetUp and the test body is not run, but TearDown still is, with the
    // layout and reader as their initialisers left them.
    if (root.empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
    dir_ = std::make_unique<std::string>(root + "/" + Folder());
    word_ = std::make_unique<doc_fixtures::StreamFile>(*dir_ + "/word.bin");
    table_ = std::make_unique<doc_fixtures::StreamFile>(*dir_ + "/table.bin");
    data_ = std::make_unique<doc_fixtures::StreamFile>(*dir_ + "/data.bin");
    // The reader works on handles taken from the StreamFile members, which live until the fixture
    // is destroyed, after TearDown. The layout pointer likewise refers to a member of the same
    // fixture.
    reader_.wordStream = word_->handle();
    reader_.tableStream = table_->handle();
    reader_.dataStream = data_->handle();
    reader_.layout = &layout_;
    ASSERT_EQ(V_Drw_Create(V_Drw_GetDefaultEngine(), &layout_.engine), 1);
    // The tables come first because the story lengths below are taken from reader_.fib, and the
    // sections second because each paragraph reading is handed layout_.sections. A failed
    // assertion here ends SetUp and keeps the test body from running.
    ASSERT_EQ(FIBProp_ReadTables(&reader_), 1);
    ASSERT_EQ(DocRead_BuildSections(nullptr, nullptr, &reader_), 1);
    // The seven stories in CP order: main, footnotes, headers, comments, endnotes, text boxes, header text boxes.
    const int32_t* lw = reader_.fib.rgLw;
    // The position in this array is the story index k, used for layout_.stories, for the mode and
    // for the story's kind, so the order of the entries must stay in step with modes.
    const int32_t lengths[kDocStoryCount] = {lw[kFibCcpText], lw[kFibCcpFtn],  lw[kFibCcpHdd],     lw[kFibCcpAtn],
                                             lw[kFibCcpEdn],  lw[kFibCcpTxbx], lw[kFibCcpHdrTxbx]};
    const int32_t modes[kDocStoryCount] = {1, 0, 0, 0, 0, 3, 4};
    int32_t cp = 0;
    // One cursor is shared by all the calls and carries its state from story to story, so it must
    // stay outside the loop.
    DocTextCursor cursor{};
    for (int k = 0; k < kDocStoryCount; ++k) {
      DocStory& story = layout_.stories[k];
      story.charCount = lengths[k];
      story.firstCp = cp;
      story.kind = k;
      // An empty story is not read, but its length, start and kind are already set, so tests can
      // still look at it.
      if (lengths[k] > 0) { ASSERT_EQ(CpsProp_ReadParagraphs(&reader_, &story, &cursor, modes[k], layout_.sections), 1) << k; }
      // The running sum gives each story its start: lengths of 100, 0 and 30 put the first three
      // stories at 0, 100 and 100.
      cp += lengths[k];
    }
  }
  // Runs after a skipped or failed SetUp too, so it has to cope with a layout and reader that were
  // filled only in part. The engine is destroyed last, and only if it was created.
  void TearDown() override {
    FIBProp_FreeLayoutTables(&layout_);
    CpsProp_FreeGlyphCache(&reader_);
    DocReader_FreeTables(&reader_);
    if (layout_.engine) V_Drw_Destroy(layout_.engine);
  }

  // The drawn characters of [first, limit): field codes hidden, breaks as spaces or lines.
  static std::string Label(const DocListLabel& label) {
    uint16_t units[128];
    // The returned count is not taken as a bound for the buffer: the loop below also stops at 128
    // units. A count of zero or less gives an empty label.
    const int32_t n = CpsProp_FormatListLabel(&label, units, 128);
    std::string out;
    // A bullet of a symbol font's private range stands for the bullet the text export shows.
    for (int32_t i = 0; i < n && i < 128; ++i) out += label.numberFormat == 23 && units[i] >= 0xF020 && units[i] <= 0xF0FF ? "\u2022" : DocTest_Utf8(units[i]);
    return out;
  }
  // Works in two passes: the first marks field codes as hidden in the story itself, the second
  // collects what is left. The story is changed by this, which is why it is not const. Both bounds
  // are indexes into story.chars, not document-wide CPs.
  std::string Drawn(DocStory& story, int32_t first, int32_t limit, bool labels = false) {
    for (int32_t i = first; i < limit; ++i)
      if (story.chars[i].ch == 0x13) {
        // 0x13 is Word's field begin mark, and hiding starts at the character after it. Both
        // counters are made anew for each mark and dropped afterwards; the outer loop goes on by
        // single characters, so a field inside another gets a call of its own.
        int32_t at = i + 1, nested = 0;
        CpsProp_HideFieldCode(&story, limit, &at, &nested);
      }
    std::string out;
    for (int32_t i = first; i < limit; ++i) {
      const DocCharRecord& c = story.chars[i];
      const DocRunRecord& run = story.runs[c.run];
      // A character can be left out by its own kind or by its run's hidden flag; either is enough.
      // This comes before the label check, so a label attached to a skipped character is not
      // written.
      if (c.kind == kDocCharHidden || c.kind == kDocCharField || run.hidden) continue;
      if (labels && DocChar_Extra(c).listLabel) out += Label(*DocChar_Extra(c).listLabel) + " ";
      // A drop cap's own paragraph is drawn into the start of the next.
      if (c.ch == 0x0D && story.paras[c.paragraph].dropCapKind != 0) continue;
      // Control characters never reach the output as they are. A tab becomes a space and the
      // others, such as paragraph ends and cell marks, a line break, so the words on either side
      // stay apart.
      if (c.ch < 0x20)
        out += c.kind == kDocCharTab ? " " : "\n";
      else
        out += DocTest_Utf8(c.ch);
    }
    return out;
  }

  std::unique_ptr<std::string> dir_;
  std::unique_ptr<doc_fixtures::StreamFile> word_, table_, data_;
  // The empty braces matter: they make the engine pointer null, which TearDown tests when SetUp
  // stopped before creating one.
  DocLayout layout_{};
  DocReader reader_{};
};

TEST_F(StoryReading, MainStoryIsLibreOfficesTextExport) {
  DocStory& main = layout_.stories[kDocStoryMain];
  ASSERT_EQ(main.charCount, reader_.fib.rgLw[kFibCcpText]);
  std::ifstream office(*dir_ + "/lo.txt");
  const std::string officeText((std::istreambuf_iterator<char>(office)), {});
  const std::vector<std::string> ours = TextWords(Drawn(main, 0, main.charCount)), theirs = TextWords(officeText);
  // Guards the ratio below, since MatchRatio gives 1.0 for two empty lists.
  ASSERT_GT(ours.size(), 1000u);
  // With 1000 words on each side, five unmatched words per side still pass: 2 * 995 / 2000 =
  // 0.995.
  EXPECT_GE(MatchRatio(ours, theirs), 0.995);
  // Every character has its paragraph and run; the records end where the next begins.
  for (int32_t i = 0; i < main.charCount; ++i) {
    ASSERT_GE(main.chars[i].paragraph, 0);
    ASSERT_LT(main.chars[i].run, main.runCount);
  }
  // Limits are exclusive and strictly rising, so no paragraph is empty and paragraph p covers the
  // characters from the limit of p - 1 up to its own. Other tests find a paragraph's first
  // character by this rule. The last limit then shows that the paragraphs cover the whole story.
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
    // The note pointer is null on characters that are not references.
    const DocNoteRecord* note = DocChar_Extra(main.chars[i]).note;
    if (!note) continue;
    ++found;
    ASSERT_LE(note->last, notes.charCount);
    // The note's bounds are indexes within the footnote story, and last is inclusive while Drawn
    // wants an exclusive limit, hence the + 1.
    const std::vector<std::string> words = TextWords(Drawn(notes, note->first, note->last + 1));
    // The expected text is built from the running count, so a reference that points at another
    // note's text fails, not just one that points at nothing.
    const std::vector<std::string> expected = TextWords("Footnote number " + std::to_string(found) + " body.");
    EXPECT_EQ(words, expected) << found;
  }
  // Without the exact count, a reading that lost all the references would pass the loop unnoticed.
  EXPECT_EQ(found, 9);
}

// The 3 x 3 table: each row starts once and ends with its row mark; its cells are cell paragraphs.
TEST_F(StoryReading, TableRowsAreMarkedAtTheirFirstAndLastCharacters) {
  DocStory& main = layout_.stories[kDocStoryMain];
  int starts = 0, ends = 0;
  std::vector<std::string> cells;
  for (int32_t i = 0; i < main.charCount; ++i) {
    const DocCharRecord& c = main.chars[i];
    // The flags are added up as numbers, so the totals below hold only if a flagged character
    // carries exactly 1.
    starts += c.rowStart;
    ends += c.rowEnd;
    if (c.rowStart) { EXPECT_GE(c.tableDepth, 1); }
    if (c.rowEnd) { EXPECT_EQ(c.kind, kDocCharCellMark); }
  }
  EXPECT_EQ(starts, 3);
  EXPECT_EQ(ends, 3);
  EXPECT_GT(layout_.defaultTab, 0);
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
  // Style name to its row of the reference file. The cells used are 1 for the name, 2 for the
  // parent, 3 for bold, 4 for the size and 5 for the left indent. LibreOffice's "Standard" is
  // stored as "Normal", the name used for lookups.
  std::map<std::string, std::vector<std::string>> office;
  for (const auto& row : Rows(*dir_ + "/styles_lo.tsv"))
    if (row.size() >= 6) office[row[1] == "Standard" ? "Normal" : row[1]] = row;
  // Looks a value up through the parent styles: "-" means not set here, so the search moves to the
  // parent. If a style has "-" for the size and its parent has 24, the result is 24. The cap of 16
  // steps ends a chain that loops, and "-" comes back when no style sets the value.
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
    // Each unit of the name is narrowed to a char, which is enough for the three plain ASCII names
    // compared next.
    for (int i = 0; i < reader_.styles[para.style].nameLength && reader_.styles[para.style].name[i]; ++i)
      name += static_cast<char>(reader_.styles[para.style].name[i]);
    if (name != "Base Body" && name != "Mid Body" && name != "Deep Body") continue;
    const int32_t first = p == 0 ? 0 : main.paras[p - 1].limit;
    // The run of the paragraph's first character stands for the whole paragraph.
    const DocRunRecord& run = main.runs[main.chars[first].run];
    if (main.chars[first].listParagraph) {
      // The three bulleted points: the list style's bullet, its indent.
      ASSERT_NE(DocChar_Extra(main.chars[first]).listLabel, nullptr);
      const DocListLabel& label = *DocChar_Extra(main.chars[first]).listLabel;
      EXPECT_EQ(label.numberFormat, 23);
      ASSERT_EQ(label.textLength, 1);
      ++bullets;
      continue;
    }
    // The two units of slack allow for rounding between the two sets of measures; size and bold
    // must match exactly.
    EXPECT_NEAR(para.leftIndent, std::stoi(inherited(name, 5)), 2) << name;
    EXPECT_EQ(run.size, std::stoi(inherited(name, 4))) << name;
    EXPECT_EQ(run.bold & 1, inherited(name, 3) == "1" ? 1 : 0) << name;
    EXPECT_EQ(para.justification, 0);
    ++compared;
  }
  // Keeps the test from passing when style names stop matching and nearly all paragraphs are
  // skipped.
  EXPECT_GT(compared, 300);
  EXPECT_EQ(bullets, 3);
}


// The story fixture: lists, a grid section, tabs, borders, shading, spacing rules and runs.
class StoryAttributes : public StoryReading {
 protected:
  const char* Folder() const override { return "stories"; }

  // Rejoins the words with single spaces. Reference texts and drawn texts both go through this
  // before they are compared or used as map keys, so differences in spacing and line breaks don't
  // matter.
  static std::string Norm(const std::string& text) {
    std::string out;
    for (const std::string& w : TextWords(text)) out += (out.empty() ? "" : " ") + w;
    return out;
  }
  // Each main-story paragraph's drawn text (labels left out) and its index.
  std::vector<std::pair<std::string, int32_t>> Paragraphs() {
    DocStory& main = layout_.stories[kDocStoryMain];
    std::vector<std::pair<std::string, int32_t>> out;
    // Paragraphs that draw nothing stay in the list with an empty text, so the index always
    // matches main.paras; users of the list skip them where needed.
    for (int32_t p = 0; p < main.paraCount; ++p) {
      const int32_t first = p == 0 ? 0 : main.paras[p - 1].limit;
      out.emplace_back(Norm(Drawn(main, first, main.paras[p].limit)), p);
    }
    return out;
  }
  std::string FontName(int32_t index) const {
    std::string name;
    // An index outside the font table gives an empty name, so a comparison with a real font name
    // fails instead of reading past the table.
    if (index < 0 || index >= reader_.fontCount) return name;
    const DocFont& f = reader_.fonts[index];
    for (int32_t i = 0; f.name && i < f.nameLength && f.name[i]; ++i) name += DocTest_Utf8(f.name[i]);
    return name;
  }
};

TEST_F(StoryAttributes, DrawnTextWithLabelsIsLibreOfficesTextExport) {
  DocStory& main = layout_.stories[kDocStoryMain];
  std::ifstream office(*dir_ + "/lo.txt");
  std::string officeText((std::istreambuf_iterator<char>(office)), {});
  const std::string ours = Drawn(main, 0, main.charCount, true);
  // LibreOffice's export keeps hidden and deleted text; the reader hides both.
  EXPECT_EQ(ours.find("hidden words"), std::string::npos);
  EXPECT_EQ(ours.find("deleted"), std::string::npos);
  for (const char* kept : {"hidden words ", "deleted words"}) {
    const size_t at = officeText.find(kept);
    ASSERT_NE(at, std::string::npos) << kept;
    // The trailing space in "hidden words " goes with the words, so their neighbours stay one
    // space apart. Only the first occurrence is removed.
    officeText.erase(at, std::strlen(kept));
  }
  EXPECT_GE(MatchRatio(TextWords(ours), TextWords(officeText)), 0.995);
}

TEST_F(StoryAttributes, ParagraphAndRunRecordsAgainstTheFlatOdt) {
  std::map<std::string, std::map<std::string, std::string>> office;
  for (const auto& row : Rows(*dir_ + "/attrs.tsv")) {
    std::map<std::string, std::string> values;
    // Splits at the first "=", so "align=center" becomes align and center, and a later "=" stays
    // in the value.
    for (size_t i = 1; i < row.size(); ++i) values[row[i].substr(0, row[i].find('='))] = row[i].substr(row[i].find('=') + 1);
    // Keyed by the paragraph's normalised text: if two rows share a text, the later one replaces
    // the earlier.
    office[Norm(row[0])] = values;
  }
  ASSERT_GT(office.size(), 20u);
  DocStory& main = layout_.stories[kDocStoryMain];
  int compared = 0;
  for (const auto& [text, p] : Paragraphs()) {
    const auto found = office.find(text);
    if (text.empty() || found == office.end()) continue;
    // Not const because operator[] is used for the lookups. A key that is absent reads as an empty
    // string, which std::stoi and std::stod reject with an exception.
    auto& v = found->second;
    const DocParaRecord& para = main.paras[p];
    const int32_t first = p == 0 ? 0 : main.paras[p - 1].limit;
    const DocRunRecord& run = main.runs[main.chars[first].run];
    ++compared;
    SCOPED_TRACE(text);
    const std::map<std::string, int> aligns = {{"start", 0}, {"left", 0}, {"center", 1}, {"end", 2}, {"right", 2},
                                               {"justify", 3}};
    // Right-to-left paragraphs are left out, as start and end change sides with the direction.
    // Alignments not in the table are not compared either.
    if (!para.rightToLeft && aligns.count(v["align"])) { EXPECT_EQ(para.justification, aligns.at(v["align"])); }
    // Kind 2 is a hanging indent and kind 1 a first-line indent; the record keeps the amount
    // without a sign, so hanging is negated here to match the signed reference value.
    const int32_t indent = para.firstLineKind == 2 ? -para.firstLineIndent : para.firstLineKind == 1 ? para.firstLineIndent : 0;
    // For a hanging indent the record's left indent is where the first line starts, while the
    // reference gives the edge of the other lines. With a left indent of 360 and a hang of 360,
    // indent is -360 and 360 - (-360) = 720 is compared with the reference.
    EXPECT_NEAR(para.leftIndent - (para.firstLineKind == 2 ? indent : 0), std::stoi(v["left"]), 2);
    EXPECT_NEAR(indent, std::stoi(v["indent"]), 2);
    EXPECT_NEAR(para.rightIndent, std::stoi(v["right"]), 2);
    EXPECT_NEAR(para.spaceBefore, std::stoi(v["before"]), 2);
    EXPECT_NEAR(para.spaceAfter, std::stoi(v["after"]), 2);
    if (v["height"] == "150%") {
      EXPECT_EQ(para.lineRule, 1);
      // Proportional spacing counts 240 for a single line, so 150% is 1.5 * 240 = 360.
      EXPECT_EQ(para.lineValue, 360);
    } else if (v["height"].find("in") != std::string::npos) {
      EXPECT_EQ(para.lineRule, 3);
      // stod stops at the unit, so "0.25in" reads as 0.25, and times 1440 twips to the inch gives
      // 360.
      EXPECT_NEAR(para.lineValue, std::stod(v["height"]) * 1440, 2);
    } else if (v["least"] != "-") {
      // Reached only when the height is neither 150% nor in inches. Just the rule is checked here,
      // not the minimum height.
      EXPECT_EQ(para.lineRule, 2);
    } else {
      EXPECT_EQ(para.lineRule, 0);
    }
    EXPECT_EQ(para.keepWithNext, v["keep"] == "always" ? 1 : 0);
    EXPECT_EQ(para.rightToLeft, v["rtl"] == "1" ? 1 : 0);
    EXPECT_EQ(para.borders[0].style != 255 && para.borders[0].width > 0, v["border"] == "1");
    if (v["background"] != "-" && v["background"] != "transparent") {
      ASSERT_TRUE(para.shading.present);
      const uint32_t rgb = static_cast<uint32_t>(std::stoul(v["background"].substr(1), nullptr, 16));
      // The reference is #RRGGBB while the record keeps red in the lowest byte, so the outer bytes
      // are swapped: #FFCC00 becomes 0x00CCFF. The mask drops the record's top byte.
      EXPECT_EQ(para.shading.back & 0xFFFFFF, (rgb & 0xFF) << 16 | (rgb & 0xFF00) | rgb >> 16);
    }
    const int level = std::stoi(v["level"]);
    // The record counts levels from 0 and the reference from 1, with 0 for a paragraph outside any
    // list. The label is looked at only for list paragraphs.
    EXPECT_EQ(main.chars[first].listParagraph ? CpsProp_LabelRecord(DocChar_Extra(main.chars[first]).listLabel)->level + 1 : 0, level);
    if (v["font"] != "-") { EXPECT_EQ(FontName(run.fontIndex), v["font"]); }
    // Run sizes are in half points, so 10.5 points is 21.
    if (v["size"] != "-") { EXPECT_EQ(run.size, static_cast<int>(std::stod(v["size"]) * 2)); }
    EXPECT_EQ(run.bold & 1, v["weight"] == "bold" ? 1 : 0);
    EXPECT_EQ(run.italic & 1, v["italic"] == "italic" ? 1 : 0);
    EXPECT_EQ(run.underline != 0, v["underline"] != "-" && v["underline"] != "none");
    if (v["color"] != "-") {
      const uint32_t rgb = static_cast<uint32_t>(std::stoul(v["color"].substr(1), nullptr, 16));
      EXPECT_EQ(run.colour & 0xFFFFFF, (rgb & 0xFF) << 16 | (rgb & 0xFF00) | rgb >> 16);
    }
  }
  EXPECT_GT(compared, 25);
}

// Tab stops of every kind, a drop cap and a right-to-left paragraph.
TEST_F(StoryAttributes, TabStopsDropCapAndRightToLeft) {
  DocStory& main = layout_.stories[kDocStoryMain];
  // Set when the paragraph in question turns up, so a missing one fails at the end instead of
  // leaving its checks unrun.
  bool tabs = false, drop = false, rtl = false;
  for (const auto& [text, p] : Paragraphs()) {
    const DocParaRecord& para = main.paras[p];
    if (text == "left centre right 12.50") {
      tabs = true;
      ASSERT_EQ(para.tabCount, 4);
      const int16_t positions[4] = {1701, 3969, 6237, 7937};
      for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(para.tabs[i].position, positions[i], 2) << i;
        EXPECT_EQ(para.tabs[i].alignment, i) << i;  // left, centre, right, decimal
      }
      EXPECT_NE(para.tabs[2].leader, 0);
    }
    if (para.dropCapKind != 0) {
      drop = true;
      // The dropped letter is a paragraph of its own, so its text is that letter alone.
      EXPECT_EQ(text, "D");
      EXPECT_EQ(para.dropCapLines, 3);
    }
    if (text.find("right to left paragraph") != std::string::npos) rtl = para.rightToLeft == 1;
  }
  EXPECT_TRUE(tabs);
  EXPECT_TRUE(drop);
  EXPECT_TRUE(rtl);
}

// The label of each numbered paragraph starts that paragraph's first line in LibreOffice's PDF of the DOC.
TEST_F(StoryAttributes, ListLabelsAreThoseOfLibreOfficesPdf) {
  std::vector<std::string> lines;
  {
    std::ifstream pdf(*dir_ + "/pdf.txt");
    for (std::string line; std::getline(pdf, line);) lines.push_back(Norm(line));
  }
  ASSERT_GT(lines.size(), 20u);
  DocStory& main = layout_.stories[kDocStoryMain];
  int labels = 0;
  for (const auto& [text, p] : Paragraphs()) {
    const int32_t first = p == 0 ? 0 : main.paras[p - 1].limit;
    const DocListLabel* label = DocChar_Extra(main.chars[first]).listLabel;
    if (!label || text.empty()) continue;
    const std::vector<std::string> words = TextWords(text);
    std::string start;
    // At most three words are used, because a longer paragraph may wrap in the PDF and its full
    // text would then not be found on one line.
    for (size_t i = 0; i < words.size() && i < 3; ++i) start += (i ? " " : "") + words[i];
    std::string mark = Norm(Label(*label));
    if (label->numberFormat == 23) continue;  // the PDF keeps the symbol font's own code, the label its mapping
    bool found = false;
    for (const std::string& line : lines) {
      const size_t at = line.find(start);
      if (at == std::string::npos) continue;
      found = true;
      // Whatever stands before the paragraph's opening words on the line is the label as
      // LibreOffice drew it. Only the first line containing those words is judged, so the same
      // words further down can't interfere.
      EXPECT_EQ(Norm(line.substr(0, at)).empty() ? std::string() : Norm(line.substr(0, at)), mark) << text;
      break;
    }
    EXPECT_TRUE(found) << text;
    ++labels;
  }
  EXPECT_EQ(labels, 13);  // and two bullets
}

// Two outer rows, the first holding a table of two rows: two row starts and two nested row starts.
TEST_F(StoryAttributes, NestedTableRows) {
  DocStory& main = layout_.stories[kDocStoryMain];
  int rows = 0, nested = 0, deep = 0;
  for (int32_t i = 0; i < main.charCount; ++i) {
    // Inner rows are counted by a flag of their own, so a nested row must not raise the outer
    // count.
    rows += main.chars[i].rowStart;
    nested += main.chars[i].nestedRowStart;
    deep += main.chars[i].tableDepth == 2 && main.chars[i].kind == kDocCharInnerCellEnd;
  }
  EXPECT_EQ(rows, 2);
  EXPECT_EQ(nested, 2);
  EXPECT_GT(deep, 0);
  EXPECT_NE(Drawn(main, 0, main.charCount).find("inner 1 1"), std::string::npos);
}

TEST_F(StoryAttributes, TextBoxAndHeaderStories) {
  DocStory& boxes = layout_.stories[kDocStoryTextBoxes];
  ASSERT_GT(boxes.charCount, 0);
  EXPECT_NE(Drawn(boxes, 0, boxes.charCount).find("Frame text words"), std::string::npos);
  for (int32_t i = 0; i < boxes.charCount; ++i) EXPECT_EQ(boxes.chars[i].textBoxChar, 1);
  // The start must equal the summed lengths of the five stories that precede the text boxes.
  EXPECT_EQ(boxes.firstCp, reader_.fib.rgLw[kFibCcpText] + reader_.fib.rgLw[kFibCcpFtn] +
                               reader_.fib.rgLw[kFibCcpHdd] + reader_.fib.rgLw[kFibCcpAtn] +
                               reader_.fib.rgLw[kFibCcpEdn]);
  DocStory& headers = layout_.stories[kDocStoryHeaderSeparators];
  const std::string text = Drawn(headers, 0, headers.charCount);
  EXPECT_NE(text.find("Story header words"), std::string::npos);
  EXPECT_NE(text.find("Story footer words"), std::string::npos);
  EXPECT_EQ(layout_.headersPresent, 1);
}

TEST_F(StoryAttributes, SectionsAreLibreOfficesPageStyles) {
  const auto pages = Rows(*dir_ + "/pages.tsv");
  // A fatal check, because the loop uses the section number as an index into the reference rows.
  ASSERT_EQ(layout_.sectionCount, static_cast<int32_t>(pages.size()));
  for (int32_t i = 0; i < layout_.sectionCount; ++i) {
    const DocSection& s = layout_.sections[i];
    const auto& row = pages[i];
    SCOPED_TRACE(i);
    EXPECT_NEAR(s.pageWidth, std::stoi(row[0]), 2);
    EXPECT_NEAR(s.pageHeight, std::stoi(row[1]), 2);
    EXPECT_NEAR(s.leftMargin, std::stoi(row[4]), 2);
    EXPECT_NEAR(s.rightMargin, std::stoi(row[5]), 2);
    EXPECT_EQ(s.columnCount, std::stoi(row[6]));
    // The gap between columns is compared only where there is more than one column.
    if (s.columnCount > 1) { EXPECT_NEAR(s.columnSpacings[0], std::stoi(row[7]), 2); }
    EXPECT_EQ(s.orientation == 2, s.pageWidth > s.pageHeight);
    for (const DocBorder& side : s.pageBorderSides) EXPECT_EQ(side.present, row[10] == "1" ? 1 : 0);
    // Accepts any width from about 0 to 1, so this is a check on the range, not on an exact value.
    if (row[10] == "1") { EXPECT_NEAR(s.pageBorderSides[0].width, 0.5, 0.51); }
  }
  // The second section has LibreOffice's character grid: its CJK characters take the em box of their run.
  ASSERT_EQ(layout_.sectionCount, 2);
  const DocSection& grid = layout_.sections[1];
  EXPECT_NE(grid.gridType, 0);
  DocStory& main = layout_.stories[kDocStoryMain];
  int cjk = 0;
  // The main story starts at CP 0, so section CPs serve directly as indexes into main.chars. The
  // second bound covers a section limit beyond the end of the story.
  for (int32_t i = grid.firstCp; i < grid.limitCp && i < main.charCount; ++i) {
    const DocCharRecord& c = main.chars[i];
    if (!Doc_IsEastAsianChar(c.ch)) continue;
    ++cjk;
    EXPECT_GT(c.width, 0);
    EXPECT_DOUBLE_EQ(c.fineWidth, 2.56 * c.width);
    // Neighbouring East Asian characters of one run must be equally wide. The test for i > 0 comes
    // first so that i - 1 is never negative.
    if (i > 0 && Doc_IsEastAsianChar(main.chars[i - 1].ch) && main.chars[i - 1].run == c.run) {
      EXPECT_DOUBLE_EQ(c.width, main.chars[i - 1].width);
    }
  }
  EXPECT_GT(cjk, 20);
}

}  // namespace
