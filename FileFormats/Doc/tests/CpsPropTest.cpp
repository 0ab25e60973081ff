// Resolved properties, paragraph and run records, borders, shading and
// character kinds, glyph metrics, line heights, tab advances and list labels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "CpsPropStory.h"
#include "DocFixtures.h"
#include "FIBPropTables.h"
#include "DocText.h"

namespace {

using doc_fixtures::Put32;

DocPap Pap() {
  DocPap pap;
  PropPars_InitPap(&pap);
  return pap;
}

TEST(DocBorders, WidthsOfTheBrcAndBrc80Forms) {
  struct Case {
    uint8_t type, dpt;
    double brc, brc80;
  } cases[] = {{1, 6, 1, 1}, {1, 16, 2, 2}, {3, 16, 6, 2}, {12, 8, 2.5, 1}, {200, 24, 24, 24}};
  for (const Case& c : cases) {
    const uint8_t brc[9] = {8, 0x10, 0x20, 0x30, 0, c.dpt, c.type, 0x23, 0};
    DocBorder b{}, b80{};
    Doc_DecodeBrc(&b, brc);
    Doc_DecodeBrc80(&b80, c.dpt | c.type << 8 | 2u << 16);
    EXPECT_EQ(b.width, c.brc) << int(c.type) << " " << int(c.dpt);
    EXPECT_EQ(b80.width, c.brc80) << int(c.type) << " " << int(c.dpt);
    EXPECT_EQ(b.colour, 0xFF302010u);
    EXPECT_EQ(b.space, 3);
    EXPECT_EQ(b.shadow, 1);
    EXPECT_TRUE(b.present && b80.present);
  }
}

TEST(DocShading, TheTwoByteFormIsDecodedWhenNoTenByteShdWasGiven) {
  DocPap pap = Pap();
  pap.shd80 = static_cast<int16_t>(2 | 7 << 5 | 1 << 10);  // blue on yellow, solid
  DocShading s{};
  CpsProp_DecodeParaShading(&s, &pap);
  EXPECT_EQ(s.present, 1);
  EXPECT_EQ(s.pattern, 1);
  EXPECT_EQ(s.fore & 0xFFFFFF, 0xFF0000u);  // blue, 0xBBGGRR
  EXPECT_EQ(s.back & 0xFFFFFF, 0x00FFFFu);  // yellow
  // The ten-byte form wins; black automatic on both sides with no pattern is no shading.
  pap.shading[0] = 10;
  pap.shading[1 + 3] = pap.shading[1 + 7] = 0xFF;
  DocShading none{};
  CpsProp_DecodeParaShading(&none, &pap);
  EXPECT_EQ(none.present, 0);
  DocChp chp;
  PropPars_InitChp(&chp);
  chp.shd80 = static_cast<int16_t>(6 << 5 | 1 << 10);
  DocShading run{};
  CpsProp_DecodeRunShading(&run, &chp);
  EXPECT_EQ(run.present, 1);
}

TEST(DocRecords, IndentsSpacingAndLineRules) {
  DocLayout layout{};
  DocReader reader{};
  reader.layout = &layout;
  DocPap pap = Pap();
  pap.dxaLeft = 720;
  pap.leftIndentSource = 1;
  pap.dxaLeft1 = -360;
  pap.firstLineSource = 1;
  pap.fDyaBeforeAuto = 1;
  pap.dyaLine = 360;
  DocParaRecord r{};
  ASSERT_EQ(CpsProp_BuildParaRecord(&reader, nullptr, &r, &pap), 1);
  EXPECT_EQ(r.leftIndent, 360);
  EXPECT_EQ(r.firstLineKind, 2);
  EXPECT_EQ(r.firstLineIndent, 360);
  EXPECT_EQ(r.spaceBefore, 280);
  EXPECT_EQ(r.spaceBeforeAuto, 1);
  EXPECT_EQ(r.lineRule, 1);
  V_LocalFree(r.tabs, __LINE__, __FILE__);
  struct Line {
    int16_t mult, line;
    uint8_t rule;
  } lines[] = {{1, 480, 4}, {1, 240, 0}, {0, 300, 2}, {0, -300, 3}, {0, 0, 0}};
  for (const Line& l : lines) {
    pap.fMultLinespace = l.mult;
    pap.dyaLine = l.line;
    layout.autoSpacing = 1;
    DocParaRecord q{};
    CpsProp_BuildParaRecord(&reader, nullptr, &q, &pap);
    EXPECT_EQ(q.lineRule, l.rule) << l.line;
    EXPECT_EQ(q.spaceBefore, 100);
    V_LocalFree(q.tabs, __LINE__, __FILE__);
  }
}

// The drop cap and its distance from the text come from every build of a
// record: a negative distance is none, a plain paragraph has neither.
TEST(DocRecords, DropCapDistanceFromTheText) {
  DocReader reader{};
  DocParaRecord r{};
  const struct {
    int16_t dcs, fromText;
    int32_t kind, lines;
    int16_t kept;
  } cases[] = {
      {1 | 3 << 3, -200, 1, 3, 0}, {1 | 3 << 3, 0, 1, 3, 0}, {1 | 3 << 3, 32767, 1, 3, 32767},
      {0, -200, 0, 0, 0},          {0, 0, 0, 0, 0},          {0, 32767, 0, 0, 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << k.dcs << " " << k.fromText);
    DocPap pap = Pap();
    pap.dcs = k.dcs;
    pap.dxaFromText = k.fromText;
    // The same record each time, as for the paragraphs of one story.
    ASSERT_EQ(CpsProp_BuildParaRecord(&reader, nullptr, &r, &pap), 1);
    EXPECT_EQ(r.dropCapKind, k.kind);
    EXPECT_EQ(r.dropCapLines, k.lines);
    EXPECT_EQ(r.dropCapFromText, k.kept);
  }
  V_LocalFree(r.tabs, __LINE__, __FILE__);
}

TEST(DocRecords, RunFontColourAndBaseline) {
  DocReader reader{};
  reader.defaultFont = 3;
  reader.fontCount = 2;
  DocChp chp;
  PropPars_InitChp(&chp);
  chp.hpsPos = 6;
  chp.rgFtc0 = 7;  // beyond the table
  chp.fontsGiven = 1;
  chp.cvGiven = 1;
  chp.cv = 0x00336699;
  DocRunRecord run{};
  ASSERT_EQ(CpsProp_BuildRunRecord(&reader, &run, &chp), 1);
  EXPECT_EQ(run.baselineOffset, -6);
  EXPECT_EQ(run.fontIndex, 3);
  EXPECT_EQ(run.colour, 0xFF336699u);
  EXPECT_EQ(run.autoColour, 0);
}

// '<' and '>' hide only at the CPs the structured-document bookmark tables list.
TEST(DocKinds, AngleBracketsHideOnlyAtBookmarkedPositions) {
  std::vector<uint8_t> table;
  Put32(table, 4);
  Put32(table, 9);
  doc_fixtures::StreamFile file(table);
  DocReader reader{};
  reader.tableStream = file.handle();
  reader.fib.rgFcLcb[138][0] = 0;
  reader.fib.rgFcLcb[138][1] = 8;
  DocPap pap = Pap();
  DocCharRecord c{};
  c.ch = '<';
  CpsProp_ClassifyChar(&reader, &c, &pap, 4);
  EXPECT_EQ(c.kind, kDocCharHidden);
  CpsProp_ClassifyChar(&reader, &c, &pap, 5);
  EXPECT_EQ(c.kind, kDocCharText);
  c.ch = '>';
  CpsProp_ClassifyChar(&reader, &c, &pap, 9);
  EXPECT_EQ(c.kind, kDocCharText);  // no table 139
  struct Kind {
    uint16_t ch;
    int32_t kind;
  } kinds[] = {{0x2002, 13}, {0x2003, 13}, {'(', 14}, {0x02, 15}, {0x0C, 10}, {0x0E, 16}, {0x13, 11}, {0xF0, 7}};
  for (const Kind& k : kinds) {
    c.ch = k.ch;
    CpsProp_ClassifyChar(&reader, &c, &pap, 0);
    EXPECT_EQ(c.kind, k.kind) << k.ch;
  }
  pap.fTtp = 1;
  c.ch = 7;
  CpsProp_ClassifyChar(&reader, &c, &pap, 0);
  EXPECT_EQ(c.rowEnd, 1);
  EXPECT_TRUE(Doc_IsEastAsianChar(0x3000));
  EXPECT_FALSE(Doc_IsEastAsianChar(0x4DC0));
}

TEST(DocResolve, PieceModifiersOverrideTheRunsProperties) {
  DocReader reader{};
  DocChpxRecord chpx{};
  chpx.grpprl[0] = 0x35;  // sprmCFBold 1
  chpx.grpprl[1] = 0x08;
  chpx.grpprl[2] = 1;
  chpx.length = 3;
  DocPiece piece{};
  DocChp chp;
  PropPars_InitChp(&chp);
  ASSERT_EQ(CpsProp_ResolveChp(&reader, &chpx, &chp, 0, &piece), 1);
  EXPECT_EQ(chp.fBold, 1);
  piece.pcd[6] = 0xAA;  // Prm0: isprm 0x55 (bold), operand 0
  ASSERT_EQ(CpsProp_ResolveChp(&reader, &chpx, &chp, 0, &piece), 1);
  EXPECT_EQ(chp.fBold, 0);
  piece.pcd[6] = 0x01;  // Prm1 of Prc 0, with no Prc list
  ASSERT_EQ(CpsProp_ResolveChp(&reader, &chpx, &chp, 0, &piece), 1);
  EXPECT_EQ(chp.fBold, 1);
  PropPars_FreeChp(&chp);
}

TEST(DocResolve, AHugePapxPastTheDataStreamFails) {
  std::vector<uint8_t> data = {0xFF, 0x7F, 1, 2};  // a length of 32767 over four bytes
  doc_fixtures::StreamFile file(data);
  DocReader reader{};
  reader.dataStream = file.handle();
  DocPapxRecord papx{};
  papx.grpprl[0] = 0x46;  // sprmPHugePapx 0
  papx.grpprl[1] = 0x66;
  papx.length = 6;
  DocPap pap = Pap();
  EXPECT_EQ(CpsProp_ResolvePap(&reader, &pap, &papx, nullptr), VK_ERR_FILE_READ);
  PropPars_FreePap(&pap);
}

TEST(DocFields, FieldCodesAreHiddenUpToTheSeparator) {
  DocStory story{};
  const std::u16string text = u"\x13 PAGE \x13 X\x15 \x14 1\x15";
  ASSERT_EQ(DocStory_Allocate(&story, static_cast<int32_t>(text.size()), 0, 0), 1);
  for (size_t i = 0; i < text.size(); ++i) story.chars[i].ch = text[i];
  int32_t at = 1, nested = 0;
  CpsProp_HideFieldCode(&story, story.charCount, &at, &nested);
  EXPECT_EQ(nested, 1);
  EXPECT_EQ(story.chars[at + 1].ch, 0x14);
  for (int32_t i = 1; i <= at; ++i) EXPECT_EQ(story.chars[i].kind, kDocCharHidden) << i;
  EXPECT_EQ(story.chars[at + 2].kind, kDocCharText);
  DocStory_Free(&story);
}

// A list of nine levels, level k's text "%1.%2..." up to its own level, decimal.
struct Lists {
  DocLayout layout{};
  DocReader reader{};
  DocList list{};
  DocListOverrides overrides{};
  uint8_t lfo[16] = {};
  DocLfoData data{};
  std::vector<std::u16string> texts;
  Lists(uint8_t nfc = 0) {
    reader.layout = &layout;
    list.lsid = 42;
    for (int k = 0; k < 9; ++k) {
      std::u16string t;
      for (int j = 0; j <= k; ++j) {
        if (j) t += u'.';
        t += static_cast<char16_t>(j);
      }
      texts.push_back(t);
      list.rgistdPara[k] = kDocNoLinkedStyle;
    }
    for (int k = 0; k < 9; ++k) {
      DocListLevel& l = list.levels[k];
      l.iStartAt = l.counter = l.restart = 1;
      l.nfc = nfc;
      l.cch = static_cast<uint16_t>(texts[k].size());
      l.text = reinterpret_cast<uint16_t*>(&texts[k][0]);
      for (int j = 0; j <= k; ++j) l.rgbxchNums[j] = static_cast<uint8_t>(2 * j + 1);
    }
    Put(lfo, 42);
    overrides.lfoMac = 1;
    overrides.lfos = lfo;
    overrides.data = &data;
    reader.lists = &list;
    reader.listCount = 1;
    reader.overrides = overrides;
  }
  static void Put(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
  ~Lists() {
    reader.lists = nullptr;
    reader.overrides = DocListOverrides{};
    FIBProp_FreeStoryTables(&reader);
  }
  // The label of a paragraph at level ilvl, as drawn.
  std::string Number(int ilvl) {
    DocPap pap = Pap();
    pap.ilfo = 1;
    pap.ilvl = static_cast<uint8_t>(ilvl);
    EXPECT_EQ(CpsProp_AdvanceListCounters(&reader, &pap, nullptr, 0), 1);
    DocCharExtra extra{};
    DocCharRecord first{};
    first.extra = &extra;
    EXPECT_EQ(CpsProp_AttachListLabel(&reader, &first), 1);
    uint16_t out[64];
    const int32_t n = CpsProp_FormatListLabel(extra.listLabel, out, 64);
    std::string s;
    for (int32_t i = 0; i < n && i < 64; ++i) s += static_cast<char>(out[i]);
    CpsProp_FreeListLabel(extra.listLabel);
    return s;
  }
};

TEST(DocLists, CountersFollowTheLevelsInDocumentOrder) {
  Lists l;
  std::vector<std::string> got;
  for (int level : {0, 1, 1, 0, 1}) got.push_back(l.Number(level));
  EXPECT_EQ(got, (std::vector<std::string>{"1", "1.1", "1.2", "2", "2.1"}));
  Lists first;
  EXPECT_EQ(first.Number(1), "1.1");
  EXPECT_EQ(first.Number(0), "2");
}

TEST(DocLists, PlaceholdersPastTheTextOrAboveLevelEightAreSkipped) {
  Lists l;
  l.list.levels[0].rgbxchNums[1] = 200;  // far past the one-character text
  l.texts[1][2] = 40;                    // a level character above 8
  EXPECT_EQ(l.Number(0), "1");
  EXPECT_EQ(l.Number(1), "1.(");        // the character stands for itself
  // A paragraph level beyond the nine makes no number.
  DocPap pap = Pap();
  pap.ilfo = 1;
  pap.ilvl = 11;
  EXPECT_EQ(CpsProp_AdvanceListCounters(&l.reader, &pap, nullptr, 0), 0);
}

TEST(DocLists, FormatsRomanLettersAndLargeCountersInDecimal) {
  struct Case {
    uint8_t nfc;
    int32_t start;
    std::string label;
  } cases[] = {{1, 4, "IV"},   {2, 1999, "mcmxcix"}, {3, 1, "A"},       {3, 26, "Z"},
               {3, 27, "AA"},  {4, 53, "aaa"},       {1, 4000, "4000"}, {1, 2147483647, "2147483647"},
               {4, 100000, "100000"}};
  for (const Case& c : cases) {
    Lists l(c.nfc);
    l.list.levels[0].iStartAt = l.list.levels[0].counter = c.start;
    EXPECT_EQ(l.Number(0), c.label) << c.start;
  }
}

TEST(DocLists, OverrideStartsRestartOnceWithinTheirRange) {
  for (int32_t start : {5, 0, 40000}) {
    Lists l;
    DocLfoLevel level{};
    level.iStartAt = start;
    level.flags = 0;  // ilvl 0, fStartAt clear
    l.data.levels = &level;
    l.data.count = 1;
    const std::string expect = start == 5 ? "5" : "1";
    EXPECT_EQ(l.Number(0), expect);
    EXPECT_EQ(l.Number(0), start == 5 ? "6" : "2");
    l.data.levels = nullptr;
  }
}

TEST(DocLists, DocumentCoreListTypes) {
  DocListLabelRecord record{};
  DocListLabel& label = record.label;
  uint16_t bullet = 0xF0D8;
  label.numberFormat = 23;
  label.levelText = &bullet;
  label.textLength = 1;
  EXPECT_EQ(CpsProp_DocCoreListType(nullptr, &label), 11);
  label.textLength = 0;
  EXPECT_EQ(CpsProp_DocCoreListType(nullptr, &label), 6);
  uint16_t paren[2] = {0, ')'};
  record = DocListLabelRecord{};
  label.levelText = paren;
  label.textLength = 2;
  label.placeholders[0] = 1;
  EXPECT_EQ(CpsProp_DocCoreListType(nullptr, &label), 1);
  record.nextLevelDecimal = 1;
  paren[1] = '.';
  EXPECT_EQ(CpsProp_DocCoreListType(nullptr, &label), 2);
  label.numberFormat = 2;
  EXPECT_EQ(CpsProp_DocCoreListType(nullptr, &label), 4);
}

// A story of one paragraph whose characters have the given widths (pixels).
struct Story {
  DocStory story{};
  Story(const std::u16string& text, double width, std::vector<DocTabStop> tabs = {}) {
    DocStory_Allocate(&story, static_cast<int32_t>(text.size()), 0, 0);
    int32_t status = 1;
    DocParaRecord* p = DocStory_AppendParagraph(&story, &status);
    p->limit = story.charCount;
    if (!tabs.empty()) {
      p->tabs = static_cast<DocTabStop*>(V_LocalAllocInit(1, tabs.size() * sizeof(DocTabStop), __LINE__, __FILE__));
      std::memcpy(p->tabs, tabs.data(), tabs.size() * sizeof(DocTabStop));
      p->tabCount = static_cast<int16_t>(tabs.size());
    }
    for (size_t i = 0; i < text.size(); ++i) {
      DocCharRecord& c = story.chars[i];
      c.ch = text[i];
      c.kind = text[i] == 9 ? kDocCharTab : text[i] == ' ' ? kDocCharBreakOpportunity : kDocCharText;
      c.width = width;
      c.fineWidth = width * 2.56;
    }
  }
  ~Story() { DocStory_Free(&story); }
};

// A label's advance: to the first tab stop past its end, else to the next default stop, cut to the hanging indent.
TEST(DocLists, LabelAdvanceToTabStopsAndTheHangingIndent) {
  Lists l;
  DocRunRecord run{};
  run.size = 22;
  std::snprintf(run.fontDesc.faceName, sizeof run.fontDesc.faceName, "Liberation Serif");
  Story s(u"text", 10, {{1440, 0, 0}});
  ASSERT_EQ(V_Drw_Create(V_Drw_GetDefaultEngine(), &l.layout.engine), 1);
  DocPap pap = Pap();
  pap.ilfo = 1;
  EXPECT_EQ(CpsProp_AdvanceListCounters(&l.reader, &pap, nullptr, 0), 1);
  DocCharRecord& first = s.story.chars[0];
  ASSERT_NE(DocStory_CharExtra(&s.story, 0), nullptr);
  ASSERT_EQ(CpsProp_AttachListLabel(&l.reader, &first), 1);
  first.extra->listLabel->run = run;
  first.listParagraph = 1;
  double pair[2];
  ASSERT_EQ(CpsProp_PlaceListLabel(&l.reader, &s.story, 0, pair), 1);
  EXPECT_DOUBLE_EQ(pair[0], 0);
  EXPECT_NEAR(CpsProp_LabelRecord(first.extra->listLabel)->advanceFine, 1440 / 3.75, 1e-9);  // the custom stop at one inch
  // No custom stop: the next default stop; a default of 1 twip is taken as 720.
  V_LocalFree(s.story.paras[0].tabs, __LINE__, __FILE__);
  s.story.paras[0].tabs = nullptr;
  s.story.paras[0].tabCount = 0;
  for (int16_t tab : {720, 1, -720}) {
    l.layout.defaultTab = tab;
    ASSERT_EQ(CpsProp_PlaceListLabel(&l.reader, &s.story, 0, pair), 1);
    // Whole units: the label's fraction of a unit stays on top.
    EXPECT_GE(CpsProp_LabelRecord(first.extra->listLabel)->advanceFine, 192) << tab;
    EXPECT_LT(CpsProp_LabelRecord(first.extra->listLabel)->advanceFine, 193) << tab;
  }
  // A hanging indent of 360 twips cuts the advance to it.
  s.story.paras[0].firstLineKind = 2;
  s.story.paras[0].firstLineIndent = 360;
  s.story.paras[0].leftIndent = 360;
  ASSERT_EQ(CpsProp_PlaceListLabel(&l.reader, &s.story, 0, pair), 1);
  EXPECT_NEAR(CpsProp_LabelRecord(first.extra->listLabel)->advanceFine, 96, 1e-9);
  EXPECT_GT(CpsProp_ListLabelWidth(&l.reader, &s.story, 0), 0);
  CpsProp_FreeListLabel(first.extra->listLabel);
  first.extra->listLabel = nullptr;
  V_Drw_Destroy(l.layout.engine);
}

// A hanging paragraph's hidden stop stands where its later lines start,
// from the margin like every stop: a numbered contents line's first tab
// ends there, not at the right stop.
TEST(DocRecords, TheHangingStopStandsAtTheLeftIndent) {
  DocLayout layout{};
  layout.defaultTab = 720;
  DocReader reader{};
  reader.layout = &layout;
  DocPap pap = Pap();
  pap.dxaLeft = 1440;
  pap.leftIndentSource = 1;
  pap.dxaLeft1 = -360;
  pap.firstLineSource = 1;
  pap.chgTabs.cAdd = 1;
  pap.chgTabs.add[0] = DocTabAdd{9000, 2, 0};
  Story s(u"1\tHeading\t5", 10);
  DocParaRecord& r = s.story.paras[0];
  ASSERT_EQ(CpsProp_BuildParaRecord(&reader, nullptr, &r, &pap), 1);
  ASSERT_EQ(r.tabCount, 2);
  EXPECT_EQ(r.tabs[0].position, 1440);
  EXPECT_EQ(r.tabs[1].position, 9000);
  // The first line starts at 1080 twips; "1" is 10 pixels of 9.6 twips.
  const double pen = 1080 / 9.6 + 10;
  EXPECT_DOUBLE_EQ(pen + CpsProp_TabAdvance(&reader, &s.story, 1, 0, 0, pen, 0), 1440 / 9.6);
}

// Text left of the margin (a negative indent, a table pulled out) steps to
// the next default stop, not one interval past it.
TEST(DocTabs, DefaultStepsLeftOfTheMargin) {
  DocLayout layout{};
  layout.defaultTab = 720;  // 75 pixels of 9.6 twips
  DocReader reader{};
  reader.layout = &layout;
  Story plain(u"\tabc", 10);
  const struct {
    double at, step;
  } cases[] = {{100, 50}, {0, 75}, {-30, 30}, {-75, 75}, {-120, 45}, {-150, 75}};
  for (const auto& k : cases)
    EXPECT_DOUBLE_EQ(CpsProp_TabAdvance(&reader, &plain.story, 0, 0, 0, k.at, 0), k.step) << k.at;
}

TEST(DocTabs, DefaultStepsAndCustomStops) {
  DocLayout layout{};
  DocReader reader{};
  reader.layout = &layout;
  Story plain(u"\tabc", 10);
  EXPECT_DOUBLE_EQ(CpsProp_TabAdvance(&reader, &plain.story, 0, 0, 0, 100, 0), 50);
  // A default width of 1 twip or a negative one steps by 720 twips, never dividing by zero.
  for (int16_t tab : {1, 9, -720}) {
    layout.defaultTab = tab;
    EXPECT_DOUBLE_EQ(CpsProp_TabAdvance(&reader, &plain.story, 0, 0, 0, 100, 0), 50) << tab;
  }
  layout.defaultTab = 720;
  // Right stop at 3 inches (4320 twips, 450 pixels), eight characters of 10 pixels behind the tab.
  Story right(u"\tabcdefgh", 10, {{4320, 2, 1}});
  EXPECT_DOUBLE_EQ(CpsProp_TabAdvance(&reader, &right.story, 0, 0, 0, 100, 0), 450 - 100 - 80);
  EXPECT_EQ(right.story.chars[0].tabStop, 0);
  EXPECT_EQ(right.story.chars[0].tabLeader, 1);
  EXPECT_DOUBLE_EQ(CpsProp_TabAdvance(&reader, &right.story, 0, 0, 0, 440, 0), 0);
  Story decimal(u"\t12.50", 10, {{4320, 3, 0}});
  EXPECT_DOUBLE_EQ(CpsProp_TabAdvance(&reader, &decimal.story, 0, 0, 0, 100, 0), 450 - 100 - 20);
  Story centre(u"\tabcd", 10, {{4320, 1, 0}});
  EXPECT_DOUBLE_EQ(CpsProp_TabAdvance(&reader, &centre.story, 0, 0, 0, 100, 0), 450 - 100 - 20);
  // Right and centre stops give up their stop: the width leaves room for the text.
  EXPECT_EQ(right.story.chars[0].tabFlag, 0);
  Story left(u"\tab", 10, {{4320, 0, 0}});
  EXPECT_DOUBLE_EQ(CpsProp_TabAdvance(&reader, &left.story, 0, 0, 0, 100, 0), 450 - 100);
  EXPECT_EQ(left.story.chars[0].tabFlag, 1);
}

// "Page {PAGE} of 9" after a right tab ends at the stop as a whole; a field
// holding the tab (a contents entry's link) ends the text at its end.
TEST(DocTabs, RightStopsAndFields) {
  DocLayout layout{};
  DocReader reader{};
  reader.layout = &layout;
  layout.defaultTab = 720;
  const struct {
    const char16_t* text;
    double counted;  // pixels of text that the stop aligns
  } cases[] = {
      {u"\tab\x13PAGE\x14" u"2\x15 of 9", 2 + 1 + 5},  // the instruction is hidden, the result counts
      {u"\tab\x15 of 9", 2},                              // the field around the tab ends here
      {u"\tab\x13X\x13Y\x15Z\x15" u"cd", 2 + 1 + 2},    // nested fields after the tab
  };
  for (const auto& k : cases) {
    Story s(k.text, 10, {{4320, 2, 0}});
    bool instruction = false;
    for (int32_t i = 0; i < s.story.charCount; ++i) {
      DocCharRecord& c = s.story.chars[i];
      if (c.ch == 0x13 || c.ch == 0x14 || c.ch == 0x15) {
        instruction = c.ch == 0x13;
        c.kind = kDocCharField;
      } else if (instruction) {
        c.kind = kDocCharHidden;
      }
    }
    EXPECT_DOUBLE_EQ(CpsProp_TabAdvance(&reader, &s.story, 0, 0, 0, 100, 0), 450 - 100 - 10 * k.counted);
  }
}

TEST(DocLineHeights, RulesAndTheDocumentGrid) {
  Story s(u"a", 10);
  DocCharRecord& c = s.story.chars[0];
  DocParaRecord& p = s.story.paras[0];
  DocSection grid{};
  grid.gridType = 2;
  grid.linePitch = 360;
  struct Case {
    uint8_t rule;
    int16_t value;
    double height;
    const DocSection* section;
    double expected;
  } cases[] = {{3, 360, 20, nullptr, 37.5}, {3, 360, 20, &grid, 37.5}, {0, 0, 20, &grid, 37.5},
               {0, 0, 40, &grid, 75},      {2, 480, 20, nullptr, 50},  {1, 360, 20, nullptr, 30},
               {0, 0, 20, nullptr, 20},
               // On the grid: 150 % of a height raised to the pitch stays
               // (1.5 x 37.5), of a taller one snaps up to whole rows
               // (1.5 x 40 = 60 -> 75); below the pitch it is the pitch;
               // double spacing is never snapped.
               {1, 360, 20, &grid, 56.25}, {1, 360, 40, &grid, 75},     {1, 200, 20, &grid, 37.5},
               {4, 480, 20, &grid, 40},    {4, 480, 40, &grid, 80}};
  for (const Case& k : cases) {
    p.lineRule = k.rule;
    p.lineValue = k.value;
    c.lineHeight = c.baseLineHeight = k.height;
    c.height = c.baseHeight = k.height;
    double extra = -1;
    EXPECT_DOUBLE_EQ(CpsProp_LineHeight(&s.story, 0, 0, &extra, 150, k.section, 0), k.expected)
        << int(k.rule) << " " << k.height;
    // Snapping leaves no extra spacing.
    if (k.section && k.rule != 3 && k.rule != 4) {
      EXPECT_EQ(extra, 0) << int(k.rule) << " " << k.height;
    }
  }
  // Mode 1 with the snapping flag set is not snapped.
  grid.gridSnapping = 1;
  p.lineRule = 0;
  c.lineHeight = 20;
  EXPECT_DOUBLE_EQ(CpsProp_LineHeight(&s.story, 0, 0, nullptr, 150, &grid, 1), 20);
  // Each story's lines are measured in its read mode: the flag frees the
  // main story's lines, notes stay on the grid, headers, footers and text
  // boxes never snap.
  const struct {
    int32_t kind;
    int32_t flag;
    double expected;
  } stories[] = {{kDocStoryMain, 0, 37.5},      {kDocStoryMain, 1, 20},       {kDocStoryFootnotes, 1, 37.5},
                 {kDocStoryMarginal, 0, 20},   {kDocStoryTextBoxes, 0, 20}, {kDocStoryHeaderTextBoxes, 0, 20}};
  for (const auto& k : stories) {
    s.story.kind = k.kind;
    grid.gridSnapping = k.flag;
    EXPECT_DOUBLE_EQ(CpsProp_LineHeight(&s.story, 0, 0, nullptr, 150, &grid, CpsProp_StoryLineMode(&s.story)),
                     k.expected)
        << k.kind << " " << k.flag;
  }
  EXPECT_EQ(CpsProp_StoryLineMode(nullptr), 0);
}

// A line's text is centred in its grid rows only where the line snaps, as
// its height decides: the snapping flag in mode 1, a pitch of 0 and exact
// spacing leave the line where it was.
TEST(DocLineHeights, GridLeadOnlyForLinesThatSnap) {
  Story s(u"a", 10);
  DocCharRecord& c = s.story.chars[0];
  DocParaRecord& p = s.story.paras[0];
  c.lineHeight = c.baseLineHeight = 20;
  const struct {
    uint8_t gridType;
    int32_t pitch;
    uint8_t snapping;
    uint8_t rule;
    int32_t mode;
    double lineHeight;
    double lead;  // ascent 14, descent 4 in rows of 37.5
  } cases[] = {{1, 360, 0, 0, 0, 37.5, 9.75}, {1, 360, 1, 0, 0, 37.5, 9.75}, {2, 360, 0, 0, 1, 37.5, 9.75},
               {1, 360, 1, 0, 1, 37.5, 0},    {1, 0, 0, 0, 0, 37.5, 0},      {1, 360, 0, 3, 0, 37.5, 0},
               {0, 360, 0, 0, 0, 37.5, 0},    {1, 360, 0, 0, 0, 20, 0},      {1, 360, 0, 0, 2, 37.5, 0}};
  for (const auto& k : cases) {
    DocSection grid{};
    grid.gridType = k.gridType;
    grid.linePitch = k.pitch;
    grid.gridSnapping = k.snapping;
    p.lineRule = k.rule;
    p.lineValue = k.rule == 3 ? 360 : 0;
    EXPECT_DOUBLE_EQ(CpsProp_GridTextLead(&grid, k.rule, k.mode, k.lineHeight, 14, 4), k.lead)
        << int(k.gridType) << " " << k.pitch << " " << int(k.snapping) << " " << int(k.rule) << " " << k.mode;
    // Snapped exactly where the line's height is raised to the grid.
    const bool raised = CpsProp_LineHeight(&s.story, 0, 0, nullptr, 150, &grid, k.mode) == 37.5 && k.rule != 3;
    EXPECT_EQ(CpsProp_SnapsToGrid(&grid, k.rule, k.mode), raised) << int(k.gridType) << " " << k.pitch << " " << k.mode;
  }
  EXPECT_FALSE(CpsProp_SnapsToGrid(nullptr, 0, 0));
}

// The room at-least and exact spacing add to a line lies above its text:
// at least drops the text to the line's foot (nothing when the text is the
// taller), exactly puts the baseline at 0.8 of the line, above the text's
// own ascent when the line is the shorter; other rules and unusable
// measures drop nothing.
TEST(DocLineHeights, AtLeastAndExactDropTheTextBelowTheirRoom) {
  const double nan = std::nan("");
  const struct {
    int32_t rule;
    double lineHeight, ascent, descent, drop;
  } cases[] = {{2, 40, 22, 6, 12}, {2, 28, 22, 6, 0},    {2, 20, 22, 6, 0}, {3, 40, 22, 6, 10},
               {3, 20, 22, 6, -6}, {0, 40, 22, 6, 0},    {1, 40, 22, 6, 0}, {4, 40, 22, 6, 0},
               {3, 0, 22, 6, 0},   {2, nan, 22, 6, 0},   {3, 40, nan, 6, 0}, {2, 40, 22, -1, 0}};
  for (const auto& k : cases)
    EXPECT_DOUBLE_EQ(CpsProp_RuleTextDrop(k.rule, k.lineHeight, k.ascent, k.descent), k.drop)
        << k.rule << " " << k.lineHeight << " " << k.ascent << " " << k.descent;
}

// Widths through the glyph cache are the drawing engine's own, cached or not,
// also for raised, lowered and capitals runs measured after plain runs of the
// same face, size and style.
TEST(DocMeasure, CachedWidthsAreTheEnginesMeasure) {
  DocLayout layout{};
  DocReader reader{};
  reader.layout = &layout;
  ASSERT_EQ(V_Drw_Create(V_Drw_GetDefaultEngine(), &layout.engine), 1);
  const std::string sample = "Measured text, Qwerty 123";
  const char* faces[] = {"Liberation Sans", "Liberation Serif", "Carlito", "Caladea"};
  std::vector<std::u16string> names;
  for (const char* face : faces) names.emplace_back(std::u16string(face, face + std::strlen(face)) + u'\0');
  DocFont fonts[4] = {};
  for (int f = 0; f < 4; ++f) {
    fonts[f].index = f;
    fonts[f].name = reinterpret_cast<uint16_t*>(&names[f][0]);
    fonts[f].nameLength = static_cast<int32_t>(names[f].size());
  }
  reader.fonts = fonts;
  reader.fontCount = 4;
  DocPageContext context = CpsProp_MeasureContext(&reader);
  for (int f = 0; f < 4; ++f) {
    const char* face = faces[f];
    for (int variant = 0; variant < 8; ++variant) {
      const int bold = variant & 1, script = (variant >> 1) % 3, capitals = variant >= 6;
      DocRunRecord run{};
      run.size = 24;
      run.bold = static_cast<uint8_t>(bold);
      run.subSuper = static_cast<uint8_t>(script);
      run.allCaps = static_cast<uint8_t>(capitals);
      run.fontIndex = static_cast<int16_t>(f);
      DocText_SetupRunFont(&context, &fonts[f], &run, 'M');
      ASSERT_STREQ(run.fontDesc.faceName, face);
      double sum = 0;
      // Letter spacing (twips) is the run's: the first round fills the
      // cache from a spaced run, the others read it under other spacings.
      for (const int16_t spacing : {72, -30, 0}) {
        run.letterSpacing = spacing;
        sum = 0;
        for (char ch : sample) {
          DocCharRecord cached{}, direct{};
          cached.ch = direct.ch = static_cast<uint8_t>(ch);
          ASSERT_EQ(CpsProp_MeasureChar(&reader, &cached, &run, &run.fontDesc), 1);
          DocRunRecord again = run;
          ASSERT_EQ(DocText_MeasureChar(&context, &direct, &again), 1);
          EXPECT_NEAR(cached.width, direct.width, 1e-9) << face << " " << ch << " spacing " << spacing;
          EXPECT_NEAR(cached.fineWidth, direct.fineWidth, 1e-9) << face << " " << ch << " spacing " << spacing;
          EXPECT_EQ(cached.lineHeight, direct.lineHeight);
          sum += cached.width;
        }
      }
      if (capitals) continue;  // the sample itself is not in capitals
      DocRunRecord whole = run;
      DrawTextSize size{};
      DocText_MeasureRun(layout.engine, sample.data(), static_cast<int32_t>(sample.size()), &whole, &size, 150);
      ASSERT_GT(size.width, 0);
      EXPECT_NEAR(sum, size.width, size.width * 0.005) << face << " variant " << variant;
    }
  }
  // Each face, size and style was measured once per character code: plain,
  // raised, lowered and capitals, each upright and bold, apart.
  ASSERT_NE(reader.glyphs, nullptr);
  EXPECT_EQ(reader.glyphs->buckets['L' - 'A'].count, 16);
  EXPECT_EQ(reader.glyphs->buckets['C' - 'A'].count, 16);
  CpsProp_FreeGlyphCache(&reader);
  reader.fonts = nullptr;
  reader.fontCount = 0;
  V_Drw_Destroy(layout.engine);
}

TEST(DocMeasure, TabsAndMarksHaveFixedWidthsAfterACacheHit) {
  DocLayout layout{};
  DocReader reader{};
  reader.layout = &layout;
  DocRunRecord run{};
  run.size = 20;
  std::snprintf(run.fontDesc.faceName, sizeof run.fontDesc.faceName, "Carlito");
  for (int round = 0; round < 2; ++round) {
    DocCharRecord tab{}, mark{};
    tab.ch = 9;
    tab.kind = kDocCharTab;
    mark.ch = 13;
    CpsProp_MeasureChar(&reader, &tab, &run, &run.fontDesc);
    CpsProp_MeasureChar(&reader, &mark, &run, &run.fontDesc);
    EXPECT_DOUBLE_EQ(tab.fineWidth, 192);
    EXPECT_DOUBLE_EQ(tab.width, 75);
    EXPECT_EQ(mark.width, 0);
  }
  // A face that does not start with a letter is not cached.
  std::snprintf(run.fontDesc.faceName, sizeof run.fontDesc.faceName, "1Face");
  DocCharRecord c{};
  c.ch = 'a';
  CpsProp_MeasureChar(&reader, &c, &run, &run.fontDesc);
  for (const DocGlyphBucket& b : reader.glyphs->buckets)
    for (int32_t i = 0; i < b.count; ++i) EXPECT_NE(b.entries[i].face[0], '1');
  CpsProp_FreeGlyphCache(&reader);
}

}  // namespace

namespace {

// Fields few characters carry live apart from the records: zero until asked
// for, one per record, shared by copies of the story taken before any was
// made, and released with the story (the test binary checks for leaks).
TEST(DocCharExtras, MadeOnFirstUseSharedByCopiesAndFreedWithTheStory) {
  DocStory story{};
  ASSERT_EQ(DocStory_Allocate(&story, 200, 0, 0), 1);
  EXPECT_EQ(DocChar_Extra(story.chars[5]).frame.positioned, 0);
  EXPECT_EQ(DocChar_Extra(story.chars[5]).fieldType, 0);
  const DocStory copy = story;  // as a section takes the previous one's header
  DocStory writer = copy;
  // More characters than one block holds, through the copy.
  for (int32_t i = 0; i < 150; ++i) {
    DocCharExtra* e = DocStory_CharExtra(&writer, i);
    ASSERT_NE(e, nullptr) << i;
    EXPECT_EQ(e->wrapDrop, 0) << i;
    e->fieldType = i + 1;
  }
  EXPECT_EQ(DocStory_CharExtra(&writer, 7), story.chars[7].extra);  // the same record again
  EXPECT_EQ(DocChar_Extra(story.chars[149]).fieldType, 150);
  EXPECT_EQ(DocChar_Extra(story.chars[150]).fieldType, 0);
  // The two records past the end take extras too; nothing beyond them does.
  EXPECT_NE(DocStory_CharExtra(&story, 201), nullptr);
  EXPECT_EQ(DocStory_CharExtra(&story, 202), nullptr);
  EXPECT_EQ(DocStory_CharExtra(&story, -1), nullptr);
  EXPECT_EQ(DocStory_CharExtra(nullptr, 0), nullptr);
  DocStory_Free(&story);  // frees what the copies made
  EXPECT_EQ(story.extras, nullptr);
  // A story over the caller's own records makes its pool when first asked.
  DocCharRecord records[4]{};
  DocStory view{};
  view.chars = records;
  view.charCount = 2;
  ASSERT_NE(DocStory_CharExtra(&view, 1), nullptr);
  EXPECT_EQ(DocChar_Extra(records[1]).frameFirst, 0);
  DocStory_FreeCharExtras(&view);
  EXPECT_EQ(view.extras, nullptr);
}

// The reader clears each record as it reaches it; an unset array is zero
// only past its end until then.
TEST(DocCharExtras, AnUnsetStoryHasItsTwoEndRecordsCleared) {
  DocStory story{};
  ASSERT_EQ(DocStory_AllocateUnset(&story, 64, 0, 0), 1);
  const DocCharRecord zero{};
  EXPECT_EQ(std::memcmp(&story.chars[64], &zero, sizeof zero), 0);
  EXPECT_EQ(std::memcmp(&story.chars[65], &zero, sizeof zero), 0);
  ASSERT_NE(story.extras, nullptr);
  DocStory_Free(&story);
}

}  // namespace

// A note's range is cut to its own story, whatever its table said: the
// endnote story for endnotes, the footnote story otherwise; a range
// wholly outside the story gives no text.
TEST(DocNotes, ANoteRangeStaysInItsStory) {
  DocLayout layout;
  DocCharRecord foot[6] = {}, end[10] = {};
  layout.stories[kDocStoryFootnotes].chars = foot;
  layout.stories[kDocStoryFootnotes].charCount = 6;
  layout.stories[kDocStoryEndnotes].chars = end;
  layout.stories[kDocStoryEndnotes].charCount = 10;
  struct Case {
    int32_t story, first, last;
    bool text;
    int32_t wantFirst, wantLimit;
  } const cases[] = {
      {kDocStoryEndnotes, 2, 5, true, 2, 6},     {kDocStoryEndnotes, 4, 40, true, 4, 10},
      {kDocStoryEndnotes, -7, 3, true, 0, 4},    {kDocStoryEndnotes, 12, 20, false, 0, 0},
      {kDocStoryEndnotes, 6, 2, false, 0, 0},    {kDocStoryEndnotes, INT32_MIN, INT32_MAX, true, 0, 10},
      {kDocStoryFootnotes, 4, 9, true, 4, 6},    {0, 1, 2, true, 1, 3},
      {kDocStoryEndnotes, INT32_MAX, INT32_MAX, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.story) + " " + std::to_string(c.first) + ".." + std::to_string(c.last));
    DocNoteRecord note{};
    note.story = c.story;
    note.first = c.first;
    note.last = c.last;
    int32_t first = -1, limit = -1;
    DocStory* text = DocNote_Text(&layout, &note, &first, &limit);
    EXPECT_EQ(text != nullptr, c.text);
    if (text) {
      EXPECT_EQ(text, &layout.stories[c.story == kDocStoryEndnotes ? kDocStoryEndnotes : kDocStoryFootnotes]);
    }
    EXPECT_EQ(first, c.wantFirst);
    EXPECT_EQ(limit, c.wantLimit);
  }
  layout.stories[kDocStoryEndnotes].chars = nullptr;
  layout.stories[kDocStoryFootnotes].chars = nullptr;
  DocNoteRecord none{};
  int32_t first = -1, limit = -1;
  EXPECT_EQ(DocNote_Text(&layout, &none, &first, &limit), nullptr);
  EXPECT_EQ(DocNote_Text(nullptr, &none, &first, &limit), nullptr);
}
