// Text records read from streams written by hand: run counting against the
// text length plus one, indent levels, tab stops skipped in runs, runs that
// do not fit their atom, master styles that inherit tab stops, and blocks.
#include <gtest/gtest.h>

#include "CompoundFileStream.h"
#include "PptTestSupport.h"
#include "vkstatus.h"

namespace {

// A paragraph run: count, level, masks and the fields they name.
Bytes ParaRun(uint32_t count, uint16_t level, uint32_t masks, const Bytes& fields) {
  return PptCat({PptLe32(count), PptLe16(level), PptLe32(masks), fields});
}

Bytes CharRun(uint32_t count, uint32_t masks, const Bytes& fields) {
  return PptCat({PptLe32(count), PptLe32(masks), fields});
}

struct TextCase {
  const char* name;
  Bytes atom;       // the StyleTextPropAtom's data
  uint32_t n;       // characters the runs must cover
  int32_t status;
  uint32_t paraRuns, charRuns;
  uint16_t firstLevel;
};

std::vector<TextCase> Cases() {
  const Bytes alignRight = PptLe16(2);
  return {
      {"two characters and a run of three", PptCat({ParaRun(3, 0, 1u << 11, alignRight), CharRun(3, 0, {})}), 3,
       VK_SUCCESS, 1, 1, 0},
      {"indent level 7 is level 4", PptCat({ParaRun(3, 7, 0, {}), CharRun(3, 0, {})}), 3, VK_SUCCESS, 1, 1, 4},
      {"three tab stops skipped whole",
       PptCat({ParaRun(3, 0, 1u << 20, PptCat({PptLe16(3), Bytes(12, 7)})), CharRun(3, 1u << 17, PptLe16(24))}), 3,
       VK_SUCCESS, 1, 1, 0},
      {"a run of count 0", PptCat({ParaRun(0, 0, 0, {}), CharRun(3, 0, {})}), 3, VK_ERR_FILE_READ, 1, 0, 0},
      {"runs too short for the text", PptCat({ParaRun(1, 0, 0, {}), CharRun(3, 0, {})}), 3, VK_ERR_FILE_READ, 2, 0, 0},
      {"a tab count of 65535", PptCat({ParaRun(3, 0, 1u << 20, PptLe16(65535)), CharRun(3, 0, {})}), 3,
       VK_ERR_FILE_READ, 1, 0, 0},
      {"two paragraphs, three character runs",
       PptCat({ParaRun(2, 0, 0, {}), ParaRun(4, 1, 0, {}), CharRun(1, 0, {}), CharRun(2, 0, {}), CharRun(3, 0, {})}), 6,
       VK_SUCCESS, 2, 3, 0},
  };
}

TEST(PptText, StyleTextPropRunsStayInsideTheirAtom) {
  for (const TextCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    // The atom is followed by more bytes that must never be read as runs.
    const Bytes stream = PptCat({c.atom, Bytes(64, 0x11)});
    PptStreamOver over(stream);
    ASSERT_NE(over.stream, nullptr);
    PptPresentation p{};
    PptTextEntry entry{};
    EXPECT_EQ(PptPrser_ReadStyleTextProp(&p, over.stream, c.n, 2, &entry, 1, c.atom.size()), c.status);
    EXPECT_LE(CfbStream_Tell(over.stream), c.atom.size());
    if (c.status == VK_SUCCESS) {
      EXPECT_EQ(CfbStream_Tell(over.stream), c.atom.size());
      EXPECT_EQ(entry.paraRunCount, c.paraRuns);
      EXPECT_EQ(entry.charRunCount, c.charRuns);
      EXPECT_EQ(entry.paraRuns[0].indentLevel, c.firstLevel);
    }
    PptTextRecordList list{};
    list.entries = static_cast<PptTextEntry*>(PptAlloc(sizeof(PptTextEntry)));
    list.entries[0] = entry;
    list.count = list.capacity = 1;
    PptTextRecordList_Free(&list);
    PptPresentation_Release(&p);
  }
}

TEST(PptText, RunFormatsFillFromTheStyleTables) {
  // Body level 0 says 24 points and right alignment; the run sets bold only.
  PptPresentation p{};
  p.styles[1][0].chr.masks = 1u << 17;
  p.styles[1][0].chr.fontSize = 24;
  p.styles[1][0].para.masks = 1u << 11;
  p.styles[1][0].para.textAlignment = 2;
  const Bytes atom = PptCat({ParaRun(5, 0, 0, {}), CharRun(5, 1, PptLe16(1))});
  PptStreamOver over(atom);
  PptTextEntry entry{};
  ASSERT_EQ(PptPrser_ReadStyleTextProp(&p, over.stream, 5, 2, &entry, 1, atom.size()), VK_SUCCESS);
  EXPECT_EQ(entry.charRuns[0].format.fontStyle & 1, 1);
  EXPECT_EQ(entry.charRuns[0].format.fontSize, 24);
  EXPECT_EQ(entry.paraRuns[0].format.textAlignment, 2);
  PptFree(entry.paraRuns);
  PptFree(entry.charRuns);
  PptPresentation_Release(&p);
}

TEST(PptText, MasterLevelsThatInheritTabStopsFreeEachArrayOnce) {
  // cLevels 3: level 0 has two tab stops, levels 1 and 2 inherit them.
  const Bytes pf0 = PptCat({PptLe32(1u << 20), PptLe16(2), Bytes(8, 3)});
  const Bytes none = PptLe32(0);
  const Bytes atom = PptCat({PptLe16(3), pf0, none, none, none, none, none});
  PptStreamOver over(atom);
  PptPresentation p{};
  PptMasterTextStyle style{};
  style.header.verInstance = 1 << 4;  // body
  ASSERT_EQ(PptPrser_ReadMasterStyle(&p, over.stream, 1, &style, atom.size()), VK_SUCCESS);
  EXPECT_EQ(style.levels[2].style.para.tabCount, 2);
  EXPECT_EQ(style.levels[2].style.para.tabs, style.levels[0].style.para.tabs);
  EXPECT_EQ(p.styles[1][1].para.tabCount, 2);
  // Each level and table frees what it owns: ASan reports a second free.
  for (auto& level : style.levels) PptParaFormat_FreeTabs(&level.style.para);
  PptPresentation_Release(&p);
}

TEST(PptText, CollectingKeepsTheRequestedSlidesTextAndSelectsBlocks) {
  // Three slides in the list; page 9 is clamped to the last one before collecting.
  PptSynthOptions o;
  o.slides = 3;
  const Bytes chars = PptAtom(kPptTextCharsAtom, 0, Bytes{'H', 0, 'i', 0});
  o.slideText = PptCat({PptAtom(kPptTextHeaderAtom, 0, PptLe32(0)), chars,
                        PptAtom(kPptStyleTextPropAtom, 0, PptCat({ParaRun(3, 0, 0, {}), CharRun(3, 0, {})})),
                        PptAtom(kPptTextHeaderAtom, 0, PptLe32(1)), PptAtom(kPptTextBytesAtom, 0, Bytes{'o', 'k'})});
  PptOpened deck(PptTest_BuildDeck(o), 9);
  ASSERT_EQ(deck.Load(), VK_SUCCESS);
  EXPECT_EQ(deck.p.requestedPage, 3);
  EXPECT_EQ(deck.p.currentSlide, &deck.p.slides[2]);
  const PptTextRecordList& list = deck.p.slideList;
  // Three SlidePersistAtoms and the five text records of slide 3.
  ASSERT_EQ(list.count, 8u);
  uint32_t first = 0, count = 0;
  ASSERT_EQ(PptTextRecordList_SelectBlock(&list, 1, &first, &count), VK_SUCCESS);
  EXPECT_EQ(list.entries[first].header.recType, kPptTextHeaderAtom);
  EXPECT_EQ(count, 2u);
  EXPECT_STREQ(list.entries[first + 1].bytes, "ok");
  ASSERT_EQ(PptTextRecordList_SelectBlock(&list, 0, &first, &count), VK_SUCCESS);
  EXPECT_EQ(list.entries[first + 1].charCount, 2u);
  EXPECT_EQ(list.entries[first + 2].paraRunCount, 1u);
  EXPECT_EQ(PptTextRecordList_SelectBlock(&list, 2, &first, &count), VK_ERR_FORMAT);
}

TEST(PptText, TextAtomsClaimingMoreThanTheirContainerFail) {
  PptSynthOptions o;
  o.slides = 1;
  o.slideText = PptCat({PptLe16(0), PptLe16(kPptTextCharsAtom), PptLe32(0xFFFFFFFFu), Bytes{'a', 0}});
  PptOpened deck(PptTest_BuildDeck(o), 1);
  EXPECT_EQ(deck.Load(), VK_ERR_FILE_READ);
}

}  // namespace
