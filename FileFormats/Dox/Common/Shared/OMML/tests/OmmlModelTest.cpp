// Defaults, character encoding and freeing of the math element records.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "OMML/DrawOMML.h"
#include "OmmlTestTrees.h"
#include "vkkrn_memory.h"

namespace {

using omml_test::DefaultTemplate;
using omml_test::NewRecord;
using omml_test::RunList;

TEST(OmmlModel, MathPropsDefaults) {
  OmmlParser parser;
  // The record is filled with a nonzero pattern first, so a default of 0 passes only if the
  // initialiser really writes it.
  std::memset(&parser, 0x5a, sizeof parser);
  OmmlMathProps_Init(&parser);
  EXPECT_EQ(parser.defJc, 3);
  EXPECT_EQ(parser.intLim, 1);
  EXPECT_EQ(parser.naryLim, 0);
  EXPECT_EQ(parser.brkBin, 0);
  EXPECT_EQ(parser.lMargin, 0);
  EXPECT_STREQ(parser.mathFont, "Cambria Math");
  EXPECT_STREQ(parser.run.fontAscii, "Cambria Math");
  EXPECT_STREQ(parser.run.fontEastAsia, "Cambria Math");
  EXPECT_STREQ(parser.run.fontHAnsi, "Cambria Math");
  EXPECT_EQ(parser.run.size, 21);
  EXPECT_EQ(parser.run.colour, 0xff000000u);
  EXPECT_EQ(parser.run.bold, 0);
  EXPECT_EQ(parser.run.charScale, 0);
}

// Uses the same pattern trick as the parser test: the three zeros expected here can't come from
// memory that happened to be clear.
TEST(OmmlModel, RunPropsDefaultToItalicStyle) {
  OmmlRunProps props;
  std::memset(&props, 0x33, sizeof props);
  OmmlMathRunProps_Init(&props);
  EXPECT_EQ(props.sty, 2);
  EXPECT_EQ(props.nor, 0);
  EXPECT_EQ(props.brk, 0);
  EXPECT_EQ(props.scr, 0);
}

// Each value is a literal, so a shifted entry in the initialiser shows up as a run of mismatches.
// Five of the fields share the value 133, and a swap among those would not show.
TEST(OmmlModel, ConstantsInTableOrder) {
  OmmlMathConstants c;
  OmmlMathConstants_Init(&c);
  EXPECT_EQ(c.scriptPercentScaleDown, 73);
  EXPECT_EQ(c.scriptScriptPercentScaleDown, 60);
  EXPECT_EQ(c.displayOperatorMinHeight, 4000);
  EXPECT_EQ(c.axisHeight, 585);
  EXPECT_EQ(c.subscriptBaselineDropMin, 320);
  EXPECT_EQ(c.superscriptShiftUp, 750);
  EXPECT_EQ(c.superscriptBaselineDropMax, 460);
  EXPECT_EQ(c.upperLimitGapMin, 133);
  EXPECT_EQ(c.lowerLimitGapMin, 133);
  EXPECT_EQ(c.fractionNumDisplayStyleGapMin, 260);
  EXPECT_EQ(c.fractionRuleThickness, 133);
  EXPECT_EQ(c.overbarVerticalGap, 345);
  EXPECT_EQ(c.overbarRuleThickness, 133);
  EXPECT_EQ(c.radicalRuleThickness, 133);
  EXPECT_EQ(c.radicalKernAfterDegree, -640);
  EXPECT_EQ(c.radicalDegreeBottomRaisePercent, 65);
  EXPECT_EQ(c.thinMathSpace, 341);
  EXPECT_EQ(c.mediumMathSpace, 455);
  EXPECT_EQ(c.thickMathSpace, 569);
  EXPECT_EQ(c.integralSubscriptKern, 700);
  EXPECT_EQ(c.integralExtraHeight, 600);
}

// The math font and the template's ASCII face are made to differ on purpose. All three faces of
// the element come from mathFont, while bold, size and colour come from the template run.
TEST(OmmlModel, ElementBaseTakesMathFontNotTemplateFaces) {
  OmmlParser parser = DefaultTemplate();
  std::strcpy(parser.mathFont, "DejaVu Serif");
  std::strcpy(parser.run.fontAscii, "Times New Roman");
  parser.run.bold = 1;
  parser.run.size = 30;
  parser.run.colour = 0xff0000ffu;
  OmmlRunBase base{};
  parser.InitElementBase(&base);
  EXPECT_STREQ(base.fontAscii, "DejaVu Serif");
  EXPECT_STREQ(base.fontEastAsia, "DejaVu Serif");
  EXPECT_STREQ(base.fontHAnsi, "DejaVu Serif");
  EXPECT_EQ(base.bold, 1);
  EXPECT_EQ(base.size, 30);
  EXPECT_EQ(base.colour, 0xff0000ffu);
}

// The records start zeroed, so the nonzero expectations are what prove that each initialiser ran.
TEST(OmmlModel, ElementInitialisers) {
  const OmmlParser parser = DefaultTemplate();
  OmmlAccent accent{};
  parser.InitAccent(&accent);
  EXPECT_STREQ(accent.accentChar, "\xcc\x82");
  EXPECT_EQ(accent.base.size, 21);

  OmmlBar bar{};
  parser.InitBar(&bar);
  EXPECT_EQ(bar.barPos, 1);

  OmmlDelimiter d{};
  parser.InitDelimiter(&d);
  EXPECT_STREQ(d.begChr, "(");
  EXPECT_STREQ(d.endChr, ")");
  // The same bytes that OmmlEncodeChar is expected to write for 0x2502 in the table below, a
  // character that has a stored picture in OmmlSymbols.cpp.
  EXPECT_STREQ(d.sepChr, "\xe2\x94\x82");
  EXPECT_EQ(d.grow, 1);
  EXPECT_EQ(d.shape, 0);

  OmmlEqArray eq{};
  parser.InitEqArray(&eq);
  EXPECT_EQ(eq.baseJc, 1);

  OmmlGroupChar g{};
  parser.InitGroupChar(&g);
  EXPECT_STREQ(g.groupChr, "\xe2\x8f\x9f");
  EXPECT_EQ(g.groupPos, 1);
  EXPECT_EQ(g.vertJc, 0);

  OmmlMatrix m{};
  parser.InitMatrix(&m);
  EXPECT_EQ(m.baseJc, 1);
  EXPECT_EQ(m.mcJc, 1);
  EXPECT_EQ(m.mcCount, 0);

  OmmlNary n{};
  parser.InitNary(&n);
  EXPECT_STREQ(n.naryChr, "\xe2\x88\xab");
  EXPECT_EQ(n.grow, 0);
  EXPECT_EQ(n.limLoc, 2);
  EXPECT_STREQ(n.base.fontAscii, "Cambria Math");

  OmmlFraction f{};
  // Set to a wrong value beforehand, because the default is 0 and a zeroed record could not show
  // that it was reset.
  f.fracType = 3;
  parser.InitFraction(&f);
  EXPECT_EQ(f.fracType, 0);
}

// The size counts the terminating NUL, so a character of three bytes needs at least 4.
struct EncodeCase {
  uint32_t unit;
  size_t size;
  const char* expected;
};

class OmmlEncodeCharCase : public testing::TestWithParam<EncodeCase> {};

TEST_P(OmmlEncodeCharCase, WritesUtf8OrEmpty) {
  const EncodeCase& c = GetParam();
  char buffer[8];
  // The filler lets the loop at the end see a write past the given size. The buffer is larger than
  // any size in the table, so such a write still lands inside it.
  std::memset(buffer, 'x', sizeof buffer);
  OmmlEncodeChar(buffer, c.size, c.unit);
  EXPECT_STREQ(buffer, c.expected);
  // Nothing is written beyond the given size.
  for (size_t i = c.size; i < sizeof buffer; ++i) EXPECT_EQ(buffer[i], 'x');
}

// 0x00e9 takes two bytes and a NUL, so size 2 is too small and gives an empty string. 0x10000
// would fit its four bytes and a NUL into 5, yet is expected empty: units above 0xffff are refused
// whatever the room.
INSTANTIATE_TEST_SUITE_P(
    Table, OmmlEncodeCharCase,
    testing::Values(EncodeCase{'(', 5, "("}, EncodeCase{0x00e9, 5, "\xc3\xa9"},
                    EncodeCase{0x2502, 5, "\xe2\x94\x82"}, EncodeCase{0x2b1a, 5, "\xe2\xac\x9a"},
                    EncodeCase{0x2502, 4, "\xe2\x94\x82"},
                    // Too small for three bytes and a NUL: empty.
                    EncodeCase{0x2502, 3, ""}, EncodeCase{0x00e9, 2, ""},
                    // A lone surrogate half is no character.
                    EncodeCase{0xd800, 5, ""}, EncodeCase{0xdfff, 5, ""},
                    EncodeCase{0x10000, 5, ""}));

// With size 0 there is no room even for the NUL, so the byte must keep its value.
TEST(OmmlModel, EncodeCharIgnoresNullAndZeroSize) {
  OmmlEncodeChar(nullptr, 5, 'a');
  char one = 'x';
  OmmlEncodeChar(&one, 0, 'a');
  EXPECT_EQ(one, 'x');
}

// Every kind with all of its children, in one list.
OmmlElementList* BuildEveryKind() {
  // Ownership runs downwards: the root list holds the records, and each record holds its argument
  // lists. Freeing the root is therefore enough to release the whole tree.
  const OmmlParser p = DefaultTemplate();
  OmmlElementList* root = OmmlNewList();
  auto* acc = NewRecord<OmmlAccent>();
  p.InitAccent(acc);
  acc->e = RunList("a");
  OmmlElementList_Append(root, acc, kOmmlAccent);
  auto* bar = NewRecord<OmmlBar>();
  p.InitBar(bar);
  bar->e = RunList("b");
  OmmlElementList_Append(root, bar, kOmmlBar);
  auto* box = NewRecord<OmmlBox>();
  p.InitBox(box);
  box->e = RunList("c");
  OmmlElementList_Append(root, box, kOmmlBox);
  auto* bb = NewRecord<OmmlBorderBox>();
  p.InitBorderBox(bb);
  bb->e = RunList("d");
  OmmlElementList_Append(root, bb, kOmmlBorderBox);
  auto* d = NewRecord<OmmlDelimiter>();
  p.InitDelimiter(d);
  // Arguments lie side by side in one array that grows with each append. The returned list is
  // filled at once, since a later append may move the array.
  for (int i = 0; i < 3; ++i) omml_test::AddRun(OmmlAppendInlineList(&d->args, &d->argCount), "x");
  OmmlElementList_Append(root, d, kOmmlDelimiter);
  auto* eq = NewRecord<OmmlEqArray>();
  p.InitEqArray(eq);
  for (int i = 0; i < 2; ++i) omml_test::AddRun(OmmlAppendInlineList(&eq->rows, &eq->rowCount), "y");
  OmmlElementList_Append(root, eq, kOmmlEqArray);
  auto* f = NewRecord<OmmlFraction>();
  p.InitFraction(f);
  f->num = RunList("1");
  f->den = RunList("2");
  OmmlElementList_Append(root, f, kOmmlFraction);
  auto* fn = NewRecord<OmmlFunction>();
  p.InitFunction(fn);
  fn->fName = RunList("sin");
  fn->e = RunList("x");
  OmmlElementList_Append(root, fn, kOmmlFunction);
  auto* g = NewRecord<OmmlGroupChar>();
  p.InitGroupChar(g);
  g->e = RunList("z");
  OmmlElementList_Append(root, g, kOmmlGroupChar);
  // Both limits use the same record type and the same initialiser; only the kind passed to the
  // append tells them apart.
  for (int32_t kind : {kOmmlLowerLimit, kOmmlUpperLimit}) {
    auto* l = NewRecord<OmmlLimit>();
    p.InitLowerLimit(l);
    l->e = RunList("lim");
    l->lim = RunList("n");
    OmmlElementList_Append(root, l, kind);
  }
  auto* m = NewRecord<OmmlMatrix>();
  p.InitMatrix(m);
  for (int r = 0; r < 2; ++r) {
    // Two levels of growing arrays, 2 rows of 3 cells. A row is filled completely before the next
    // one is appended, so its pointer is not used after the row array grows.
    OmmlMatrixRow* row = OmmlAppendMatrixRow(m);
    for (int c = 0; c < 3; ++c) omml_test::AddRun(OmmlAppendInlineList(&row->cells, &row->cellCount), "m");
  }
  OmmlElementList_Append(root, m, kOmmlMatrix);
  auto* n = NewRecord<OmmlNary>();
  p.InitNary(n);
  n->e = RunList("x");
  n->sub = RunList("0");
  n->sup = RunList("1");
  OmmlElementList_Append(root, n, kOmmlNary);
  auto* ph = NewRecord<OmmlPhantom>();
  p.InitPhantom(ph);
  ph->e = RunList("p");
  OmmlElementList_Append(root, ph, kOmmlPhantom);
  auto* rad = NewRecord<OmmlRadical>();
  p.InitRadical(rad);
  rad->e = RunList("r");
  rad->deg = RunList("3");
  OmmlElementList_Append(root, rad, kOmmlRadical);
  // Both kinds share one record with a base and two scripts, so again the kind alone separates
  // them.
  for (int32_t kind : {kOmmlPreScript, kOmmlSubSupScript}) {
    auto* s = NewRecord<OmmlSubSup>();
    p.InitScript(s);
    s->e = RunList("s");
    s->sub = RunList("i");
    s->sup = RunList("j");
    OmmlElementList_Append(root, s, kind);
  }
  auto* sub = NewRecord<OmmlSub>();
  p.InitScript(sub);
  sub->e = RunList("t");
  sub->sub = RunList("k");
  OmmlElementList_Append(root, sub, kOmmlSubScript);
  auto* sup = NewRecord<OmmlSup>();
  p.InitScript(sup);
  sup->e = RunList("u");
  sup->sup = RunList("2");
  OmmlElementList_Append(root, sup, kOmmlSupScript);
  // A structure whose arguments are absent frees as well.
  auto* bare = NewRecord<OmmlSubSup>();
  p.InitScript(bare);
  OmmlElementList_Append(root, bare, kOmmlSubSupScript);
  // The plain run is the last of the 21 items that the freeing test counts: 19 filled structures,
  // the bare one and this.
  omml_test::AddRun(root, "end");
  return root;
}

TEST(OmmlModel, FreeReleasesEveryKind) {
  // The counters are read before the tree is built and compared afterwards, so what other tests
  // hold does not matter.
  const int64_t memory = V_GetMemoryInUse();
  const int64_t blocks = V_GetMemoryBlockCount();
  const int64_t resources = V_ResourceCount(0);
  OmmlElementList* root = BuildEveryKind();
  ASSERT_EQ(root->count, 21);
  // Shows that the tree really lives in counted blocks; without this the equal counts at the end
  // would prove little.
  EXPECT_GT(V_GetMemoryBlockCount(), blocks + 40);
  root->Free();
  EXPECT_EQ(root->items, nullptr);
  EXPECT_EQ(root->count, 0);
  // Free empties the list but keeps the list record itself, which has to be released separately.
  OmmlRelease(root);
  EXPECT_EQ(V_GetMemoryInUse(), memory);
  EXPECT_EQ(V_GetMemoryBlockCount(), blocks);
  EXPECT_EQ(V_ResourceCount(0), resources);
}

TEST(OmmlModel, FreeLeavesUnknownKindsAlone) {
  const int64_t blocks = V_GetMemoryBlockCount();
  OmmlElementList* list = OmmlNewList();
  auto* stranger = NewRecord<OmmlRun>();
  // Free has no case for kind 21, so it must not touch the record. The null record after it checks
  // that an empty entry is passed over.
  OmmlElementList_Append(list, stranger, 21);
  OmmlElementList_Append(list, nullptr, 0);
  omml_test::AddRun(list, "x");
  list->Free();
  EXPECT_EQ(list->items, nullptr);
  // Only the unknown record survives, untouched.
  EXPECT_EQ(V_GetMemoryBlockCount(), blocks + 2);
  // The two blocks still counted are the stranger and the list record; both are left to the
  // caller.
  OmmlRelease(stranger);
  OmmlRelease(list);
  EXPECT_EQ(V_GetMemoryBlockCount(), blocks);
}

TEST(OmmlModel, FreeOfDeepNestingDoesNotOverflow) {
  const int64_t blocks = V_GetMemoryBlockCount();
  const OmmlParser p = DefaultTemplate();
  OmmlElementList* root = OmmlNewList();
  OmmlElementList* list = root;
  // One box inside another, 10000 deep: freeing that used a stack frame or more per level could
  // run out of stack.
  for (int i = 0; i < 10000; ++i) {
    auto* box = NewRecord<OmmlBox>();
    p.InitBox(box);
    // The box is appended before its content exists. This works because the list keeps the
    // pointer, so the content set next is found when freeing.
    OmmlElementList_Append(list, box, kOmmlBox);
    box->e = OmmlNewList();
    list = box->e;
  }
  omml_test::AddRun(list, "x");
  // Unlike the Free method, this releases the list record too, so no OmmlRelease follows.
  OmmlFreeList(root);
  EXPECT_EQ(V_GetMemoryBlockCount(), blocks);
}

TEST(OmmlModel, RunTextIsReplaced) {
  auto* run = NewRecord<OmmlRun>();
  ASSERT_EQ(OmmlRun_SetText(run, "abc", 3), VK_SUCCESS);
  // The second text is shorter than the first, so a missing terminator would show as leftover
  // characters.
  ASSERT_EQ(OmmlRun_SetText(run, "de", 2), VK_SUCCESS);
  EXPECT_STREQ(run->text, "de");
  EXPECT_EQ(OmmlRun_SetText(run, nullptr, 2), VK_ERR_INVALID_PARAMETER);
  // A refused append does not take the record over: the run is still used and released below.
  EXPECT_EQ(OmmlElementList_Append(nullptr, run, kOmmlRun), VK_ERR_INVALID_PARAMETER);
  run->FreeText();
  EXPECT_EQ(run->text, nullptr);
  OmmlRelease(run);
}

}  // namespace

namespace {

TEST(OmmlModel, AppendedInlineListsStartZeroed) {
  OmmlElementList* array = nullptr;
  int32_t count = 0;
  // Enough rounds to make the array grow repeatedly. Every new entry must be cleared, including
  // one placed in room that was reserved earlier.
  for (int i = 0; i < 40; ++i) {
    OmmlElementList* fresh = OmmlAppendInlineList(&array, &count);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(count, i + 1);
    EXPECT_EQ(fresh, &array[i]);
    EXPECT_EQ(fresh->items, nullptr);
    EXPECT_EQ(fresh->count, 0);
    EXPECT_EQ(fresh->width, 0);
    // Dirty it, as a parser filling it would.
    fresh->width = 7;
    // Leaves nonzero values behind, so an entry that was copied or not cleared would fail the
    // checks of the next round.
    fresh->scriptFlag = 1;
  }
  // The earlier entries must keep their contents each time the array grows.
  for (int i = 0; i < count; ++i) EXPECT_EQ(array[i].width, 7) << i;
  EXPECT_EQ(OmmlAppendInlineList(nullptr, &count), nullptr);
  // One release is enough, because the lists lie inside the array and none of them was given
  // items.
  OmmlRelease(array);
}

}  // namespace
