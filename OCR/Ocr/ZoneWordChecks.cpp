// Reading order of characters, the noise tests of a zone's words, and the
// dictionary score of a page's words.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwctype>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "CharacterCalculator.h"
#include "OcrEngine.h"
#include "OcrPage.h"
#include "OcrSettingManager.h"
#include "OcrZone.h"
#include "OcrZoneCollection.h"
#include "PageImage.h"
#include "ZonePostProcessing.h"
#include "vkspellchecker.h"

namespace vkocr {

namespace {

// The sum is taken in 64 bits, so a top and a Base near the int32_t limits cannot overflow; the
// sort below subtracts two of these values.
int64_t Baseline(const OcrCharacterRecord* c) { return static_cast<int64_t>(c->Bounds.top) + c->Base; }

// Codes of 0 and below are turned away before the cast, where a negative one would become a large
// unsigned value. They count as non-alphanumeric in the noise tests.
bool Alnum(int32_t code) { return code > 0 && std::iswalnum(static_cast<wint_t>(code)); }

// A word list freed on every path.
struct ZoneWords {
  // Begins without words and with a count of 0, so the destructor finds a defined record on the
  // early returns too.
  OcrZoneWordsRecord record{sizeof(OcrZoneWordsRecord), nullptr, 0};
  ~ZoneWords() { OcrPage_FreeWords(&record); }
};

struct NoiseContext {
  int32_t size = 10;        // a word smaller than this both ways is tiny
  int32_t moduleType = 0;   // "Recognition.RecognitionModuleType"
};

NoiseContext Context(OcrPage* page) {
  NoiseContext context;
  // In pixels: 10 up to 200 dpi and also without an image, 15 above 200 dpi.
  if (page->Image() && page->Image()->PageBitmap()->YResolution > 200) context.size = 15;
  page->Engine()->GetSettingManager()->GetEnumValue("Recognition.RecognitionModuleType", &context.moduleType);
  return context;
}

bool ValidZone(OcrPage* page, const OcrPageCharactersRecord* results, int32_t zone) {
  return zone >= 0 && static_cast<uint32_t>(zone) < results->Count && results->Zones;
  (void)page;
}

}  // namespace

// With styles false the code alone decides. With styles true either of the bits 0x40 and 0x80 is
// enough, whatever the code is.
bool OcrCharacter_IsTrimmable(const OcrCharacterRecord& c, bool styles) {
  if (c.Code >= 0 && IsUnicodePunctuation(static_cast<uint32_t>(c.Code))) return true;
  return styles && (c.FontStyles & 0xC0) != 0;
}

// Both ends are inclusive and move inward in place. "=ab@" at 10..13 becomes 11..12. When
// everything is trimmable, last stops at first - 1 and the second loop does nothing, so last -
// first + 1 gives 0.
void OcrCharacters_TrimRange(const OcrCharacterRecord* c, int32_t* first, int32_t* last) {
  while (*last >= *first && OcrCharacter_IsTrimmable(c[*last], true)) --*last;
  while (*first <= *last && OcrCharacter_IsTrimmable(c[*first], true)) ++*first;
}

int32_t PagesHelper_SortReadingOrder(OcrCharacterRecord** items, int32_t count, uint32_t flags) {
  if (!items || count <= 1) return 1;
  const bool downward = (flags & 0x200) != 0, rightToLeft = (flags & 0x400) != 0;
  // The sort by top only brings the characters of one line near each other; the lines themselves
  // are cut afterwards by base line. It moves pointers, the records stay where they are.
  std::sort(items, items + count, [&](const OcrCharacterRecord* a, const OcrCharacterRecord* b) {
    return downward ? a->Bounds.top < b->Bounds.top : a->Bounds.top > b->Bounds.top;
  });
  for (int32_t start = 0; start < count;) {
    // The line's first item stays the reference for the whole line, so small offsets do not add up
    // from one character to the next.
    const int64_t reference = Baseline(items[start]);
    const double tolerance = items[start]->Base >= 50 ? static_cast<double>(items[start]->Base / 10) : 5.0;
    int32_t end = start + 1;
    while (end < count && std::fabs(static_cast<double>(reference - Baseline(items[end]))) < tolerance) ++end;
    if (rightToLeft)
      std::stable_sort(items + start, items + end, [](const OcrCharacterRecord* a, const OcrCharacterRecord* b) {
        if (a->Bounds.left != b->Bounds.left) return a->Bounds.left > b->Bounds.left;
        // A bare word end after its neighbour at the same place.
        return b->Positions == 0x4 && a->Positions != 0x4;
      });
    else
      std::stable_sort(items + start, items + end, [](const OcrCharacterRecord* a, const OcrCharacterRecord* b) {
        return a->Bounds.left < b->Bounds.left;
      });
    start = end;
  }
  return 1;
}

// The verdict is written only after words were found and judged. A zone without words returns 1
// and leaves it as it was, so the caller has to preset it.
int32_t PagesHelper_IsNoiseZone(OcrPage* page, const OcrPageCharactersRecord* results, int32_t zone,
                                int32_t* verdict) {
  if (!verdict) return 1;
  if (!page || !results || !ValidZone(page, results, zone)) return -13;
  const NoiseContext context = Context(page);
  const OcrZoneCharactersRecord& list = results->Zones[zone];
  ZoneWords words;
  const int32_t status = OcrPage_GetZoneWords(results, static_cast<uint32_t>(zone), &words.record);
  if (status != 1) return status;
  const int64_t W = words.record.Count;
  if (W == 0) return 1;
  int64_t shortWords = 0, tiny = 0, symbolic = 0, varied = 0;
  for (uint32_t w = 0; w < words.record.Count; ++w) {
    const OcrWordRecord& word = words.record.Words[w];
    const int64_t n = static_cast<int64_t>(word.LastCharacterIndex) - word.FirstCharacterIndex + 1;
    if (n < 3) ++shortWords;
    if (word.Bounds.right - word.Bounds.left < context.size && word.Bounds.bottom - word.Bounds.top < context.size)
      ++tiny;
    int64_t other = 0;
    std::set<int32_t> distinct;
    for (int32_t i = word.FirstCharacterIndex; i <= word.LastCharacterIndex; ++i) {
      if (!Alnum(list.Characters[i].Code)) ++other;
      distinct.insert(list.Characters[i].Code);
    }
    // More than a third of the word is not alphanumeric: 2 such characters of 6 pass, 3 of 6 do
    // not.
    if ((other > 2 && n < 5) || other * 3 > n) ++symbolic;
    const int64_t repeats = n - static_cast<int64_t>(distinct.size());
    // Repeats are characters beyond the first of their code. "llm" has 1 and is varied, "lll" has
    // 2 and is not. From four characters on, fewer than half may repeat: "aabc" is varied, "aabb"
    // is not.
    if (n < 4 ? repeats < 2 : repeats * 2 < n) ++varied;
  }
  // Whole-number half: for 5 words h is 2, for a single word it is 0.
  const int64_t h = W / 2, characters = list.Count;
  bool noise;
  // With one short word among two, 7 characters give 7 - 2 = 5 and noise, 8 give 6 and go on to
  // the other tests. From four words on the share decides: 2 short words of 5 are enough.
  if (W < 4 ? (shortWords > 0 && characters - 2 * shortWords <= 5) : shortWords >= h)
    noise = true;
  else
    noise = !(varied > h && characters > 2 && symbolic <= h && (context.moduleType == 0 || tiny == 0 || tiny < h));
  *verdict = noise ? 1 : 0;
  return 1;
}

// Unlike PagesHelper_IsNoiseZone this one also weighs word certainty and, in text zones, font
// size. It too leaves the verdict unwritten when the zone has no words.
int32_t PagesHelper_IsNoiseZoneChecked(OcrPage* page, const OcrPageCharactersRecord* results, int32_t zone,
                                       int32_t* verdict) {
  if (!verdict) return 1;
  if (!page || !results || !ValidZone(page, results, zone)) return -13;
  const NoiseContext context = Context(page);
  const OcrZoneCharactersRecord& list = results->Zones[zone];
  // The size is checked before the entry is read. A zone index beyond the page's list counts as
  // not text, which turns the font size tests off.
  const bool textZone = static_cast<size_t>(zone) < page->Zones()->Size() &&
                        page->Zones()->Entry(zone)->zone.ZoneType == OcrZoneType_Text;
  ZoneWords words;
  const int32_t status = OcrPage_GetZoneWords(results, static_cast<uint32_t>(zone), &words.record);
  if (status != 1) return status;
  const int64_t W = words.record.Count;
  if (W == 0) return 1;
  int64_t weak = 0, small = 0, symbolic = 0;
  for (uint32_t w = 0; w < words.record.Count; ++w) {
    const OcrWordRecord& word = words.record.Words[w];
    const int64_t n = static_cast<int64_t>(word.LastCharacterIndex) - word.FirstCharacterIndex + 1;
    const OcrCharacterRecord& first = list.Characters[word.FirstCharacterIndex];
    if ((n == 1 && !Alnum(first.Code)) || (n == 2 && !first.WordIsCertain)) ++weak;
    // A lone dash or full stop is small by nature. With a small box it is not counted as small at
    // all, whatever its font size.
    const bool dashOrDot = n == 1 && (first.Code == '-' || first.Code == '.');
    const bool boxSmall =
        word.Bounds.right - word.Bounds.left < context.size && word.Bounds.bottom - word.Bounds.top < context.size;
    const float F = first.FontSize;
    // The limit rises as the evidence gets thinner: below 5 for any word, below 6 for two
    // characters or a longer uncertain word, below 7 for a lone symbol.
    const bool sizeSmall = textZone && (F < 5 || (n == 1 && !Alnum(first.Code) && F < 7) || (n == 2 && F < 6) ||
                                        (n > 2 && !first.WordIsCertain && F < 6));
    if ((boxSmall && !dashOrDot) || (!boxSmall && sizeSmall)) ++small;
    int64_t other = 0;
    for (int32_t i = word.FirstCharacterIndex; i <= word.LastCharacterIndex; ++i)
      if (!Alnum(list.Characters[i].Code)) ++other;
    // Up to four characters it takes three symbols, above that at least half: 2 of 5 pass, 3 of 5
    // do not.
    if ((n <= 4 && other > 2) || (n > 4 && other * 2 >= n)) ++symbolic;
  }
  const int64_t characters = list.Count;
  // The first clause takes few words with hardly any text besides the weak ones: 3 words, 2 of
  // them weak, 9 characters give 9 - 4 = 5 and noise, 10 characters do not.
  const bool noise = (weak > 0 && W <= 3 && characters > 8 && characters - 2 * weak <= 5) || symbolic * 2 > W ||
                     (context.moduleType != 0 && small * 2 > W);
  *verdict = noise ? 1 : 0;
  return 1;
}

// On missing results, a zone whose words cannot be had, or lack of memory, wordCount is 0 and the
// other fields keep their old values. The caller must look at wordCount before using them.
void PagesHelper_ScoreWordsWithDictionary(const OcrPageCharactersRecord* results,
                                          vkspellchecker::ISpellChecker* checker, OcrPage* page, OcrWordScore* score,
                                          int32_t language) {
  (void)page;
  if (!score) return;
  score->wordCount = 0;
  if (!results || (results->Count && !results->Zones)) return;
  int64_t sum = 0, words = 0, spelled = 0, correct = 0;
  std::wstring text;
  for (uint32_t z = 0; z < results->Count; ++z) {
    const OcrZoneCharactersRecord& list = results->Zones[z];
    ZoneWords zoneWords;
    if (OcrPage_GetZoneWords(results, z, &zoneWords.record) != 1) return;
    for (uint32_t w = 0; w < zoneWords.record.Count; ++w) {
      // Trimming works on copies, so the word record keeps its own range.
      int32_t first = zoneWords.record.Words[w].FirstCharacterIndex;
      int32_t last = zoneWords.record.Words[w].LastCharacterIndex;
      OcrCharacters_TrimRange(list.Characters, &first, &last);
      if (last - first + 1 < 2) continue;
      // A word is as reliable as its weakest character, so the lowest confidence stands for it in
      // the mean.
      int32_t lowest = 1000;
      try {
        text.clear();
        for (int32_t i = first; i <= last; ++i) {
          lowest = std::min(lowest, list.Characters[i].Confidence);
          text.push_back(static_cast<wchar_t>(list.Characters[i].Code));
        }
      } catch (const std::bad_alloc&) {
        return;
      }
      sum += lowest;
      ++words;
      // Words of two or three characters count towards the mean confidence but not towards the
      // spelling percentage.
      if (last - first + 1 >= 4 && checker) {
        ++spelled;
        if (PagesHelper_IsWordCorrect(checker, text.c_str(), language)) ++correct;
      }
    }
  }
  score->wordCount = static_cast<int32_t>(words);
  if (words == 0) {
    score->score = score->meanConfidence = score->percentCorrect = 0;
    return;
  }
  score->meanConfidence = static_cast<int32_t>(sum / words);
  score->percentCorrect = spelled ? static_cast<int32_t>(correct * 100 / spelled) : 0;
  // A quarter comes from confidence and three quarters from spelling: a mean of 80 and 60 percent
  // correct give 20 + 45 = 65. With no word checked the percentage is 0, and the score cannot
  // exceed a quarter of the mean.
  score->score = score->meanConfidence / 4 + score->percentCorrect * 75 / 100;
}

}  // namespace vkocr
