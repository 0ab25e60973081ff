// One handwritten cell read from the character models.
#include <gtest/gtest.h>

#include "IcrRecords.h"
#include "IcrTestRecords.h"

using namespace vkocr;
using M = IcrModelOutputs;

// IcrModel_ClassCharacter turns a model's class index into its character, and gives 0 both for an
// index past the model's table (the digit model has 10 classes, so 10 is one too many) and for a
// model number that does not exist, such as 9. IcrTestOutputs::Set searches the same tables to
// place its readings, so a shifted table would also upset the other tests.
TEST(IcrCharacterReadings, ClassTables) {
  EXPECT_EQ(IcrModel_ClassCharacter(M::kFull, 10), 'A');
  EXPECT_EQ(IcrModel_ClassCharacter(M::kFull, 47), '!');
  EXPECT_EQ(IcrModel_ClassCharacter(M::kNumeric, 29), ',');
  EXPECT_EQ(IcrModel_ClassCharacter(M::kLetter, 36), 't');
  EXPECT_EQ(IcrModel_ClassCharacter(M::kKind, 1), 'L');
  EXPECT_EQ(IcrModel_ClassCharacter(M::kDigit, 10), 0);
  EXPECT_EQ(IcrModel_ClassCharacter(9, 0), 0);
}

TEST(IcrCharacterReadings, ThinStrokeReadAsLIsAnEll) {
  IcrTestRecords records;
  IcrTestOutputs models(1);
  models.Set(M::kFull, 0, {{'L', 0.8f}, {'1', 0.1f}, {'I', 0.05f}});
  uint8_t* thin = records.Component({0, 0, 5, 30});
  uint8_t* wide = records.Component({0, 0, 10, 30});
  IcrCharCandidate c;
  // Both calls read the same scores and differ only in the boxes. At 5 by 30 the stroke is thin
  // enough for L to become a small l; at 10 by 30 it stays L.
  IcrChar_FromFullModel(&models.outputs, 0, &c, {records.Segment({0, 0, 5, 30}, {thin}, 0)});
  EXPECT_EQ(c.code, 'l');
  // No scores were set for the kind model here, yet the candidate comes out as a letter.
  EXPECT_EQ(c.kind, 'L');
  // Model scores run from 0 to 1 and candidate confidences from 0 to 100, so 0.8 becomes 80.
  EXPECT_FLOAT_EQ(c.confidence, 80);
  EXPECT_EQ(c.count, 3);
  EXPECT_EQ(c.alternatives[1].code, '1');
  EXPECT_EQ(c.alternatives[1].source, kIcrSourceFull);
  IcrChar_FromFullModel(&models.outputs, 0, &c, {records.Segment({0, 0, 10, 30}, {wide}, 0)});
  EXPECT_EQ(c.code, 'L');
}

TEST(IcrCharacterReadings, LetterModelQBecomesOWhenARivalReadsZero) {
  IcrTestOutputs models(1);
  models.Set(M::kLetter, 0, {{'Q', 0.6f}, {'G', 0.2f}, {'C', 0.1f}});
  models.Set(M::kAlnum, 0, {{'0', 0.7f}, {'O', 0.2f}, {'Q', 0.05f}});
  models.Set(M::kFull, 0, {{'0', 0.5f}, {'O', 0.3f}, {'Q', 0.1f}});
  IcrCharCandidate c;
  IcrChar_FromLetterModel(&models.outputs, 0, &c, {}, {});
  EXPECT_EQ(c.code, 'O');
  // 90 is none of the scores set above (60, 70 and 50): the replacement brings a confidence of its
  // own. It is written to the first alternative as well, so the candidate and its list agree.
  EXPECT_FLOAT_EQ(c.confidence, 90);
  EXPECT_FLOAT_EQ(c.alternatives[0].confidence, 90);
  // A sure Q stays.
  models.Set(M::kLetter, 0, {{'Q', 0.9f}, {'G', 0.05f}, {'C', 0.01f}});
  // The other two models still rank 0 first. Only the letter model's score rose from 0.6 to 0.9,
  // and that alone keeps the Q.
  IcrChar_FromLetterModel(&models.outputs, 0, &c, {}, {});
  EXPECT_EQ(c.code, 'Q');
}

TEST(IcrCharacterReadings, NumericVotes) {
  IcrTestOutputs models(1);
  models.Set(M::kDigit, 0, {{'5', 0.8f}, {'6', 0.1f}, {'3', 0.05f}});
  models.Set(M::kAlnum, 0, {{'S', 0.6f}, {'5', 0.3f}, {'8', 0.05f}});
  models.Set(M::kNumeric, 0, {{'5', 0.6f}, {'$', 0.2f}, {'6', 0.1f}});
  models.Set(M::kKind, 0, {{'D', 0.9f}, {'L', 0.1f}});
  IcrCharCandidate c;
  IcrChar_VoteNumeric(&models.outputs, 0, &c, 3);
  EXPECT_EQ(c.code, '5');
  // The mean of the two agreeing scores: (80 + 60) / 2 = 70.
  EXPECT_FLOAT_EQ(c.confidence, 70);  // digit and numeric models agree
  EXPECT_EQ(c.count, 1) << "the alphanumeric S is no digit";
  EXPECT_EQ(c.kind, 'D');
  // Digit zones: the same agreement earns a bonus of 10.
  IcrChar_VoteDigitZone(&models.outputs, 0, &c, 3);
  EXPECT_EQ(c.code, '5');
  // The bonus is added to the digit model's 80, the higher of the two scores, and not to the mean
  // of 70: 80 + 10 = 90.
  EXPECT_FLOAT_EQ(c.confidence, 90);
  // Three models at one: 15.
  models.Set(M::kAlnum, 0, {{'5', 0.6f}, {'S', 0.3f}, {'8', 0.05f}});
  IcrChar_VoteDigitZone(&models.outputs, 0, &c, 3);
  // Now that the alphanumeric model ranks 5 first as well, the sum is 80 + 15 = 95.
  EXPECT_FLOAT_EQ(c.confidence, 95);
  EXPECT_FLOAT_EQ(c.alternatives[0].confidence, 95);
}

TEST(IcrCharacterReadings, AgreementOfThreeModels) {
  IcrTestOutputs models(1);
  models.Set(M::kFull, 0, {{'A', 0.9f}, {'4', 0.05f}, {'R', 0.02f}});
  models.Set(M::kLetter, 0, {{'A', 0.8f}, {'R', 0.1f}, {'H', 0.05f}});
  models.Set(M::kAlnum, 0, {{'A', 0.7f}, {'4', 0.2f}, {'R', 0.05f}});
  models.Set(M::kDigit, 0, {{'4', 0.4f}, {'1', 0.3f}, {'7', 0.1f}});
  models.Set(M::kSymbol, 0, {{'^', 0.1f}, {'&', 0.05f}, {'#', 0.01f}});
  models.Set(M::kNumeric, 0, {{'4', 0.3f}, {'^', 0.2f}, {'1', 0.1f}});
  models.Set(M::kKind, 0, {{'L', 0.7f}, {'D', 0.2f}});
  IcrCharCandidate c;
  // The full, letter and alphanumeric models all rank A first, with 90, 80 and 70. Their mean is
  // 80, which is also the letter model's own score.
  IcrChar_VoteAllModels(&models.outputs, 0, &c, {});
  EXPECT_EQ(c.code, 'A');
  EXPECT_FLOAT_EQ(c.confidence, 80);
  EXPECT_EQ(c.kind, 'L');
  // Unlike the character's confidence, the kind's confidence stays on the model's scale of 0 to 1.
  EXPECT_FLOAT_EQ(c.kindConfidence, 0.7f);
  // A takes one place, and the digit and numeric models' readings take the other two. The symbol
  // model's weak ^ gets none.
  ASSERT_EQ(c.count, 3);
  EXPECT_EQ(c.alternatives[1].code, '4');
  EXPECT_EQ(c.alternatives[1].source, kIcrSourceDigit);
  EXPECT_NEAR(c.alternatives[1].confidence, 25, 1e-4);  // 40 lowered by 15
  EXPECT_EQ(c.alternatives[2].source, kIcrSourceNumeric);
  // Without consensus the cell is undecided and carries the letter model's reading.
  models.Set(M::kLetter, 0, {{'R', 0.5f}, {'A', 0.4f}, {'H', 0.05f}});
  models.Set(M::kAlnum, 0, {{'4', 0.5f}, {'A', 0.4f}, {'R', 0.05f}});
  models.Set(M::kKind, 0, {{'D', 0.6f}, {'L', 0.3f}});
  IcrChar_VoteAllModels(&models.outputs, 0, &c, {});
  // The full model still says A, the letter model R and the alphanumeric model 4. Code 32, a
  // space, marks the undecided cell; the confidence of 50 belongs to the R in the list, so the
  // code and the confidence must not be read as a pair here.
  EXPECT_EQ(c.code, 32);
  EXPECT_EQ(c.count, 1);
  EXPECT_EQ(c.alternatives[0].code, 'R');
  EXPECT_FLOAT_EQ(c.confidence, 50);
}

TEST(IcrCharacterReadings, CellsOutsideTheOutputsReadNothing) {
  IcrTestOutputs models(1);
  models.Set(M::kFull, 0, {{'A', 0.9f}, {'4', 0.05f}, {'R', 0.02f}});
  IcrCharCandidate c;
  // The outputs hold one cell, so 5 lies past the end and -1 before the start. Both give a blank
  // candidate instead of indexing the score arrays.
  IcrChar_FromFullModel(&models.outputs, 5, &c, {});
  EXPECT_EQ(c.count, 0);
  EXPECT_EQ(c.code, 32);
  IcrChar_VoteAllModels(&models.outputs, -1, &c, {});
  EXPECT_EQ(c.code, 32);
}

TEST(IcrCharacterReadings, PunctuationCandidate) {
  IcrCharCandidate c;
  IcrChar_Punctuation(&c, ',');
  EXPECT_EQ(c.code, ',');
  // No model is asked, so the confidence is a fixed 95, and kind 0 says that the mark is neither a
  // letter nor a digit.
  EXPECT_FLOAT_EQ(c.confidence, 95);
  EXPECT_EQ(c.count, 1);
  EXPECT_EQ(c.kind, 0);
}
