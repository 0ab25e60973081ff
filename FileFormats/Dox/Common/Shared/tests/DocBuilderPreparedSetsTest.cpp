// Cell and paragraph records that come again are copied from a prepared set:
// every cell and paragraph must still read back exactly its own record,
// through repeats, more records than are kept, lists and nested tables.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "DocBuilder.h"
#include "DocBuilderFixture.h"
#include "DocCoreReads.h"
#include "vkdoccore.h"
#include "vkkrn_memory.h"

namespace doc_builder_prepared_sets_test {



// A key that can't be read gives NAN, which fails both EXPECT_NEAR and EXPECT_DOUBLE_EQ, so a
// missing value can't pass for a 0.
double SetsDouble(DocCoreHandle h, const char* key) {
  double value = NAN;
  return V_DC_GetDOUBLE(h, key, &value) == 1 ? value : NAN;
}

// 999 stands for a failed read; no check in these tests expects that value, so a missing key shows
// up as a mismatch.
uint32_t SetsUint(DocCoreHandle h, const char* key) {
  uint32_t value = 999;
  return V_DC_GetUINT32(h, key, &value) == 1 ? value : 999;
}

std::string SetsText(DocCoreHandle h, const char* key) {
  char buffer[256] = {};
  int32_t length = 0;
  if (V_DC_GetSTRING(h, key, buffer, sizeof buffer, &length) != 1) return "<none>";
  return buffer;
}

// The texts of a container's paragraphs, and its tables.
std::string SetsParagraphText(DocCoreHandle paragraph) {
  std::string text;
  // A paragraph's text may be split over several runs; they are joined in document order.
  for (const doc_core_reads::Handle& run : doc_core_reads::Children(paragraph, "content")) text += SetsText(run.h, "text");
  return text;
}

// Distinct cell records by number: margins, borders on some sides, a
// background on some; 100 + k is k with another background alone.
DocBuilderCellProps CellRecord(int k, uint32_t row, uint32_t column) {
  // The base colour's low byte is 0 for every k, so the twin's red byte is 0x20: record 100 has
  // colour 0x1120 where record 0 has 0x1100 and no background set. A twin served from its base's
  // prepared set would therefore read back wrong.
  if (k >= 100) {
    DocBuilderCellProps twin = CellRecord(k - 100, row, column);
    twin.backgroundSet = 1;
    twin.backgroundColor = twin.backgroundColor + 0x20;
    return twin;
  }
  DocBuilderCellProps cell;
  // Sides that get no border below keep present at 0.
  std::memset(&cell, 0, sizeof cell);
  cell.row = row;
  cell.column = column;
  cell.marginTop = 0.01 * (k / 4);  // records that differ in their borders alone too
  cell.marginBottom = 0.02;
  cell.marginLeft = k % 3 == 0 ? 0.08 : 0.1;
  cell.marginRight = 0.03 * (k % 4);
  for (int side = 0; side < 4; ++side) {
    // Each bit of k switches on one side, in the record's order top, bottom, left, right. For k =
    // 5 these are sides 0 and 2, top and left, with styles 3 and 2, colours 0x50 and 0x52 and
    // sizes 0.25 and 0.75. The low colour byte is what gets compared, and up to k = 15 (0xF3 at
    // most) it holds the whole value.
    if ((k >> side) & 1) cell.borders[side] = {1, static_cast<uint32_t>(1 + (k + side) % 3), 0x10 * k + side, 0.25 * (side + 1)};
  }
  cell.backgroundSet = k % 5 == 1;
  cell.backgroundColor = 0x001100 * (k + 1);
  return cell;
}

// Distinct paragraph records by number: alignments, spacing (clamped ones
// too), hanging and first-line indents, list items of two lists; 100 + k
// is k with another alignment alone.
DocBuilderParagraph ParagraphRecord(int k) {
  if (k >= 100) {
    DocBuilderParagraph twin = ParagraphRecord(k - 100);
    // The result differs from the base's alignment whatever that was: 1 becomes 2, anything else
    // becomes 1.
    twin.alignment = twin.alignment == 1 ? 2 : 1;
    return twin;
  }
  DocBuilderParagraph p;
  std::memset(&p, 0, sizeof p);
  p.alignment = static_cast<uint32_t>(k % 12);
  p.spaceAfter = 2.0 * (k / 4);  // records that differ in alignment or indents alone too
  p.spaceBefore = k % 2 ? 3 : 0;
  // 0.5 and 250 lie outside the range the test expects back, 1 to 100; the other records get 1,
  // 1.25 or 1.5.
  p.lineSpacing = k % 7 == 3 ? 0.5 : k % 7 == 5 ? 250 : 1 + 0.25 * (k % 3);
  p.indents.left = 0.5 * (k % 4);
  p.indents.right = 0.125 * (k % 3);
  p.indents.firstLine = 0.2 * (k % 5);
  // Set in every record but expected to count only where kind is 2, so a hanging indent applied to
  // the wrong kind is noticed.
  p.indents.hanging = 0.3;
  p.indents.kind = k % 3 == 1 ? 2 : 0;
  // Of the records used here 2, 6, 10 and 14 are list items. The others carry a level, an id and a
  // type too, yet must read back without a list.
  p.listFlag = k % 4 == 2;
  p.listLevel = k % 3;
  p.listId = 7 + k % 2;
  p.listType = 1;
  return p;
}

// The margins run top, bottom, left, right, unlike the three border arrays; CheckCell's key tables
// rely on both orders.
struct CellExpect {
  double margins[4];
  double sizes[4];  // top, left, bottom, right
  int colours[4];   // red byte of each present side, -1 absent
  uint32_t styles[4];
  int background;  // -1 none
};

// Works out what the export must give back from the record itself, so the tests keep no second
// table of expected values.
CellExpect ExpectCell(const DocBuilderCellProps& cell) {
  CellExpect want = {};
  want.margins[0] = cell.marginTop;
  want.margins[1] = cell.marginBottom;
  want.margins[2] = cell.marginLeft;
  want.margins[3] = cell.marginRight;
  const int recordSide[4] = {0, 2, 1, 3};  // top, left, bottom, right from the record's top, bottom, left, right
  for (int side = 0; side < 4; ++side) {
    const DocBuilderBorder& border = cell.borders[recordSide[side]];
    // An absent side is expected to have size 0; its colour of -1 tells CheckCell to skip colour
    // and style.
    want.sizes[side] = border.present ? border.size : 0;
    want.colours[side] = border.present ? (border.color & 0xFF) : -1;
    // Styles 1 and 2 come back unchanged, any other as 0: record 5's top border has style 3 and is
    // expected to read 0.
    want.styles[side] = border.style == 1 ? 1 : border.style == 2 ? 2 : 0;
  }
  want.background = cell.backgroundSet ? (cell.backgroundColor & 0xFF) : -1;
  return want;
}

class DocBuilderPreparedSets : public doc_builder_fixture::DocBuilderFixture {
 protected:
  // The base SetUp must come first, as Begin binds the record it fills. A fatal failure inside
  // Begin would only leave Begin, so the macro is needed to stop here as well.
  void SetUp() override {
    DocBuilderFixture::SetUp();
    ASSERT_NO_FATAL_FAILURE(Begin(&kLetter));
  }

  // Goes to whatever table is current, so the same call serves the body, a table and a nested
  // table; row and column stay at -1 outside tables. The format has to be set between opening the
  // paragraph and adding its text.
  void Paragraph(const std::string& text, int32_t row = -1, int32_t column = -1,
                 const DocBuilderParagraph* format = nullptr) {
    ASSERT_EQ(builder_.NewCellParagraph(builder_.GetCurrentTable(), row, column), 1);
    if (format) { ASSERT_EQ(builder_.SetParagraphProps(format), 1); }
    ASSERT_EQ(builder_.NewTextProps(), 1);
    ASSERT_EQ(builder_.AddText(text.c_str()), 1);
    ASSERT_EQ(builder_.EndParagraph(), 1);
  }

  void CheckCell(DocCoreHandle table, int32_t row, int32_t column, const CellExpect& want, const std::string& text) {
    SCOPED_TRACE("cell " + std::to_string(row) + "," + std::to_string(column));
    doc_core_reads::Handle cell;
    ASSERT_EQ(V_DCE_GetTableCell(imported_.h, table, row, column, cell.out()), 1);
    const char* margins[4] = {"_marginTop", "_marginBottom", "_marginLeft", "_marginRight"};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(SetsDouble(cell.h, margins[i]), want.margins[i], 1e-9) << margins[i];
    const char* sides[4] = {"top", "left", "bottom", "right"};
    for (int side = 0; side < 4; ++side) {
      const std::string key = std::string("_border-") + sides[side];
      EXPECT_NEAR(SetsDouble(cell.h, (key + "-size").c_str()), want.sizes[side], 1e-9) << key;
      if (want.colours[side] < 0) continue;
      DocCoreColor colour = {};
      EXPECT_EQ(V_DC_GetCOLOR(cell.h, (key + "-color").c_str(), &colour), 1);
      EXPECT_EQ(colour.red, want.colours[side]) << key;
      EXPECT_EQ(SetsUint(cell.h, (key + "-style").c_str()), want.styles[side]) << key;
    }
    if (want.background >= 0) {
      DocCoreColor colour = {};
      EXPECT_EQ(V_DC_GetCOLOR(cell.h, "_backgroundColor", &colour), 1);
      EXPECT_EQ(colour.red, want.background);
    }
    // Every block ends in "|", and only as much as the expected text is long gets compared. What
    // follows it, such as the nested table in cell (0, 1), is allowed, but a missing or misplaced
    // paragraph is not.
    std::string texts;
    for (const doc_core_reads::Handle& block : doc_core_reads::Children(cell.h, "content")) texts += SetsParagraphText(block.h) + "|";
    EXPECT_EQ(texts.substr(0, text.size()), text);
  }

};

TEST_F(DocBuilderPreparedSets, CellsCarryTheirOwnRecordThroughRepeatsReplacementsAndNesting) {
  constexpr int32_t kRows = 6, kColumns = 5;
  // Repeats, then more distinct records than are kept, then the first ones again.
  const int order[kRows * kColumns] = {0, 0, 100, 0, 100, 3, 1, 4, 5, 6, 7, 8, 9, 10, 11,
                                       12, 13, 0, 1, 2, 14, 14, 15, 3, 103, 103, 3, 9, 1, 2};
  ASSERT_EQ(builder_.BeginTable(kRows, kColumns), 1);
  std::vector<CellExpect> want;
  std::vector<std::string> texts;
  for (int32_t r = 0; r < kRows; ++r) {
    for (int32_t c = 0; c < kColumns; ++c) {
      const int k = order[r * kColumns + c];
      const DocBuilderCellProps cell = CellRecord(k, r, c);
      ASSERT_EQ(builder_.SetCellProps(&cell), 1);
      // Recorded before the nested table is built, so want and texts stay in the host's row-major
      // order.
      want.push_back(ExpectCell(cell));
      const std::string text = "r" + std::to_string(r) + "c" + std::to_string(c);
      Paragraph(text, r, c);
      texts.push_back(text + "|");
      if (r == 0 && c == 1) {
        // A nested table with records of its own lands in this cell; its
        // second cell stands at the host's row and column.
        ASSERT_EQ(builder_.BeginNestedTable(0, 0, 1, 1, 2), 1);
        // The inner cells use records 0 and 3. The second stands at (0, 1) just like the host
        // cell, which has record 0, so mixing up the two tables by position would show in the
        // margins and borders.
        for (int32_t ic = 0; ic < 2; ++ic) {
          const DocBuilderCellProps inner = CellRecord(ic ? 3 : 0, 0, ic);
          ASSERT_EQ(builder_.SetCellProps(&inner), 1);
          Paragraph("inner" + std::to_string(ic), 0, ic);
        }
        // The host must be the current table again after this, because the loop goes on with its
        // cell (0, 2).
        ASSERT_EQ(builder_.EndTable(), 1);
      }
    }
  }
  // Back to an earlier cell: the paragraph goes there, not to the last one.
  Paragraph("back", 0, 0);
  // Cell (0, 0) must now read "r0c0|back|".
  texts[0] += "back|";
  ASSERT_EQ(builder_.EndTable(), 1);
  Paragraph("after");
  Export();
  std::vector<doc_core_reads::Handle> tables;
  // The handles are moved into tables so that they stay usable after the loop. A blockType of 2
  // marks a table here, 0 a paragraph.
  for (doc_core_reads::Handle& block : doc_core_reads::Children(section_.h, "content"))
    if (SetsUint(block.h, "blockType") == 2) tables.push_back(std::move(block));
  // Fatal, since tables[0] is used below. The nested table doesn't count: it is content of its
  // cell, not of the section.
  ASSERT_EQ(tables.size(), 1u);
  for (int32_t r = 0; r < kRows; ++r)
    for (int32_t c = 0; c < kColumns; ++c) CheckCell(tables[0].h, r, c, want[r * kColumns + c], texts[r * kColumns + c]);
  // The nested table sits in cell (0, 1) with its own cells' records.
  doc_core_reads::Handle host;
  ASSERT_EQ(V_DCE_GetTableCell(imported_.h, tables[0].h, 0, 1, host.out()), 1);
  std::vector<doc_core_reads::Handle> nested;
  for (doc_core_reads::Handle& block : doc_core_reads::Children(host.h, "content"))
    if (SetsUint(block.h, "blockType") == 2) nested.push_back(std::move(block));
  ASSERT_EQ(nested.size(), 1u);
  CheckCell(nested[0].h, 0, 0, ExpectCell(CellRecord(0, 0, 0)), "inner0|");
  CheckCell(nested[0].h, 0, 1, ExpectCell(CellRecord(3, 0, 1)), "inner1|");
}

TEST_F(DocBuilderPreparedSets, ParagraphsCarryTheirOwnRecordAndListItemsTheirList) {
  // Repeats, more distinct records than are kept, old ones again; in a table cell too.
  const int order[] = {0, 0, 100, 2, 2, 100, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 0, 2, 6, 6, 1, 15, 2, 102, 102};
  // Indexed by code - 1; code 0 is handled apart and expected as 0. Record 3 has code 3 and must
  // read 3, while record 12 wraps round to code 0.
  static const uint32_t kAlignment[11] = {1, 2, 3, 3, 0, 0, 0, 0, 0, 0, 3};  // codes 1-11
  std::vector<int> records;
  for (size_t i = 0; i < sizeof order / sizeof order[0]; ++i) {
    const DocBuilderParagraph format = ParagraphRecord(order[i]);
    Paragraph("p" + std::to_string(i), -1, -1, &format);
    records.push_back(order[i]);
  }
  ASSERT_EQ(builder_.BeginTable(1, 1), 1);
  const DocBuilderCellProps cell = CellRecord(0, 0, 0);
  ASSERT_EQ(builder_.SetCellProps(&cell), 1);
  // The repeated 2 puts a list item's record into a cell twice in a row, after the body has used
  // it already.
  for (int k : {2, 2, 5}) {
    const DocBuilderParagraph format = ParagraphRecord(k);
    Paragraph("cell" + std::to_string(k), 0, 0, &format);
  }
  ASSERT_EQ(builder_.EndTable(), 1);
  Export();
  size_t seen = 0;
  for (const doc_core_reads::Handle& block : doc_core_reads::Children(section_.h, "content")) {
    const std::string text = SetsParagraphText(block.h);
    // Tables and empty paragraphs are passed over without advancing seen, so the texts p0, p1 and
    // so on also prove the order.
    if (SetsUint(block.h, "blockType") != 0 || text.empty()) continue;
    ASSERT_LT(seen, records.size()) << text;
    SCOPED_TRACE(text);
    EXPECT_EQ(text, "p" + std::to_string(seen));
    const DocBuilderParagraph p = ParagraphRecord(records[seen]);
    const double line = p.lineSpacing < 1 ? 1 : p.lineSpacing > 100 ? 100 : p.lineSpacing;
    // A hanging indent moves the left edge in and the first line back out. Record 1 has left 0.5
    // and hanging 0.3: _leftIndent must be 0.8 and _firstLineIndent -0.3, its own firstLine of 0.2
    // being ignored.
    const bool hanging = p.indents.kind == 2;
    EXPECT_EQ(SetsUint(block.h, "_alignment"), p.alignment >= 1 && p.alignment <= 11 ? kAlignment[p.alignment - 1] : 0u);
    EXPECT_DOUBLE_EQ(SetsDouble(block.h, "_spaceAfter"), p.spaceAfter);
    EXPECT_DOUBLE_EQ(SetsDouble(block.h, "_spaceBefore"), p.spaceBefore);
    EXPECT_DOUBLE_EQ(SetsDouble(block.h, "_lineSpacing"), line);
    // The record's indents, not the list's own.
    EXPECT_DOUBLE_EQ(SetsDouble(block.h, "_leftIndent"), p.indents.left + (hanging ? p.indents.hanging : 0));
    EXPECT_DOUBLE_EQ(SetsDouble(block.h, "_rightIndent"), p.indents.right);
    EXPECT_DOUBLE_EQ(SetsDouble(block.h, "_firstLineIndent"), hanging ? -p.indents.hanging : p.indents.firstLine);
    // Either a missing or an empty listId counts as not being in a list.
    const std::string list = SetsText(block.h, "listId");
    if (p.listFlag) {
      EXPECT_FALSE(list.empty() || list == "<none>");
      EXPECT_EQ(SetsUint(block.h, "_listLevel"), static_cast<uint32_t>(p.listLevel));
    } else {
      EXPECT_TRUE(list.empty() || list == "<none>") << list;
    }
    ++seen;
  }
  // Catches paragraphs lost at the end, which the loop alone would not notice.
  EXPECT_EQ(seen, records.size());
  std::vector<doc_core_reads::Handle> tables;
  for (doc_core_reads::Handle& block : doc_core_reads::Children(section_.h, "content"))
    if (SetsUint(block.h, "blockType") == 2) tables.push_back(std::move(block));
  ASSERT_EQ(tables.size(), 1u);
  doc_core_reads::Handle inCell;
  ASSERT_EQ(V_DCE_GetTableCell(imported_.h, tables[0].h, 0, 0, inCell.out()), 1);
  // Must match the records written into the cell above, in the same order.
  std::vector<int> cellRecords = {2, 2, 5};
  size_t index = 0;
  for (const doc_core_reads::Handle& block : doc_core_reads::Children(inCell.h, "content")) {
    if (SetsParagraphText(block.h).empty()) continue;
    ASSERT_LT(index, cellRecords.size());
    const DocBuilderParagraph p = ParagraphRecord(cellRecords[index++]);
    EXPECT_DOUBLE_EQ(SetsDouble(block.h, "_spaceAfter"), p.spaceAfter);
    EXPECT_DOUBLE_EQ(SetsDouble(block.h, "_leftIndent"), p.indents.left + (p.indents.kind == 2 ? 0.3 : 0));
    // Record 5 holds level 2 but isn't flagged as a list item, so 0 is expected; record 2 is
    // flagged and keeps its level 2.
    EXPECT_EQ(SetsUint(block.h, "_listLevel"), p.listFlag ? static_cast<uint32_t>(p.listLevel) : 0u);
  }
  EXPECT_EQ(index, cellRecords.size());
}

}  // namespace doc_builder_prepared_sets_test
