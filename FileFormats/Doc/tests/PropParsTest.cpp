// Sprm decoding and the four property sets: each rule from the format's
// tables, the toggle and first-wins rules, slots, tab changes and grpprls
// cut inside an operand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "PropPars.h"
#include "PropParsWalk.h"
#include "vkkrn_memory.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A sprm code followed by its operand bytes.
Bytes Sprm(uint16_t code, std::initializer_list<uint8_t> operand) {
  Bytes b{static_cast<uint8_t>(code & 0xFF), static_cast<uint8_t>(code >> 8)};
  b.insert(b.end(), operand);
  return b;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

uint32_t Len(const Bytes& b) { return static_cast<uint32_t>(b.size()); }

struct ChpSet {
  DocChp chp;
  ChpSet() { PropPars_InitChp(&chp); }
  ~ChpSet() { PropPars_FreeChp(&chp); }
};
struct PapSet {
  DocPap pap;
  PapSet() { PropPars_InitPap(&pap); }
  ~PapSet() { PropPars_FreePap(&pap); }
};
struct TapSet {
  DocTap tap;
  TapSet() { PropPars_InitTap(&tap); }
  ~TapSet() { PropPars_FreeTap(&tap); }
};

TEST(DocSprmDecode, OperandSizesFollowTheKindAndItsExceptions) {
  struct Case {
    Bytes grpprl;
    uint16_t size;
  } cases[] = {
      {Sprm(0x0835, {1}), 1},                        // spra 0
      {Sprm(0x4A43, {24, 0}), 2},                    // spra 2
      {Sprm(0x6870, {1, 2, 3, 4}), 4},               // spra 3
      {Sprm(0xF614, {1, 2, 3}), 3},                  // spra 7
      {Sprm(0xCA71, {10}), 11},                      // spra 6: the length byte counts itself
      {Sprm(0xD608, {0x05, 0x01}), 0x0106},          // sprmTDefTable: 16-bit length
      {Sprm(0xC615, {255, 2, 0, 0, 0, 0, 0, 0, 0, 0, 1}), 14},  // long sprmPChgTabs: 3 + 8 + 3
  };
  for (const Case& c : cases) {
    DocSprm sprm;
    EXPECT_EQ(PropPars_DecodeSprm(c.grpprl.data(), Len(c.grpprl), 0, &sprm), 1);
    EXPECT_EQ(sprm.operandSize, c.size) << std::hex << sprm.sprm;
  }
  DocSprm s;
  const Bytes b = Sprm(0x6A03, {0, 0, 0, 0});
  PropPars_DecodeSprm(b.data(), Len(b), 0, &s);
  EXPECT_EQ(s.ispmd, 0x003);
  EXPECT_EQ(s.fSpec, 1);
  EXPECT_EQ(s.sgc, 2);
  EXPECT_EQ(s.spra, 3);
}

TEST(DocSprmDecode, UnlistedSprmsAreSkippedByTheirSize) {
  // An unknown spra-3 sprm, then bold: bold must still apply.
  const Bytes g = Cat({Sprm(0x6899, {9, 9, 9, 9}), Sprm(0x0835, {1})});
  ChpSet s;
  PropPars_ApplyChpSprms(g.data(), Len(g), &s.chp);
  EXPECT_EQ(s.chp.fBold, 1);
  // sprmTDefTable inside a character grpprl is skipped by its 16-bit length.
  Bytes def = Sprm(0xD608, {0x05, 0x01});
  def.resize(2 + 0x0106, 0);
  const Bytes g2 = Cat({def, Sprm(0x0836, {1})});
  ChpSet s2;
  PropPars_ApplyChpSprms(g2.data(), Len(g2), &s2.chp);
  EXPECT_EQ(s2.chp.fItalic, 1);
}

TEST(DocChp, DefaultsOfAFreshSet) {
  ChpSet s;
  EXPECT_EQ(s.chp.hps, 20);
  EXPECT_EQ(s.chp.hpsBi, 24);
  EXPECT_EQ(s.chp.istd, 10);
  EXPECT_EQ(s.chp.wCharScale, 100);
  EXPECT_EQ(s.chp.fcPic, -1);
  for (int16_t lid : {s.chp.lidBi, s.chp.rgLid0, s.chp.rgLid1, s.chp.rgLid0_80, s.chp.rgLid1_80}) EXPECT_EQ(lid, 0x0400);
  EXPECT_EQ(s.chp.fUsePgsuSettings, 0xFF);
  EXPECT_EQ(s.chp.fBold, 0);
}

TEST(DocChp, ToggleOperandsOverTheStyleValue) {
  struct Case {
    uint8_t style, operand, expected;
  } cases[] = {{1, 0x81, 0}, {0, 0x81, 1}, {1, 0x80, 1}, {1, 0x02, 1}, {0, 0x02, 0}, {1, 0, 0}, {0, 1, 1}, {5, 0x81, 5}};
  for (const Case& c : cases) {
    ChpSet s;
    s.chp.fBold = c.style;
    const Bytes g = Sprm(0x0835, {c.operand});
    PropPars_ApplyChpSprms(g.data(), Len(g), &s.chp);
    EXPECT_EQ(s.chp.fBold, c.expected) << int(c.style) << " " << int(c.operand);
  }
}

TEST(DocChp, SpecialEffectsOfColourFontAndSymbolSprms) {
  ChpSet s;
  const Bytes g = Cat({Sprm(0x6870, {0x11, 0x22, 0x33, 0}), Sprm(0x2A42, {6}), Sprm(0x6A09, {0x02, 0x00, 0x41, 0xF0}),
                       Sprm(0x4A4F, {3, 0}), Sprm(0x4A43, {48, 0})});
  PropPars_ApplyChpSprms(g.data(), Len(g), &s.chp);
  EXPECT_EQ(s.chp.cv, 0x00332211u);  // ico after cv leaves cv alone
  EXPECT_EQ(s.chp.ico, 6);
  EXPECT_EQ(s.chp.cvGiven, 0);
  EXPECT_EQ(s.chp.symbol, static_cast<int32_t>(0xF0410002u));
  EXPECT_EQ(s.chp.fSpec, 1);
  EXPECT_EQ(s.chp.rgFtc0, 3);
  EXPECT_EQ(s.chp.fontsGiven, 1);
  EXPECT_EQ(s.chp.hps, 48);
}

TEST(DocChp, WrongSizesAndCutOperandsLeaveTheSet) {
  ChpSet s;
  // sprmCShd with length byte 9 (operand 10, not 11) is skipped, the next applies.
  Bytes shd = Sprm(0xCA71, {9});
  shd.resize(2 + 10, 7);
  const Bytes g = Cat({shd, Sprm(0x0836, {1})});
  PropPars_ApplyChpSprms(g.data(), Len(g), &s.chp);
  EXPECT_EQ(s.chp.shading[0], 0);
  EXPECT_EQ(s.chp.fItalic, 1);
  // A grpprl that ends one byte into sprmCHps' 2-byte operand.
  const Bytes cut = Cat({Sprm(0x0835, {1}), Sprm(0x4A43, {40})});
  ChpSet t;
  PropPars_ApplyChpSprms(cut.data(), Len(cut), &t.chp);
  EXPECT_EQ(t.chp.fBold, 1);
  EXPECT_EQ(t.chp.hps, 20);
  // A lone code byte, nothing at all, and a null grpprl.
  PropPars_ApplyChpSprms(cut.data(), 1, &t.chp);
  PropPars_ApplyChpSprms(nullptr, 10, &t.chp);
  EXPECT_EQ(PropPars_ApplyChpSprms(cut.data(), 0, &t.chp), 1);
}

TEST(DocChp, FirstRecordWinsAndCopiesOwnTheirArrays) {
  ChpSet s;
  const Bytes g = Cat({Sprm(0xCA47, {2, 0xAA, 0xBB}), Sprm(0xCA47, {1, 0xCC})});
  PropPars_ApplyChpSprms(g.data(), Len(g), &s.chp);
  ASSERT_EQ(s.chp.majority.cb, 2);
  ASSERT_NE(s.chp.majority.bytes, nullptr);
  EXPECT_EQ(s.chp.majority.bytes[0], 0xAA);
  EXPECT_EQ(s.chp.majority.bytes[1], 0xBB);

  // A field-revision display with 15 characters.
  Bytes disp = Sprm(0xCA62, {39, 1, 4, 0, 1, 2, 3, 4, 15, 0});
  for (int i = 0; i < 15; ++i) {
    disp.push_back(static_cast<uint8_t>('a' + i));
    disp.push_back(0);
  }
  ChpSet d;
  PropPars_ApplyChpSprms(disp.data(), Len(disp), &d.chp);
  ASSERT_NE(d.chp.dispFldRMark.chars, nullptr);
  ChpSet copy;
  ASSERT_EQ(PropPars_CopyChp(&copy.chp, &d.chp), 1);
  ASSERT_NE(copy.chp.dispFldRMark.chars, nullptr);
  EXPECT_NE(copy.chp.dispFldRMark.chars, d.chp.dispFldRMark.chars);
  for (int i = 0; i < 15; ++i) EXPECT_EQ(copy.chp.dispFldRMark.chars[i], 'a' + i);
  EXPECT_EQ(copy.chp.dispFldRMark.ibst, 4);
  EXPECT_EQ(PropPars_CopyChp(nullptr, &d.chp), 1);

  // A record whose stored cb is 0 still wins first: a second one neither
  // replaces nor leaks its characters.
  const int64_t blocks = V_GetMemoryBlockCount();
  {
    const auto display = [](char first) {
      Bytes g = Sprm(0xCA62, {0, 1, 4, 0, 1, 2, 3, 4, 15, 0});
      for (int i = 0; i < 15; ++i) g.insert(g.end(), {static_cast<uint8_t>(first + i), 0});
      return g;
    };
    const Bytes twice = Cat({display('a'), display('A')});
    ChpSet z;
    PropPars_ApplyChpSprms(twice.data(), Len(twice), &z.chp);
    PropPars_ApplyChpSprms(twice.data(), Len(twice), &z.chp);
    ASSERT_NE(z.chp.dispFldRMark.chars, nullptr);
    EXPECT_EQ(z.chp.dispFldRMark.chars[0], 'a');
  }
  EXPECT_EQ(V_GetMemoryBlockCount(), blocks);
}

TEST(DocPap, DefaultsAndTheStyleChangeStop) {
  PapSet s;
  EXPECT_EQ(s.pap.jc80, 255);
  EXPECT_EQ(s.pap.dyaLine, 240);
  EXPECT_EQ(s.pap.fMultLinespace, 1);
  EXPECT_EQ(s.pap.fWidowControl, 1);
  EXPECT_EQ(s.pap.outLvl, 9);
  const Bytes g = Cat({Sprm(0x4600, {3, 0}), Sprm(0x2461, {1}), Sprm(0xA413, {120, 0})});
  PropPars_ApplyPapSprms(g.data(), Len(g), &s.pap);
  EXPECT_EQ(s.pap.istd, 3);
  EXPECT_EQ(s.pap.styleChanged, 1);
  EXPECT_EQ(s.pap.resumeOffset, 4);
  EXPECT_EQ(s.pap.jc, 0);
  // While the flag stands each call applies one sprm.
  PropPars_ApplyPapSprms(g.data() + 4, Len(g) - 4, &s.pap);
  EXPECT_EQ(s.pap.jc, 1);
  EXPECT_EQ(s.pap.dyaBefore, 0);
  EXPECT_EQ(s.pap.resumeOffset, 3);
  // The caller clears the flag and applies the rest.
  s.pap.styleChanged = 0;
  PropPars_ApplyPapSprms(g.data() + 7, Len(g) - 7, &s.pap);
  EXPECT_EQ(s.pap.dyaBefore, 120);
}

TEST(DocPap, IndentLocksOfListParagraphs) {
  PapSet list;
  list.pap.ilfo = 1;
  const Bytes g = Cat({Sprm(0x845E, {0xD0, 0x02}), Sprm(0x845E, {0x68, 0x01})});
  PropPars_ApplyPapSprms(g.data(), Len(g), &list.pap);
  EXPECT_EQ(list.pap.dxaLeft, 720);
  EXPECT_EQ(list.pap.leftIndentSource, 1);

  PapSet plain;
  const Bytes h = Cat({Sprm(0x840F, {0x68, 0x01}), Sprm(0x845E, {0xD0, 0x02}), Sprm(0x8411, {0x98, 0xFE})});
  PropPars_ApplyPapSprms(h.data(), Len(h), &plain.pap);
  EXPECT_EQ(plain.pap.dxaLeft80, 360);
  EXPECT_EQ(plain.pap.dxaLeft, 720);
  EXPECT_EQ(plain.pap.leftIndentSource, 1);
  EXPECT_EQ(plain.pap.dxaLeft1_80, -360);
  EXPECT_EQ(plain.pap.firstLineSource, 2);
  EXPECT_EQ(plain.pap.lockDxaLeft, 0);
}

TEST(DocPap, ForeignGroupsAndMarkers) {
  PapSet s;
  Bytes def = Sprm(0xD608, {0x0A, 0x00, 1, 0, 0, 0x10, 0});
  def.resize(2 + 11, 0);
  const Bytes g = Cat({def, Sprm(0x6646, {0x10, 0, 0, 0}), Sprm(0x6412, {0x68, 0x01, 0, 0}), Sprm(0x2403, {2})});
  PropPars_ApplyPapSprms(g.data(), Len(g), &s.pap);
  EXPECT_EQ(s.pap.foreignGroup, 5);
  EXPECT_EQ(s.pap.hugePapx, 1);
  EXPECT_EQ(s.pap.hugePapxOffset, 0x10);
  EXPECT_EQ(s.pap.dyaLine, 360);
  EXPECT_EQ(s.pap.fMultLinespace, 0);
  EXPECT_EQ(s.pap.jc80, 2);
}

// sprmPChgTabsPapx adding `count` stops from `first` every 100 twips, each centred.
Bytes TabsPapx(int count, int first) {
  Bytes b = Sprm(0xC60D, {static_cast<uint8_t>(2 + 3 * count), 0, static_cast<uint8_t>(count)});
  for (int i = 0; i < count; ++i) {
    const int pos = first + 100 * i;
    b.push_back(static_cast<uint8_t>(pos & 0xFF));
    b.push_back(static_cast<uint8_t>(pos >> 8));
  }
  for (int i = 0; i < count; ++i) b.push_back(1);
  return b;
}

TEST(DocPap, TabChangesRunAcrossSprmsAndKeepSixtyFourSlots) {
  PapSet s;
  const Bytes g = Cat({TabsPapx(40, 100), TabsPapx(40, 5000)});
  PropPars_ApplyPapSprms(g.data(), Len(g), &s.pap);
  EXPECT_EQ(s.pap.chgTabsPapx.cAdd, 80);
  EXPECT_EQ(s.pap.chgTabsPapx.add[0].position, 100);
  EXPECT_EQ(s.pap.chgTabsPapx.add[39].position, 4000);
  EXPECT_EQ(s.pap.chgTabsPapx.add[40].position, 5000);
  EXPECT_EQ(s.pap.chgTabsPapx.add[63].position, 7300);
  EXPECT_EQ(s.pap.chgTabsPapx.add[63].tbd, 1);

  // sprmPChgTabs deleting 1440 with close tolerance 10, adding 2880 right-aligned.
  const Bytes d = Sprm(0xC615, {9, 1, 0xA0, 0x05, 10, 0, 1, 0x40, 0x0B, 2});
  PapSet t;
  PropPars_ApplyPapSprms(d.data(), Len(d), &t.pap);
  EXPECT_EQ(t.pap.chgTabs.cDel, 1);
  EXPECT_EQ(t.pap.chgTabs.del[0].position, 1440);
  EXPECT_EQ(t.pap.chgTabs.del[0].closeMinus1, 9);
  EXPECT_EQ(t.pap.chgTabs.cAdd, 1);
  EXPECT_EQ(t.pap.chgTabs.add[0].position, 2880);
  EXPECT_EQ(t.pap.chgTabs.add[0].tbd, 2);
}

TEST(DocTap, DefinitionSlotsAndCounts) {
  TapSet s;
  EXPECT_EQ(s.tap.jc90, 255);
  // itcMac 3: four boundaries and three TC80s; a second definition is ignored.
  Bytes def = Sprm(0xD608, {0, 0, 3, 0, 0, 0xE8, 0x03, 0xD0, 0x07, 0xB8, 0x0B});
  def.resize(def.size() + 60, 0x11);
  const uint16_t cb = static_cast<uint16_t>(def.size() - 2 - 1);
  def[2] = static_cast<uint8_t>(cb & 0xFF);
  def[3] = static_cast<uint8_t>(cb >> 8);
  const Bytes g = Cat({def, Sprm(0xD608, {5, 0, 1, 0, 0, 0, 0, 0})});
  PropPars_ApplyTapSprms(g.data(), Len(g), &s.tap);
  EXPECT_EQ(s.tap.defTable.itcMac, 3);
  ASSERT_NE(s.tap.defTable.rgdxaCenter, nullptr);
  EXPECT_EQ(s.tap.defTable.rgdxaCenter[3], 3000);
  EXPECT_EQ(s.tap.defTable.tc80Count, 3);

  // 70 cell borders fill 63 slots; a wrong-size table border is skipped.
  Bytes many;
  for (int i = 0; i < 70; ++i) many = Cat({many, Sprm(0xD62F, {11, static_cast<uint8_t>(i), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})});
  many = Cat({many, Sprm(0xD605, {23, 1, 2})});
  many.resize(many.size() + 21, 0);
  TapSet t;
  PropPars_ApplyTapSprms(many.data(), Len(many), &t.tap);
  EXPECT_EQ(t.tap.cellBorders[62][1], 62);
  EXPECT_EQ(t.tap.tableBorders80[0], 0);
}

TEST(DocTap, DefaultCellPaddingCountsAcrossCalls) {
  TapSet s;
  const Bytes pad = Sprm(0xD634, {6, 0, 4, 0x0F, 3, 0x6C, 0x00});
  const Bytes style = Cat({pad, pad});
  const Bytes row = Cat({pad, pad, pad});
  PropPars_ApplyTapSprms(style.data(), Len(style), &s.tap);
  EXPECT_EQ(s.tap.cellPaddingDefaultCount, 2);
  PropPars_ApplyTapSprms(row.data(), Len(row), &s.tap);
  EXPECT_EQ(s.tap.cellPaddingDefaultCount, 4);
  // Cell widths start from the first slot again in each call.
  const Bytes w1 = Sprm(0x7623, {0, 1, 0x10, 0});
  const Bytes w2 = Sprm(0x7623, {0, 1, 0x20, 0});
  PropPars_ApplyTapSprms(w1.data(), Len(w1), &s.tap);
  PropPars_ApplyTapSprms(w2.data(), Len(w2), &s.tap);
  EXPECT_EQ(s.tap.cellWidths[0][2], 0x20);
  EXPECT_EQ(s.tap.cellWidths[1][2], 0);
}

// A row turns its cells one range a sprm (LibreOffice's DOC): every range is
// kept in order, the field keeps the last, and a range past the 63 slots or
// of the wrong size is not stored.
TEST(DocTap, EveryTextFlowRangeIsKept) {
  Bytes g;
  for (uint8_t c = 1; c <= 65; ++c) g = Cat({g, Sprm(0x7629, {c, static_cast<uint8_t>(c + 1), 3, 0})});
  g = Cat({g, Sprm(0x7629, {0, 1, 1})});  // cut short: the walk ends inside it
  TapSet s;
  PropPars_ApplyTapSprms(g.data(), Len(g), &s.tap);
  EXPECT_EQ(s.tap.textFlows[0][0], 1);
  EXPECT_EQ(s.tap.textFlows[0][1], 2);
  EXPECT_EQ(s.tap.textFlows[0][2], 3);
  EXPECT_EQ(s.tap.textFlows[62][0], 63);
  EXPECT_EQ(s.tap.textFlows[62][1], 64);
  EXPECT_EQ(static_cast<uint32_t>(s.tap.textFlow), 65u | 66u << 8 | 3u << 16);
  // Slots full: a further grpprl of the row stores no range.
  const Bytes one = Sprm(0x7629, {4, 5, 1, 0});
  PropPars_ApplyTapSprms(one.data(), Len(one), &s.tap);
  EXPECT_EQ(s.tap.textFlows[0][0], 1);
  EXPECT_EQ(s.tap.textFlows[62][0], 63);
}

// A row's TAP read from two grpprls (its row end's, then the Data stream's
// table properties): the second's ranges follow the first's, which stay
// (written from the first slot again, cell 0 lost its turn and the first
// grpprl's later ranges outranked the second's).
TEST(DocTap, TextFlowRangesFromALaterGrpprlFollowTheEarlierOnes) {
  TapSet s;
  const Bytes first = Cat({Sprm(0x7629, {0, 1, 3, 0}), Sprm(0x7629, {1, 2, 3, 0})});
  const Bytes second = Sprm(0x7629, {1, 3, 1, 0});
  PropPars_ApplyTapSprms(first.data(), Len(first), &s.tap);
  PropPars_ApplyTapSprms(second.data(), Len(second), &s.tap);
  const uint8_t expected[3][3] = {{0, 1, 3}, {1, 2, 3}, {1, 3, 1}};
  for (int k = 0; k < 3; ++k)
    for (int b = 0; b < 3; ++b) EXPECT_EQ(s.tap.textFlows[k][b], expected[k][b]) << k << "," << b;
  EXPECT_EQ(s.tap.textFlows[3][1], 0);
}

TEST(DocTap, OversizedCellCountsAreHeldToTheRowRecord) {
  // itcMac 255 with a definition far too short for it: no TC80s, 63 cells.
  Bytes def = Sprm(0xD608, {0, 0, 255});
  def.resize(def.size() + 40, 0);
  const uint16_t cb = static_cast<uint16_t>(def.size() - 3);
  def[2] = static_cast<uint8_t>(cb & 0xFF);
  def[3] = static_cast<uint8_t>(cb >> 8);
  TapSet s;
  PropPars_ApplyTapSprms(def.data(), Len(def), &s.tap);
  EXPECT_EQ(s.tap.defTable.itcMac, 63);
  EXPECT_EQ(s.tap.defTable.tc80Count, 0);
  EXPECT_EQ(s.tap.defTable.rgdxaCenter, nullptr);  // 64 boundaries do not fit in 40 bytes
  // A definition whose cb runs past the grpprl is not applied at all.
  const Bytes past = Sprm(0xD608, {0xFF, 0x7F, 2, 0, 0});
  TapSet t;
  PropPars_ApplyTapSprms(past.data(), Len(past), &t.tap);
  EXPECT_EQ(t.tap.defTable.cb, 0);
}

TEST(DocSep, LetterPortraitDefaultsAndSectionSprms) {
  DocSep sep;
  PropPars_InitSep(&sep);
  EXPECT_EQ(sep.xaPage, 12240);
  EXPECT_EQ(sep.yaPage, 15840);
  EXPECT_EQ(sep.dxaLeft, 1800);
  EXPECT_EQ(sep.dxaRight, 1800);
  EXPECT_EQ(sep.dyaTop, 1440);
  EXPECT_EQ(sep.dyaBottom, 1440);
  EXPECT_EQ(sep.dyaHdrTop, 720);
  EXPECT_EQ(sep.dyaHdrBottom, 720);
  EXPECT_EQ(sep.dxaColumns, 720);
  EXPECT_EQ(sep.bkc, 2);
  EXPECT_EQ(sep.dmOrientPage, 1);
  EXPECT_EQ(sep.fEvenlySpaced, 1);
  EXPECT_EQ(sep.fEndnote, 1);

  const Bytes a4 = Cat({Sprm(0xB01F, {0xC6, 0x41}), Sprm(0xB020, {0x82, 0x2E}), Sprm(0x301D, {2}),
                        Sprm(0xF203, {0, 0x10, 0x0E}), Sprm(0xF203, {1, 0x20, 0x0E}), Sprm(0xF203, {2, 0x30, 0x0E}),
                        Sprm(0xB017, {0x40})});
  PropPars_ApplySepSprms(a4.data(), Len(a4), &sep);
  EXPECT_EQ(sep.xaPage, 16838);
  EXPECT_EQ(sep.yaPage, 11906);
  EXPECT_EQ(sep.dmOrientPage, 2);
  EXPECT_EQ(sep.dxaLeft, 1800);
  EXPECT_EQ(sep.colWidths[2][0], 2);
  EXPECT_EQ(sep.colWidths[2][1], 0x30);
  EXPECT_EQ(sep.colWidths[3][0], 0);
  EXPECT_EQ(sep.dyaHdrTop, 720);  // its operand is cut off
}

TEST(DocPropParsHelpers, ToggleComparePairs) {
  uint8_t f = 0;
  PropPars_ToggleFlag(&f);
  EXPECT_EQ(f, 1);
  PropPars_ToggleFlag(&f);
  EXPECT_EQ(f, 0);
  f = 7;
  PropPars_ToggleFlag(&f);
  EXPECT_EQ(f, 7);
  const int32_t a = 3, b = 5;
  EXPECT_EQ(PropPars_CompareInt32(&a, &b), -1);
  EXPECT_EQ(PropPars_CompareInt32(&b, &a), 1);
  EXPECT_EQ(PropPars_CompareInt32(&a, &a), 0);
  double pair[2];
  PropPars_SetDoublePair(pair, 1.5, 2.5);
  PropPars_OffsetDoublePair(pair, 1, -1);
  EXPECT_DOUBLE_EQ(pair[0], 2.5);
  EXPECT_DOUBLE_EQ(pair[1], 1.5);
}

TEST(DocPropPars, FreeingReleasesEveryArray) {
  const int64_t before = V_GetMemoryBlockCount();
  {
    TapSet s;
    Bytes def = Sprm(0xD608, {0, 0, 1, 0, 0, 0x10, 0});
    def.resize(def.size() + 20, 0);
    const uint16_t cb = static_cast<uint16_t>(def.size() - 3);
    def[2] = static_cast<uint8_t>(cb);
    const Bytes g = Cat({def, Sprm(0xD612, {10, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), Sprm(0xD61A, {4, 1, 2, 3, 4}),
                         Sprm(0xD609, {2, 1, 2}), Sprm(0xD66A, {4, 1, 0, 9, 9}), Sprm(0xD662, {1, 1})});
    PropPars_ApplyTapSprms(g.data(), Len(g), &s.tap);
    EXPECT_GT(V_GetMemoryBlockCount(), before);
    PapSet p;
    const Bytes pg = Cat({Sprm(0xC601, {9, 0, 1, 0, 2, 0, 5, 0, 6, 0}), Sprm(0xC666, {3, 1, 0, 7})});
    PropPars_ApplyPapSprms(pg.data(), Len(pg), &p.pap);
    ASSERT_NE(p.pap.istdPermute.istds, nullptr);
    EXPECT_EQ(p.pap.istdPermute.istds[1], 6);
  }
  EXPECT_EQ(V_GetMemoryBlockCount(), before);
}

}  // namespace

namespace {

struct SetKind {
  const char* name;
  const docprops::PlainRule* (*rules)(size_t*);
  size_t size;
  void (*init)(void*);
  void (*apply)(const uint8_t*, uint32_t, void*);
  void (*release)(void*);
  std::vector<std::pair<size_t, size_t>> sideFields;  // offset, width set beside a rule's own field
};

const SetKind kSets[] = {
    {"chp", docprops::ChpRules, sizeof(DocChp), [](void* s) { PropPars_InitChp(static_cast<DocChp*>(s)); },
     [](const uint8_t* g, uint32_t n, void* s) { PropPars_ApplyChpSprms(g, n, static_cast<DocChp*>(s)); },
     [](void* s) { PropPars_FreeChp(static_cast<DocChp*>(s)); },
     {{offsetof(DocChp, fSpec), 1}, {offsetof(DocChp, cvGiven), 4}, {offsetof(DocChp, fontsGiven), 4}}},
    {"pap", docprops::PapRules, sizeof(DocPap), [](void* s) { PropPars_InitPap(static_cast<DocPap*>(s)); },
     [](const uint8_t* g, uint32_t n, void* s) { PropPars_ApplyPapSprms(g, n, static_cast<DocPap*>(s)); },
     [](void* s) { PropPars_FreePap(static_cast<DocPap*>(s)); },
     {{offsetof(DocPap, hugePapx), 1}, {offsetof(DocPap, tableProps), 4}}},
    {"tap", docprops::TapRules, sizeof(DocTap), [](void* s) { PropPars_InitTap(static_cast<DocTap*>(s)); },
     [](const uint8_t* g, uint32_t n, void* s) { PropPars_ApplyTapSprms(g, n, static_cast<DocTap*>(s)); },
     [](void* s) { PropPars_FreeTap(static_cast<DocTap*>(s)); },
     {{offsetof(DocTap, textFlows), sizeof(DocTap::textFlows)},
      {offsetof(DocTap, textFlowCount), sizeof(DocTap::textFlowCount)}}},
    {"sep", docprops::SepRules, sizeof(DocSep), [](void* s) { PropPars_InitSep(static_cast<DocSep*>(s)); },
     [](const uint8_t* g, uint32_t n, void* s) { PropPars_ApplySepSprms(g, n, static_cast<DocSep*>(s)); },
     [](void*) {}, {}},
};

uint32_t FixedSize(uint16_t code) {
  switch (code >> 13) {
    case 0:
    case 1: return 1;
    case 2:
    case 4:
    case 5: return 2;
    case 3: return 4;
    case 7: return 3;
    default: return 0;
  }
}

// Every rule of every set: its size agrees with the code's operand kind, an
// operand of that size changes its field and nothing else, a variable
// operand of another length changes nothing, and no two rules share a code
// or a field.
TEST(DocSprmTables, EveryRuleAppliesAloneToItsOwnField) {
  for (const SetKind& set : kSets) {
    size_t count = 0;
    const docprops::PlainRule* rules = set.rules(&count);
    ASSERT_GT(count, 10u) << set.name;
    for (size_t i = 0; i < count; ++i) {
      const docprops::PlainRule& r = rules[i];
      const uint32_t fixed = FixedSize(r.code);
      if (fixed) {
        EXPECT_EQ(r.size, fixed) << set.name << std::hex << " 0x" << r.code;
      }
      for (size_t j = i + 1; j < count; ++j) {
        EXPECT_NE(r.code, rules[j].code) << set.name;
        EXPECT_TRUE(r.offset + r.width <= rules[j].offset || rules[j].offset + rules[j].width <= r.offset)
            << set.name << std::hex << " 0x" << r.code << " and 0x" << rules[j].code;
      }
      std::vector<uint8_t> fresh(set.size), applied(set.size);
      set.init(fresh.data());
      set.init(applied.data());
      const uint8_t current = fresh[r.offset];
      Bytes operand;
      if (!fixed) operand.push_back(static_cast<uint8_t>(r.size - 1));
      while (operand.size() < r.size)
        operand.push_back(r.store == docprops::Store::Toggle ? static_cast<uint8_t>(current == 0) : 0x5A);
      const Bytes g = Cat({Sprm(r.code, {}), operand});
      set.apply(g.data(), Len(g), applied.data());
      bool own = false;
      for (size_t b = 0; b < set.size; ++b) {
        if (fresh[b] == applied[b]) continue;
        const bool inField = b >= r.offset && b < r.offset + r.width;
        const bool side = std::any_of(set.sideFields.begin(), set.sideFields.end(),
                                      [&](const std::pair<size_t, size_t>& f) { return b >= f.first && b < f.first + f.second; });
        own |= inField;
        EXPECT_TRUE(inField || side) << set.name << std::hex << " 0x" << r.code << " changed byte " << std::dec << b;
      }
      EXPECT_TRUE(own) << set.name << std::hex << " 0x" << r.code << " left its field";
      if (!fixed) {
        // One byte short: the operand no longer has the size the rule requires.
        Bytes shorter = Cat({Sprm(r.code, {static_cast<uint8_t>(r.size - 2)}), Bytes(r.size - 2, 0x5A)});
        std::vector<uint8_t> untouched(set.size);
        set.init(untouched.data());
        set.apply(shorter.data(), Len(shorter), untouched.data());
        EXPECT_EQ(std::memcmp(untouched.data(), fresh.data(), set.size), 0) << set.name << std::hex << " 0x" << r.code;
      }
      set.release(applied.data());
    }
  }
}

}  // namespace
