/*
 * Scores a word by how usual its neighbouring character classes are and marks it as rubbish when
 * the score falls below a threshold for its length. RubbishWord_CharacterClass folds a character
 * into one of 32 classes, the classes index the bigram and trigram parts of one flat table, and
 * RubbishWord_Compute sums the table values and fills the caller's record. The table is only read
 * here, so calls share no changing state.
 */
#include "RubbishWord.h"

#include <cwchar>
#include <cwctype>

#include "vkstatus.h"

namespace {

#include "RubbishWordTable.inc"

enum { kSpace = 26, kUnscored = 31, kLengths = 32 };

// Offsets of the parts of the table.
const int kBigramAverage = 0, kBigramMaximum = 32, kBigramMinimum = 64, kBigram = 96;
// The four bigram parts end at 96 + 1024 = 1120, the three trigram statistics take 96 more, and
// the trigrams start at 1216; with 32768 of them the table ends at 33984.
const int kTrigramAverage = kBigram + 32 * 32, kTrigramMaximum = kTrigramAverage + 32,
          kTrigramMinimum = kTrigramMaximum + 32, kTrigram = kTrigramMinimum + 32;
static_assert(kTrigram + 32 * 32 * 32 == 33984, "table size");

// The apostrophe is left out because the tail rules in RubbishWord_Compute take it in a step of
// its own.
bool IsTailPunctuation(wchar_t c) { return c != L'\'' && std::iswpunct(static_cast<wint_t>(c)); }

}  // namespace

// Case is folded first, so A and a are both class 0. A letter outside a to z, such as é, matches
// no group and comes out as kUnscored.
int32_t RubbishWord_CharacterClass(wchar_t c) {
  c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
  if (c >= L'a' && c <= L'z') return c - L'a';
  if (c == L' ') return kSpace;
  if (std::iswdigit(static_cast<wint_t>(c))) return 27;
  // wcschr also finds the terminating null, so without the test of c a null character would land
  // in this class.
  if (c && wcschr(L",.-:\"'", c)) return 28;
  if (c && wcschr(L";_?!", c)) return 29;
  if (c && wcschr(L"()/\\#$%&<>+*{}[]|=@", c)) return 30;
  return kUnscored;
}

// Neither index is checked: both classes must lie in 0 to 31.
double RubbishWord_Bigram(int32_t first, int32_t second) { return kRubbishWordTable[kBigram + first * 32 + second]; }

double RubbishWord_Trigram(int32_t first, int32_t second, int32_t third) {
  return kRubbishWordTable[kTrigram + (first * 32 + second) * 32 + third];
}

int32_t RubbishWord_Compute(const wchar_t* word, OcrRubbishWordRecord* record) {
  if (!word || !record) return VK_ERR_INVALID_PARAMETER;
  if (record->uStructSize != sizeof(OcrRubbishWordRecord)) return VK_ERR_RECORD_SIZE;
  size_t n = wcslen(word);
  double trigrams = 0, bigrams = 0;
  auto scored = [](int32_t c) { return c < kUnscored; };
  for (size_t i = 0; i + 2 < n; ++i) {
    int32_t x = RubbishWord_CharacterClass(word[i]), y = RubbishWord_CharacterClass(word[i + 1]),
            z = RubbishWord_CharacterClass(word[i + 2]);
    if (scored(x) && scored(y) && scored(z)) trigrams += RubbishWord_Trigram(x, y, z);
  }
  // The word is scored as if a space stood on either side. For "cat" that makes 3 trigrams (cat,
  // space-ca, at-space) and 4 bigrams, which is why the sums are divided by n and n + 1. A group
  // with an unscored character adds nothing but still counts in the divisor.
  if (n > 1) {
    int32_t a = RubbishWord_CharacterClass(word[0]), b = RubbishWord_CharacterClass(word[1]);
    int32_t y = RubbishWord_CharacterClass(word[n - 2]), z = RubbishWord_CharacterClass(word[n - 1]);
    if (scored(a) && scored(b)) trigrams += RubbishWord_Trigram(kSpace, a, b);
    if (scored(y) && scored(z)) trigrams += RubbishWord_Trigram(y, z, kSpace);
  }
  for (size_t i = 0; i + 1 < n; ++i) {
    int32_t x = RubbishWord_CharacterClass(word[i]), y = RubbishWord_CharacterClass(word[i + 1]);
    if (scored(x) && scored(y)) bigrams += RubbishWord_Bigram(x, y);
  }
  if (n >= 1) {
    int32_t a = RubbishWord_CharacterClass(word[0]), z = RubbishWord_CharacterClass(word[n - 1]);
    if (scored(a)) bigrams += RubbishWord_Bigram(kSpace, a);
    if (scored(z)) bigrams += RubbishWord_Bigram(z, kSpace);
  }
  // An empty word has no letters to score.
  record->Likelihood = n ? trigrams / n + bigrams / (n + 1) : 0;

  size_t alpha = 0, upperOrDigit = 0;
  for (size_t i = 0; i < n; ++i) {
    wint_t c = static_cast<wint_t>(word[i]);
    alpha += std::iswalpha(c) ? 1 : 0;
    upperOrDigit += std::iswupper(c) || std::iswdigit(c) ? 1 : 0;
  }
  record->IsAllAlpha = n && alpha == n ? 1 : 0;
  // Allowed tail: closing punctuation, then 's, s or a final apostrophe.
  size_t end = n, tail = 0;
  // For "USA's." the tail is the full stop, the s and the apostrophe, so 3 capitals + 3 = 6
  // characters and the word counts as upper case. At most one closing punctuation mark is taken.
  if (end > 0 && IsTailPunctuation(word[end - 1])) {
    --end;
    ++tail;
  }
  if (end > 0 && word[end - 1] == L's') {
    --end;
    ++tail;
    if (end > 0 && word[end - 1] == L'\'') {
      --end;
      ++tail;
    }
  } else if (end > 0 && word[end - 1] == L'\'') {
    --end;
    ++tail;
  }
  record->IsAllUpperDigit = n && (upperOrDigit == n || upperOrDigit + tail == n) ? 1 : 0;

  // Words longer than the table's lengths take the statistics of the longest.
  size_t length = n < kLengths ? n : kLengths - 1;
  record->TriGramAverage = kRubbishWordTable[kTrigramAverage + length];
  record->TriGramMaximum = kRubbishWordTable[kTrigramMaximum + length];
  record->TriGramMinimum = kRubbishWordTable[kTrigramMinimum + length];
  record->BiGramAverage = kRubbishWordTable[kBigramAverage + length];
  record->BiGramMaximum = kRubbishWordTable[kBigramMaximum + length];
  record->BiGramMinimum = kRubbishWordTable[kBigramMinimum + length];
  // The limit lies a quarter of the way from the summed minimums to the summed averages: 0.2 and
  // 0.6 give (3 * 0.2 + 0.6) / 4 = 0.3. A likelihood equal to the limit is not rubbish.
  double threshold = (3 * (record->TriGramMinimum + record->BiGramMinimum) + record->TriGramAverage +
                      record->BiGramAverage) / 4;
  record->IsRubbish = record->Likelihood < threshold ? 1 : 0;
  return 1;
}

VK_API(int32_t) V_SpellChecker_GetRubbishWord(const wchar_t* word, OcrRubbishWordRecord* record) {
  try {
    return RubbishWord_Compute(word, record);
  } catch (...) {
    return VK_ERR_INVALID_PARAMETER;
  }
}
