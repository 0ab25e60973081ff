// The text of handwritten segments and the assembly of a handwritten zone,
// over segmenter records and model outputs made by the tests.
#include <gtest/gtest.h>

#include <memory>

#include "IcrAssembly.h"
#include "IcrTestRecords.h"
#include "OcrMemory.h"
#include "PostProcessWords.h"

using namespace vkocr;
using M = IcrModelOutputs;

namespace {

struct Zone {
  // The record starts with its own size, no buffer and a capacity of 0, so the assembly has to
  // allocate the characters itself. This struct then owns them and frees them with OCR_FREE; a
  // copy would free the same block twice.
  OcrZoneCharactersRecord record{sizeof(OcrZoneCharactersRecord), nullptr, 0};
  uint32_t capacity = 0;
  ~Zone() {
    if (record.Characters) OCR_FREE(record.Characters);
  }
  std::wstring Text() const {
    std::wstring out;
    for (uint32_t i = 0; i < record.Count; ++i) {
      // Spaces have no record of their own: bit 4 in Positions marks a character that a space
      // follows. Testing the previous character means that the bit on the last one adds no
      // trailing space.
      if (i && (record.Characters[i - 1].Positions & 4)) out += L' ';
      out += static_cast<wchar_t>(record.Characters[i].Code);
    }
    return out;
  }
};

int32_t Choose(IcrSegmentChoice* choice, const char* label, float confidence, const IcrModelOutputs* outputs,
               vkspellchecker::ISpellChecker* checker, int32_t mode) {
  vkspellchecker::SpellCheckerOptionsRecord options{};
  // The options are zeroed apart from their size field.
  options.uStructSize = sizeof(options);
  int32_t running = 1;
  return PagesHelper_ChooseSegmentText(choice, label, confidence, outputs, checker, &options, &running, mode);
}

// A segment of digit cells (digit model readings at 0.8).
uint8_t* DigitSegment(IcrTestRecords& r, IcrTestOutputs& models, const char* digits, int32_t width, uint8_t* line) {
  std::vector<uint8_t*> cells, parts;
  const int32_t n = static_cast<int32_t>(strlen(digits));
  // Each cell is 8 wide and they start 10 apart, whatever the width passed in; that width sets
  // only the box of the whole segment. The cell's index is also its place in the model outputs, so
  // the outputs must have been made with at least as many cells as there are digits.
  for (int32_t i = 0; i < n; ++i) {
    uint8_t* c = r.Component({i * 10, 0, i * 10 + 8, 20});
    parts.push_back(c);
    cells.push_back(r.Segment({i * 10, 0, i * 10 + 8, 20}, {c}, i, line));
    // Only the digit model gets readings; the other models keep scores of zero for these cells.
    models.Set(M::kDigit, i, {{digits[i], 0.8f}, {'7', 0.1f}, {'4', 0.05f}});
  }
  return r.Segment({0, 0, width, 20}, parts, 0, line, cells);
}

}  // namespace

TEST(IcrSegmentText, WithoutCellsTheWordModelReadingStays) {
  IcrTestRecords r;
  uint8_t* c = r.Component({0, 0, 10, 20});
  auto choice = std::make_unique<IcrSegmentChoice>();
  choice->segment = {r.Segment({0, 0, 10, 20}, {c}, 0)};
  IcrModelOutputs none{};
  EXPECT_EQ(Choose(choice.get(), "xq", 0.05f, &none, nullptr, 0), 1);
  EXPECT_EQ(choice->chosen, 0);
  EXPECT_EQ(choice->chosenText, L"xq");
  // The score of 0.05 does not come out as 5 but as 52.5, halfway between 5 and 100.
  EXPECT_NEAR(choice->chosenConfidence, 52.5, 1e-5);
  EXPECT_FALSE(choice->hasT2);
}

TEST(IcrSegmentText, DigitsModeWeighsTheSegmentWidth) {
  IcrTestRecords r;
  uint8_t* line = r.Line(0, 30, 5, 20, 20, 20);
  IcrTestOutputs models(2);
  TableChecker checker({});
  // 40 wide: at least 1.75 x 20, the two-digit reading wins.
  auto wide = std::make_unique<IcrSegmentChoice>();
  wide->segment = {DigitSegment(r, models, "12", 40, line)};
  // The word model says 7 at 0.8 in both halves of this test, so only the width changes the
  // outcome. The limit is 1.75 * 20 = 35: a segment 40 wide has room for two digits, one of 30
  // does not.
  EXPECT_EQ(Choose(wide.get(), "7", 0.8f, &models.outputs, &checker, 2), 1);
  EXPECT_EQ(wide->chosen, 1);
  EXPECT_EQ(wide->chosenText, L"12");
  // 30 wide with a sure word model: its one digit stays.
  auto narrow = std::make_unique<IcrSegmentChoice>();
  narrow->segment = {DigitSegment(r, models, "12", 30, line)};
  EXPECT_EQ(Choose(narrow.get(), "7", 0.8f, &models.outputs, &checker, 2), 1);
  EXPECT_EQ(narrow->chosen, 0);
  EXPECT_EQ(narrow->chosenText, L"7");
}

TEST(IcrSegmentText, CommaOverSeveralCellsIsACapitalI) {
  IcrTestRecords r;
  uint8_t* line = r.Line(0, 30, 5, 20, 20, 20);
  IcrTestOutputs models(2);
  auto choice = std::make_unique<IcrSegmentChoice>();
  choice->segment = {DigitSegment(r, models, "00", 20, line)};
  TableChecker checker({});
  EXPECT_EQ(Choose(choice.get(), ",", 0.9f, &models.outputs, &checker, 0), 1);
  EXPECT_EQ(choice->chosen, 0);
  EXPECT_EQ(choice->chosenText, L"I");
}

TEST(IcrZoneAssembly, OneWordOfOneSegment) {
  // The last zone differs only in the Positions of the final character, so all the other checks
  // must hold for both.
  for (bool lastZone : {false, true}) {
    IcrTestRecords r;
    uint8_t* handle = r.OneWordHandle();
    const char labels[1][32] = {"cat"};
    const float confidences[1] = {0.95f};
    IcrModelOutputs none{};
    TableChecker checker({L"cat"});
    Zone zone;
    EXPECT_EQ(PagesHelper_AssembleIcrZone(2.0, &checker, lastZone, labels, confidences, 1, &none, handle, &zone.record,
                                          &zone.capacity, nullptr, 1, 0, 0, 0),
              1);
    ASSERT_EQ(zone.record.Count, 3u);
    // Room is made for twice the length of the output: 2 * 3 = 6.
    EXPECT_EQ(zone.capacity, 6u);
    EXPECT_EQ(zone.Text(), L"cat");
    const OcrCharacterRecord& first = zone.record.Characters[0];
    // The segmenter's coordinates are multiplied by the scale of 2: the first component, 10..20
    // across and 10..30 down, becomes 20..40 and 20..60.
    EXPECT_EQ(first.Bounds.left, 20);
    EXPECT_EQ(first.Bounds.top, 20);
    EXPECT_EQ(first.Bounds.right, 40);
    EXPECT_EQ(first.Bounds.bottom, 60);
    // Base is counted from the top of the character's box. The box ends at 60, where the line's
    // base of 30 also lands at scale 2, and 60 - 20 = 40.
    EXPECT_EQ(first.Base, 60 - 20);
    // The word is in the checker's list, and its score of 0.95 becomes 100, not 95.
    EXPECT_EQ(first.Confidence, 100);
    // The first character has a leading space even at the start of the zone; the characters inside
    // the word have 0.
    EXPECT_EQ(first.LeadingSpaces, 1);
    EXPECT_EQ(first.WordIsCertain, 1);
    EXPECT_EQ(first.Language, 1);
    EXPECT_EQ(zone.record.Characters[1].LeadingSpaces, 0);
    // 0xD is made of the bits 1, 4 and 8, and the last zone adds 0x10.
    EXPECT_EQ(zone.record.Characters[2].Positions, lastZone ? 0x1Du : 0xDu);
  }
}

TEST(IcrZoneAssembly, SingleSegmentPreferredOverWordAndMark) {
  IcrTestRecords r;
  uint8_t* blob = r.Component({10, 10, 40, 30});
  uint8_t* dot = r.Component({42, 27, 45, 30});
  uint8_t* line = r.Line(5, 40, 10, 30, 30, 20, {blob, dot});
  // The third number of each segment picks its label and confidence, so 0, 1 and 2 stand for
  // "word", "." and "word.". The two parts weigh 0.5 each against 1.0 for the single segment.
  uint8_t* pair = r.Array({r.Segment({10, 10, 40, 30}, {blob}, 0, nullptr, {}, 0.5),
                           r.Segment({42, 27, 45, 30}, {dot}, 1, nullptr, {}, 0.5)},
                          64);
  uint8_t* single = r.Array({r.Segment({10, 10, 45, 30}, {blob, dot}, 2, nullptr, {}, 1.0)}, 64);
  // Lines, words and segments point at each other in a ring, so the order of the steps matters.
  // The words must be set before Array copies the line's bytes, because the copy is what the
  // handle holds. The segments can get their line only afterwards, and they are changed in place
  // in the arrays that the word already points to.
  IcrTestRecords::SetWords(line, r.Array({r.Word({{pair, 2}, {single, 1}})}, 68), 1);
  uint8_t* lines = r.Array({line}, 140);
  IcrTestRecords::SetLine(pair, lines);
  // A segment record is 64 bytes, so this is the second one of the pair.
  IcrTestRecords::SetLine(pair + 64, lines);
  IcrTestRecords::SetLine(single, lines);
  const char labels[3][32] = {"word", ".", "word."};
  const float confidences[3] = {0.8f, 0.9f, 0.95f};
  IcrModelOutputs none{};
  TableChecker checker({L"word"});
  Zone zone;
  EXPECT_EQ(PagesHelper_AssembleIcrZone(1.0, &checker, false, labels, confidences, 3, &none, r.Handle(lines, 1),
                                        &zone.record, &zone.capacity, nullptr, 1, 0, 0, 0),
            1);
  EXPECT_EQ(zone.Text(), L"word.");
  ASSERT_EQ(zone.record.Count, 5u);
  // Five letters over two components: laid out evenly across the box.
  EXPECT_EQ(zone.record.Characters[0].Bounds.left, 10);
  // The box runs from 10 to 45, so five letters get 35 / 5 = 7 each: the first covers 10..17 and
  // the last ends at 45. Steps this small leave no gap.
  EXPECT_EQ(zone.record.Characters[0].Bounds.right, 17);
  EXPECT_EQ(zone.record.Characters[4].Bounds.right, 45);
}

TEST(IcrZoneAssembly, SpaceInTheOutputWritesNoRecord) {
  IcrTestRecords r;
  uint8_t* blob = r.Component({10, 10, 250, 30});
  uint8_t* line = r.Line(5, 40, 10, 30, 30, 20, {blob});
  uint8_t* segs = r.Array({r.Segment({10, 10, 250, 30}, {blob}, 0)}, 64);
  IcrTestRecords::SetWords(line, r.Array({r.Word({{segs, 1}})}, 68), 1);
  uint8_t* lines = r.Array({line}, 140);
  IcrTestRecords::SetLine(segs, lines);
  // The label has no space, but the output does: the assembly splits it while the checker's list
  // is empty.
  const char labels[1][32] = {"onthe"};
  const float confidences[1] = {0.9f};
  IcrModelOutputs none{};
  TableChecker checker({});
  Zone zone;
  EXPECT_EQ(PagesHelper_AssembleIcrZone(1.0, &checker, false, labels, confidences, 1, &none, r.Handle(lines, 1),
                                        &zone.record, &zone.capacity, nullptr, 1, 0, 0, 0),
            1);
  ASSERT_EQ(zone.record.Count, 5u);
  EXPECT_EQ(zone.Text(), L"on the");
  // The space survives only as this bit on the n, which is why six positions give five records.
  EXPECT_EQ(zone.record.Characters[1].Positions, 4u);
  // The capacity counts the space as well: 2 * 6 = 12.
  EXPECT_EQ(zone.capacity, 12u);
  // Six positions over 240 pixels: steps of 40 with gaps of 2 between them.
  EXPECT_EQ(zone.record.Characters[0].Bounds.left, 10);
  // Inner edges are drawn in by 2, so the o ends at 50 - 2 and the n starts at 50 + 2. The outer
  // edges stay on the box at 10 and 250. The space fills the third step, from 90 to 130, so the t
  // starts at 132.
  EXPECT_EQ(zone.record.Characters[0].Bounds.right, 48);
  EXPECT_EQ(zone.record.Characters[1].Bounds.left, 52);
  EXPECT_EQ(zone.record.Characters[2].Bounds.left, 132) << "the space keeps its place";
  EXPECT_EQ(zone.record.Characters[4].Bounds.right, 250);
}

TEST(IcrZoneAssembly, NothingToAssemble) {
  IcrModelOutputs none{};
  Zone zone;
  // A null handle with no labels is an empty zone and succeeds. The call below differs only in its
  // null model outputs, and that is an error.
  EXPECT_EQ(PagesHelper_AssembleIcrZone(1.0, nullptr, false, nullptr, nullptr, 0, &none, nullptr, &zone.record,
                                        &zone.capacity, nullptr, 1, 0, 0, 0),
            1);
  EXPECT_EQ(zone.record.Count, 0u);
  EXPECT_EQ(PagesHelper_AssembleIcrZone(1.0, nullptr, false, nullptr, nullptr, 0, nullptr, nullptr, &zone.record,
                                        &zone.capacity, nullptr, 1, 0, 0, 0),
            -13);
}
