// Handwritten word rules and the character reading builders.
#include <gtest/gtest.h>

#include <memory>

#include "IcrAssembly.h"
#include "IcrTestRecords.h"
#include "PostProcessWords.h"

using namespace vkocr;
using M = IcrModelOutputs;

TEST(IcrWordRules, DateSlashes) {
  struct Case {
    const wchar_t* in;
    const wchar_t* out;
    // The bars change only when the whole text reads as a date. A small l is not taken for a bar,
    // the year 2200 is refused, and in 13|13|2020 neither number can be a month.
    int32_t changed;
  } cases[] = {{L"31|12|2020", L"31/12/2020", 1}, {L"3|5|2021", L"3/5/2021", 1}, {L"31l12l2020", L"31l12l2020", 0},
               {L"31|12|2200", L"31|12|2200", 0}, {L"31|1|2020", L"31/1/2020", 1}, {L"3|11|2020", L"3/11/2020", 1},
               {L"13|13|2020", L"13|13|2020", 0}};
  for (const Case& c : cases) {
    std::wstring text = c.in;
    // The text is edited in place and the result tells whether it changed; a refused text must
    // come back exactly as it went in.
    EXPECT_EQ(PagesHelper_FixDateSlashes(&text), c.changed) << c.in;
    EXPECT_EQ(text, c.out);
  }
}

TEST(IcrWordRules, CaseFromASpelledWord) {
  auto spelling = std::make_unique<vkspellchecker::SpellResultRecord>();
  // Zeroing the whole record gives every field a defined value before the word is copied in.
  memset(spelling.get(), 0, sizeof(*spelling));
  wcscpy(spelling->Word, L"HELLQ");
  std::wstring text = L"hello";
  // Only the case is taken over, never the letters: HELLQ turns hello into HELLO, and the final O
  // does not become Q.
  PagesHelper_TakeCaseFromWord(&text, nullptr, spelling.get());
  EXPECT_EQ(text, L"HELLO");
  wcscpy(spelling->Word, L"Hallq");
  text = L"hello";
  // Here nothing is taken over. Hallq has a capital only at its start and, case aside, differs
  // from hello in two letters, where HELLQ differed in one.
  PagesHelper_TakeCaseFromWord(&text, nullptr, spelling.get());
  EXPECT_EQ(text, L"hello");
}

TEST(IcrWordRules, NormalizeCase) {
  // Small letters shaped like their capitals, such as o and c, give way when the other letters are
  // capitals: HoUSE becomes HOUSE and ABc becomes ABC. A final s is left alone in HELLs. With
  // distinct small letters in the word the stray capitals fall instead, so HeLLo becomes Hello and
  // hoUSe becomes house. A word with digits is not touched.
  struct Case {
    const wchar_t* in;
    const wchar_t* out;
  } cases[] = {{L"l", L"I"},         {L"HELLo", L"HELLO"}, {L"HELLs", L"HELLs"}, {L"HELLO", L"HELLO"},
               {L"HeLLo", L"Hello"}, {L"HoUSE", L"HOUSE"}, {L"hoUSe", L"house"}, {L"ABc", L"ABC"},
               {L"12ab", L"12ab"}};
  for (const Case& c : cases) {
    std::wstring text = c.in;
    // Without a segment choice there are no heights to measure, so the text alone decides.
    PagesHelper_NormalizeWordCase(&text, nullptr);
    EXPECT_EQ(text, c.out) << c.in;
  }
  // A first letter without a distinct form takes its case from its height.
  IcrTestRecords records;
  uint8_t* line = records.Line(0, 40, 5, 30, 30, 20);
  uint8_t* tall = records.Component({0, 0, 10, 30});
  IcrSegmentChoice choice;
  choice.chosen = 1;
  // The only component is 30 tall on a line whose height is 20, so the first letter counts as a
  // capital. That raises the c of cAbd, while the f of fAbc keeps its case at the same height,
  // since its two forms differ.
  choice.segment = {records.Segment({0, 0, 40, 30}, {tall}, 0, line)};
  std::wstring word = L"cAbd";
  PagesHelper_NormalizeWordCase(&word, &choice);
  EXPECT_EQ(word, L"CAbd");
  word = L"fAbc";
  PagesHelper_NormalizeWordCase(&word, &choice);
  EXPECT_EQ(word, L"fAbc");
}

TEST(IcrWordRules, MeasureCaseAndCapitalsByHeight) {
  IcrTestRecords records;
  uint8_t* line = records.Line(0, 50, 5, 30, 30, 20);
  std::vector<uint8_t*> parts;
  // One component for each letter, 10 wide and 12 apart, so the last ends at 2 * 12 + 10 = 34, the
  // right edge of the segment. At 35 they are well above the line height of 20.
  for (int i = 0; i < 3; ++i) parts.push_back(records.Component({i * 12, 0, i * 12 + 10, 35}));
  IcrSegmentChoice choice;
  choice.segment = {records.Segment({0, 0, 34, 35}, parts, 0, line)};
  IcrWordCase counts;
  PagesHelper_MeasureWordCase(L"ABC", &choice, &counts);
  EXPECT_EQ(counts.allCapitals, 1);
  EXPECT_EQ(counts.upper, 3);
  // A and B have shapes of their own as capitals; C looks like its small form, so it counts in
  // upper but not here.
  EXPECT_EQ(counts.distinctUpper, 2);
  PagesHelper_MeasureWordCase(L"aBc", &choice, &counts);
  EXPECT_EQ(counts.allCapitals, 0);
  EXPECT_EQ(counts.lower, 2);
  // The groups overlap: the c is already one of the two small letters and is counted again as a
  // letter whose shape does not show its case.
  EXPECT_EQ(counts.neither, 1);  // c
  // The same counts object serves all three calls, so each call has to start its counts afresh; an
  // empty word leaves no letters.
  PagesHelper_MeasureWordCase(L"", &choice, &counts);
  EXPECT_EQ(counts.letters, 0);
  // The order of the arguments matters. The first word holds the M and the second the H in its
  // place; equal words, the reverse order and a null word all give 0.
  EXPECT_EQ(IsMToHVariantChecked(L"MOME", L"HOHE"), 1);
  EXPECT_EQ(IsMToHVariantChecked(L"MOME", L"MOME"), 0);
  EXPECT_EQ(IsMToHVariantChecked(L"HOME", L"MOME"), 0);
  EXPECT_EQ(IsMToHVariantChecked(nullptr, L"H"), 0);
  EXPECT_TRUE(WideString_EqualNoCase(L"AbC", L"aBc"));
  EXPECT_FALSE(WideString_EqualNoCase(L"AbC", L"aBcd"));
}

TEST(IcrCandidateBuilders, PunctuationCellsNeedNoModel) {
  IcrTestRecords records;
  uint8_t* comma = records.Component({0, 20, 3, 26}, 1, 2);
  uint8_t* stop = records.Component({5, 22, 8, 25}, 0, 1);
  uint8_t* cell1 = records.Segment({0, 20, 3, 26}, {comma}, 0);
  uint8_t* cell2 = records.Segment({5, 22, 8, 25}, {stop}, 1);
  IcrSegmentView segment{records.Segment({0, 20, 8, 26}, {comma, stop}, 0, nullptr, {cell1, cell2})};
  // These outputs have no cells and no score arrays, so a builder that asked a model about these
  // cells would have nothing to read. The text must come from the components' punctuation kinds: 2
  // gives the comma and 1 the full stop.
  IcrModelOutputs none{};
  // The three builders share one signature, so a single loop can hold them to the same result,
  // with a fresh choice for each.
  for (auto build : {PagesHelper_BuildDigitCandidates, PagesHelper_BuildLetterCandidates, PagesHelper_BuildMixedCandidates}) {
    auto choice = std::make_unique<IcrSegmentChoice>();
    int32_t supported = -1;
    EXPECT_EQ(build(segment, &none, choice.get(), 3, nullptr, {}, &supported), 1);
    EXPECT_EQ(choice->t2, L",.");
    // Both marks have the fixed punctuation confidence of 95, so the segment has it too.
    EXPECT_DOUBLE_EQ(choice->r2, 95);
    // The starting value of -1 shows that the builder writes the flag. Only the comma's component
    // is marked as supported, and the result is 1.
    EXPECT_EQ(supported, 1);
  }
  // No cells: no T2.
  IcrSegmentView empty{records.Segment({0, 0, 5, 5}, {comma}, 0)};
  auto choice = std::make_unique<IcrSegmentChoice>();
  // A segment without cells is no error: the call returns 1 and leaves the second reading unset.
  // The pointer for the support flag may be null.
  EXPECT_EQ(PagesHelper_BuildMixedCandidates(empty, &none, choice.get(), 0, nullptr, {}, nullptr), 1);
  EXPECT_FALSE(choice->hasT2);
}

TEST(IcrCandidateBuilders, DigitsLettersAndMixedReadings) {
  IcrTestRecords records;
  IcrTestOutputs models(2);
  // Cell 0 can be read as a or 1 and cell 1 as b or 2. Only the letter model ranks the letter
  // first, so each builder's text shows which models it listened to.
  const char* letters = "ab";
  const char* digits = "12";
  for (int32_t i = 0; i < 2; ++i) {
    models.Set(M::kDigit, i, {{digits[i], 0.9f}, {'7', 0.05f}, {'4', 0.01f}});
    models.Set(M::kAlnum, i, {{digits[i], 0.8f}, {letters[i], 0.1f}, {'Z', 0.01f}});
    models.Set(M::kNumeric, i, {{digits[i], 0.7f}, {'/', 0.1f}, {'4', 0.01f}});
    models.Set(M::kLetter, i, {{letters[i], 0.6f}, {'I', 0.2f}, {'Z', 0.01f}});
    models.Set(M::kFull, i, {{digits[i], 0.85f}, {letters[i], 0.1f}, {'Z', 0.01f}});
    models.Set(M::kSymbol, i, {{'/', 0.3f}, {'!', 0.2f}, {'^', 0.01f}});
    models.Set(M::kKind, i, {{'D', 0.9f}, {'L', 0.1f}});
  }
  std::vector<uint8_t*> cells;
  std::vector<uint8_t*> parts;
  for (int32_t i = 0; i < 2; ++i) {
    uint8_t* c = records.Component({i * 12, 0, i * 12 + 10, 20});
    parts.push_back(c);
    cells.push_back(records.Segment({i * 12, 0, i * 12 + 10, 20}, {c}, i));
  }
  IcrSegmentView segment{records.Segment({0, 0, 22, 20}, parts, 0, nullptr, cells)};
  auto digitChoice = std::make_unique<IcrSegmentChoice>();
  EXPECT_EQ(PagesHelper_BuildDigitCandidates(segment, &models.outputs, digitChoice.get(), 3, nullptr, {}, nullptr), 1);
  EXPECT_EQ(digitChoice->t2, L"12");
  EXPECT_DOUBLE_EQ(digitChoice->r2, 100);  // 90 + 15, capped
  TableChecker checker({L"ab"});
  auto letterChoice = std::make_unique<IcrSegmentChoice>();
  EXPECT_EQ(PagesHelper_BuildLetterCandidates(segment, &models.outputs, letterChoice.get(), 0, &checker, {}, nullptr), 1);
  EXPECT_EQ(letterChoice->t2, L"ab");
  // Both cells have 0.6 from the letter model, and the segment keeps that as 60 even though other
  // models give their digits higher scores.
  EXPECT_NEAR(letterChoice->r2, 60, 1e-4);
  // Mixed: every model but the letter model reads digits; the vote agrees with the full model.
  TableChecker none({});
  auto mixed = std::make_unique<IcrSegmentChoice>();
  EXPECT_EQ(PagesHelper_BuildMixedCandidates(segment, &models.outputs, mixed.get(), 0, &none, {}, nullptr), 1);
  EXPECT_EQ(mixed->t2, L"12");
  // The mixed builder keeps the letter and numeric readings beside T2, so ab is not lost when the
  // digits win.
  EXPECT_EQ(mixed->lettersText, L"ab");
  EXPECT_EQ(mixed->numericText, L"12");
}
