// Story and object tables and the section records, over table streams made
// here: plexes, lists and overrides with hostile counts, linked text-box
// chains, column layouts and custom page sizes.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "CpsPropLayout.h"
#include "CpsPropStory.h"
#include "DocFixtures.h"
#include "FIBPropTables.h"
#include "DocShapeRecords.h"

namespace {

using doc_fixtures::Put16;
using doc_fixtures::Put32;
using doc_fixtures::StreamFile;

// Checks the readers by building little-endian byte streams in memory, pointing a FIB pair at them
// and comparing the decoded structures with values worked out by hand. Tables holds the streams,
// the reader and the layout together: Pair must name the table's offset and length before the
// matching FIBProp_Read call, since the reader finds its table through that pair. Section tests
// skip the table stream and hand DocRead_BuildSections a single SEPX through Built. The
// destructors of both fixtures free what the readers allocated, so a test must not free it too.
struct Tables {
  DocLayout layout{};
  DocReader reader{};
  std::unique_ptr<StreamFile> table, word;
  Tables(const std::vector<uint8_t>& tableBytes, const std::vector<uint8_t>& wordBytes = {0}) {
    table = std::make_unique<StreamFile>(tableBytes);
    word = std::make_unique<StreamFile>(wordBytes);
    reader.layout = &layout;
    reader.tableStream = table->handle();
    reader.wordStream = word->handle();
  }
  void Pair(int pair, uint32_t fc, uint32_t lcb) {
    reader.fib.rgFcLcb[pair][0] = fc;
    reader.fib.rgFcLcb[pair][1] = lcb;
  }
  ~Tables() {
    FIBProp_FreeStoryTables(&reader);
    FIBProp_FreeLayoutTables(&layout);
  }
};

// The fixed part of a level, 28 bytes: start 4, nfc 1, flags 1, nine number positions, follow 1,
// then 12 zero bytes. The list is padded or cut to nine positions, because a different length
// would shift the fields behind it.
std::vector<uint8_t> Lvlf(int32_t start, uint8_t nfc, std::vector<uint8_t> nums, uint8_t follow = 0) {
  std::vector<uint8_t> b;
  Put32(b, static_cast<uint32_t>(start));
  b.push_back(nfc);
  b.push_back(0);
  nums.resize(9, 0);
  b.insert(b.end(), nums.begin(), nums.end());
  b.push_back(follow);
  Put32(b, 0);
  Put32(b, 0);
  b.insert(b.end(), {0, 0, 0, 0});
  return b;
}

// Writes a whole level: the 28 fixed bytes, a 16-bit character count, then that many UTF-16 units
// with no terminator. No property bytes come between, as the fixed part gives zero for their
// sizes. A two-character text makes 28 + 2 + 4 = 34 bytes.
void PutLvl(std::vector<uint8_t>& b, int32_t start, uint8_t nfc, std::vector<uint8_t> nums,
            const std::u16string& text) {
  const auto f = Lvlf(start, nfc, nums);
  b.insert(b.end(), f.begin(), f.end());
  Put16(b, static_cast<uint32_t>(text.size()));
  for (char16_t c : text) Put16(b, c);
}

// The table's length says 58 although the stream goes on, so the reader has to look for levels
// past the stated end. A simple list owns one level and the other nine, ten in all; taking nine
// for the first list would misplace the second list's levels.
TEST(DocStoryTables, ListsStartBehindTheLstfsWhenTheirLengthCoversOnlyThem) {
  // Two lists, one simple; lcbPlfLst 58 = 2 + 2 x 28: the levels follow the region.
  std::vector<uint8_t> b;
  Put16(b, 2);
  for (int list = 0; list < 2; ++list) {
    Put32(b, 100 + list);  // lsid
    Put32(b, 0);
    for (int k = 0; k < 9; ++k) Put16(b, 4095);
    b.push_back(list == 0 ? 1 : 0);  // fSimpleList
    b.push_back(0);
  }
  ASSERT_EQ(b.size(), 58u);
  PutLvl(b, 3, 0, {1}, u"\x0000.");
  // Built by count, not from a literal, so that the zero unit standing for level 0 stays in the
  // string. The text's first unit is the level's own index, which shows below that the ninth level
  // landed in slot 8.
  for (int k = 0; k < 9; ++k) PutLvl(b, 1, 4, {1}, std::u16string(1, static_cast<char16_t>(k)) + u")");
  Tables t(b);
  t.Pair(kFibPlfLst, 0, 58);
  ASSERT_EQ(FIBProp_ReadListTables(&t.reader), 1);
  ASSERT_EQ(t.reader.listCount, 2);
  EXPECT_EQ(t.reader.lists[0].simple, 1);
  EXPECT_EQ(t.reader.lists[0].levels[0].iStartAt, 3);
  EXPECT_EQ(t.reader.lists[0].levels[0].counter, 3);
  EXPECT_EQ(t.reader.lists[0].levels[1].cch, 0);  // one level for a simple list
  EXPECT_EQ(t.reader.lists[1].lsid, 101);
  EXPECT_EQ(t.reader.lists[1].levels[8].nfc, 4);
  EXPECT_EQ(t.reader.lists[1].levels[8].text[0], 8);
}

// Bit 0x20 of an override level decides whether a level record follows its 8 bytes. The first
// entry has it, so its start value 9 comes from that record and not from the 5 beside the flags.
// The second has only 0x10 and ends the stream; looking for a level there would run past the end,
// and its text stays null.
TEST(DocStoryTables, OverrideLevelsReadTheirLvlOnlyWithFormatting) {
  std::vector<uint8_t> b;
  Put32(b, 1);  // lfoMac
  Put32(b, 7);  // lsid
  Put32(b, 0);
  Put32(b, 0);
  b.insert(b.end(), {2, 0, 0, 0});  // clfolvl 2
  Put32(b, 0);                       // LFOData cp
  Put32(b, 5);                       // iStartAt
  Put32(b, 0x20 | 0x10 | 1);         // ilvl 1, fStartAt, fFormatting
  PutLvl(b, 9, 2, {1}, u"\x0001");
  Put32(b, 4);
  Put32(b, 0x10 | 2);
  Tables t(b);
  t.Pair(kFibPlfLfo, 0, static_cast<uint32_t>(b.size()));
  ASSERT_EQ(FIBProp_ReadListOverrides(&t.reader), 1);
  ASSERT_EQ(t.reader.overrides.lfoMac, 1);
  const DocLfoData& d = t.reader.overrides.data[0];
  ASSERT_EQ(d.count, 2);
  EXPECT_EQ(d.levels[0].ilvl(), 1);
  EXPECT_EQ(d.levels[0].level.iStartAt, 9);
  EXPECT_EQ(d.levels[0].level.nfc, 2);
  EXPECT_EQ(d.levels[1].ilvl(), 2);
  EXPECT_EQ(d.levels[1].level.text, nullptr);
}

// Counts that claim more than the stream holds fail before anything that size is allocated.
TEST(DocStoryTables, HostileCountsFailWithoutHugeAllocations) {
  struct Case {
    int pair;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  {
    std::vector<uint8_t> b;
    Put32(b, 0x7FFFFFFF);
    cases.push_back({kFibPlfLfo, b});
  }
  {
    // The count claims 32767 lists while the stream ends right after these two bytes.
    std::vector<uint8_t> b;
    Put16(b, 32767);
    cases.push_back({kFibPlfLst, b});
  }
  {
    // The LFO is complete, but it announces 255 override levels and the 24-byte stream ends after
    // the LFOData's cp.
    std::vector<uint8_t> b;  // one LFO whose clfolvl overrides are cut short
    Put32(b, 1);
    Put32(b, 7);
    Put32(b, 0);
    Put32(b, 0);
    b.insert(b.end(), {255, 0, 0, 0});
    Put32(b, 0);
    cases.push_back({kFibPlfLfo, b});
  }
  for (const Case& c : cases) {
    Tables t(c.bytes);
    t.Pair(c.pair, 0, static_cast<uint32_t>(c.bytes.size()));
    const int32_t status = c.pair == kFibPlfLfo ? FIBProp_ReadListOverrides(&t.reader) : FIBProp_ReadListTables(&t.reader);
    EXPECT_EQ(status, VK_ERR_FILE_READ);
    // Both results are checked whichever reader ran: a failed read leaves the count at zero and
    // the pointer null, the same state as a reader never used.
    EXPECT_EQ(t.reader.overrides.lfoMac, 0);
    EXPECT_EQ(t.reader.lists, nullptr);
  }
}

// A plex of n entries holds n + 1 CPs and then n records, so its length gives n: (22 - 4) / (4 +
// 2) = 3 notes and (36 - 4) / (4 + 12) = 2 sections. Both tables share one stream, the second
// starting at byte 22, which also shows that the offset in the pair is honoured.
TEST(DocStoryTables, FootnotesSectionsAndHeaders) {
  std::vector<uint8_t> b;
  // PlcffndRef of three notes (lcb 22): CPs 10, 20, 30, final 31, FRDs.
  for (uint32_t cp : {10u, 20u, 30u, 31u}) Put32(b, cp);
  for (int i = 0; i < 3; ++i) Put16(b, 1);
  const uint32_t sedAt = static_cast<uint32_t>(b.size());
  // PlcfSed of two sections: CPs 0, 40, 80; SEDs with fcSepx 4 and none.
  for (uint32_t cp : {0u, 40u, 80u}) Put32(b, cp);
  Put16(b, 0);
  Put32(b, 4);
  Put16(b, 0);
  Put32(b, 0);
  Put16(b, 0);
  // All bits set means the section has no SEPX; it must not be taken as an offset into the word
  // stream.
  Put32(b, 0xFFFFFFFF);
  Put16(b, 0);
  Put32(b, 0);
  // Four filler bytes put the SEPX at offset 4, where the first section entry points.
  std::vector<uint8_t> word = {0, 0, 0, 0};
  Put16(word, 3);  // SEPX: sprmSBkc 0
  word.insert(word.end(), {0x09, 0x30, 0x00});
  Tables t(b, word);
  t.Pair(kFibPlcffndRef, 0, 22);
  t.Pair(kFibPlcfSed, sedAt, 4 * 3 + 12 * 2);
  ASSERT_EQ(FIBProp_ReadFootnoteRefs(&t.reader), 1);
  ASSERT_EQ(t.layout.footnoteRefCount, 3);
  int32_t third = 0;
  // The stored records are 8 bytes apart with the CP first, so the third one starts at byte 16.
  std::memcpy(&third, t.layout.footnoteRefs + 16, 4);
  EXPECT_EQ(third, 30);
  ASSERT_EQ(FIBProp_ReadSectionTable(&t.reader), 1);
  ASSERT_EQ(t.reader.sectionEntryCount, 2);
  EXPECT_EQ(t.reader.sectionEntries[0].cbSepx, 3);
  EXPECT_EQ(t.reader.sectionEntries[1].cpFirst, 40);
  EXPECT_EQ(t.reader.sectionEntries[1].sepx, nullptr);
  // Needs the entries made by FIBProp_ReadSectionTable. Null settings and conversion mean that no
  // host page size replaces the file's.
  ASSERT_EQ(DocRead_BuildSections(nullptr, nullptr, &t.reader), 1);
  EXPECT_EQ(t.layout.sections[0].newPage, 0);  // continuous
  EXPECT_EQ(t.layout.sections[1].newPage, 2);  // the default: a new page
  EXPECT_EQ(DocSection_FindByPosition(50, t.layout.sections, 2), &t.layout.sections[1]);
  // A position beyond the last section falls back to the first section, not to the last.
  EXPECT_EQ(DocSection_FindByPosition(500, t.layout.sections, 2), &t.layout.sections[0]);
}

// Boxes given as (shape id, id of the next box), where a next of 0 ends the chain. prevTextBox
// starts at 0, so a box the walk didn't reach can be told apart.
std::vector<DocShapeOutput> Chain(const std::vector<std::pair<int32_t, int32_t>>& idsAndNext) {
  std::vector<DocShapeOutput> c(idsAndNext.size());
  for (size_t i = 0; i < c.size(); ++i) {
    std::memset(&c[i], 0, sizeof c[i]);
    c[i].shapeId = idsAndNext[i].first;
    c[i].style.nextTextBox = idsAndNext[i].second;
  }
  return c;
}

TEST(DocStoryTables, LinkedTextBoxChainsEndAtTheirEndOrWhereTheyLoop) {
  auto straight = Chain({{1, 2}, {2, 3}, {3, 0}});
  // The last two arguments are the box to start at and its predecessor. Box 2 gets 1, box 3 gets
  // 2, and the next id 0 ends the walk; box 1 is the head and keeps 0.
  FIBProp_LinkTextboxChain(straight.data(), 3, 2, 1);
  EXPECT_EQ(straight[1].prevTextBox, 1);
  EXPECT_EQ(straight[2].prevTextBox, 2);
  EXPECT_EQ(straight[0].prevTextBox, 0);
  // A -> B -> A: each box gets its predecessor and the walk ends.
  auto loop = Chain({{1, 2}, {2, 1}});
  FIBProp_LinkTextboxChain(loop.data(), 2, 2, 1);
  EXPECT_EQ(loop[1].prevTextBox, 1);
  EXPECT_EQ(loop[0].prevTextBox, 2);
  auto self = Chain({{4, 4}});
  // A box that names itself becomes its own predecessor, once.
  FIBProp_LinkTextboxChain(self.data(), 1, 4, 4);
  EXPECT_EQ(self[0].prevTextBox, 4);
}

// The entry borrows the vector's bytes, so the vector must outlive it and must not grow
// afterwards.
DocSectionEntry Entry(std::vector<uint8_t>* sepx) {
  return DocSectionEntry{static_cast<uint16_t>(sepx->size()), 0, 100, sepx->data()};
}

// Keeps the low 16 bits, so a negative operand is written in two's complement: -1440 becomes
// 0xFA60.
void Sprm16(std::vector<uint8_t>& b, uint16_t sprm, int32_t value) {
  Put16(b, sprm);
  Put16(b, static_cast<uint32_t>(value) & 0xFFFF);
}

// One section described by the sprms in sepx. Append them all before calling Build, which takes
// their address and size at that moment.
struct Built {
  DocLayout layout{};
  DocReader reader{};
  std::vector<uint8_t> sepx;
  DocSectionEntry entry{};
  int32_t Build(const DocPageSettings* settings = nullptr, DocUnitConversion convert = nullptr) {
    reader.layout = &layout;
    entry = Entry(&sepx);
    reader.sectionEntries = &entry;
    reader.sectionEntryCount = 1;
    return DocRead_BuildSections(settings, convert, &reader);
  }
  ~Built() {
    // The entry is a member of this struct, not an allocation, so the reader lets go of it before
    // anything is freed.
    reader.sectionEntries = nullptr;
    FIBProp_FreeLayoutTables(&layout);
  }
};

// The text is 12240 - 1800 - 1800 = 8640 wide; two gaps of 720 leave 7200, or 2400 for each of
// three columns. The negative top margin is stored as its magnitude, with exactTop recording the
// sign.
TEST(DocSections, ColumnsMarginsAndTheColumnOffset) {
  Built b;
  Sprm16(b.sepx, 0xB01F, 12240);   // xaPage
  Sprm16(b.sepx, 0xB021, 1800);    // dxaLeft
  Sprm16(b.sepx, 0xB022, 1800);    // dxaRight
  Sprm16(b.sepx, 0x500B, 2);       // ccolM1: three columns
  Sprm16(b.sepx, 0x900C, 720);     // dxaColumns
  Sprm16(b.sepx, 0x9023, -1440);   // dyaTop
  ASSERT_EQ(b.Build(), 1);
  const DocSection& s = b.layout.sections[0];
  EXPECT_EQ(s.columnCount, 3);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(s.columnWidths[k], 2400);
  EXPECT_EQ(s.topMargin, 1440);
  EXPECT_EQ(s.exactTop, 1);
  EXPECT_EQ(s.horizontalScale, 1.0);
  // The current column follows the offset: out of range selects the first.
  DocSection_SelectColumn(&b.layout.sections[0], 2);
  EXPECT_EQ(b.layout.sections[0].columnOffset, 2 * (2400 + 720));
  EXPECT_EQ(b.layout.sections[0].currentColumn, 3);
  DocSection_SelectColumn(&b.layout.sections[0], 3);
  EXPECT_EQ(b.layout.sections[0].columnOffset, 0);
  EXPECT_EQ(b.layout.sections[0].currentColumn, 1);
  // Moves off the first column, so that the reset by -1 can be seen.
  DocSection_SelectColumn(&b.layout.sections[0], 1);
  DocSection_SelectColumn(&b.layout.sections[0], -1);
  EXPECT_EQ(b.layout.sections[0].columnOffset, 0);
  EXPECT_EQ(b.layout.sections[0].currentColumn, 1);
}

// The widths array has kDocMaxSectionColumns places, so the count has to be cut before the widths
// are filled. The last place is compared with the first to show that the filling reaches the end
// of the array.
TEST(DocSections, AColumnCountBeyondTheRecordIsHeldToIt) {
  Built b;
  Sprm16(b.sepx, 0x500B, 100);  // ccolM1 100: 101 columns claimed
  Sprm16(b.sepx, 0x900C, 10);
  ASSERT_EQ(b.Build(), 1);
  const DocSection& s = b.layout.sections[0];
  EXPECT_EQ(s.columnCount, kDocMaxSectionColumns);
  EXPECT_EQ(s.columnWidths[kDocMaxSectionColumns - 1], s.columnWidths[0]);
}

// A unit conversion that returns its value unchanged, so the host's sizes pass through as inches:
// 8.5 x 1440 = 12240.
double Same(int32_t, int32_t, int32_t, int32_t, int32_t, double value) { return value; }

TEST(DocSections, CustomPageSizeScalesByTheOldTextWidthAndNeverByZero) {
  DocPageSettings host{};
  host.custom = 1;
  host.unitMode = 1;
  host.width = 8.5;
  host.height = 11;
  host.left = host.right = 1;
  host.top = host.bottom = 1;
  {
    Built b;
    Sprm16(b.sepx, 0xB01F, 11906);
    Sprm16(b.sepx, 0xB021, 1134);
    Sprm16(b.sepx, 0xB022, 1134);
    ASSERT_EQ(b.Build(&host, Same), 1);
    const DocSection& s = b.layout.sections[0];
    EXPECT_EQ(s.pageWidth, 12240);
    EXPECT_EQ(s.pageHeight, 15840);
    EXPECT_EQ(s.columnCount, 1);
    EXPECT_EQ(s.columnWidths[0], 12240 - 2880);
    // New text width over the file's own: 9360 / 9638, about 0.971.
    EXPECT_DOUBLE_EQ(s.horizontalScale, (12240.0 - 2880) / (11906 - 2268));
  }
  {
    // 2000 - 1000 - 1000 = 0 would be the divisor, so the scale stays 1.0.
    Built b;  // margins that leave no text width
    Sprm16(b.sepx, 0xB01F, 2000);
    Sprm16(b.sepx, 0xB021, 1000);
    Sprm16(b.sepx, 0xB022, 1000);
    ASSERT_EQ(b.Build(&host, Same), 1);
    EXPECT_EQ(b.layout.sections[0].horizontalScale, 1.0);
  }
}

// The gutter is added to the margin on its side, and the columns narrowed
// by it: left, right (sprmSFRTLGutter) or above the text (the DOP's
// iGutterPos, with the header distance). One that is negative, leaves no
// text width or would overflow a margin is not applied.
TEST(DocSections, TheGutterTakesItsSideOfTheTextArea) {
  // With the left gutter, 1800 + 720 = 2520 and the column is 12240 - 2520 - 1200 = 8520; three
  // columns share 8520 - 2 x 720 = 7080, or 2360 each. A gutter of 9240 equals the whole text
  // width and leaves nothing. In the overflow row 32000 + 1000 passes 32767, the most a 16-bit
  // margin holds.
  struct Case {
    const char* what;
    int32_t page, left, gutter, columns;
    uint8_t right, atTop;
    int16_t wantLeft, wantRight, wantTop, wantHeader, wantColumn;
  } cases[] = {
      {"left", 12240, 1800, 720, 1, 0, 0, 2520, 1200, 1440, 720, 8520},
      {"right", 12240, 1800, 720, 1, 1, 0, 1800, 1920, 1440, 720, 8520},
      {"top", 12240, 1800, 720, 1, 0, 1, 1800, 1200, 2160, 1440, 9240},
      {"three columns", 12240, 1800, 720, 3, 0, 0, 2520, 1200, 1440, 720, 2360},
      {"negative", 12240, 1800, -720, 1, 0, 0, 1800, 1200, 1440, 720, 9240},
      {"no text left", 12240, 1800, 9240, 1, 0, 0, 1800, 1200, 1440, 720, 9240},
      {"overflow", 65000, 32000, 1000, 1, 0, 0, 32000, 1200, 1440, 720, static_cast<int16_t>(65000 - 33200)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Built b;
    b.reader.gutterAtTop = c.atTop;
    Sprm16(b.sepx, 0xB01F, c.page);
    Sprm16(b.sepx, 0xB021, c.left);
    Sprm16(b.sepx, 0xB022, 1200);
    Sprm16(b.sepx, 0x9023, 1440);
    Sprm16(b.sepx, 0xB025, c.gutter);
    Sprm16(b.sepx, 0x500B, c.columns - 1);
    Sprm16(b.sepx, 0x900C, 720);
    b.sepx.insert(b.sepx.end(), {0x2A, 0x32, c.right});
    ASSERT_EQ(b.Build(), 1);
    const DocSection& s = b.layout.sections[0];
    EXPECT_EQ(s.leftMargin, c.wantLeft);
    EXPECT_EQ(s.rightMargin, c.wantRight);
    EXPECT_EQ(s.topMargin, c.wantTop);
    EXPECT_EQ(s.headerDistance, c.wantHeader);
    EXPECT_EQ(s.columnWidths[0], c.wantColumn);
    // The file's value is kept even where it was not applied, as in the negative row.
    EXPECT_EQ(s.gutter, c.gutter);
  }
}

// Mirrored margins: an even page's margins trade places and the gutter goes
// with the inside one, unless it is kept on the right; a host's page size
// replaces the margins and keeps the gutter beside them.
TEST(DocSections, TheGutterTradesWithTheInsideMarginAndOutlivesAHostPage) {
  // The even page comes out the same both times, by different ways. On the left, 2520 and 1200
  // simply trade. Kept on the right, the bare margins 1800 and 1200 trade and the gutter stays:
  // 1800 + 720 = 2520.
  for (const uint8_t right : {0, 1}) {
    SCOPED_TRACE(right ? "kept on the right" : "on the left");
    Built b;
    b.reader.mirrorMargins = 1;
    Sprm16(b.sepx, 0xB021, 1800);
    Sprm16(b.sepx, 0xB022, 1200);
    Sprm16(b.sepx, 0xB025, 720);
    b.sepx.insert(b.sepx.end(), {0x2A, 0x32, right});
    ASSERT_EQ(b.Build(), 1);
    const DocSection& s = b.layout.sections[0];
    const DocPageMargins odd = CpsProp_PageMargins(&s, 1), even = CpsProp_PageMargins(&s, 2);
    EXPECT_EQ(odd.left, right ? 1800 : 2520);
    EXPECT_EQ(odd.right, right ? 1920 : 1200);
    EXPECT_EQ(even.left, 1200);
    EXPECT_EQ(even.right, 2520);
    EXPECT_EQ(even.leftGutter + even.rightGutter, 720);
    // Pagination trades in place and back.
    DocSection copy = s;
    // Carries the state from call to call: page 2 trades the margins and page 3 has to trade them
    // back, so one flag must stay with one section copy.
    uint8_t traded = 0;
    CpsProp_MirrorMarginsFor(&copy, 2, &traded);
    EXPECT_EQ(copy.leftMargin, even.left);
    EXPECT_EQ(copy.rightMargin, even.right);
    CpsProp_MirrorMarginsFor(&copy, 3, &traded);
    EXPECT_EQ(copy.leftMargin, odd.left);
    EXPECT_EQ(copy.rightMargin, odd.right);
    EXPECT_EQ(copy.leftGutter, s.leftGutter);
  }
  DocPageSettings host{};
  host.custom = 1;
  host.unitMode = 1;
  host.width = 8.5;
  host.height = 11;
  host.left = host.right = host.top = host.bottom = 1;
  Built b;
  Sprm16(b.sepx, 0xB025, 720);
  ASSERT_EQ(b.Build(&host, Same), 1);
  // The host's one-inch margin replaces the file's, and the gutter is then added to it.
  EXPECT_EQ(b.layout.sections[0].leftMargin, 1440 + 720);
  EXPECT_EQ(b.layout.sections[0].columnWidths[0], 12240 - 2880 - 720);
}

// The call reports -9 for the missing section table, but the document defaults are already in
// place by then.
TEST(DocSections, WithoutSectionTableOrDopTheDefaultsHold) {
  DocLayout layout{};
  DocReader reader{};
  reader.layout = &layout;
  EXPECT_EQ(DocRead_BuildSections(nullptr, nullptr, &reader), -9);
  EXPECT_EQ(layout.defaultTab, 720);
  EXPECT_EQ(reader.facingPages, 0);
}

}  // namespace

namespace {

// In these tests type 0x13 begins a field, 0x14 separates and 0x15 ends it; the lock flag 0x10
// sits on the end mark.
struct FieldMark {
  int32_t cp;
  uint8_t type, flags;
};

// A field table plex of the marks, its last CP one past the last mark.
std::vector<uint8_t> FieldPlex(const std::vector<FieldMark>& marks) {
  std::vector<uint8_t> b;
  for (const FieldMark& m : marks) Put32(b, static_cast<uint32_t>(m.cp));
  Put32(b, static_cast<uint32_t>(marks.empty() ? 1 : marks.back().cp + 1));
  for (const FieldMark& m : marks) b.insert(b.end(), {m.type, m.flags});
  return b;
}

}  // namespace

// The header field table read: the begins of its locked fields come out
// ascending, nested ones too, each counted, for as many sections' headers as
// a file holds. Out-of-order CPs drop the table without failing the file.
TEST(DocStoryTables, LockedFieldBeginsComeOutAscendingAndCounted) {
  const uint8_t kLocked = 0x10;
  struct Case {
    const char* name;
    std::vector<FieldMark> marks;
    std::vector<int32_t> locked;
  } cases[] = {
      {"nested, inner and outer locked, unlocked and stray end",
       {{0, 0x13, 0}, {2, 0x13, 0}, {4, 0x15, kLocked}, {6, 0x15, kLocked}, {8, 0x13, 0}, {9, 0x15, 0},
        {10, 0x15, kLocked}},
       {0, 2}},
      {"separator between begin and end", {{3, 0x13, 0}, {5, 0x14, 0}, {7, 0x15, kLocked}}, {3}},
      {"CPs out of order: dropped", {{5, 0x13, 0}, {2, 0x15, kLocked}}, {}},
  };
  for (const Case& c : cases) {
    Tables t(FieldPlex(c.marks));
    t.Pair(kFibPlcfFldHdr, 0, static_cast<uint32_t>(6 * c.marks.size() + 4));
    ASSERT_EQ(FIBProp_ReadFieldTable(&t.reader), VK_SUCCESS) << c.name;
    const std::vector<int32_t> got(t.reader.lockedFields[kDocFieldsHeaders],
                                   t.reader.lockedFields[kDocFieldsHeaders] +
                                       t.reader.lockedFieldCount[kDocFieldsHeaders]);
    EXPECT_EQ(got, c.locked) << c.name;
  }
  // Many sections' headers, each a locked field: every begin kept, in order.
  std::vector<FieldMark> many;
  // Begins at 0, 4, 8 and so on, each closed two positions later: 60000 marks in a table of 360004
  // bytes.
  for (int32_t i = 0; i < 30000; ++i) {
    many.push_back({4 * i, 0x13, 0});
    many.push_back({4 * i + 2, 0x15, kLocked});
  }
  Tables t(FieldPlex(many));
  t.Pair(kFibPlcfFldHdr, 0, static_cast<uint32_t>(6 * many.size() + 4));
  ASSERT_EQ(FIBProp_ReadFieldTable(&t.reader), VK_SUCCESS);
  ASSERT_EQ(t.reader.lockedFieldCount[kDocFieldsHeaders], 30000);
  for (int32_t i = 0; i < 30000; ++i) ASSERT_EQ(t.reader.lockedFields[kDocFieldsHeaders][i], 4 * i);
  // Bad arguments.
  int32_t* out = nullptr;
  int32_t count = 0;
  // Missing marks are refused when the count says there are two; a missing output is refused even
  // with none to pair.
  EXPECT_EQ(FIBProp_PairLockedFields(nullptr, nullptr, 2, &out, &count), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(FIBProp_PairLockedFields(nullptr, nullptr, 0, nullptr, &count), VK_ERR_INVALID_PARAMETER);
}
